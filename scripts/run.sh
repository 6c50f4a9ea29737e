#!/bin/sh
# Installs what is missing, builds the program alone and starts it.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target tallyrow -j"$(nproc)"
exec build/tallyrow
