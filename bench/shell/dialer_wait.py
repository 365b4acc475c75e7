#!/usr/bin/env python3
"""How long the dialer's append waits for the log's lock while another process holds the hive.

Runs `ledgerix /service` (offscreen) on a private hive and log. Once the splash is gone, a
second process holds the hive in an exclusive SQLite transaction (as `ledgerix-history
export` stalled on a pipe does), and a dialer appends N lines (20 by default), one every 150 to
350 ms, each under an exclusive flock taken with a blocking flock(2). The time each flock
takes is printed: mean, median and max in milliseconds. The service reads each line, then
waits up to 5 s for the hive to store it; the goal is that the dialer never waits for that:
a mean and a max under 50 ms. Then the hive is let go and the lines must all be counted.

  bench/shell/dialer_wait.py [BUILD_DIR] [--appends N]

BUILD_DIR is a build with the program and ledgerix-reg (build/release by default).
"""

import argparse
import fcntl
import os
import random
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time

KEY = r"HKLM\software\tornvale\ledgerix"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build/release")
    parser.add_argument("--appends", type=int, default=20)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    app = os.path.join(build, "src", "ledgerix")
    reg = os.path.join(build, "tools", "ledgerix-reg", "ledgerix-reg")
    for path in (app, reg):
        if not os.access(path, os.X_OK):
            sys.exit(f"dialer_wait: missing {path} (cmake --build {build} --target ledgerix ledgerix-reg)")

    with tempfile.TemporaryDirectory() as work:
        env = dict(os.environ, LEDGERIX_REGISTRY=os.path.join(work, "registry.db"),
                   QT_QPA_PLATFORM="offscreen")
        log = os.path.join(work, "kam.log")
        open(log, "w").close()
        subprocess.run([reg, "add", KEY, "/v", "logpath", "/d", log], env=env, check=True,
                       stdout=subprocess.DEVNULL)
        subprocess.run([reg, "add", KEY, "/v", "rubday", "/t", "REG_DWORD", "/d", "50"], env=env,
                       check=True, stdout=subprocess.DEVNULL)
        out = open(os.path.join(work, "app.out"), "w")
        service = subprocess.Popen([app, "/service"], env=env, stdout=out, stderr=out)
        try:
            time.sleep(4.0)  # the splash
            hive = sqlite3.connect(env["LEDGERIX_REGISTRY"], isolation_level=None, timeout=10)
            hive.execute("BEGIN EXCLUSIVE")

            waits = []
            balance = 100000
            for _ in range(args.appends):
                balance -= random.randint(1, 500)
                line = f"12:00:01 s42 {balance // 100}.{balance % 100:02d} 25.12.2099\n"
                fd = os.open(log, os.O_WRONLY | os.O_APPEND)
                began = time.monotonic()
                fcntl.flock(fd, fcntl.LOCK_EX)
                waits.append((time.monotonic() - began) * 1000.0)
                os.write(fd, line.encode())
                os.close(fd)
                time.sleep(random.uniform(0.15, 0.35))

            hive.execute("ROLLBACK")
            hive.close()
            deadline = time.monotonic() + 30
            while os.path.getsize(log) > 0 and time.monotonic() < deadline:
                time.sleep(0.1)
            counted = os.path.getsize(log) == 0
        finally:
            service.terminate()
            service.wait()
            out.close()

        print(f"dialer's append with the hive held: {len(waits)} appends, "
              f"mean {statistics.mean(waits):.2f} ms, median {statistics.median(waits):.2f} ms, "
              f"max {max(waits):.2f} ms (goal: under 50 ms)")
        print("all lines counted once the hive was let go" if counted
              else "the log was not emptied within 30 s of the hive being let go")


if __name__ == "__main__":
    main()
