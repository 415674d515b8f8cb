#!/usr/bin/env bash
# Builds KestSync with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
# The exit status is the tests' status.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

build="$root/build/test"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTSYNC_SANITIZE=ON \
  -DKESTSYNC_TESTS=ON -DKESTSYNC_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions="$root/tests/lsan.supp"
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 300
