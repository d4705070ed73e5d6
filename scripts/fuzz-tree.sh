#!/usr/bin/env bash
# Configures the clang tree with ASan+UBSan and libFuzzer coverage (build-fuzz,
# or the folder given) unless it exists. The fuzzers and the sanitizer stage's
# test binaries share it, so their libraries are compiled once.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-${PELLAVO_FUZZ_DIR:-$root/build-fuzz}}
# CI fails on a compiler warning; a developer's build only shows it.
[ -z "${CI:-}" ] || export PELLAVO_WERROR=${PELLAVO_WERROR:-ON}
mkdir -p "$build"
# No precompiled headers here: measured on four targets from a cold cache, they
# cost this tree more than they saved (714 against 648 CPU-seconds).
[ -f "$build/build.ninja" ] || CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELLAVO_FUZZ=ON -DPELLAVO_SANITIZE=ON -DPELLAVO_BENCH=OFF \
    -DPELLAVO_PCH=OFF -DPELLAVO_UNITY=ON > "$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }
[ -z "${PELLAVO_WERROR:-}" ] || grep -qx "PELLAVO_WERROR:BOOL=$PELLAVO_WERROR" "$build/CMakeCache.txt" \
  || cmake "$build" > "$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }
