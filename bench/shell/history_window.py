#!/usr/bin/env python3
"""The history window over five years of readings, side by side with the settings window.

Seeds a hive with DAYS days (1826 by default) of one reading every 10 minutes (263k rows)
with ledgerix_seed_history, then opens, in turns on one private Xvfb, the settings window
(`ledgerix`) and the history window (`ledgerix /history`) over that hive, ROUNDS times (7 by
default), so that a slow spell of the shared machine falls on both. Each window prints
"first-frame-ms N" at its first paint (LEDGERIX_FIRST_FRAME=1): the milliseconds from the
process's start. Once it has, the resident memory (VmRSS) is read after a short settle and
the window is closed.

Prints the medians and: the history window's first frame at most 3x the settings window's,
its resident memory at most 20 MiB above the settings window's.

  bench/shell/history_window.py [BUILD_DIR] [--rounds N] [--days N]

BUILD_DIR (default build/bench) is a release build with the tests on, holding the program,
ledgerix-reg and ledgerix_seed_history. Needs Xvfb.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no compiled Python beside the scripts
from benchlib import find_display

KEY = r"HKLM\software\tornvale\ledgerix"


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def open_window(app, args, env, settle):
    """Starts the program, waits for its first frame; (first frame ms, RSS KiB)."""
    proc = subprocess.Popen(
        [app, *args], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True
    )
    first = None
    try:
        deadline = time.monotonic() + 60
        for line in proc.stderr:
            if line.startswith("first-frame-ms "):
                first = float(line.split()[1])
                break
            if time.monotonic() > deadline:
                break
        if first is None:
            sys.exit(f"history_window: {' '.join([app, *args])} painted no frame")
        time.sleep(settle)
        return first, rss_kib(proc.pid)
    finally:
        proc.terminate()
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build/bench")
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--days", type=int, default=1826)
    parser.add_argument("--settle", type=float, default=0.5)
    options = parser.parse_args()

    build = os.path.abspath(options.build)
    app = os.path.join(build, "src", "ledgerix")
    reg = os.path.join(build, "tools", "ledgerix-reg", "ledgerix-reg")
    seed = os.path.join(build, "bench", "history", "ledgerix_seed_history")
    for path in (app, reg, seed):
        if not os.access(path, os.X_OK):
            sys.exit(
                f"history_window: missing {path} (build: cmake --build {build} --target "
                "ledgerix ledgerix-reg ledgerix_seed_history)"
            )
    if shutil.which("Xvfb") is None:
        sys.exit("history_window: needs Xvfb")

    work = tempfile.mkdtemp(prefix="ledgerix-history-bench-")
    display = find_display(121, 160, "history_window")
    xvfb = subprocess.Popen(
        ["Xvfb", display, "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
        stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL,
    )
    try:
        env = dict(os.environ)
        env.update(
            {
                "DISPLAY": display,
                "QT_QPA_PLATFORM": "xcb",
                "LEDGERIX_REGISTRY": os.path.join(work, "registry.db"),
                "LEDGERIX_FIRST_FRAME": "1",
                "XDG_CONFIG_HOME": os.path.join(work, "config"),
                "XDG_STATE_HOME": os.path.join(work, "state"),
            }
        )
        log = os.path.join(work, "kam.log")
        open(log, "w").close()
        subprocess.run([reg, "add", KEY, "/v", "logpath", "/d", log], env=env, check=True,
                       stdout=subprocess.DEVNULL)
        subprocess.run([reg, "add", KEY, "/v", "rubday", "/t", "REG_DWORD", "/d", "150"],
                       env=env, check=True, stdout=subprocess.DEVNULL)
        seeded = subprocess.run(
            [seed, env["LEDGERIX_REGISTRY"], "--days", str(options.days), "--every-minutes",
             "10"],
            env=env, check=True, capture_output=True, text=True,
        ).stdout.strip()
        size = os.path.getsize(env["LEDGERIX_REGISTRY"]) / (1024 * 1024)
        print(f"hive: {seeded} rows, {size:.1f} MiB; display {display}")
        for _ in range(50):
            if os.path.exists(f"/tmp/.X11-unix/X{display[1:]}"):
                break
            time.sleep(0.1)

        settings_frames, settings_rss, history_frames, history_rss = [], [], [], []
        for round_number in range(options.rounds):
            # Alternate which goes first, so neither always has the warmer cache.
            order = [("settings", []), ("history", ["/history"])]
            if round_number % 2:
                order.reverse()
            for name, args in order:
                frame, rss = open_window(app, args, env, options.settle)
                (settings_frames if name == "settings" else history_frames).append(frame)
                (settings_rss if name == "settings" else history_rss).append(rss)
                print(f"round {round_number + 1}: {name:8s} first frame {frame:7.1f} ms, "
                      f"RSS {rss / 1024:6.1f} MiB")

        s_frame = statistics.median(settings_frames)
        h_frame = statistics.median(history_frames)
        s_rss = statistics.median(settings_rss) / 1024
        h_rss = statistics.median(history_rss) / 1024
        print(f"median first frame: settings {s_frame:.1f} ms, history {h_frame:.1f} ms, "
              f"ratio {h_frame / s_frame:.2f} (goal: at most 3)")
        print(f"median RSS: settings {s_rss:.1f} MiB, history {h_rss:.1f} MiB, "
              f"difference {h_rss - s_rss:+.1f} MiB (goal: at most +20)")
    finally:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
