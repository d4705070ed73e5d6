#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test (CTest), then replays
# the fuzz corpora (part of CTest). Prints how long each step took.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${PELLAVO_BUILD_DIR:-$root/build}
t0=$(date +%s)
"$root/scripts/install-deps.sh"
t1=$(date +%s)
"$root/scripts/build.sh"
t2=$(date +%s)
cd "$build"
status=0
ctest -j "$(nproc)" --output-on-failure --timeout 600 || status=$?
t3=$(date +%s)
echo "install: $((t1 - t0)) s, build: $((t2 - t1)) s, tests: $((t3 - t2)) s"
exit $status
