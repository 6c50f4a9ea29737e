#!/bin/sh
# Removes what scripts/install.sh installed, except the data file, and says where that stays.
set -eu
program_dir="$HOME/.local/lib/tallyrow"
manifest="$program_dir/installed-files"
if [ ! -f "$manifest" ]; then
    echo "Daily Tallyrow is not installed for this user (no $manifest)." >&2
    exit 1
fi
while read -r file; do
    rm -f "$file"
done <"$manifest"
rm -f "$manifest"

echo "Daily Tallyrow is removed."
if [ -f "$program_dir/tallyrow_data.json" ]; then
    echo "Your data file stays: $program_dir/tallyrow_data.json"
else
    rmdir "$program_dir" 2>/dev/null || true
fi
