#!/usr/bin/env python3
"""The service's CPU while its looks at the log fail, and how soon it counts once they can.

  bench/shell/failing_look_cpu.py [BUILD_DIR] [--seconds N] [--only NAME[,NAME...]]
                                  [--rounds N] [--keep]

For each condition, two `ledgerix /service` run side by side on the offscreen platform, one as
it starts by default (the kernel's watch) and one with LEDGERIX_WATCH=poll, each with a hive
and a log of its own (the hive and the log in folders of their own, as in a home). Both take a
first line (1000.00), then the condition is set on both, the dialer appends a debit (990.00)
and the CPU each service uses over SECONDS (10 by default) is taken from /proc/PID/stat
(utime + stime). The condition is then ended on both at once, and the time from its end until
the debit is counted (the log cut) is printed. At the end the stored counter is checked: 10
exactly, nothing lost and nothing twice.

Conditions:
  idle            nothing fails; the time is from the append
  lock            the dialer holds the log's flock from before its append
  busy-hive       another connection holds an exclusive transaction on the hive
  refused-history a trigger refuses every insert into the history of readings
  refused-counter a trigger refuses every insert and update of the hive's values
  disk-full       the hive on a tmpfs of its own, filled to the last block (root: mount)
  unreadable-log  the log's mode 000 (root: the services run as `nobody`, by setpriv)
  bad-mark        UPDATE history_mark SET read_to=-1 between two runs; nothing to end, the
                  time is from the append

Target: under 2 % of one core in every failing state, the line counted within 1 s of the
condition's end.

Needs python3 with its sqlite3 module, and a release build of ledgerix and ledgerix-reg; as
root, mount (tmpfs) and setpriv.
"""

import argparse
import fcntl
import os
import pwd
import random
import shutil
import sqlite3
import statistics
import subprocess
import struct
import sys
import tempfile
import threading
import time

sys.dont_write_bytecode = True  # no compiled Python beside the scripts
from benchlib import wait_for

KEY = r"HKLM\software\tornvale\ledgerix"
FIRST = "12:00:00 s1 1000.00 25.12.2099\n"
DEBIT = "12:01:00 s1 990.00 25.12.2099\n"
EXPECTED_COUNT = 10.0
HZ = os.sysconf("SC_CLK_TCK")
CONDITIONS = ["idle", "lock", "busy-hive", "refused-history", "refused-counter", "disk-full",
              "unreadable-log", "bad-mark"]


class Service:
    """One service with a hive and a log of its own, possibly run as another user."""

    def __init__(self, name, build, work, watch, user=None, hive_mount=None):
        self.name = name
        self.build = build
        self.user = user
        self.folder = os.path.join(work, name)
        self.hive_folder = os.path.join(self.folder, "hive")
        self.log_folder = os.path.join(self.folder, "log")
        for folder in (self.folder, self.hive_folder, self.log_folder):
            os.makedirs(folder, exist_ok=True)
        self.mounted = False
        if hive_mount:
            subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={hive_mount}", "tmpfs",
                            self.hive_folder], check=True)
            self.mounted = True
        self.hive = os.path.join(self.hive_folder, "registry.db")
        self.log = os.path.join(self.log_folder, "kam.log")
        open(self.log, "w").close()
        self.env = dict(os.environ, LEDGERIX_REGISTRY=self.hive, QT_QPA_PLATFORM="offscreen",
                        HOME=self.folder)
        self.env.pop("LEDGERIX_WATCH", None)
        self.env.pop("DISPLAY", None)
        self.env.pop("WAYLAND_DISPLAY", None)
        if watch:
            self.env["LEDGERIX_WATCH"] = watch
        if user:
            entry = pwd.getpwnam(user)
            for folder in (self.folder, self.hive_folder, self.log_folder, self.log):
                os.chown(folder, entry.pw_uid, entry.pw_gid)
        self.run_tool(["add", KEY, "/v", "logpath", "/d", self.log, "/f"])
        self.run_tool(["add", KEY, "/v", "rubday", "/t", "REG_DWORD", "/d", "100", "/f"])
        self.proc = None
        self.output = open(os.path.join(self.folder, "service.out"), "a")

    def command(self, argv):
        if self.user:
            return ["setpriv", f"--reuid={self.user}", f"--regid={pwd.getpwnam(self.user).pw_gid}",
                    "--clear-groups", "--"] + argv
        return argv

    def run_tool(self, args):
        reg = os.path.join(self.build, "tools/ledgerix-reg/ledgerix-reg")
        return subprocess.run(self.command([reg] + args), env=self.env, check=True,
                              capture_output=True, text=True).stdout

    def start(self):
        self.proc = subprocess.Popen(self.command([os.path.join(self.build, "src/ledgerix"),
                                                   "/service"]),
                                     env=self.env, stdout=self.output, stderr=subprocess.STDOUT)

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc = None

    def close(self):
        self.stop()
        self.output.close()
        if self.mounted:
            subprocess.run(["umount", "-l", self.hive_folder], check=False)

    def append(self, text):
        with open(self.log, "a") as log:
            log.write(text)

    def log_size(self):
        try:
            return os.stat(self.log).st_size
        except OSError:
            return -1

    def ticks(self):
        fields = open(f"/proc/{self.proc.pid}/stat").read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])  # utime, stime (fields 14 and 15)

    def counter(self):
        """The day's counter as stored: a little-endian double (REG_BINARY)."""
        db = self.db()
        try:
            row = db.execute("SELECT data FROM vals WHERE name = 'lastcountminus'").fetchone()
        finally:
            db.close()
        return struct.unpack("<d", row[0])[0] if row and len(row[0]) == 8 else None

    def watch_cut(self):
        """Notes the first moment the log is found empty once armed (the debit counted)."""
        self.cut_at = None
        self.armed = False
        self.stop_watch = False

        def poll():
            while self.cut_at is None and not self.stop_watch:
                if self.armed and self.log_size() == 0:
                    self.cut_at = time.monotonic()
                time.sleep(0.001)

        threading.Thread(target=poll, daemon=True).start()

    def db(self):
        return sqlite3.connect(self.hive, timeout=10, isolation_level=None)


# Each condition: set(service) -> state, end(service, state); None where it cannot be set here.

def set_lock(s):
    fd = os.open(s.log, os.O_WRONLY | os.O_APPEND)
    fcntl.flock(fd, fcntl.LOCK_EX)
    return fd


def end_lock(s, fd):
    os.close(fd)


def set_busy(s):
    db = s.db()
    db.execute("BEGIN EXCLUSIVE")
    return db


def end_busy(s, db):
    db.execute("ROLLBACK")
    db.close()


def set_trigger(table, events):
    def set_(s):
        db = s.db()
        for event in events:
            db.execute(f"CREATE TRIGGER bench_refuse_{event} BEFORE {event} ON {table} "
                       "BEGIN SELECT RAISE(ABORT, 'refused by the benchmark'); END")
        db.close()
        return events

    def end(s, state):
        db = s.db()
        for event in state:
            db.execute(f"DROP TRIGGER bench_refuse_{event}")
        db.close()

    return set_, end


def set_full(s):
    filler = os.path.join(s.hive_folder, "filler")
    fd = os.open(filler, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    try:
        for size in (65536, 4096, 512, 1):
            block = b"\0" * size
            try:
                while os.write(fd, block) > 0:
                    pass
            except OSError:
                pass
    finally:
        os.close(fd)
    return filler


def end_full(s, filler):
    os.remove(filler)


def set_unreadable(s):
    os.chmod(s.log, 0)
    return None


def end_unreadable(s, _):
    os.chmod(s.log, 0o600)


def run_condition(name, build, work, seconds, watches, results):
    """Runs one condition on a service per watch mode; prints one line per service and adds
    (condition, watch, CPU %, ms to count or None, counter right) to `results`."""
    root = os.geteuid() == 0
    user = None
    mount = None
    if name == "disk-full":
        if not root:
            print(f"  {name:16} skipped: mounting a tmpfs for the hive needs root")
            return True
        mount = "512k"
    if name == "unreadable-log" and root:
        user = "nobody"
    folder = os.path.join(work, name)
    services = []
    ok = True
    try:
        for label, watch in watches:
            services.append(Service(f"{name}/{label}", build, work, watch, user, mount))
        for s in services:
            s.start()
        time.sleep(3.6)  # the splash, and the first look
        for s in services:
            s.append(FIRST)
        if not wait_for(lambda: all(s.log_size() == 0 for s in services), 10, step=0.002):
            print(f"  {name:16} the first line was not taken; see {folder}")
            return False

        if name == "bad-mark":
            for s in services:
                s.stop()
                db = s.db()
                changed = db.execute("UPDATE history_mark SET read_to = -1").rowcount
                if changed == 0:
                    db.execute("INSERT INTO history_mark (id, read_to, read_hash) VALUES (1, -1, 0)")
                db.close()
                s.start()
            time.sleep(3.6)

        setters = {
            "lock": (set_lock, end_lock),
            "busy-hive": (set_busy, end_busy),
            "refused-history": set_trigger("history", ["INSERT"]),
            "refused-counter": set_trigger("vals", ["INSERT", "UPDATE"]),
            "disk-full": (set_full, end_full),
            "unreadable-log": (set_unreadable, end_unreadable),
        }
        states = {}
        if name in setters:
            for s in services:
                states[s.name] = setters[name][0](s)
        for s in services:
            s.watch_cut()
        appended = time.monotonic()
        for s in services:
            if name == "lock":
                os.write(states[s.name], DEBIT.encode())  # under the dialer's own lock
            elif name == "unreadable-log" and user is None:
                os.chmod(s.log, 0o600)
                s.append(DEBIT)
                os.chmod(s.log, 0)
            else:
                s.append(DEBIT)
            s.armed = True
        time.sleep(0.5)
        before = {s.name: s.ticks() for s in services}
        start = time.monotonic()
        time.sleep(seconds)
        used = {s.name: s.ticks() - before[s.name] for s in services}
        elapsed = time.monotonic() - start
        # At a random moment of the pause the services are in: they took their first failed
        # look at the append, so the pauses would otherwise end in step with the window.
        time.sleep(random.uniform(0, 1.0))

        # Each service's condition ends when the call that ends it returns (dropping a
        # trigger, say, waits for the service's own transaction).
        ended = {}
        for s in services:
            if name in setters:
                setters[name][1](s, states[s.name])
                ended[s.name] = time.monotonic()
            else:
                ended[s.name] = appended
        limit = 10.0
        wait_for(lambda: all(s.cut_at is not None for s in services),
                 max(ended.values()) + limit - time.monotonic(), step=0.002)
        for s in services:
            s.stop_watch = True
        taken = {s.name: s.cut_at - ended[s.name] for s in services if s.cut_at is not None}

        for s in services:
            s.stop()
        for s in services:
            cpu = 100.0 * used[s.name] / HZ / elapsed
            if s.name in taken and taken[s.name] < 0:
                when = "counted during the condition"
            elif s.name in taken:
                when = f"counted {taken[s.name] * 1000:6.0f} ms after"
            else:
                when = f"not counted within {limit:.0f} s"
                ok = False
            count = s.counter()
            check = "ok" if count == EXPECTED_COUNT else f"WRONG (expected {EXPECTED_COUNT:g})"
            print(f"  {name:16} {s.name.split('/')[1]:8} {cpu:6.2f} % of a core   {when}   "
                  f"counter {count} {check}", flush=True)
            ms = taken[s.name] * 1000 if s.name in taken else None
            results.append((name, s.name.split("/")[1], cpu, ms, count == EXPECTED_COUNT))
            if count != EXPECTED_COUNT:
                ok = False
    finally:
        for s in services:
            s.close()
    return ok


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build/release")
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--only", default=",".join(CONDITIONS))
    parser.add_argument("--rounds", type=int, default=1,
                        help="each condition this many times (the time to count depends on "
                             "where in its pause the service is when the condition ends)")
    parser.add_argument("--keep", action="store_true",
                        help="leave the hives, logs and the services' output behind")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    for program in ("src/ledgerix", "tools/ledgerix-reg/ledgerix-reg"):
        if not os.access(os.path.join(build, program), os.X_OK):
            sys.exit(f"failing_look_cpu: missing {build}/{program}")
    chosen = [c for c in args.only.split(",") if c]
    for c in chosen:
        if c not in CONDITIONS:
            sys.exit(f"failing_look_cpu: no condition {c}; there are {', '.join(CONDITIONS)}")
    if os.geteuid() == 0 and "unreadable-log" in chosen and shutil.which("setpriv") is None:
        sys.exit("failing_look_cpu: as root the unreadable log needs setpriv")

    work = tempfile.mkdtemp(prefix="ledgerix-failing-look.")
    os.chmod(work, 0o755)  # reachable by `nobody`
    watches = [("default", None), ("poll", "poll")]
    print(f"{args.seconds:g} s per condition; CPU from /proc/PID/stat, {HZ} ticks a second; "
          f"hive and log on {subprocess.run(['findmnt', '-n', '-o', 'FSTYPE', '-T', work], capture_output=True, text=True).stdout.strip()}")
    print("time: from the condition's end (idle, bad-mark: from the append) to the log cut")
    ok = True
    results = []
    try:
        for name in chosen:
            for round_ in range(args.rounds):
                folder = os.path.join(work, str(round_ + 1))
                os.makedirs(folder, mode=0o755, exist_ok=True)
                ok = run_condition(name, build, folder, args.seconds, watches, results) and ok
        if args.rounds > 1:
            print(f"\nover {args.rounds} rounds: the most CPU; the time to count, median and most")
            for name in chosen:
                for label, _ in watches:
                    rows = [r for r in results if r[0] == name and r[1] == label]
                    if not rows:
                        continue
                    times = sorted(r[3] for r in rows if r[3] is not None)
                    missed = sum(1 for r in rows if r[3] is None)
                    wrong = sum(1 for r in rows if not r[4])
                    spread = (f"{statistics.median(times):6.0f} ms, most {times[-1]:6.0f} ms"
                              if times else "never counted")
                    print(f"  {name:16} {label:8} {max(r[2] for r in rows):6.2f} %   {spread}"
                          f"{f'   {missed} not counted' if missed else ''}"
                          f"{f'   {wrong} counters wrong' if wrong else ''}")
    finally:
        if args.keep:
            print(f"left in {work}")
        else:
            shutil.rmtree(work, ignore_errors=True)
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
