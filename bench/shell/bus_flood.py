#!/usr/bin/env python3
"""The time to take a line while the tray's watcher hangs and floods the session bus.

Runs `ledgerix /service` (offscreen platform) on a private session bus (dbus-daemon) where
tests/bus/hung_peer.py owns org.kde.StatusNotifierWatcher, never answers a call, and sends
StatusNotifierHostRegistered five times a second. Once the first line is taken, N lines (20
by default) are appended with dialer-sim, one at a time at a random moment, and for each the
time from just before the append to its row in the hive's history (the newest row's balance
is the one written) is taken. Prints every time, the mean and the max. Goal: each well under a
second; a line that takes longer than --cap seconds (60) is counted as the cap. The bus has
the limits of a desktop's session bus (/usr/share/dbus-1/session.conf).

  bench/shell/bus_flood.py [BUILD_DIR] [--lines N] [--program PATH] [--cap SECONDS]
                           [--python PYTHON]

BUILD_DIR holds the program, dialer-sim and ledgerix-reg (default build/release); --program
runs another build of the program with the same tools (an earlier one, to compare). Needs
dbus-daemon, and python3-dbus and python3-gi for /usr/bin/python3 (or --python).
"""

import argparse
import os
import random
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time

KEY = r"HKLM\software\tornvale\ledgerix"
HERE = os.path.dirname(os.path.abspath(__file__))
BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
  <limit name="max_incoming_bytes">1000000000</limit>
  <limit name="max_incoming_unix_fds">250000000</limit>
  <limit name="max_outgoing_bytes">1000000000</limit>
  <limit name="max_outgoing_unix_fds">250000000</limit>
  <limit name="max_message_size">1000000000</limit>
  <limit name="service_start_timeout">120000</limit>
  <limit name="auth_timeout">240000</limit>
  <limit name="pending_fd_timeout">150000</limit>
  <limit name="max_completed_connections">100000</limit>
  <limit name="max_incomplete_connections">10000</limit>
  <limit name="max_connections_per_user">100000</limit>
  <limit name="max_pending_service_starts">10000</limit>
  <limit name="max_names_per_connection">50000</limit>
  <limit name="max_match_rules_per_connection">50000</limit>
  <limit name="max_replies_per_connection">50000</limit>
</busconfig>
"""
SOURCE = os.path.dirname(os.path.dirname(HERE))


def wait(condition, limit, what):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if condition():
            return
        time.sleep(0.02)
    sys.exit(f"bus_flood: {what} within {limit} s")


def newest_balance(hive):
    try:
        with sqlite3.connect(f"file:{hive}?mode=ro", uri=True, timeout=0.05) as db:
            row = db.execute("SELECT balance FROM history ORDER BY seq DESC LIMIT 1").fetchone()
        return None if row is None else row[0]
    except sqlite3.Error:
        return None  # not made yet, or busy this instant


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build/release")
    parser.add_argument("--lines", type=int, default=20)
    parser.add_argument("--program")
    parser.add_argument("--cap", type=float, default=60.0)
    parser.add_argument("--python", default="/usr/bin/python3",
                        help="a Python 3 with python3-dbus and python3-gi, for the hung peer")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    program = os.path.abspath(args.program or f"{build}/src/ledgerix")
    dialer = f"{build}/tools/dialer-sim/dialer-sim"
    reg = f"{build}/tools/ledgerix-reg/ledgerix-reg"
    for path in (program, dialer, reg):
        if not os.access(path, os.X_OK):
            sys.exit(f"bus_flood: missing {path}")

    work = tempfile.mkdtemp(prefix="ledgerix-bus-flood-")
    hive = f"{work}/registry.db"
    log = f"{work}/kam.log"
    address = f"unix:path={work}/session_bus"
    env = dict(os.environ, LEDGERIX_REGISTRY=hive, DBUS_SESSION_BUS_ADDRESS=address,
               QT_QPA_PLATFORM="offscreen", GSETTINGS_BACKEND="memory", LC_ALL="C.UTF-8")
    env.pop("WAYLAND_DISPLAY", None)
    env.setdefault("DISPLAY", ":0")  # only looked at, never opened offscreen
    children = []
    try:
        subprocess.run([reg, "add", KEY, "/v", "logpath", "/d", log], env=env, check=True,
                       stdout=subprocess.DEVNULL)
        subprocess.run([reg, "add", KEY, "/v", "rubday", "/t", "REG_DWORD", "/d", "50"],
                       env=env, check=True, stdout=subprocess.DEVNULL)
        open(log, "w").close()
        # The session bus's own limits (dbus-daemon's built-in 128 replies owed per connection
        # would answer the 129th question to the hung watcher at once with an error).
        with open(f"{work}/bus.conf", "w") as config:
            config.write(BUS_CONFIG)
        children.append(subprocess.Popen(
            ["dbus-daemon", f"--config-file={work}/bus.conf",
             f"--address={address}", "--nofork", "--nopidfile"], env=env,
            stderr=subprocess.DEVNULL))
        wait(lambda: os.path.exists(f"{work}/session_bus"), 20, "no private bus")
        children.append(subprocess.Popen(
            [args.python, f"{SOURCE}/tests/bus/hung_peer.py", f"{work}/calls", "--flood",
             "host", "org.kde.StatusNotifierWatcher"], env=env))
        owned = lambda: subprocess.run(  # noqa: E731
            ["dbus-send", f"--bus={address}", "--print-reply", "--dest=org.freedesktop.DBus",
             "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
             "string:org.kde.StatusNotifierWatcher"],
            env=env, capture_output=True, text=True).stdout.find("boolean true") >= 0
        wait(owned, 20, "the hung watcher did not start")

        out = open(f"{work}/app.out", "w")
        children.append(subprocess.Popen([program, "/service"], env=env, stdout=out,
                                         stderr=subprocess.STDOUT))

        def append(balance):
            subprocess.run([dialer, "--log", log, "--date", "25.12.2099", "--balances",
                            f"{balance:.2f}"], env=env, check=True, stdout=subprocess.DEVNULL)

        balance = 1000.0
        started = time.monotonic()
        append(balance)
        first = max(args.cap, 60.0)
        while newest_balance(hive) != balance and time.monotonic() - started < first:
            time.sleep(0.02)
        if newest_balance(hive) == balance:
            print(f"start to the first line taken (splash included): "
                  f"{(time.monotonic() - started) * 1000:.0f} ms")
        else:
            print(f"the first line was not taken within {first:.0f} s of the start")
        times = []
        for _ in range(args.lines):
            time.sleep(random.uniform(0.1, 0.6))
            balance -= 1.25
            start = time.monotonic()
            append(balance)
            while newest_balance(hive) != balance and time.monotonic() - start < args.cap:
                time.sleep(0.005)
            times.append(min(time.monotonic() - start, args.cap))
        asked = sum(1 for _ in open(f"{work}/calls"))
        print("append to history row (ms):", " ".join(f"{t * 1000:.0f}" for t in times))
        print(f"mean {statistics.mean(times) * 1000:.0f} ms, max {max(times) * 1000:.0f} ms "
              f"over {len(times)} lines; the hung watcher was asked {asked} times")
    finally:
        for child in reversed(children):
            child.terminate()
            try:
                child.wait(10)
            except subprocess.TimeoutExpired:
                child.kill()
        subprocess.run(["rm", "-rf", work])


if __name__ == "__main__":
    main()
