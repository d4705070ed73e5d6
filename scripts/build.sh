#!/usr/bin/env bash
# Configures and builds into build/ (or $PELLAVO_BUILD_DIR) with Ninja and ccache.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# CI fails on a compiler warning; a developer's build only shows it.
[ -z "${CI:-}" ] || export PELLAVO_WERROR=${PELLAVO_WERROR:-ON}
build=${PELLAVO_BUILD_DIR:-$root/build}
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-8G}
jobs=$(nproc)
# An empty compiler cache misses everything anyway: then precompiled headers
# are the faster build (they only spoil the cache's hits across clones).
pch=()
if [ "$(ccache --print-stats 2>/dev/null | awk '$1 == "files_in_cache" { print $2 }')" -lt 2000 ] 2>/dev/null; then
  pch=(-DPELLAVO_PCH=ON)
fi
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${pch[@]}" "$@"
elif [ -n "${PELLAVO_WERROR:-}" ] && ! grep -qx "PELLAVO_WERROR:BOOL=$PELLAVO_WERROR" "$build/CMakeCache.txt"; then
  cmake "$build" > /dev/null  # a folder configured before takes the setting
fi
cmake --build "$build" -j "$jobs"
