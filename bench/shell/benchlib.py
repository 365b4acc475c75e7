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
