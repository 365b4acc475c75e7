#!/usr/bin/env python3
"""The notification band on Wayland (a layer surface) beside the X11 window, in one run.

Runs two `ledgerix /service` side by side, each with a hive and a log of its own: one on a
private Xvfb (the X11 window), one on the headless sway that wayland_session.sh started (the
layer surface of the program's own Wayland connection). Both go through the same moments, so
that a slow spell of the shared machine falls on both.

  tests/wayland/wayland_session.sh sway bench/shell/wayland_vs_x11.py [BUILD_DIR] \\
      [--appends N] [--idle SECONDS]

Idle: once both splashes are gone, `strace -f -c` is attached to each for SECONDS (60 by
default, at the same time); the system calls per second are printed with the calls that make
them up. Goal: the Wayland service's figure at the X11 one's.

Latency: N appends (20 by default), taking turns, each at a random phase. X11: from just
before the dialer's append to the window's MapNotify on the root (`xev`; its first frame
follows at once). Wayland: to the band's first frame committed, which the service stamps on
stderr with the monotonic clock (LEDGERIX_BAND_FRAMES=1). Median, least and most.

Needs Xvfb, xev (x11-utils), strace, and the release build with dialer-sim and ledgerix-reg.
"""

import argparse
import os
import random
import re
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

class Stamps:
    """Times of the lines a reader marks, as they arrive (or as they say)."""

    def __init__(self, lines, parse):
        self.times = []
        self.lock = threading.Lock()
        self.parse = parse
        threading.Thread(target=self._read, args=(lines,), daemon=True).start()

    def _read(self, lines):
        for line in lines:
            stamp = self.parse(line, time.monotonic())
            if stamp is not None:
                with self.lock:
                    self.times.append(stamp)

    def count(self):
        with self.lock:
            return len(self.times)

    def at(self, index):
        with self.lock:
            return self.times[index] if len(self.times) > index else None




def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build/release")
    parser.add_argument("--appends", type=int, default=20)
    parser.add_argument("--idle", type=int, default=60)
    args = parser.parse_args()
    for tool in ("Xvfb", "xev", "strace"):
        if shutil.which(tool) is None:
            sys.exit(f"wayland_vs_x11: needs {tool}")
    if not os.environ.get("WAYLAND_DISPLAY"):
        sys.exit("wayland_vs_x11: run it inside tests/wayland/wayland_session.sh sway")

    display = find_display(121, 160, "wayland_vs_x11")
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x720x24", "-noreset",
                             "-nolisten", "tcp"], stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    work = tempfile.mkdtemp(prefix="ledgerix-wayland-bench.")
    services = []
    xev = None
    try:
        base = {k: v for k, v in os.environ.items()
                if k not in ("QT_QPA_PLATFORM", "LEDGERIX_WATCH", "DISPLAY", "WAYLAND_DISPLAY")}
        base["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(work, "no-bus")
        x11_env = dict(base, DISPLAY=display)
        wayland_env = dict(base, WAYLAND_DISPLAY=os.environ["WAYLAND_DISPLAY"],
                           LEDGERIX_BAND_FRAMES="1")
        if not wait_for(lambda: os.path.exists(f"/tmp/.X11-unix/X{display[1:]}"), 10):
            sys.exit("wayland_vs_x11: Xvfb did not start")
        xev = subprocess.Popen(["xev", "-root", "-event", "substructure"], env=x11_env,
                               stdout=subprocess.PIPE, text=True, bufsize=1)
        maps = Stamps(xev.stdout, lambda line, now: now if line.startswith("MapNotify") else None)
        time.sleep(0.5)
        x11 = Service("x11", args.build, work, x11_env, piped=True)
        wayland = Service("wayland", args.build, work, wayland_env, piped=True)
        services = [x11, wayland]

        def band_frame(line, _):
            m = re.match(r"band-frame-ms (\d+)", line)
            return int(m.group(1)) / 1000 if m else None

        frames = Stamps(wayland.proc.stdout, band_frame)
        threading.Thread(target=lambda: [None for _ in x11.proc.stdout], daemon=True).start()
        if not wait_for(lambda: maps.count() >= 1 and frames.count() >= 1, 20):
            sys.exit("wayland_vs_x11: the splashes did not show")
        time.sleep(4.5)

        traces = []
        for s in services:
            out = os.path.join(work, f"{s.name}.strace")
            traces.append((s, out, strace_idle(s.proc.pid, out)))
        time.sleep(args.idle)
        for _, _, proc in traces:
            proc.send_signal(signal.SIGINT)
        for _, _, proc in traces:
            proc.wait(10)
        print(f"idle, {args.idle} s, system calls per second (strace -f -c):")
        for s, out, _ in traces:
            rate, top = read_strace(out, args.idle)
            made = ", ".join(f"{name} {calls}" for calls, name in top)
            print(f"  {s.name:8} {rate:7.2f}/s   ({made})")

        times = {"x11": [], "wayland": []}
        for i in range(args.appends):
            for s, stamps in ((x11, maps), (wayland, frames)):
                index = stamps.count()
                start = time.monotonic()
                s.append()
                if not wait_for(lambda: stamps.at(index) is not None, 10):
                    print(f"  {s.name}: no band for append {i + 1}", file=sys.stderr)
                    continue
                times[s.name].append((stamps.at(index) - start) * 1000)
                # The band's 3 s and its slide, then a random phase of the watch.
                time.sleep(4.0 + random.uniform(0, 0.2))
        print(f"\nfrom an append to the band's first frame, ms ({args.appends} appends each):")
        for name, values in times.items():
            if values:
                values.sort()
                print(f"  {name:8} median {statistics.median(values):7.1f}   min {values[0]:7.1f}"
                      f"   max {values[-1]:7.1f}   n {len(values)}")
    finally:
        for s in services:
            s.stop()
        if xev:
            xev.terminate()
        xvfb.terminate()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
