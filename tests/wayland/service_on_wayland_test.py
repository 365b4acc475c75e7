#!/usr/bin/env python3
"""`ledgerix /service` on a headless Wayland compositor (run inside wayland_session.sh), as a
user would run it: no X11, Qt on its Wayland platform, the band a layer surface.

  service_on_wayland_test.py desktop SCALE | phone | gone  LEDGERIX DIALER_SIM LEDGERIX_REG CLIENT

- desktop (sway, at SCALE): another client's window holds the focus; the splash comes up as a
  band over the bottom third, full width, and "Закрыть" clicked ends it before its 3 s; a
  balance appended brings a band with its texts, which stays its 3 s, shrinks and goes;
  through it all the other window keeps the focus and its size, and no window of the service
  enters the compositor's tree. With that window full screen a balance is read at once and
  its band waits for the full screen's end.
- phone (phoc, 720 x 1440 at scale 2): the band is a third of the portrait output's height,
  and "Закрыть" tapped ends the splash.
- gone (sway): the compositor goes away under the idle service; it ends, lets go of the
  hive's lock, and reads the log no more.
Deadlines here are limits, not measures: each is several times what the step takes.
"""

import json
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

GREEN = (0x30, 0xA0, 0x30)  # the tests' client's window
KEY = r"HKLM\software\tornvale\ledgerix"


def fail(message, service=None):
    print(f"FAIL: {message}")
    if service is not None:
        print("--- service's output:")
        print(service.output())
    sys.exit(1)


def wait_for(predicate, limit, step=0.02):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    return None


class Shot:
    """A screenshot (grim, PPM) of all outputs, in their pixels."""

    def __init__(self):
        data = subprocess.run(["grim", "-t", "ppm", "-"], check=True,
                              stdout=subprocess.PIPE).stdout
        match = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
        self.width, self.height = int(match.group(1)), int(match.group(2))
        self.pixels = data[match.end():]

    def pixel(self, x, y):
        at = (y * self.width + x) * 3
        return tuple(self.pixels[at:at + 3])

    def band_rows(self, background):
        """How many rows up from the bottom are not the background, along the right edge."""
        rows = 0
        for y in range(self.height - 1, -1, -1):
            if self.pixel(self.width - 3, y) == background:
                break
            rows += 1
        return rows

    def ink_in(self, left, top, width, height):
        for y in range(top, min(top + height, self.height)):
            for x in range(left, min(left + width, self.width)):
                r, g, b = self.pixel(x, y)
                if (r * 299 + g * 587 + b * 114) // 1000 < 110:
                    return True
        return False


class Service:
    def __init__(self, app, work, extra_env=None):
        env = {k: v for k, v in os.environ.items()
               if k not in ("QT_QPA_PLATFORM", "DISPLAY", "LEDGERIX_WATCH")}
        env.update(LEDGERIX_REGISTRY=os.path.join(work, "hive", "registry.db"),
                   LEDGERIX_BAND_FRAMES="1",
                   DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(work, "no-bus"),
                   GSETTINGS_BACKEND="memory")
        env.update(extra_env or {})
        self.path = os.path.join(work, "service.out")
        self.file = open(self.path, "w")
        self.proc = subprocess.Popen([app, "/service"], env=env, stdout=self.file,
                                     stderr=subprocess.STDOUT)

    def output(self):
        self.file.flush()
        return open(self.path).read()

    def frames(self):
        return len(re.findall(r"^band-frame-ms \d+$", self.output(), re.M))

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


class Client:
    """The tests' client: a window that holds the focus, and a pointer that clicks."""

    def __init__(self, program, window):
        arguments = [program] + (["--window", "ledgerix-test-focus"] if window else [])
        self.proc = subprocess.Popen(arguments, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     text=True, bufsize=1)
        if self.proc.stdout.readline().strip() != "ready":
            fail("the tests' client did not start")

    def click(self, x, y, width, height):
        self.tell(f"click {x} {y} {width} {height}")

    def tell(self, command):
        self.proc.stdin.write(command + "\n")
        self.proc.stdin.flush()
        if self.proc.stdout.readline().strip() != "ok":
            fail(f"the tests' client did not do \"{command}\"")

    def stop(self):
        if self.proc.poll() is None:
            self.proc.stdin.close()
            self.proc.wait(5)


def sway_windows():
    tree = json.loads(subprocess.run(["swaymsg", "-r", "-t", "get_tree"], check=True,
                                     stdout=subprocess.PIPE).stdout)
    found, pending = [], [tree]
    while pending:
        node = pending.pop()
        if "pid" in node:
            found.append(node)
        pending += node.get("nodes", []) + node.get("floating_nodes", [])
    return found


def make_hive(reg, work, log):
    os.makedirs(os.path.join(work, "hive"))
    env = dict(os.environ, LEDGERIX_REGISTRY=os.path.join(work, "hive", "registry.db"))
    for value in (["/v", "logpath", "/d", log], ["/v", "rubday", "/t", "REG_DWORD", "/d", "50"]):
        subprocess.run([reg, "add", KEY, *value], env=env, check=True, stdout=subprocess.DEVNULL)


def append(dialer, log, balance):
    subprocess.run([dialer, "--log", log, "--balances", str(balance), "--date", "25.12.2099"],
                   check=True, stdout=subprocess.DEVNULL)


def desktop(scale, app, dialer, reg, client_program, work):
    subprocess.run(["swaymsg", f"output HEADLESS-1 scale {scale}"], check=True,
                   stdout=subprocess.DEVNULL)
    width, height = 1280 // scale, 720 // scale  # the output's logical size
    band = (height // 3) * scale                 # the band's rows on the screen
    log = os.path.join(work, "kam.log")
    make_hive(reg, work, log)
    client = Client(client_program, window=True)
    service = None
    try:
        if not wait_for(lambda: len(sway_windows()) == 1 and sway_windows()[0]["focused"], 10):
            fail("the tests' window did not get the focus")
        before = sway_windows()[0]

        def focus_kept(when):
            now = sway_windows()
            if len(now) != 1:
                fail(f"{when}: a window came into the compositor's tree: "
                     f"{[n.get('app_id') for n in now]}", service)
            if not now[0]["focused"] or now[0]["rect"] != before["rect"]:
                fail(f"{when}: the tests' window lost the focus or its size", service)

        service = Service(app, work)
        # The splash: a band over the bottom third, full width.
        if not wait_for(service.frames, 20):
            fail("no band for the splash", service)
        up = time.monotonic()
        shot = wait_for(lambda: (lambda s: s if s.band_rows(GREEN) == band else None)(Shot()), 5)
        if shot is None:
            fail(f"the splash's band is not {band} rows high: {Shot().band_rows(GREEN)}", service)
        if shot.pixel(0, shot.height - 1) == GREEN or shot.pixel(shot.width - 1, shot.height - 1) == GREEN:
            fail("the band does not span the whole width", service)
        focus_kept("the splash")
        # "Закрыть", at 6, 6 of the panel inside the window's 5-pixel border.
        top = height - height // 3
        client.click(5 + 6 + 20, top + 5 + 6 + 10, width, height)
        if not wait_for(lambda: Shot().band_rows(GREEN) == 0, 5):
            fail("the splash stayed after \"Закрыть\"", service)
        if time.monotonic() - up > 2.5:
            fail("the splash went only at its own deadline, not on \"Закрыть\"", service)

        # A change: a band with its texts, 3 s up, then shrinking, then gone.
        append(dialer, log, 1234)
        if not wait_for(lambda: service.frames() >= 2, 10):
            fail("no band for the balance appended", service)
        shown = time.monotonic()
        shot = wait_for(lambda: (lambda s: s if s.band_rows(GREEN) == band else None)(Shot()), 5)
        if shot is None:
            fail("the notification's band is not a third of the height", service)
        band_top = shot.height - band
        for line_top in (16, 48, 80):
            if not shot.ink_in(8 * scale, band_top + line_top * scale, 200 * scale, 16 * scale):
                fail(f"no text in the band's line at {line_top}", service)
        focus_kept("the notification")
        heights = []
        while time.monotonic() - shown < 10:
            rows = Shot().band_rows(GREEN)
            heights.append((time.monotonic() - shown, rows))
            if rows == 0:
                break
        gone_at = next((t for t, rows in heights if rows == 0), None)
        if gone_at is None:
            fail(f"the band did not go: {heights[-3:]}", service)
        if any(rows == 0 for t, rows in heights if t < 2.8):
            fail(f"the band went before its 3 s: {heights}", service)
        seen = [rows for _, rows in heights]
        if any(b > a for a, b in zip(seen, seen[1:])):
            fail(f"the band grew while it slid: {seen}", service)
        focus_kept("after the notification")
        if os.path.getsize(log) != 0:
            fail("the balance was not taken from the log", service)

        # The active window full screen (the compositor's toplevel list says so): the reading
        # is taken at once, the band waits for the full screen's end.
        client.tell("fullscreen")
        frames = service.frames()
        time.sleep(0.5)
        append(dialer, log, 1200)
        if not wait_for(lambda: os.path.getsize(log) == 0, 5):
            fail("the balance was not read while the window was full screen", service)
        time.sleep(1)
        if service.frames() != frames:
            fail("a band came up over the full-screen window", service)
        client.tell("unfullscreen")
        if not wait_for(lambda: service.frames() > frames, 5):
            fail("no band once the full screen ended", service)
    finally:
        if service:
            service.stop()
        client.stop()


def phone(app, dialer, reg, client_program, work):
    # The seat phoc wants before the first layer surface, and the finger's stand-in.
    client = Client(client_program, window=False)
    service = None
    try:
        make_hive(reg, work, os.path.join(work, "kam.log"))
        service = Service(app, work)
        if not wait_for(service.frames, 20):
            fail("no band for the splash", service)
        up = time.monotonic()
        background = None
        shot = None
        for _ in range(100):
            shot = Shot()
            background = shot.pixel(shot.width // 2, 10)
            if shot.band_rows(background) == 480:
                break
            time.sleep(0.05)
        if (shot.width, shot.height) != (720, 1440):
            fail(f"the output is {shot.width} x {shot.height}", service)
        if shot.band_rows(background) != 480:
            fail(f"the band is {shot.band_rows(background)} rows high, not a third", service)
        client.click(5 + 6 + 20, 480 + 5 + 6 + 10, 360, 720)
        if not wait_for(lambda: Shot().band_rows(background) == 0, 5):
            fail("the splash stayed after \"Закрыть\" was tapped", service)
        if time.monotonic() - up > 2.5:
            fail("the splash went only at its own deadline", service)
    finally:
        if service:
            service.stop()
        client.stop()


def gone(app, dialer, reg, client_program, work):
    log = os.path.join(work, "kam.log")
    make_hive(reg, work, log)
    append(dialer, log, 100)
    service = Service(app, work)
    try:
        # The splash, then the first balance read and its band gone.
        if not wait_for(lambda: os.path.getsize(log) == 0, 20):
            fail("the first balance was not read", service)
        time.sleep(4.5)
        os.kill(int(os.environ["LEDGERIX_TEST_COMPOSITOR_PID"]), signal.SIGKILL)
        try:
            service.proc.wait(10)
        except subprocess.TimeoutExpired:
            fail("the service still runs 10 s after its compositor went", service)
        if service.proc.returncode == 0:
            fail("the service ended as if all were well", service)
        locked = subprocess.run(["flock", "-n", "-E", "99", os.path.join(work, "hive"), "true"])
        if locked.returncode != 0:
            fail("the hive's folder is still locked", service)
        append(dialer, log, 90)
        time.sleep(1)
        if os.path.getsize(log) == 0:
            fail("the log was read after the compositor went", service)
    finally:
        service.stop()


def main():
    mode = sys.argv[1]
    args = sys.argv[2:]
    scale = 1
    if mode == "desktop":
        scale = int(args.pop(0))
    app, dialer, reg, client_program = args
    work = tempfile.mkdtemp(prefix="ledgerix-wayland-e2e.")
    try:
        if mode == "desktop":
            desktop(scale, app, dialer, reg, client_program, work)
        elif mode == "phone":
            phone(app, dialer, reg, client_program, work)
        else:
            gone(app, dialer, reg, client_program, work)
    finally:
        subprocess.run(["rm", "-rf", work])
    print("PASS")


if __name__ == "__main__":
    main()
