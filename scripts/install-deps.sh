#!/bin/sh
# Installs the Debian packages that building the program (and, with --test, building and
# running everything) needs, if missing.
set -eu

packages="cmake make g++ qt6-base-dev nlohmann-json3-dev rapidjson-dev libsqlite3-dev libzip-dev fonts-dejavu-core"
if [ "${1:-}" = "--test" ]; then
    packages="$packages libbenchmark-dev xvfb xdotool xauth x11-utils strace tzdata dbus-daemon"
    packages="$packages desktop-file-utils appstream clang-format git dpkg-dev lintian syncthing"
    packages="$packages dunst libglib2.0-bin twm"
    # A font for Chinese, taller than the list's own: the rows' heights are tested with it.
    packages="$packages fonts-droid-fallback"
fi

missing=""
for package in $packages; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $package"
    fi
done
[ -z "$missing" ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
        echo "These Debian packages are missing:$missing" >&2
        echo "Install them as root (apt-get install$missing), then run this again." >&2
        exit 1
    fi
    sudo="sudo"
fi
echo "Installing:$missing"
$sudo apt-get update -qq
# Passed through env, as sudo drops the caller's environment.
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing
