#!/bin/bash
# Builds the Debian package and checks it as a distribution would (lintian, the AppStream
# metadata and the menu entry). As root, it also installs the package, starts /usr/bin/tallyrow
# as an ordinary user under a private X server, makes a change, finds it in that user's
# ~/.local/share/tallyrow/, removes the package and checks that the user's data stays.
# Usage: test_package.sh BUILD_DIR
set -euo pipefail
build=$(readlink -f "$1")
work=$(mktemp -d)
chmod 755 "$work"
user=""
xvfb=""
program=""
installed=""
bus=""
# Every path out ends what the test started and removes the test user, whose processes (a
# session bus that a desktop's dbus-launch started for it) must end before the account can go.
cleanup() {
    status=$?
    set +e
    [ -n "$program" ] && kill "$program" 2>/dev/null
    [ -n "$bus" ] && kill "$bus" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    [ -n "$installed" ] && dpkg -r tallyrow >/dev/null 2>&1
    if [ -n "$user" ]; then
        pkill -KILL -u "$user" 2>/dev/null
        for _ in $(seq 50); do pgrep -u "$user" >/dev/null || break; sleep 0.1; done
        userdel -r "$user" >/dev/null 2>&1 || echo "could not remove the test user $user" >&2
    fi
    rm -rf "$work"
    exit $status
}
trap cleanup EXIT INT TERM
fail() { echo "FAIL: $*" >&2; exit 1; }
. "$(dirname "$0")/../scripts/private-x.sh"
# The id of a visible window titled exactly $1, waited for up to ten seconds; empty if none.
window_named() {
    local found=""
    for _ in $(seq 100); do
        found=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1) || true
        [ -n "$found" ] && break
        sleep 0.1
    done
    echo "$found"
}
passed=0
check() {
    echo "PASS: $*"
    passed=$((passed + 1))
}

(cd "$build" && cpack -G DEB -B "$work/package" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
package=$(ls "$work"/package/tallyrow_*_*.deb)
version=$(dpkg-deb -f "$package" Version)
[ "$(basename "$package")" = "tallyrow_${version}_$(dpkg --print-architecture).deb" ] || fail "named $(basename "$package")"
dpkg-deb -f "$package" Depends | grep -q libqt6widgets6 || fail "the dependencies were not computed"
check "the package $(basename "$package"), with its dependencies"

lintian --tag-display-limit 0 "$package" >"$work/lintian.log" 2>&1 || true
grep -v "running with root privileges" "$work/lintian.log" || true
! grep -q "^E:" "$work/lintian.log" || fail "lintian reports errors"
check "lintian reports no errors"

mkdir "$work/tree"
dpkg-deb -x "$package" "$work/tree"
for file in usr/lib/tallyrow/tallyrow usr/share/doc/tallyrow/copyright \
    usr/share/applications/org.tallyrow.tallyrow.desktop \
    usr/share/metainfo/org.tallyrow.tallyrow.metainfo.xml \
    usr/share/icons/hicolor/scalable/apps/org.tallyrow.tallyrow.svg; do
    [ -f "$work/tree/$file" ] || fail "the package lacks /$file"
done
[ "$(readlink "$work/tree/usr/bin/tallyrow")" = ../lib/tallyrow/tallyrow ] || fail "no /usr/bin/tallyrow"
desktop-file-validate "$work/tree/usr/share/applications/org.tallyrow.tallyrow.desktop" ||
    fail "desktop-file-validate"
# AppStream 0.16 (Debian 12) does not know <developer> yet, which AppStream 1.0 asks for in
# place of <developer_name>: that one note is expected; anything else fails.
appstreamcli validate --pedantic --no-net \
    "$work/tree/usr/share/metainfo/org.tallyrow.tallyrow.metainfo.xml" >"$work/appstream.log" 2>&1 ||
    { cat "$work/appstream.log"; fail "appstreamcli validate"; }
if grep -E "^[EWIP]:" "$work/appstream.log" | grep -v "unknown-tag developer$"; then
    fail "appstreamcli validate --pedantic reports the lines above"
fi
# A build from a checkout past a release is named after it, and sorts after it and before the
# next one, so that each upgrades cleanly.
release=${version%%+*}
grep -q "<release version=\"$release\"" "$work/tree/usr/share/metainfo/org.tallyrow.tallyrow.metainfo.xml" ||
    fail "the metadata does not name the release $release"
if [ "$version" != "$release" ]; then
    [[ "$version" =~ ^$release\+git[0-9]+\.[0-9a-f]{7}$ ]] || fail "the version $version"
    dpkg --compare-versions "$version" gt "$release" || fail "$version does not upgrade $release"
    next=${release%.*}.$((${release##*.} + 1))
    dpkg --compare-versions "$version" lt "$next" || fail "$next would not upgrade $version"
fi
[ "$("$work/tree/usr/lib/tallyrow/tallyrow" --version)" = "tallyrow $version" ] || fail "--version"
check "the menu entry, the metadata and the version $version"

if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: installing the package needs root; run this test as root to install, use and remove it"
    echo "$passed passed, 0 failed, 1 skipped"
    exit 0
fi

dpkg -i "$package" >"$work/dpkg.log" 2>&1 ||
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -f >>"$work/dpkg.log" 2>&1 ||
    { cat "$work/dpkg.log"; fail "installing the package"; }
installed=yes
[ -x /usr/bin/tallyrow ] || fail "no /usr/bin/tallyrow after installing"
check "installed"

user="tallyrow-test-$$"
useradd --create-home --home-dir "$work/home" --shell /bin/sh "$user"
# A runtime folder as a desktop session gives, the user's alone: the home (0755 under the
# usual umask) is refused as one, and Qt would make its own in /tmp, which outlives the test.
runtime="$work/home/runtime"
mkdir -m 700 "$runtime" && chown "$user": "$runtime"
# A private server for this test alone, reachable by the test user.
start_private_x 1024x768 -ac || fail "no private X server"
unset QT_QPA_PLATFORM XDG_DATA_HOME

# The user's own session bus, as a desktop session gives, so that none is launched behind it.
runuser -u "$user" -- env -i HOME="$work/home" PATH=/usr/bin:/bin \
    dbus-daemon --session --address="unix:dir=$work/home" --fork --print-address=1 \
    --print-pid=1 >"$work/bus" 2>/dev/null ||
    fail "dbus-daemon"
bus=$(sed -n 2p "$work/bus")
# Makes a change in the program started by the command "$@" (its output in $work/run.log), as
# a user does, and closes it: End of Day writes today's entry (Shift+Tab reaches its button,
# the last one); then waits up to five seconds for the data file $data_file.
end_the_day() {
    "$@" >"$work/run.log" 2>&1 &
    program=$!
    window=$(window_named "Daily Tallyrow")
    [ -n "$window" ] || { cat "$work/run.log"; fail "/usr/bin/tallyrow showed no window"; }
    xdotool windowfocus --sync "$window" key shift+Tab key space
    box=$(window_named "End of Day Summary")
    [ -n "$box" ] || fail "End of Day showed no report"
    xdotool windowfocus --sync "$box" key Return
    for _ in $(seq 50); do [ -f "$data_file" ] && break; sleep 0.1; done
    kill -TERM "$program"
    wait "$program" || true
    program=""
}

data_file="$work/home/.local/share/tallyrow/tallyrow_data.json"
end_the_day runuser -u "$user" -- env -i HOME="$work/home" DISPLAY="$DISPLAY" PATH=/usr/bin:/bin \
    DBUS_SESSION_BUS_ADDRESS="$(head -1 "$work/bus")" XDG_RUNTIME_DIR="$runtime" \
    /usr/bin/tallyrow
grep -q "\"$(date +%F)\": \[\]" "$data_file" || fail "the change is not in $data_file"
[ "$(stat -c %U:%a "$(dirname "$data_file")")" = "$user:700" ] || fail "the data folder is not the user's alone"
[ ! -e /usr/lib/tallyrow/tallyrow_data.json ] || fail "a data file beside the installed program"
[ ! -e "/tmp/runtime-$user" ] || fail "a runtime folder of the user's left in /tmp"
check "run as an ordinary user, the change is in ~/.local/share/tallyrow/"
users_data_file=$data_file

# Root, whom the program's folder lets write, keeps the data in its own folder too.
mkdir -m 700 "$work/root-runtime"
data_file="$work/root-home/.local/share/tallyrow/tallyrow_data.json"
end_the_day env HOME="$work/root-home" XDG_RUNTIME_DIR="$work/root-runtime" \
    DBUS_SESSION_BUS_ADDRESS=disabled: /usr/bin/tallyrow
[ -f "$data_file" ] || fail "root's change is not in its own folder"
[ ! -e /usr/lib/tallyrow/tallyrow_data.json ] || fail "root's data file beside the installed program"
check "run as root, the change is in root's ~/.local/share/tallyrow/"
data_file=$users_data_file

cp -p "$data_file" "$work/data-before"
dpkg -r tallyrow >/dev/null 2>&1 || fail "removing the package"
installed=""
[ ! -e /usr/bin/tallyrow ] || fail "/usr/bin/tallyrow left after removing"
cmp -s "$data_file" "$work/data-before" || fail "removing the package touched the user's data"
check "removed, and the user's data stays"
echo "$passed passed, 0 failed"
