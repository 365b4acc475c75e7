"""What the service-mode measurements share: a free X display, a wait, strace's summary."""

import os
import re
import subprocess
import sys
import time


def find_display(first, last, who):
    """A display number in [first, last) that no X server holds."""
    for number in range(first, last):
        if not os.path.exists(f"/tmp/.X11-unix/X{number}") and not os.path.exists(
            f"/tmp/.X{number}-lock"
        ):
            return f":{number}"
    sys.exit(f"{who}: no free X display number")


def wait_for(predicate, limit, step=0.005):
    """Whether `predicate` came true within `limit` seconds, asked every `step`."""
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if predicate():
            return True
        time.sleep(step)
    return predicate()


def strace_idle(pid, out):
    """strace -f -c on a running process, its summary written to `out` when it is stopped."""
    return subprocess.Popen(["strace", "-f", "-c", "-p", str(pid), "-o", out],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def read_strace(path, seconds):
    """System calls per second in a summary of strace -c, and the four most frequent."""
    rows = []
    for line in open(path).read().splitlines():
        fields = line.split()
        if len(fields) >= 5 and re.fullmatch(r"\d+\.\d+", fields[0]) and fields[-1] != "total":
            rows.append((int(fields[3]), fields[-1]))
    rows.sort(reverse=True)
    return sum(calls for calls, _ in rows) / seconds, rows[:4]


KEY = r"HKLM\software\tornvale\ledgerix"


class Service:
    """`ledgerix /service` on a hive and a dialer log of its own in WORK/NAME, budget 100.

    Its output goes to WORK/NAME/service.out, or to `proc.stdout` (text, by line) when
    `piped`, for a reader of what it says.
    """

    def __init__(self, name, build, work, env, piped=False):
        self.name = name
        self.folder = os.path.join(work, name)
        os.makedirs(self.folder)
        self.log = os.path.join(self.folder, "kam.log")
        open(self.log, "w").close()
        self.env = dict(env, LEDGERIX_REGISTRY=os.path.join(self.folder, "registry.db"))
        reg = os.path.join(build, "tools/ledgerix-reg/ledgerix-reg")
        for value in (["/v", "logpath", "/d", self.log],
                      ["/v", "rubday", "/t", "REG_DWORD", "/d", "100"]):
            subprocess.run([reg, "add", KEY, *value, "/f"], env=self.env, check=True,
                           stdout=subprocess.DEVNULL)
        self.sim = os.path.join(build, "tools/dialer-sim/dialer-sim")
        self.output = None if piped else open(os.path.join(self.folder, "service.out"), "w")
        self.proc = subprocess.Popen(
            [os.path.join(build, "src/ledgerix"), "/service"], env=self.env,
            stdout=subprocess.PIPE if piped else self.output, stderr=subprocess.STDOUT,
            text=True, bufsize=1)
        self.balance = 100000

    def append(self):
        """One debit of a rouble, written by the dialer."""
        self.balance -= 1
        subprocess.run([self.sim, "--log", self.log, "--decimals", "0", "--date", "25.12.2099",
                        "--balances", str(self.balance)], env=self.env, check=True)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
        if self.output is not None:
            self.output.close()
