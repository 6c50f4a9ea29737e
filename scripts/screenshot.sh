#!/bin/sh
# Makes docs/screenshot.png, the program under a private Xvfb with a few tasks, some marked
# today and one selected, and docs/history.png and docs/history-midsummer.png, its history
# window beside it on a screen 1280 pixels wide a week after New Year and at midsummer; then
# docs/settings.png, the settings dialog, and docs/reminder.png, a reminder as dunst shows it
# on a session bus of the script's own. Needs xvfb, xdotool, imagemagick, faketime,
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

# The history window beside the main window on `$1` (the program's clock set by libfaketime),
# over a year of a list of five tasks with days off and a measured run, saved as `$2`; then
# `$3`, xdotool's arguments, clicks on it.
history_on() {
    on=$1
    {
        printf '{"items": ["Read 20 pages", "Walk the dog", "Stretch", "Run", "Practice piano"],\n'
        printf ' "history": {\n'
        day=0
        amounts=""
        while [ $day -le 380 ]; do
            back=$((380 - day))
            key=$(date -d "$on - $back days" +%F)
            # A week's holiday a month ago: nothing done.
            if [ $back -ge 30 ] && [ $back -le 36 ]; then
                day=$((day + 1))
                continue
            fi
            case $(((day * 7 + day / 40) % 11)) in
            0) done='"Walk the dog"' ;;
            1) done='"Read 20 pages"' ;;
            2) done='"Read 20 pages", "Walk the dog"' ;;
            3|4) done='"Read 20 pages", "Walk the dog", "Stretch"' ;;
            5|6) done='"Read 20 pages", "Walk the dog", "Stretch", "Run"' ;;
            *) done='"Read 20 pages", "Walk the dog", "Stretch", "Run", "Practice piano"' ;;
            esac
            # Every third day a run measured, from 3 to 8 km, the target being 5.
            if [ $((day % 3)) -eq 0 ] && [ $back -ne 12 ] && [ $back -ne 5 ]; then
                km=$((3 + day * 5 % 6)).$((day % 10))
                amounts="$amounts${amounts:+,}\"$key\": {\"Run\": {\"amount\": $km}}"
                [ "${km%%.*}" -ge 5 ] || done=$(printf '%s' "$done" | sed 's/, "Run"//')
            fi
            [ $back -eq 0 ] && done='"Walk the dog", "Stretch"'
            [ $day -gt 0 ] && printf ',\n'
            printf '  "%s": [%s]' "$key" "$done"
            day=$((day + 1))
        done
        off=""
        for back in 30 31 32 33 34 35 36; do
            off="$off${off:+, }\"$(date -d "$on - $back days" +%F)\": \"Holiday\""
        done
        for ahead in 4 5 6; do
            off="$off, \"$(date -d "$on + $ahead days" +%F)\": \"Holiday\""
        done
        first=$(date -d "$on - 380 days" +%F)
        cat <<JSON
 },
 "days_off": {"off": {$off},
              "skipped": {"$(date -d "$on - 5 days" +%F)": ["Stretch"]},
              "weekdays": {"Practice piano": [{"from": "$first", "days": [1, 2, 3, 4, 5]}]}},
 "task_details": {"Run": {"measure": [{"from": "$first", "unit": "km", "at_least": 5}]}},
 "day_details": {$amounts,
                 "$(date -d "$on - 12 days" +%F)": {"Read 20 pages": {"note": "Finished the novel"}},
                 "$(date -d "$on - 5 days" +%F)": {"Walk the dog": {"note": "Rain all day: a short walk in the park"}}}}
JSON
    } > "$folder/tallyrow_data.json"
    FAKETIME="@$on 12:00:00" LD_PRELOAD=$faketime "$folder/tallyrow" >/dev/null 2>&1 & program=$!
    window=$(window_of --pid "$program")
    xdotool mousemove 150 20 click 1 key ctrl+h
    history=$(window_of --name "Tallyrow History")
    xdotool windowmove --sync "$history" 350 0
    sleep 0.3 # its first paint
    eval "$(xdotool getwindowgeometry --shell "$history")"
    # The map has the keys: five days back, and Enter lists that day.
    xdotool key Up Up Up Up Up Return
    [ -n "${3:-}" ] && xdotool $3
    sleep 0.3
    import -window root -crop $((350 + WIDTH))x${HEIGHT}+0+0 "$2"
    echo "$2"
    kill $program; wait $program 2>/dev/null || true
}
kill $program 2>/dev/null; wait $program 2>/dev/null || true
faketime=$(dpkg -L libfaketime | grep '/libfaketime.so.1$')
# A week after New Year, all tasks by week; at midsummer, the first task by month.
history_on "$(date +%Y)-01-08" docs/history.png
history_on "$(date +%Y)-06-21" docs/history-midsummer.png \
    "mousemove 660 225 click 1 sleep 0.2 mousemove 805 433 click 1"

# docs/settings.png and docs/reminder.png, with settings and a bus of their own.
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
