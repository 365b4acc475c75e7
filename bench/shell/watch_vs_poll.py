#!/usr/bin/env python3
"""The service at idle and from an append to its window, watched by the kernel and polled.

Runs two `ledgerix /service` side by side on one private Xvfb, each with a hive and a log of
its own: one as it starts by default, one with LEDGERIX_WATCH=poll. Both run through the same
moments, so that a slow spell of the shared machine falls on both.

  bench/shell/watch_vs_poll.py [BUILD_DIR] [--appends N] [--idle SECONDS]

Idle: once both splashes are gone, `strace -f -c` is attached to each service for SECONDS
(60 by default, at the same time) and the system calls per second are printed, with the
calls that make them up. Goal: at most 1 per second for the default watch.

Latency: N appends (20 by default), taking turns between the two services, each at a random
phase of the poll. For each, the
time from just before the dialer's append to the MapNotify of the notification window on the
root window (`xev -root -event substructure`): the window is mapped when it is shown, and its
first frame follows at once. The median and the spread are printed. Goal: the default's median
at most 1/3 of the poll's.

Needs Xvfb, xev (x11-utils) and strace; the release build with dialer-sim and ledgerix-reg.
"""

import argparse
import os
import random
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.dont_write_bytecode = True  # no compiled Python beside the scripts
from benchlib import Service, find_display, read_strace, strace_idle, wait_for

class MapWatcher:
    """Times each MapNotify on the root window as it arrives."""

    def __init__(self, env):
        self.proc = subprocess.Popen(
            ["xev", "-root", "-event", "substructure"],
            env=env,
            stdout=subprocess.PIPE,
            text=True,
            bufsize=1,
        )
        self.maps = []
        self.unmaps = []
        self.lock = threading.Lock()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            now = time.monotonic()
            with self.lock:
                if line.startswith("MapNotify"):
                    self.maps.append(now)
                elif line.startswith("UnmapNotify") or line.startswith("DestroyNotify"):
                    self.unmaps.append(now)

    def counts(self):
        with self.lock:
            return len(self.maps), len(self.unmaps)

    def map_after(self, index):
        with self.lock:
            return self.maps[index] if len(self.maps) > index else None

    def stop(self):
        self.proc.terminate()




def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build/release")
    parser.add_argument("--appends", type=int, default=20)
    parser.add_argument("--idle", type=int, default=60)
    args = parser.parse_args()
    for tool in ("Xvfb", "xev", "strace"):
        if shutil.which(tool) is None:
            sys.exit(f"watch_vs_poll: needs {tool}")

    display = find_display(91, 120, "watch_vs_poll")
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "480x640x24", "-noreset", "-nolisten",
                             "tcp"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    work = tempfile.mkdtemp(prefix="ledgerix-watch-bench.")
    services = []
    watcher = None
    try:
        env = dict(os.environ, DISPLAY=display)
        env.pop("QT_QPA_PLATFORM", None)
        env.pop("LEDGERIX_WATCH", None)
        if not wait_for(lambda: os.path.exists(f"/tmp/.X11-unix/X{display[1:]}"), 10):
            sys.exit("watch_vs_poll: Xvfb did not start")
        watcher = MapWatcher(env)
        time.sleep(0.5)
        services = [Service("default", args.build, work, env),
                    Service("poll", args.build, work, dict(env, LEDGERIX_WATCH="poll"))]
        # The splashes: both mapped, then both gone.
        if not wait_for(lambda: watcher.counts()[0] >= 2, 20):
            sys.exit("watch_vs_poll: the splashes did not show")
        time.sleep(4.5)
        print(f"log file system: {subprocess.run(['findmnt', '-n', '-o', 'FSTYPE', '-T', work], capture_output=True, text=True).stdout.strip()}")

        # Idle, both at once.
        traces = []
        for s in services:
            out = os.path.join(work, f"{s.name}.strace")
            traces.append((s, out, strace_idle(s.proc.pid, out)))
        time.sleep(args.idle)
        for _, _, proc in traces:
            proc.send_signal(signal.SIGINT)
        for _, _, proc in traces:
            proc.wait(10)
        print(f"\nidle, {args.idle} s, system calls per second (strace -f -c):")
        for s, out, _ in traces:
            rate, top = read_strace(out, args.idle)
            made = ", ".join(f"{name} {calls}" for calls, name in top)
            print(f"  {s.name:8} {rate:7.2f}/s   ({made})")

        # Latency, taking turns.
        times = {s.name: [] for s in services}
        for i in range(args.appends):
            for s in services:
                index = watcher.counts()[0]
                start = time.monotonic()
                s.append()
                if not wait_for(lambda: watcher.map_after(index) is not None, 10):
                    print(f"  {s.name}: no window for append {i + 1}", file=sys.stderr)
                    continue
                times[s.name].append((watcher.map_after(index) - start) * 1000)
                # Until the window is gone: 3 s on screen and the slide.
                unmapped = watcher.counts()[1]
                wait_for(lambda: watcher.counts()[1] > unmapped, 15)
                # At a random phase of the poll: the window's steps keep time with the looks.
                time.sleep(0.3 + random.uniform(0, 0.2))
        print(f"\nfrom an append to the window mapped, ms ({args.appends} appends each, in turns):")
        for name, values in times.items():
            if values:
                values.sort()
                print(f"  {name:8} median {statistics.median(values):7.1f}   min {values[0]:7.1f}"
                      f"   max {values[-1]:7.1f}   n {len(values)}")
        if times["default"] and times["poll"]:
            ratio = statistics.median(times["default"]) / statistics.median(times["poll"])
            print(f"  default / poll: {ratio:.2f} (goal: at most 0.33)")
    finally:
        for s in services:
            s.stop()
        if watcher:
            watcher.stop()
        xvfb.terminate()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
