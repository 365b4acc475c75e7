# Sourced by the X11 tests: a private Xvfb (480 x 640) and a hive of the test's own.
#   needs: $app (the program), $work (a temporary folder)
# Gives: x_pid, display, fail, window_up, wait_for, make_hive LOG [HIVE].

# The machine's session bus is none of the tests' business (a tray there would show the
# service's icon): the programs get a session bus address where nothing listens, unless a test
# starts a private bus of its own.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no_session_bus"
# Nor are the machine's GNOME settings (banners off there would keep every window waiting).
export GSETTINGS_BACKEND=memory

fail() { echo "FAIL: $*"; echo "--- program output:"; cat "$work/app.out" 2>/dev/null; exit 1; }

# Xvfb takes a free display number itself and writes it to fd 3 once it accepts clients.
start_xvfb() {
    Xvfb -displayfd 3 -screen 0 480x640x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
    x_pid=$!
    for _ in $(seq 600); do [ -s "$work/display" ] && break; sleep 0.05; done
    [ -s "$work/display" ] || fail "Xvfb did not start"
    display=:$(head -n 1 "$work/display")
    for _ in $(seq 200); do xwininfo -display "$display" -root >/dev/null 2>&1 && break; sleep 0.05; done
    xwininfo -display "$display" -root >/dev/null 2>&1 || fail "Xvfb on $display does not answer"
}

# A hive at HIVE (default $work/registry.db) with the log path and a budget, written with the
# hive tool.
make_hive() {
    export LEDGERIX_REGISTRY=${2:-$work/registry.db}
    local reg
    reg=$(dirname "$app")/../tools/ledgerix-reg/ledgerix-reg
    [ -x "$reg" ] || fail "no ledgerix-reg next to the program ($reg)"
    "$reg" add 'HKLM\software\tornvale\ledgerix' /v logpath /d "$1" >/dev/null
    "$reg" add 'HKLM\software\tornvale\ledgerix' /v rubday /t REG_DWORD /d 50 >/dev/null
}

window_up() { xwininfo -display "$display" -root -children | grep -q ' 480x213+0+427 '; }
wait_for() {
    for _ in $(seq 400); do
        if [ "$1" = up ] && window_up; then return 0; fi
        if [ "$1" = down ] && ! window_up; then return 0; fi
        sleep 0.05
    done
    fail "the window did not come $1"
}
