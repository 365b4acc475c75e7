#!/usr/bin/env bash
# A headless Wayland compositor of the test's own, then COMMAND inside it:
#   wayland_session.sh sway|phoc COMMAND [ARG...]
# - sway 1.7 (a desktop): 1280x720 at scale 1, no XWayland, no borders. It refuses to run as
#   root, so as root it runs as nobody (setpriv), in a runtime folder that user owns.
# - phoc (a phone's compositor): a portrait 720x1440 output at scale 2. It needs a seat before
#   the first layer surface, which the tests' client (a virtual pointer) gives it.
# COMMAND gets WAYLAND_DISPLAY (the socket's absolute path), an XDG_RUNTIME_DIR of its own,
# SWAYSOCK (sway), LEDGERIX_TEST_COMPOSITOR and LEDGERIX_TEST_COMPOSITOR_PID. Ends as COMMAND
# does; 77 (skipped), saying why, only where the compositor cannot start here.
set -uo pipefail
kind=$1
shift

work=$(mktemp -d)
chmod 755 "$work"
compositor_pid=
cleanup() {
    if [ -n "$compositor_pid" ]; then
        kill "$compositor_pid" 2>/dev/null
        wait "$compositor_pid" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT

skip() {
    echo "SKIP: $*"
    [ -s "$work/compositor.log" ] && tail -n 20 "$work/compositor.log"
    exit 77
}

mkdir -m 700 "$work/run" "$work/client"
wlr_env=(WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1)
case "$kind" in
sway)
    command -v sway >/dev/null || skip "sway is not installed"
    cat >"$work/sway.conf" <<'CONF'
xwayland disable
output HEADLESS-1 resolution 1280x720 position 0,0 scale 1 bg #204060 solid_color
default_border none
CONF
    chmod 644 "$work/sway.conf"
    as_user=()
    if [ "$(id -u)" -eq 0 ]; then
        command -v setpriv >/dev/null || skip "running as root, and no setpriv to start sway as another user"
        chown 65534:65534 "$work/run"
        as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    fi
    "${as_user[@]}" env -i PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$work/run" "${wlr_env[@]}" \
        sway -c "$work/sway.conf" >"$work/compositor.log" 2>&1 &
    compositor_pid=$!
    ;;
phoc)
    command -v phoc >/dev/null || skip "phoc is not installed"
    cat >"$work/phoc.ini" <<'CONF'
[core]
xwayland=false

[output:HEADLESS-1]
mode=720x1440
scale=2
CONF
    env -i PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$work/run" "${wlr_env[@]}" \
        phoc -C "$work/phoc.ini" >"$work/compositor.log" 2>&1 &
    compositor_pid=$!
    ;;
*)
    echo "wayland_session.sh: sway or phoc, not $kind" >&2
    exit 2
    ;;
esac

socket=
for _ in $(seq 200); do
    kill -0 "$compositor_pid" 2>/dev/null || skip "$kind ended at its start"
    socket=$(find "$work/run" -maxdepth 1 -type s -name 'wayland-*' | head -n 1)
    if [ -n "$socket" ] && [ "$kind" = phoc ] && ! grep -q "Running compositor" "$work/compositor.log"; then
        socket=
    fi
    [ -n "$socket" ] && break
    sleep 0.05
done
[ -n "$socket" ] || skip "$kind made no Wayland socket within 10 s"
export WAYLAND_DISPLAY=$socket
export XDG_RUNTIME_DIR=$work/client
export LEDGERIX_TEST_COMPOSITOR=$kind
export LEDGERIX_TEST_COMPOSITOR_PID=$compositor_pid
if [ "$kind" = sway ]; then
    for _ in $(seq 200); do
        SWAYSOCK=$(find "$work/run" -maxdepth 1 -type s -name 'sway-ipc.*.sock' | head -n 1)
        [ -n "$SWAYSOCK" ] && swaymsg -s "$SWAYSOCK" -t get_version >/dev/null 2>&1 && break
        SWAYSOCK=
        sleep 0.05
    done
    [ -n "$SWAYSOCK" ] || skip "sway's IPC socket did not answer within 10 s"
    export SWAYSOCK
fi
unset DISPLAY

"$@"
status=$?
if [ "$status" -ne 0 ]; then
    echo "--- $kind's log:"
    tail -n 30 "$work/compositor.log"
fi
exit "$status"
