#!/bin/sh
# Builds a release build of the program alone and installs it for the current user, without
# root: the program in ~/.local/lib/tallyrow/ (its data file lives beside it), a menu entry,
# the icon and the AppStream metadata under $XDG_DATA_HOME (~/.local/share). Running it again
# upgrades in place; the data file is never touched, also while the program runs.
set -eu
cd "$(dirname "$0")/.."
source_dir=$PWD
build=${TALLYROW_BUILD_DIR:-$source_dir/build-release}
program_dir="$HOME/.local/lib/tallyrow"
data_home=${XDG_DATA_HOME:-$HOME/.local/share}
manifest="$program_dir/installed-files"

# Every folder is checked before anything is built or installed, so that a failure leaves
# nothing half done. CMake takes a backslash in a path for a separator.
case "$program_dir$data_home" in
*\\*)
    echo "Cannot install: the path \"$program_dir\" or \"$data_home\" holds a backslash." >&2
    exit 1
    ;;
esac
mkdir -p "$program_dir" "$data_home" 2>/dev/null && [ -w "$program_dir" ] && [ -w "$data_home" ] || {
    echo "Cannot install: \"$program_dir\" and \"$data_home\" must be folders you can write." >&2
    exit 1
}

scripts/install-deps.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target tallyrow -j"$(nproc)"

# Installed first into a staging folder, then moved into place file by file: each rename
# replaces a file whole, so a running copy keeps running and a menu never sees half a file.
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR=$stage cmake --install "$build" --prefix "$HOME/.local" >/dev/null
staged="$stage$HOME/.local"

place() { # place FROM TO
    mkdir -p "$(dirname "$2")"
    cp -p "$1" "$2.installing"
    mv -f "$2.installing" "$2"
    echo "$2" >>"$manifest.new"
}

: >"$manifest.new"
place "$staged/lib/tallyrow/tallyrow" "$program_dir/tallyrow"
(cd "$staged/share" && find . -type f) | sort | while read -r file; do
    place "$staged/share/$file" "$data_home/${file#./}"
done
# What an earlier version installed and this one does not (a menu entry under an older name).
if [ -f "$manifest" ]; then
    sort "$manifest.new" >"$manifest.sorted"
    sort "$manifest" | comm -23 - "$manifest.sorted" | while read -r file; do rm -f "$file"; done
    rm -f "$manifest.sorted"
fi
mv -f "$manifest.new" "$manifest"

echo "Daily Tallyrow is installed: $program_dir/tallyrow"
echo "Its data file is $program_dir/tallyrow_data.json (created by your first change)."
echo "Start it from your application menu; remove it with scripts/uninstall.sh."
