#!/bin/sh
# Installs what is missing, builds everything and runs every test: once as shipped, and
# once more built with AddressSanitizer and UndefinedBehaviorSanitizer, where any report fails.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh --test
jobs=$(nproc)

# The code's layout is checked before anything is built.
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

# Each test runs in folders of its own (tests/support/isolated.sh) beneath a home and a
# temporary folder of the run's, which must be empty when a pass ends. Nothing the suite
# started may still run, and nothing may be new in the machine's temporary folders (but an X
# server's files while it runs: another run's), in the places of the user's home where the
# program keeps things, or in the checkout.
suite=$(mktemp -d "${TMPDIR:-/tmp}/tallyrow-suite.XXXXXXXX")
trap 'chmod -R u+rwX "$suite"; rm -rf "$suite"' EXIT
mkdir "$suite/home" "$suite/tmp"
chmod 711 "$suite"
chmod 1777 "$suite/tmp"
git status --porcelain --untracked-files=all >"$suite/checkout"
# This user's entries in the machine's temporary folders, but those named for the tests, which
# another run at the same time may hold; each is removed by what made it.
machine_temporaries() {
    find /tmp /tmp/.X11-unix /tmp/.ICE-unix /var/tmp /dev/shm -mindepth 1 -maxdepth 1 \
        -user "$(id -u)" ! -name 'tallyrow-suite.*' ! -name 'tallyrow-test.*' \
        ! -name 'tallyrow-machines-*' 2>/dev/null | sort
}
left_behind() {
    find "$suite/home" "$suite/tmp" -mindepth 1 -maxdepth 1
    machine_temporaries | comm -13 "$suite/temporaries" - |
        while read -r entry; do
            [ -e "$entry" ] || continue # gone meanwhile: another run's server ended
            display=$(echo "$entry" | sed -n 's|^/tmp/\.X\([0-9]*\)-lock$|\1|p; s|^/tmp/\.X11-unix/X\([0-9]*\)$|\1|p')
            if [ -n "$display" ]; then
                server=$(tr -dc '0-9' 2>/dev/null <"/tmp/.X$display-lock" || true)
                [ -n "$server" ] && kill -0 "$server" 2>/dev/null && continue
            fi
            echo "$entry"
        done
    for place in "${XDG_DATA_HOME:-$HOME/.local/share}/tallyrow" \
        "${XDG_CONFIG_HOME:-$HOME/.config}" "$HOME/.local/lib/tallyrow"; do
        [ -d "$place" ] && find "$place" -path '*tallyrow*' -newer "$suite/started"
    done
    git status --porcelain --untracked-files=all | diff "$suite/checkout" - | sed -n 's/^> //p'
    grep -lzxF -- "TALLYROW_SUITE_RUN=$suite" /proc/[0-9]*/environ 2>/dev/null || true
}
run_tests() { # run_tests BUILD LOCALE
    touch "$suite/started"
    machine_temporaries >"$suite/temporaries"
    (cd "$1" && HOME="$suite/home" TMPDIR="$suite/tmp" TALLYROW_SUITE_RUN="$suite" \
        LC_ALL=$2 LANG=$2 ctest --output-on-failure --timeout 900 -j"$jobs")
    left=$(left_behind)
    # What a process ending at that moment (another run's X server) was still removing.
    [ -z "$left" ] || { sleep 2 && left=$(left_behind); }
    if [ -n "$left" ]; then
        printf 'The tests left behind:\n%s\n' "$left" >&2
        exit 1
    fi
}

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALLYROW_WERROR=ON
cmake --build build -j"$jobs"
# The two passes run under locales whose weeks start on different days (Monday, Sunday).
run_tests build C.UTF-8

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DTALLYROW_SANITIZE=ON -DTALLYROW_WERROR=ON
cmake --build build-asan -j"$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"
export QTEST_DISABLE_STACK_DUMP=1 # the sanitizers print the stack themselves
run_tests build-asan en_US.UTF-8
