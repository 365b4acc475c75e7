#!/usr/bin/env bash
# Service mode on a real X server (Xvfb, no window manager) with a private session bus: a
# debit while the active window is full screen, while the notification server is inhibited or
# while GNOME's banners are off is read and taken from the log at once, but shows no window;
# when the quiet ends, one window comes for all that waited. The payment warning comes
# through the quiet.
#   x11_quiet_test.sh LEDGERIX DIALER_SIM LSAN_SUPPRESSIONS BUS_CONFIG PYTHON
set -euo pipefail
app=$1 dialer=$2 bus_config=$4 python=$5
export LSAN_OPTIONS=suppressions=$3
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d)
app_pid= x_pid= bus_pid= server_pid= client_pids=()
stop() { if [ -n "$1" ]; then kill "$1" 2>/dev/null || true; wait "$1" 2>/dev/null || true; fi; }
cleanup() {
    stop "$app_pid"
    for pid in "${client_pids[@]}"; do stop "$pid"; done
    stop "$server_pid"; stop "$bus_pid"; stop "$x_pid"
    rm -rf "$work"
}
trap cleanup EXIT
. "$here/../e2e/x11_session.sh"

# The programs here see the private bus only, and GNOME's settings of the test's own.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/session_bus"
export GSETTINGS_BACKEND=keyfile XDG_CONFIG_HOME="$work/config"
start_bus() {
    dbus-daemon --config-file="$bus_config" --address="$DBUS_SESSION_BUS_ADDRESS" --nofork \
        --nopidfile >"$work/bus.out" 2>&1 &
    bus_pid=$!
    for _ in $(seq 400); do [ -S "$work/session_bus" ] && break; sleep 0.05; done
    [ -S "$work/session_bus" ] || fail "the private bus did not start: $(cat "$work/bus.out")"
}
start_server() {
    "$python" -m dbusmock --template notification_daemon >"$work/server.out" 2>&1 &
    server_pid=$!
    for _ in $(seq 600); do
        inhibited add 2>/dev/null && return 0
        kill -0 "$server_pid" 2>/dev/null || break
        sleep 0.05
    done
    fail "the notification server stand-in ($python -m dbusmock, package python3-dbusmock) did not start: $(cat "$work/server.out")"
}
inhibited() { "$python" "$here/quiet_notifications.py" "$@"; }
banners() { gsettings set org.gnome.desktop.notifications show-banners "$1"; }

# A client window (no window manager is needed for its properties), its id in $client_id.
client() {
    xmessage -display "$display" -title "$1" -name "$1" -geometry 120x60+10+10 "$1" \
        >/dev/null 2>&1 &
    client_pids+=($!)
    client_id=
    for _ in $(seq 400); do
        client_id=$(xwininfo -display "$display" -name "$1" 2>/dev/null |
            awk '/Window id:/ {print $4}') || true
        [ -n "$client_id" ] && return 0
        sleep 0.05
    done
    fail "the client window $1 did not come"
}
# xprop sets one item: the state holds the one atom.
active() { xprop -display "$display" -root -f _NET_ACTIVE_WINDOW 32x -set _NET_ACTIVE_WINDOW "$1"; }
full_screen() {
    xprop -display "$display" -id "$1" -f _NET_WM_STATE 32a -set _NET_WM_STATE \
        _NET_WM_STATE_FULLSCREEN
}
windowed() {
    xprop -display "$display" -id "$1" -f _NET_WM_STATE 32a -set _NET_WM_STATE _NET_WM_STATE_ABOVE
}

# A debit is read and taken from the log (it is stored before it leaves the log).
debit() {
    "$dialer" --log "$work/kam.log" --balances "$1" --date "${2:-25.12.2099}" >/dev/null
    for _ in $(seq 400); do [ -s "$work/kam.log" ] || return 0; sleep 0.05; done
    fail "the debit to $1 was not read"
}
# The window is painted in the same step that reads the log; a second gives a busy machine
# time to map one that should not be there.
stays_down() {
    for _ in $(seq 20); do window_up && fail "a window came while quiet: $1"; sleep 0.05; done
}
# Exactly one notification: it comes, goes, and none follows.
one_window() {
    wait_for up
    wait_for down
    stays_down "$1: a second window after the one that waited"
}

start_xvfb
start_bus
start_server
make_hive "$work/kam.log"
env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY="$display" "$app" /service >"$work/app.out" 2>&1 &
app_pid=$!
wait_for up  # the splash
wait_for down
debit 100
one_window "not quiet"

# Full screen: the active window's state, then another window made active.
client film; a=$client_id
client editor; b=$client_id
full_screen "$a"
windowed "$b"
active "$a"
debit 90
stays_down "full screen"
debit 80
stays_down "full screen, a second debit"
windowed "$a"
one_window "full screen ended by the window's state"
full_screen "$a"
debit 70
stays_down "full screen again"
active "$b"
one_window "full screen ended by another active window"
active "$a"
debit 65
stays_down "full screen, made active"
active 0
one_window "full screen ended by no active window"
windowed "$a"

# The notification server's do-not-disturb.
inhibited set true
debit 60
stays_down "inhibited"
inhibited set false
one_window "inhibited ended"
# A server that goes takes its do-not-disturb with it; one that comes later is heard.
inhibited set true
debit 58
stays_down "inhibited, before the server goes"
stop "$server_pid"; server_pid=
one_window "the server gone"
start_server
inhibited set true
debit 55
stays_down "inhibited by a server that came later"
inhibited set false
one_window "inhibited ended on the later server"

# GNOME's banners off.
banners false
debit 50
stays_down "banners off"
banners true
one_window "banners on again"

# The payment warning comes through the quiet.
inhibited set true
full_screen "$a"
active "$a"
debit 40 "$(date -d tomorrow +%d.%m.%Y)"
one_window "the warning"
kill -0 "$app_pid" || fail "service mode ended"
echo "PASS"
