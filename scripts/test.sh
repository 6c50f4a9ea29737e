#!/bin/sh
# Installs what is missing, builds everything and runs every test: once as shipped, and
# once more built with AddressSanitizer and UndefinedBehaviorSanitizer, where any report fails.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh --test
jobs=$(nproc)

# The code's layout is checked before anything is built.
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALLYROW_WERROR=ON
cmake --build build -j"$jobs"
# The two passes run under locales whose weeks start on different days (Monday, Sunday).
(cd build && LC_ALL=C.UTF-8 LANG=C.UTF-8 ctest --output-on-failure --timeout 900 -j"$jobs")

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DTALLYROW_SANITIZE=ON -DTALLYROW_WERROR=ON
cmake --build build-asan -j"$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"
export QTEST_DISABLE_STACK_DUMP=1 # the sanitizers print the stack themselves
(cd build-asan && LC_ALL=en_US.UTF-8 LANG=en_US.UTF-8 ctest --output-on-failure --timeout 900 -j"$jobs")
