#!/bin/sh
# Installs the Debian packages that building (and, with --test, testing) needs, if missing.
set -eu

packages="cmake make g++ qt6-base-dev nlohmann-json3-dev rapidjson-dev libbenchmark-dev fonts-dejavu-core"
if [ "${1:-}" = "--test" ]; then
    packages="$packages xvfb xdotool xauth strace tzdata"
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
