#!/usr/bin/env bash
# Takes the screenshots of the history window under a virtual X server, over 60 days of
# made-up readings ending today (a budget of 100 a day, two top-ups, a few days over the
# budget): as it opens, and at each period (history-7.png ... history-all.png).
#   docs/screenshots/take-history.sh [BUILD_DIR]   (default build/release; needs Xvfb, xdotool,
#                                                   python3 and ImageMagick's import)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build/release}" && pwd)
app=$build/src/ledgerix
reg=$build/tools/ledgerix-reg/ledgerix-reg
for tool in Xvfb xdotool import python3; do
    command -v $tool >/dev/null || { echo "take-history.sh: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d)
cleanup() {
    [ -n "${app_pid:-}" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "${x_pid:-}" ] && kill "$x_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

exec {numbers}<> <(:)
Xvfb -displayfd "$numbers" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
x_pid=$!
read -r -t 30 number <&"$numbers"
display=:$number

# The hive made by the hive tool; the history's tables as the service makes them.
export LEDGERIX_REGISTRY=$work/registry.db
"$reg" add 'HKLM\software\tornvale\ledgerix' /v rubday /t REG_DWORD /d 100 >/dev/null
python3 - "$LEDGERIX_REGISTRY" <<'PY'
import datetime, random, sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.executescript("""
CREATE TABLE history_format (version INTEGER NOT NULL);
INSERT INTO history_format VALUES (1);
CREATE TABLE history (seq INTEGER PRIMARY KEY AUTOINCREMENT, time_ms INTEGER NOT NULL,
  day TEXT NOT NULL, balance REAL NOT NULL, change REAL NOT NULL, debits REAL NOT NULL,
  topups REAL NOT NULL, payment_date TEXT NOT NULL);
CREATE INDEX history_by_day ON history (day, seq, time_ms, balance, debits, topups);
CREATE TABLE history_mark (id INTEGER PRIMARY KEY CHECK (id = 1), read_to INTEGER NOT NULL,
  read_hash INTEGER NOT NULL);
""")
random.seed(7)
today = datetime.date.today()
balance = 1500.0
due = (today + datetime.timedelta(days=12)).strftime("%d.%m.%Y")
for back in range(59, -1, -1):
    day = today - datetime.timedelta(days=back)
    for hour in sorted(random.sample(range(8, 22), random.randint(0, 4))):
        change = -round(random.uniform(5, 55), 2)
        balance = round(balance + change, 2)
        moment = datetime.datetime(day.year, day.month, day.day, hour, tzinfo=datetime.timezone.utc)
        db.execute("INSERT INTO history (time_ms, day, balance, change, debits, topups,"
                   " payment_date) VALUES (?, ?, ?, ?, ?, ?, ?)",
                   (int(moment.timestamp() * 1000), day.isoformat(), balance, change,
                    max(0.0, -change), max(0.0, change), due))
    if back in (45, 17):  # a top-up, that day's last reading
        balance = round(balance + 1500, 2)
        moment = datetime.datetime(day.year, day.month, day.day, 23, tzinfo=datetime.timezone.utc)
        db.execute("INSERT INTO history (time_ms, day, balance, change, debits, topups,"
                   " payment_date) VALUES (?, ?, ?, 1500, 0, 1500, ?)",
                   (int(moment.timestamp() * 1000), day.isoformat(), balance, due))
db.commit()
PY

env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY="$display" LC_ALL=ru_RU.UTF-8 \
    ASAN_OPTIONS=detect_leaks=0 "$app" /history >"$work/app.out" 2>&1 &
app_pid=$!

window=$(DISPLAY=$display timeout 30 xdotool search --sync --onlyvisible --pid "$app_pid" | head -1)
sleep 1  # the first paint
import -display "$display" -window "$window" "$here/history.png"
echo "wrote docs/screenshots/history.png"

# One at each period: the arrow keys go along the period buttons, "7 дней" first (Tab would
# leave them for "Сохранить CSV…").
shoot() {
    sleep 1
    import -display "$display" -window "$window" "$here/history-$1.png"
    echo "wrote docs/screenshots/history-$1.png"
}
key() { DISPLAY=$display xdotool key "$@"; }
DISPLAY=$display xdotool mousemove 1020 760 windowfocus --sync "$window"  # no tooltip in the way
key space && shoot 7
key Right space && shoot 30
key Right space && shoot 90
key Right space && shoot 365
key Right space && shoot all
