#!/usr/bin/env bash
# Takes the screenshots of the settings window under a virtual X server, with a log path and a
# daily budget in the hive: settings.png on a 1024 x 768 screen, and the window as it fits
# each of the screens below (settings-<screen>.png), the whole screen shot so that the panel
# and what scrolls are seen.
#   docs/screenshots/take-settings.sh [BUILD_DIR]   (default build/release; needs Xvfb, xdotool,
#                                                    xprop and ImageMagick's import)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build/release}" && pwd)
app=$build/src/ledgerix
reg=$build/tools/ledgerix-reg/ledgerix-reg
for tool in Xvfb xdotool xprop import; do
    command -v $tool >/dev/null || { echo "take-settings.sh: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d)
app_pid= x_pid=
stop() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "$x_pid" ] && kill "$x_pid" 2>/dev/null || true
    app_pid= x_pid=
}
cleanup() {
    stop
    rm -rf "$work"
}
trap cleanup EXIT

export LEDGERIX_REGISTRY=$work/registry.db
key='HKLM\software\tornvale\ledgerix'
"$reg" add "$key" /v logpath /d /home/user/KAM/dialer.log >/dev/null
"$reg" add "$key" /v rubday /t REG_DWORD /d 150 >/dev/null

# shot FILE SCREEN XFT_DPI WORKAREA|- window|root
shot() {
    local file=$1 screen=$2 dpi=$3 area=$4 what=$5 numbers number display window
    # Xvfb picks a free display and writes its number once it takes connections.
    exec {numbers}<> <(:)
    Xvfb -displayfd "$numbers" -noreset -screen 0 "${screen}x24" -nolisten tcp >/dev/null 2>&1 &
    x_pid=$!
    read -r -t 30 number <&"$numbers"
    display=:$number
    DISPLAY=$display xprop -root -f RESOURCE_MANAGER 8s \
        -set RESOURCE_MANAGER "$(printf 'Xft.dpi:\t%s\n' "$dpi")"
    # A panel along the top, as a desktop's work area leaves the rest.
    [ "$area" = - ] || DISPLAY=$display xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "$area"

    env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY -u QT_FONT_DPI DISPLAY="$display" \
        LC_ALL=ru_RU.UTF-8 ASAN_OPTIONS=detect_leaks=0 "$app" >"$work/app.out" 2>&1 &
    app_pid=$!
    window=$(DISPLAY=$display timeout 30 xdotool search --sync --onlyvisible --pid "$app_pid" |
        head -1)
    sleep 1  # the first paint
    if [ "$what" = root ]; then
        import -display "$display" -window root "$here/$file"
    else
        import -display "$display" -window "$window" "$here/$file"
    fi
    echo "wrote docs/screenshots/$file"
    stop
}

shot settings.png 1024x768 96 - window
shot settings-1024x600.png 1024x600 96 - root
shot settings-1366x768-panel.png 1366x768 96 0,32,1366,736 root
shot settings-1920x1080-144dpi.png 1920x1080 144 - root
shot settings-1920x1080-192dpi.png 1920x1080 192 - root
shot settings-360x720.png 360x720 96 - root
