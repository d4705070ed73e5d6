#!/usr/bin/env bash
# Prints the CMake arguments that suit the state of the compiler cache, one a
# line. A nearly empty cache misses everything anyway: then precompiled headers
# make the faster build (they spoil the cache's hits across clones, so a warm
# cache builds without them).
# PELLAVO_CACHE_ARGS, when set, is used as it stands: a run that builds several
# trees decides once, before the first build fills the cache.
set -euo pipefail
if [ -n "${PELLAVO_CACHE_ARGS+set}" ]; then
  for arg in $PELLAVO_CACHE_ARGS; do echo "$arg"; done
  exit 0
fi
files=$(ccache --print-stats 2>/dev/null | awk '$1 == "files_in_cache" { print $2 }')
if [ -z "$files" ] || [ "$files" -lt 2000 ]; then
  echo "-DPELLAVO_PCH=ON"
fi
