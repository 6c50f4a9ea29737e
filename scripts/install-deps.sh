#!/bin/sh
# Installs the Debian packages that building the program (and, with --test, building and
# running everything) needs, if missing.
set -eu

packages="cmake make g++ qt6-base-dev nlohmann-json3-dev rapidjson-dev fonts-dejavu-core"
if [ "${1:-}" = "--test" ]; then
    packages="$packages libbenchmark-dev xvfb xdotool xauth x11-utils strace tzdata dbus-daemon"
    packages="$packages desktop-file-utils appstream clang-format git dpkg-dev lintian syncthing"
    packages="$packages dunst libglib2.0-bin"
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
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing:$missing"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $missing
