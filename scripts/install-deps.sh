#!/usr/bin/env bash
# Installs the Debian packages that are missing, with apt-get (through sudo
# when not run as root).
#
# Usage: scripts/install-deps.sh [--run]
#   (none)  what the build, the program and every test need: the test
#           command of the README
#   --run   only what building and running the program needs: its first
#           set-up command
#
# When another apt or dpkg holds the package lock (an unattended upgrade on a
# fresh machine), this waits for it instead of failing.
set -euo pipefail

# Building and running the program (the tests are built by default, so
# GoogleTest belongs here).
run_packages=(g++ cmake ninja-build libgtest-dev libcli11-dev qt6-base-dev fonts-dejavu-core)
# The tests on top of that: diff, patch and git for the unified diff's
# tests, the package check (dpkg-dev .. lintian), the
# window seen on a virtual X display (xvfb, xdotool), the HTML page rendered
# by a real browser (chromium), and the fuzz targets, which need clang and
# its run-time.
test_packages=(diffutils patch dpkg-dev desktop-file-utils man-db groff-base file lintian git
  xvfb xdotool chromium clang libclang-rt-14-dev)

packages=("${run_packages[@]}")
case "${1:-}" in
  --run) ;;
  "") packages+=("${test_packages[@]}") ;;
  *)
    echo "usage: scripts/install-deps.sh [--run]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
lock_wait=(-o DPkg::Lock::Timeout=900)

# apt-get install waits for the dpkg lock itself; apt-get update does not
# wait for the lock of the package lists, so it is tried again while
# another apt holds that one.
for attempt in $(seq 1 180); do
  if log=$("${sudo[@]}" apt-get "${lock_wait[@]}" update -qq 2>&1); then
    break
  fi
  if [[ "$log" != *"Could not get lock"* ]] || [ "$attempt" -eq 180 ]; then
    echo "$log" >&2
    exit 1
  fi
  [ "$attempt" -eq 1 ] && echo "install-deps: waiting for another apt to release its lock" >&2
  sleep 5
done
"${sudo[@]}" apt-get "${lock_wait[@]}" install -y -qq --no-install-recommends "${missing[@]}"
