#!/bin/sh
# Start-up time (until the window is mapped) and peak memory of Daily Tallyrow with an empty
# and a 10-year data file, beside a bare Qt window with one label, in one run on a private Xvfb.
# Given another build of the program (an earlier commit's), it is measured beside, alike.
#   bench/startup.sh [RUNS] [EARLIER_PROGRAM]    (after a build in build/; needs xvfb)
set -eu
cd "$(dirname "$0")/.."
runs=${1:-21}
work=$(mktemp -d)
. scripts/private-x.sh
start_private_x 1024x768
# A session bus of its own, as a desktop has: the program takes a name on it at start.
bus=$(dbus-daemon --session --address="unix:dir=$work" --fork --print-address=1 --print-pid=3 \
    3>"$work/bus.pid")
# A process already ended makes kill fail, and set -e would end the trap before the rm.
trap 'kill $xvfb $(cat "$work/bus.pid") 2>/dev/null || true; rm -rf "$work"' EXIT
export DBUS_SESSION_BUS_ADDRESS=$bus
# A runtime folder of its own too, as a desktop session has one.
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime

variants=bare
mkdir "$work/bare"
cp build/bench/bare_window "$work/bare/"
build/bench/generate_document 3650 30 > "$work/ten_years.json"
for variant in empty ten_years ${2:+earlier_empty earlier_ten_years}; do
    mkdir "$work/$variant"
    case $variant in
    earlier_*) cp "$2" "$work/$variant/tallyrow" ;;
    *) cp build/tallyrow "$work/$variant/" ;;
    esac
    case $variant in
    *ten_years) cp "$work/ten_years.json" "$work/$variant/tallyrow_data.json" ;;
    esac
    variants="$variants $variant"
done

# Runs alternate between the variants, so that whatever else the machine does falls on all alike.
for run in $(seq "$runs"); do
    for variant in $variants; do
        program=$work/$variant/tallyrow
        [ "$variant" = bare ] && program=$work/bare/bare_window
        build/bench/startup_timer "$program" >> "$work/$variant.times"
    done
done

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
fastest() { sort -n | head -n 1; }
bare_ms=$(cut -d' ' -f1 "$work/bare.times" | median)
bare_fastest=$(cut -d' ' -f1 "$work/bare.times" | fastest)
bare_kib=$(cut -d' ' -f2 "$work/bare.times" | median)
echo "runs: $runs each; file: $(wc -c < "$work/ten_years.json") bytes for 10 years"
printf '%-18s %10s %8s %11s %8s %12s %8s\n' variant "median ms" ratio "fastest ms" ratio \
    "peak KiB" ratio
for variant in $variants; do
    ms=$(cut -d' ' -f1 "$work/$variant.times" | median)
    low=$(cut -d' ' -f1 "$work/$variant.times" | fastest)
    kib=$(cut -d' ' -f2 "$work/$variant.times" | median)
    awk -v v="$variant" -v ms="$ms" -v low="$low" -v kib="$kib" -v bms="$bare_ms" \
        -v blow="$bare_fastest" -v bkib="$bare_kib" \
        'BEGIN { printf "%-18s %10s %8.2f %11s %8.2f %12s %8.2f\n", v, ms, ms / bms, low,
                 low / blow, kib, kib / bkib }'
done
