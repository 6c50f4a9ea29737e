#!/bin/sh
# Makes docs/screenshot.png: the program under a private Xvfb with a few tasks, some marked
# today and one selected. Needs xvfb, xdotool and imagemagick.
set -eu
cd "$(dirname "$0")/.."
folder=$(mktemp -d)
display=:$(( $$ % 100 + 150 ))
trap 'kill $program $xvfb 2>/dev/null; rm -rf "$folder"' EXIT
cp build/tallyrow "$folder/"
today=$(date +%F)
cat > "$folder/tallyrow_data.json" <<JSON
{"items": ["Read 20 pages", "Walk the dog", "Stretch for ten minutes", "Water the plants",
           "Practice piano", "Write in the journal", "Call a friend", "Drink two litres of water",
           "Inbox zero", "Meditate"],
 "history": {"$today": ["Read 20 pages", "Stretch for ten minutes", "Practice piano",
                        "Write in the journal"]}}
JSON
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 & xvfb=$!
sleep 1
DISPLAY=$display "$folder/tallyrow" >/dev/null 2>&1 & program=$!
sleep 1.5
export DISPLAY=$display
window=$(xdotool search --all --onlyvisible --pid "$program" | head -1)
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove $((X + 60)) $((Y + 125)) click 1   # select the third task
sleep 0.3
xdotool mousemove $((X + 600)) $((Y + 600))          # pointer off the window
sleep 0.3
import -window "$window" docs/screenshot.png
echo docs/screenshot.png
