#!/bin/sh
# Makes docs/screenshot.png, the program under a private Xvfb with a few tasks, some marked
# today and one selected, and docs/history.png, its history window beside it on a screen 1280
# pixels wide; then docs/settings.png, the settings dialog, and docs/reminder.png, a reminder
# as dunst shows it on a session bus of the script's own. Needs xvfb, xdotool, imagemagick,
# dbus-daemon and dunst.
set -eu
cd "$(dirname "$0")/.."
folder=$(mktemp -d)
bus=""
# A process already ended makes kill fail, and set -e would end the trap before the rm.
trap 'kill ${program:-} ${remind:-} ${xvfb:-} ${bus:-} ${dunst:-} 2>/dev/null || true; rm -rf "$folder"' EXIT
cp build/tallyrow "$folder/"
today=$(date +%F)
cat > "$folder/tallyrow_data.json" <<JSON
{"items": ["Read 20 pages", "Walk the dog", "Stretch for ten minutes", "Water the plants",
           "Practice piano", "Write in the journal", "Call a friend", "Drink two litres of water",
           "Inbox zero", "Meditate"],
 "history": {"$today": ["Read 20 pages", "Stretch for ten minutes", "Practice piano",
                        "Write in the journal"]}}
JSON
# The first visible window xdotool finds by these arguments, once it is there (at most 10 s).
window_of() {
    for _ in $(seq 100); do
        found=$(xdotool search --all --onlyvisible "$@" 2>/dev/null | head -1) || true
        [ -n "$found" ] && echo "$found" && return 0
        sleep 0.1
    done
    echo "screenshot.sh: no window appeared for: $*" >&2
    return 1
}
. scripts/private-x.sh
start_private_x 1280x800
"$folder/tallyrow" >/dev/null 2>&1 & program=$!
window=$(window_of --pid "$program")
sleep 0.5 # its first paint
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove $((X + 60)) $((Y + 125)) click 1   # select the third task
sleep 0.3
xdotool mousemove $((X + 600)) $((Y + 600))          # pointer off the window
sleep 0.3
import -window "$window" docs/screenshot.png
echo docs/screenshot.png

# docs/history.png: the history window beside the main window, over four months of a list
# of five tasks with days off, with one past day chosen.
cat > "$folder/tallyrow_data.json" <<JSON
{"items": ["Read 20 pages", "Walk the dog", "Stretch", "Water the plants", "Practice piano"],
 "history": {
JSON
day=0
while [ $day -le 120 ]; do
    key=$(date -d "$today - $((120 - day)) days" +%F)
    case $((day * 7 % 11)) in
    0|1) done='"Read 20 pages"' ;;
    2) done='"Read 20 pages", "Walk the dog"' ;;
    3|4) done='"Read 20 pages", "Walk the dog", "Stretch"' ;;
    5|6) done='"Read 20 pages", "Walk the dog", "Stretch", "Water the plants"' ;;
    *) done='"Read 20 pages", "Walk the dog", "Stretch", "Water the plants", "Practice piano"' ;;
    esac
    [ $day -eq 120 ] && done='"Walk the dog", "Stretch"'
    # A week's holiday a month ago: nothing done.
    if [ $((120 - day)) -ge 30 ] && [ $((120 - day)) -le 36 ]; then
        day=$((day + 1))
        continue
    fi
    [ $day -gt 0 ] && printf ',\n' >> "$folder/tallyrow_data.json"
    printf '  "%s": [%s]' "$key" "$done" >> "$folder/tallyrow_data.json"
    day=$((day + 1))
done
# A week's holiday a month ago, one ahead, a skip five days back, piano on weekdays, and notes.
off=""
for back in 30 31 32 33 34 35 36; do
    off="$off${off:+, }\"$(date -d "$today - $back days" +%F)\": \"Holiday\""
done
for ahead in 4 5 6; do
    off="$off, \"$(date -d "$today + $ahead days" +%F)\": \"Holiday\""
done
cat >> "$folder/tallyrow_data.json" <<JSON

 },
 "days_off": {"off": {$off},
              "skipped": {"$(date -d "$today - 5 days" +%F)": ["Water the plants"]},
              "weekdays": {"Practice piano": [{"from": "$(date -d "$today - 60 days" +%F)",
                                               "days": [1, 2, 3, 4, 5]}]}},
 "day_details": {"$(date -d "$today - 12 days" +%F)": {"Read 20 pages": {"note": "Finished the novel"}},
                 "$(date -d "$today - 5 days" +%F)": {"Walk the dog": {"note": "Rain all day: a short walk in the park"}}}}
JSON
kill $program 2>/dev/null; wait $program 2>/dev/null || true
"$folder/tallyrow" >/dev/null 2>&1 & program=$!
window=$(window_of --pid "$program")
xdotool mousemove 150 20 click 1 key ctrl+h
history=$(window_of --name "Tallyrow History")
xdotool windowmove --sync "$history" 350 0
sleep 0.3 # its first paint
eval "$(xdotool getwindowgeometry --shell "$history")"
# The map has the keys: five days back, and Enter lists that day.
xdotool key Up Up Up Up Up Return
sleep 0.3
import -window root -crop $((350 + WIDTH))x${HEIGHT}+0+0 docs/history.png
echo docs/history.png

# docs/settings.png and docs/reminder.png, with settings and a bus of their own.
kill $program; wait $program 2>/dev/null || true
export XDG_CONFIG_HOME="$folder/config" XDG_RUNTIME_DIR="$folder/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
DBUS_SESSION_BUS_ADDRESS=$(dbus-daemon --session --address="unix:dir=$XDG_RUNTIME_DIR" --fork \
                           --print-address=1 --print-pid=3 3>"$folder/bus.pid")
export DBUS_SESSION_BUS_ADDRESS
bus=$(cat "$folder/bus.pid")
"$folder/tallyrow" >/dev/null 2>&1 & program=$!
window=$(window_of --pid "$program")
xdotool windowfocus --sync "$window" key ctrl+comma
settings=$(window_of --name '^Settings$')
sleep 0.5 # its first paint
import -window "$settings" docs/settings.png
echo docs/settings.png
kill $program; wait $program 2>/dev/null || true
dunst >/dev/null 2>&1 & dunst=$!
for _ in $(seq 100); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications 2>/dev/null |
        grep -q true && break
    sleep 0.1
done
# The reminder waits for a click until its notification is closed.
"$folder/tallyrow" --remind & remind=$!
reminder=$(window_of --class Dunst)
sleep 0.5 # its first paint
eval "$(xdotool getwindowgeometry --shell "$reminder")"
import -window root -crop ${WIDTH}x${HEIGHT}+$X+$Y docs/reminder.png
echo docs/reminder.png
dunstctl close-all
wait $remind
