#!/usr/bin/env bash
# Installs what is needed, builds, runs the pure-logic tests under ASan+UBSan,
# then every test under CTest (fuzz corpora are replayed there too).
# Prints how long each step took; CTest's summary line comes last.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${PELLAVO_BUILD_DIR:-$root/build}
t0=$(date +%s)
"$root/scripts/install-deps.sh"
t1=$(date +%s)
"$root/scripts/build.sh"
t2=$(date +%s)
status=0

# Every localized text has its English entry.
python3 "$root/scripts/missing-strings.py" || status=1

# The pure-logic libraries under AddressSanitizer and UBSan (PELLAVO_SANITIZE_STAGE=0 skips it).
if [ "${PELLAVO_SANITIZE_STAGE:-1}" != 0 ]; then
  asan=${PELLAVO_ASAN_DIR:-$root/build-asan}
  mapfile -t targets < <(grep -v '^\s*#' "$root/scripts/sanitize-targets.txt" | grep -v '^\s*$')
  export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
  [ -f "$asan/build.ninja" ] || cmake -S "$root" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DPELLAVO_SANITIZE=ON -DPELLAVO_BENCH=OFF -DPELLAVO_PCH=OFF > /dev/null
  cmake --build "$asan" -j "$(nproc)" --target pellavo_resources "${targets[@]}" > "$asan/build.log" 2>&1 \
    || { tail -50 "$asan/build.log"; status=1; }
  for t in "${targets[@]}"; do
    [ -x "$asan/bin/$t" ] || continue
    echo "== $t (ASan+UBSan)"
    QT_QPA_PLATFORM=offscreen PELLAVO_RESOURCES="$asan/share/pellavo" \
      ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      "$asan/bin/$t" --gtest_brief=1 || status=1
  done
fi
t3=$(date +%s)

# Every fuzz target built with clang and run for a while (PELLAVO_FUZZ_STAGE=0 skips it).
if [ "${PELLAVO_FUZZ_STAGE:-1}" != 0 ]; then
  echo "== fuzzers (${PELLAVO_FUZZ_SECONDS:-30} s each)"
  "$root/scripts/fuzz.sh" || status=1
fi
t4=$(date +%s)

cd "$build"
ctest -j "$(nproc)" --output-on-failure --timeout 600 2>&1 | tee "$build/ctest.log" || true
grep -q '100% tests passed' "$build/ctest.log" || status=1
t5=$(date +%s)
echo "install: $((t1 - t0)) s, build: $((t2 - t1)) s, sanitizers: $((t3 - t2)) s, fuzzers: $((t4 - t3)) s, tests: $((t5 - t4)) s"
grep -E '^[0-9]+% tests passed' "$build/ctest.log" | tail -1
exit $status
