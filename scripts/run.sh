#!/bin/sh
# Installs what is missing, builds the program alone and starts it. Its data file is kept in
# your data folder, as an installed program's is, not in build/, which a clean build deletes.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target tallyrow -j"$(nproc)"
data_folder="${XDG_DATA_HOME:-$HOME/.local/share}/tallyrow"
mkdir -p "$(dirname "$data_folder")"
[ -d "$data_folder" ] || mkdir -m 700 "$data_folder"
echo "Daily Tallyrow keeps its data in $data_folder/tallyrow_data.json"
exec build/tallyrow --data "$data_folder/tallyrow_data.json" "$@"
