#!/usr/bin/env bash
# The tray icon of service mode on a real X server (Xvfb) with a private session bus: with a
# StatusNotifierWatcher stand-in (python3-dbusmock) the item registers, its tooltip shows the
# state and follows a reading, and "Выход" in its menu ends the service with status 0 and
# frees the hive; with no watcher on the bus the service runs all the same, without the item.
#   x11_tray_test.sh LEDGERIX DIALER_SIM LSAN_SUPPRESSIONS BUS_CONFIG PYTHON
set -euo pipefail
app=$1 dialer=$2 bus_config=$4 python=$5
export LSAN_OPTIONS=suppressions=$3
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d)
app_pid= x_pid= bus_pid= watcher_pid=
stop() { if [ -n "$1" ]; then kill "$1" 2>/dev/null || true; wait "$1" 2>/dev/null || true; fi; }
cleanup() {
    stop "$app_pid"; stop "$watcher_pid"; stop "$bus_pid"; stop "$x_pid"
    rm -rf "$work"
}
trap cleanup EXIT
. "$here/../e2e/x11_session.sh"

# The programs here see the private bus only, never the machine's.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/session_bus"
start_bus() {
    dbus-daemon --config-file="$bus_config" --address="$DBUS_SESSION_BUS_ADDRESS" --nofork \
        --nopidfile >"$work/bus.out" 2>&1 &
    bus_pid=$!
    for _ in $(seq 400); do [ -S "$work/session_bus" ] && break; sleep 0.05; done
    [ -S "$work/session_bus" ] || fail "the private bus did not start: $(cat "$work/bus.out")"
}
start_watcher() {
    "$python" -m dbusmock --template "$here/status_notifier_watcher_template.py" \
        --logfile "$work/watcher.log" >"$work/watcher.out" 2>&1 &
    watcher_pid=$!
    for _ in $(seq 600); do
        tray names 2>/dev/null | grep -qx org.kde.StatusNotifierWatcher && return 0
        kill -0 "$watcher_pid" 2>/dev/null || break
        sleep 0.05
    done
    fail "the StatusNotifierWatcher stand-in ($python -m dbusmock, package python3-dbusmock) did not start: $(cat "$work/watcher.out")"
}
tray() { "$python" "$here/tray_item.py" "$@"; }
start_service() {
    env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY LC_ALL=C.UTF-8 DISPLAY="$display" \
        "$app" /service >"$work/app.out" 2>&1 &
    app_pid=$!
}
# Waits (a deadline against a hang) until the item's tooltip is $2.
wait_tooltip() {
    local shown=
    for _ in $(seq 400); do
        shown=$(tray tooltip "$1" 2>&1) || true
        [ "$shown" = "$2" ] && return 0
        sleep 0.05
    done
    fail "the tooltip is \"$shown\", not \"$2\""
}

start_xvfb
start_bus
mkdir "$work/hive"
make_hive "$work/kam.log" "$work/hive/registry.db"

# No watcher on the bus: no tray, and the service goes on as ever.
start_service
wait_for up
"$dialer" --log "$work/kam.log" --balances 100 --date 25.12.2099 >/dev/null
wait_for down
wait_for up
kill -0 "$app_pid" 2>/dev/null || fail "the service ended with no tray on the bus"
[ ! -s "$work/kam.log" ] || fail "the log was not read with no tray on the bus"
if tray names | grep -q StatusNotifierItem; then fail "an item on a bus with no watcher"; fi
grep -i 'tray\|StatusNotifier\|dbus' "$work/app.out" && fail "the service spoke of the tray"

# A tray that comes after the service (a panel started later at login): the icon comes then,
# with the state as it stands.
start_watcher
item=
for _ in $(seq 400); do item=$(tray item 2>/dev/null) && break; sleep 0.05; done
[ -n "$item" ] || fail "no item registered once a watcher came after the service"
wait_tooltip "$item" "Баланс: 100 руб
Потрачено сегодня: 0 из 50 руб
Дата действия платежа: 25.12.2099"
stop "$app_pid"; app_pid=
for _ in $(seq 200); do [ -z "$(tray item 2>/dev/null)" ] && break; sleep 0.05; done

# A watcher with a host: the item registers, with the state as it stands at the start (the
# balance the first run recorded).
start_service
item=
for _ in $(seq 400); do item=$(tray item 2>/dev/null) && break; sleep 0.05; done
[ -n "$item" ] || fail "no item registered with the watcher"
wait_tooltip "$item" "Баланс: 100 руб
Потрачено сегодня: 0 из 50 руб
Дата действия платежа: 25.12.2099"

# A reading: the tooltip follows it.
"$dialer" --log "$work/kam.log" --balances 100,87.50 --date 25.12.2099 >/dev/null
wait_tooltip "$item" "Баланс: 87.5 руб
Потрачено сегодня: 12.5 из 50 руб
Дата действия платежа: 25.12.2099"

# "Выход": the service ends with status 0, its item leaves the watcher, and the hive is free.
tray click "$item" "Выход" || fail "the menu's \"Выход\" could not be clicked"
for _ in $(seq 400); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$app_pid" 2>/dev/null && fail "the service still runs 20 s after \"Выход\""
status=0; wait "$app_pid" || status=$?
app_pid=
[ "$status" -eq 0 ] || fail "the service ended with status $status after \"Выход\""
for _ in $(seq 200); do [ -z "$(tray item 2>/dev/null)" ] && break; sleep 0.05; done
[ -z "$(tray item 2>/dev/null)" ] || fail "the item stayed registered after \"Выход\""
flock -n -E 99 "$work/hive" true || fail "the hive's folder is still locked"
echo "PASS"
