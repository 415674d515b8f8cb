#!/usr/bin/env bash
# Installs what is missing, makes a release build and runs KestSync's main job unattended.
# KESTSYNC_JOBS limits the parallel build jobs (default: one per core).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTSYNC_TESTS=OFF \
  -DKESTSYNC_BENCH=OFF >/dev/null
cmake --build "$build" -j "${KESTSYNC_JOBS:-$(nproc)}" >/dev/null

# A fresh sample DM installation (LONDON with the queue table, NEWYORK, SYDNEY).
export DM_HOME="$root/build/demo-dm"
rm -rf "$DM_HOME"
"$build/kestsync-dm" create-sample "$DM_HOME" --with-queue

export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
set +e
"$build/kestsync" /S=LONDON /T=NEWYORK /T=SYDNEY /G /X /V
status=$?
set -e
echo "kestsync exited with status $status"
