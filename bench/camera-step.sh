#!/usr/bin/env bash
# The blurred camera with the full look on a pair of cores, the analyses
# yielding to the drawing beside the same run with the yield off (the
# reference: the analyses never wait), in interleaved rounds; then the same
# pair with two threads that only spin beside it, and a run on eight cores.
# Prints each run's frames held of 30 over its last 10 s, the automatic
# levels, the share of ticks that drew a mask and the load average, and the
# medians of the pair's rounds with their ratio.
#
#   bench/camera-step.sh [seconds per run, default 30] [rounds, default 3]
#
# Environment: PELLAVO_BENCH_CPUS, the pair (taskset -c list; default the
# last two cores of the machine); PELLAVO_BENCH_WIDE, the cores of the
# eight-core run (default all the machine's).
# Its helpers end with it, whatever ends it.
source "$(dirname "$0")/ends-with-run.sh" "$@"
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
rounds=${2:-3}
bin="${PELLAVO_BUILD_DIR:-$root/build}/bin/camera_step_bench"
[ -x "$bin" ] || { echo "no $bin: build the camera_step_bench target first" >&2; exit 1; }
n=$(nproc)
pair=${PELLAVO_BENCH_CPUS:-$((n > 2 ? n - 2 : 0)),$((n > 1 ? n - 1 : 0))}
wide=${PELLAVO_BENCH_WIDE:-0-$((n - 1))}
out=$(mktemp -d /tmp/pellavo-camera-step-XXXXXX)
trap 'rm -rf "$out"' EXIT

held="" masks=""
run() {  # cores, count, label, extra flags...
  local cpus=$1 count=$2 label=$3
  shift 3
  local load
  load=$(cut -d' ' -f1 /proc/loadavg)
  taskset -c "$cpus" "$bin" --cores "$count" --seconds "$seconds" "$@" > "$out/run.log" 2>&1 || true
  held=$(grep -Eo 'last 10 s: [0-9.]+ fps' "$out/run.log" | grep -Eo '[0-9.]+ fps' | cut -d' ' -f1)
  masks=$(grep -Eo 'with a mask \([0-9.]+ %\)' "$out/run.log" | grep -Eo '[0-9.]+')
  local levels
  levels=$(grep -E '^levels chosen' "$out/run.log" | sed 's/^levels chosen: //')
  echo "$label: ${held:-?} fps held of 30, masks in ${masks:-?} % of ticks, $levels (load $load)"
}
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $n cores; the pair is $pair"
ours="" theirs=""
for round in $(seq 1 "$rounds"); do
  sides=(yield without)
  [ $((round % 2)) = 0 ] && sides=(without yield)
  for side in "${sides[@]}"; do
    if [ "$side" = yield ]; then
      run "$pair" 2 "round $round, yielding  " && ours+="$held "
    else
      run "$pair" 2 "round $round, never wait" --without-yield && theirs+="$held "
    fi
  done
done
# shellcheck disable=SC2086
awk -v o="$(median $ours)" -v t="$(median $theirs)" 'BEGIN {
  printf "median frames held on the pair: yielding %.1f, never waiting %.1f, ratio %.2fx (target 30.0)\n", o, t, o / t }'
run "$pair" 2 "two busy threads, yielding  " --busy 2
run "$pair" 2 "two busy threads, never wait" --busy 2 --without-yield
run "$wide" 8 "eight cores, yielding  "
run "$wide" 8 "eight cores, never wait" --without-yield
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
