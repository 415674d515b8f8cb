#!/usr/bin/env bash
# Installs, with apt-get, whatever the build and the tests need and the machine lacks.
# Quiet when everything is already there.
set -euo pipefail

# The build and the tests: compiler, build tools, Qt 6 Widgets (with its offscreen platform),
# libxcb (to ask whether an X display answers), SQLite, GoogleTest. The program: xdg-utils,
# for View Log (xdg-open) and Lock on Go! (xdg-screensaver).
packages=(g++ cmake ninja-build pkg-config qt6-base-dev libgl-dev libxcb1-dev libsqlite3-dev
  sqlite3 libgtest-dev libgmock-dev googletest xdg-utils)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ $status == *"install ok installed"* ]] || missing+=("$p")
done
((${#missing[@]} == 0)) && exit 0

echo "install-deps: installing ${missing[*]}"
sudo=""
if [[ $(id -u) -ne 0 ]]; then
  if ! command -v sudo >/dev/null; then
    echo "install-deps: run as root or install sudo to install: ${missing[*]}" >&2
    exit 1
  fi
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
