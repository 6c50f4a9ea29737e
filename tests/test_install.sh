#!/bin/bash
# Installs for a user whose home is a temporary folder, starts the program through its menu
# entry under a private Xvfb, makes a change, upgrades with the data file present (and the
# program running), and uninstalls. Usage: test_install.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
# A home whose path holds what the menu entry must escape: % (a field code), " and $.
export HOME="$work/ho%me \"q\$x" XDG_DATA_HOME="$work/data home" TALLYROW_BUILD_DIR="$work/build"
# The scripts' own temporary folders go here, to be seen gone afterwards.
export TMPDIR="$work/tmp"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$TMPDIR"
program_dir="$HOME/.local/lib/tallyrow"
data_file="$program_dir/tallyrow_data.json"
entry="$XDG_DATA_HOME/applications/org.tallyrow.tallyrow.desktop"
program=""
xvfb=""
bus=""
cleanup() {
    [ -n "$program" ] && kill "$program" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    [ -n "$bus" ] && kill "$bus" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
check() { echo "PASS: $*"; }

. "$source_dir/scripts/private-x.sh"
start_private_x 1024x768 || fail "no private X server"
unset QT_QPA_PLATFORM
# A session bus of its own where D-Bus is installed, as on a desktop: its services may leave
# files in HOME, which must not count as installed.
if command -v dbus-daemon >/dev/null; then
    DBUS_SESSION_BUS_ADDRESS=$(dbus-daemon --session --address="unix:dir=$work" --fork \
        --print-address=1 --print-pid=3 3>"$work/bus.pid")
    export DBUS_SESSION_BUS_ADDRESS
    bus=$(cat "$work/bus.pid")
else
    unset DBUS_SESSION_BUS_ADDRESS
fi

# The program an Exec line of one quoted argument names, read as desktop environments read it:
# the string's escapes, then %%, then the quoting's backslashes.
program_of_entry() {
    local line quoted i c out=""
    line=$(sed -n 's/^Exec=//p' "$entry")
    line=${line//\\\\/\\}
    line=${line//%%/%}
    [[ $line == \"*\" ]] || fail "the Exec line is not one quoted argument: $line"
    quoted=${line:1:${#line}-2}
    for ((i = 0; i < ${#quoted}; i++)); do
        c=${quoted:i:1}
        if [ "$c" = "\\" ]; then
            i=$((i + 1))
            c=${quoted:i:1}
        fi
        out+=$c
    done
    printf '%s' "$out"
}

# Starts the program as the menu entry says and waits for its window.
start_from_entry() {
    local exec_program
    exec_program=$(program_of_entry)
    [ "$exec_program" = "$program_dir/tallyrow" ] || fail "the entry names $exec_program"
    "$exec_program" >/dev/null 2>&1 &
    program=$!
    for _ in $(seq 100); do
        window=$(xdotool search --onlyvisible --pid "$program" --name '^Daily Tallyrow$' 2>/dev/null | head -1) || true
        [ -n "$window" ] && return 0
        sleep 0.1
    done
    fail "the program started from the menu entry showed no window"
}
stop_program() {
    kill -TERM "$program"
    wait "$program" || fail "the program did not end cleanly at SIGTERM"
    program=""
}

# Packages missing for an ordinary user: without sudo, install-deps.sh says which, and how, and
# installs nothing; through sudo, which drops the caller's environment, apt-get is still told
# not to ask. Stand-ins on a PATH of their own play the user and the package tools.
tools="$work/tools"
mkdir -p "$tools"
ln -s "$(command -v grep)" "$tools/grep"
printf '#!/bin/sh\necho 1000\n' >"$tools/id"
printf '#!/bin/sh\nexit 1\n' >"$tools/dpkg-query"
printf '#!/bin/sh\necho "apt-get $* DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-}" >>"%s"\n' "$work/calls" >"$tools/apt-get"
chmod +x "$tools/id" "$tools/dpkg-query" "$tools/apt-get"
PATH=$tools "$source_dir/scripts/install-deps.sh" >"$work/deps.log" 2>&1 && fail "install-deps.sh without sudo claimed success"
grep -q "^These Debian packages are missing: cmake make g++" "$work/deps.log" || { cat "$work/deps.log"; fail "install-deps.sh did not say what is missing"; }
grep -q "Install them as root (apt-get install cmake" "$work/deps.log" || { cat "$work/deps.log"; fail "install-deps.sh did not say how to install"; }
[ ! -e "$work/calls" ] || fail "install-deps.sh ran apt-get without sudo"
printf '#!/bin/sh\nexec env -i PATH="$PATH" "$@"\n' >"$tools/sudo"
ln -s "$(command -v env)" "$tools/env"
chmod +x "$tools/sudo"
PATH=$tools "$source_dir/scripts/install-deps.sh" >"$work/deps.log" 2>&1 || { cat "$work/deps.log"; fail "install-deps.sh through sudo"; }
grep -q "^apt-get install -y -qq  *cmake .* DEBIAN_FRONTEND=noninteractive$" "$work/calls" || { cat "$work/calls"; fail "apt-get through sudo was not told to ask nothing"; }
check "install-deps.sh says what to install without sudo, and installs quietly through it"

# Folders that can't take an install are refused before anything is installed.
for bad in file backslash; do
    if [ $bad = file ]; then
        touch "$work/a file"
        XDG_DATA_HOME="$work/a file" "$source_dir/scripts/install.sh" >"$work/bad.log" 2>&1 && fail "installed into a file"
    else
        HOME="$work/back\\slash" "$source_dir/scripts/install.sh" >"$work/bad.log" 2>&1 && fail "installed with a backslash"
    fi
    grep -q "Cannot install" "$work/bad.log" || { cat "$work/bad.log"; fail "install.sh did not say why ($bad)"; }
    [ -z "$(find "$HOME" "$XDG_DATA_HOME" "$work/back\\slash" -type f 2>/dev/null)" ] || fail "files left by a refused install ($bad)"
done
check "folders that can't take an install are refused first"

"$source_dir/scripts/install.sh" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "install.sh"; }
grep -qF "$program_dir/tallyrow" "$work/install.log" || fail "install.sh does not say where the program is"
grep -qF "$data_file" "$work/install.log" || fail "install.sh does not say where the data file is"
[ -x "$program_dir/tallyrow" ] || fail "no program in $program_dir"
for file in "$entry" "$XDG_DATA_HOME/metainfo/org.tallyrow.tallyrow.metainfo.xml" \
    "$XDG_DATA_HOME/icons/hicolor/scalable/apps/org.tallyrow.tallyrow.svg" \
    "$XDG_DATA_HOME/icons/hicolor/48x48/apps/org.tallyrow.tallyrow.png" \
    "$XDG_DATA_HOME/icons/hicolor/256x256/apps/org.tallyrow.tallyrow.png"; do
    [ -f "$file" ] || fail "missing: $file"
done
manifest="$program_dir/installed-files"
while read -r file; do
    case $file in
    "$program_dir"/* | "$XDG_DATA_HOME"/*) [ -f "$file" ] || fail "listed but missing: $file" ;;
    *) fail "installed outside the program's folder and XDG_DATA_HOME: $file" ;;
    esac
done <"$manifest"
[ -z "$(ls -A "$TMPDIR")" ] || fail "install.sh left its staging folder: $(ls -A "$TMPDIR")"
check "installed files"
desktop-file-validate "$entry" || fail "desktop-file-validate"
appstreamcli validate --no-net "$XDG_DATA_HOME/metainfo/org.tallyrow.tallyrow.metainfo.xml" >/dev/null ||
    fail "appstreamcli validate"
check "the entry and the metadata validate"

# A change: End of Day writes today's entry (Shift+Tab reaches its button, the last one).
start_from_entry
xdotool windowfocus --sync "$window" key shift+Tab key space
for _ in $(seq 100); do
    box=$(xdotool search --onlyvisible --pid "$program" --name '^End of Day Summary$' 2>/dev/null | head -1) || true
    [ -n "$box" ] && break
    sleep 0.1
done
[ -n "$box" ] || fail "End of Day showed no report"
xdotool windowfocus --sync "$box" key Return
grep -q "\"$(date +%F)\": \[\]" "$data_file" || fail "the change is not in $data_file"
check "started from the menu entry, and the change is saved beside the installed program"

# An upgrade while the program runs: the program is replaced whole, the data file not at all,
# and what an older version installed under another name is taken away.
cp -p "$data_file" "$work/data-before"
old_entry="$XDG_DATA_HOME/applications/org.tallyrow.Tallyrow.desktop"
cp "$entry" "$old_entry"
echo "$old_entry" >>"$manifest"
old_program=$(stat -c %i "$program_dir/tallyrow")
"$source_dir/scripts/install.sh" >"$work/upgrade.log" 2>&1 || { cat "$work/upgrade.log"; fail "install.sh again"; }
kill -0 "$program" || fail "the running program did not survive the upgrade"
[ "$(stat -c %i "$program_dir/tallyrow")" != "$old_program" ] || fail "the program was not replaced"
cmp -s "$data_file" "$work/data-before" || fail "the upgrade touched the data file"
[ ! -e "$old_entry" ] || fail "the upgrade left the menu entry of the older version"
check "an upgrade replaces the program, removes the older entry and leaves the data file"
stop_program

cp "$manifest" "$work/installed-files"
"$source_dir/scripts/uninstall.sh" >"$work/uninstall.log" 2>&1 || fail "uninstall.sh"
grep -qF "$data_file" "$work/uninstall.log" || fail "uninstall.sh does not say where the data file stays"
# Only what the install put there counts: a desktop's services may leave files of their own.
while read -r file; do
    [ ! -e "$file" ] || fail "left after uninstalling: $file"
done <"$work/installed-files"
[ "$(ls -A "$program_dir")" = tallyrow_data.json ] || fail "left beside the data file: $(ls -A "$program_dir")"
cmp -s "$data_file" "$work/data-before" || fail "uninstalling touched the data file"
check "uninstalling leaves only the data file"
echo "7 passed, 0 failed"
