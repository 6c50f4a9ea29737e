#!/bin/sh
# Runs one test with a home, XDG folders, a runtime folder and a temporary folder of its own,
# removed when it ends, and fails it when a process it started outlives it.
# Usage: isolated.sh COMMAND [ARGUMENT...]
set -u
work=$(mktemp -d "${TMPDIR:-/tmp}/tallyrow-test.XXXXXXXX") || exit 1
# Parts of tests run as another user ("nobody"), who must reach what they make in TMPDIR.
chmod 711 "$work"
mkdir -m 700 "$work/home" "$work/runtime"
mkdir -m 1777 "$work/tmp"

cleanup() {
    chmod -R u+rwX "$work" 2>/dev/null
    rm -rf "$work"
}
test_pid=""
trap '[ -n "$test_pid" ] && kill -TERM "$test_pid" 2>/dev/null; cleanup; exit 143' TERM INT HUP

# No display, bus or session of the machine's: a test that needs one starts its own.
unset DISPLAY WAYLAND_DISPLAY XAUTHORITY SESSION_MANAGER DBUS_SYSTEMD_BUS_ADDRESS
export HOME="$work/home" TMPDIR="$work/tmp" XDG_RUNTIME_DIR="$work/runtime"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
export XDG_CACHE_HOME="$HOME/.cache" XDG_STATE_HOME="$HOME/.local/state"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/no-bus"

# Every process of the test carries this mark in its environment, and nothing else does.
TALLYROW_TEST_RUN="$work" "$@" &
test_pid=$!
wait "$test_pid"
status=$?

# Whatever still runs with the mark, once those told to end with the test have had time to.
marked() {
    grep -lzxF -- "TALLYROW_TEST_RUN=$work" /proc/[0-9]*/environ 2>/dev/null |
        sed 's|^/proc/||; s|/environ$||'
}
left=$(marked)
for _ in $(seq 50); do
    [ -z "$left" ] && break
    sleep 0.1
    left=$(marked)
done
if [ -n "$left" ]; then
    echo "FAIL: processes outlived the test:" >&2
    for pid in $left; do
        printf '  %s: %s\n' "$pid" "$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)" >&2
        kill -KILL "$pid" 2>/dev/null
    done
    status=1
fi
cleanup
exit "$status"
