# Shared by the service-mode measurements: a private hive and log, a virtual X server, and a
# test for the notification window being on screen. Sourced, not run.
#   BUILD_DIR  a release build with the program, dialer-sim and ledgerix-reg

build=$(cd "${BUILD_DIR:-build/release}" && pwd)
app=$build/src/ledgerix
dialer=$build/tools/dialer-sim/dialer-sim
reg=$build/tools/ledgerix-reg/ledgerix-reg
for f in "$app" "$dialer" "$reg"; do
    [ -x "$f" ] || { echo "missing $f (build: cmake --build $build --target ledgerix dialer-sim ledgerix-reg)" >&2; exit 1; }
done

work=$(mktemp -d)
app_pid=
x_pid=
cleanup() {
    if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null; wait "$app_pid" 2>/dev/null || true; fi
    if [ -n "$x_pid" ]; then kill "$x_pid" 2>/dev/null; wait "$x_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

export LEDGERIX_REGISTRY=$work/registry.db
log=$work/kam.log
: >"$log"
"$reg" add 'HKLM\software\tornvale\ledgerix' /v logpath /d "$log" >/dev/null
"$reg" add 'HKLM\software\tornvale\ledgerix' /v rubday /t REG_DWORD /d 50 >/dev/null

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# A virtual X server of 480 x 640 pixels on a free display; sets `display`.
start_x() {
    command -v Xvfb >/dev/null && command -v xwininfo >/dev/null ||
        { echo "needs Xvfb and xwininfo (x11-utils)" >&2; exit 1; }
    display=:$((100 + RANDOM % 400))
    Xvfb "$display" -screen 0 480x640x24 -nolisten tcp >/dev/null 2>&1 &
    x_pid=$!
    for _ in $(seq 100); do xwininfo -display "$display" -root >/dev/null 2>&1 && return; sleep 0.05; done
    echo "Xvfb did not start" >&2; exit 1
}

# The notification window (or the splash): a 480 x 213 top-level window at 0, 427.
window_up() { xwininfo -display "$display" -root -children 2>/dev/null | grep -q ' 480x213+0+427 '; }

# Starts service mode on the virtual X server.
start_service_x11() {
    env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY="$display" "$app" /service >"$work/app.out" 2>&1 &
    app_pid=$!
}

stop_service() {
    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
    app_pid=
}

# Median of the numbers on standard input.
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
