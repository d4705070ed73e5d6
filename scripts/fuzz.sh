#!/usr/bin/env bash
# Builds every libFuzzer target with clang (ASan+UBSan) into build-fuzz (configured
# by scripts/fuzz-tree.sh; the test command's sanitizer stage builds there too), and
# runs each for PELLAVO_FUZZ_SECONDS (by default about three minutes in all), several at once.
# New inputs go to a scratch folder; the corpora in the tree are only read.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# CI fails on a compiler warning; a developer's build only shows it.
[ -z "${CI:-}" ] || export PELLAVO_WERROR=${PELLAVO_WERROR:-ON}
build=${PELLAVO_FUZZ_DIR:-$root/build-fuzz}
mapfile -t targets < <(sed -n 's/^pellavo_fuzzer(\([A-Za-z0-9_]*\).*/\1/p' "$root"/fuzz/*/CMakeLists.txt)
# About three minutes of fuzzing in all, whatever the cores: 30 s a target on
# a large machine, down to 5 s on a small one.
default_seconds=$(( 180 * $(nproc) / ${#targets[@]} ))
[ "$default_seconds" -gt 30 ] && default_seconds=30
[ "$default_seconds" -lt 5 ] && default_seconds=5
seconds=${PELLAVO_FUZZ_SECONDS:-$default_seconds}
echo "fuzzing ${#targets[@]} targets for $seconds s each"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-24G}
# A miss in the cache's usual mode runs the preprocessor first, only to hash
# its output: half a second a file, some 8 % of a cold build. The depend mode
# hashes the headers the compiler itself lists, as a hit in the direct mode does.
export CCACHE_DEPEND=${CCACHE_DEPEND:-1}
"$root/scripts/fuzz-tree.sh" "$build"
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}" > "$build/fuzz-build.log" 2>&1 \
  || { tail -60 "$build/fuzz-build.log"; exit 1; }

# A run with a deadline (PELLAVO_FUZZ_DEADLINE, seconds since the epoch) fuzzs
# for what is left of it when the build took long, but every target still runs
# (its corpus at least) for a few seconds.
if [ -n "${PELLAVO_FUZZ_DEADLINE:-}" ] && [ -z "${PELLAVO_FUZZ_SECONDS:-}" ]; then
  rounds=$(( (${#targets[@]} + $(nproc) - 1) / $(nproc) ))
  left=$(( (PELLAVO_FUZZ_DEADLINE - $(date +%s)) / rounds ))
  [ "$left" -lt "$seconds" ] && seconds=$left
  [ "$seconds" -lt 3 ] && seconds=3
  echo "fuzzing for $seconds s each to end in time"
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
run_one() {
  local t=$1 list here corpora=()
  list=$(grep -l "pellavo_fuzzer($t\b" "$root"/fuzz/*/CMakeLists.txt)
  here=$(dirname "$list")
  # The folders the target's CORPUS names (some read other areas' test fixtures).
  IFS=';' read -r -a corpora < <(sed -n 's/^ *CORPUS *//p' "$list" | tr -d '"' \
    | sed "s|\${PROJECT_SOURCE_DIR}|$root|g; s|\${CMAKE_CURRENT_SOURCE_DIR}|$here|g")
  mkdir -p "$scratch/$t"
  if UBSAN_OPTIONS=print_stacktrace=1 LSAN_OPTIONS=suppressions="$root/fuzz/lsan.supp" "$build/bin/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$scratch/$t/" "$scratch/$t" "${corpora[@]}" > "$scratch/$t.log" 2>&1; then
    echo "== $t: $(grep -E '^#[0-9]+' "$scratch/$t.log" | tail -1)"
  else
    echo "== $t FAILED"; tail -40 "$scratch/$t.log"; return 1
  fi
}
export -f run_one
export root build seconds scratch
printf '%s\n' "${targets[@]}" | xargs -P "$(nproc)" -I{} bash -c 'run_one {}'
