#!/usr/bin/env bash
# Builds KestSync with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test. The
# benchmarks are built too, so that they keep compiling, but not run.
# The exit status is the tests' status. Arguments go to ctest (e.g. -R Registry to run some);
# KESTSYNC_JOBS limits the parallel build and test jobs (default: one per core).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
jobs=${KESTSYNC_JOBS:-$(nproc)}

build="$root/build/test"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTSYNC_SANITIZE=ON \
  -DKESTSYNC_TESTS=ON -DKESTSYNC_BENCH=ON >/dev/null
cmake --build "$build" -j "$jobs"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions="$root/tests/lsan.supp"
cd "$build"
# No test found is a failure too: an empty run must not pass for a green one.
exec ctest --output-on-failure --no-tests=error -j "$jobs" --timeout 300 "$@"
