#!/usr/bin/env bash
# Live caption recognition as on air: each run shares its two cores with the
# frame engine drawing a 1080p30 program (engine_bench's own case), so that
# the recogniser's latency and CPU are measured beside the drawing it must
# yield to. Turkish and English through Whisper, and English through
# pocketsphinx for its word error beside Whisper's.
#
#   bench/captions/run.sh BUILD MODEL_FOLDER [MINUTES]
#
# Each pair of cores is taken from 2-14; the runs go side by side.
# Its helpers end with it, whatever ends it.
source "$(dirname "$0")/../ends-with-run.sh" "$@"
set -euo pipefail
build=$1 model=$2 minutes=${3:-5}
seconds=$(awk "BEGIN { print int($minutes * 60 + 40) }")
pids=()
run() {
  local cores=$1; shift
  taskset -c "$cores" "$build/bin/engine_bench" --only "2 threads 1080p30 program" --seconds "$seconds" > /dev/null 2>&1 &
  local engine=$!
  taskset -c "$cores" "$build/bin/caption_recognition_bench" --minutes "$minutes" "$@"
  kill "$engine" 2> /dev/null || true
  wait "$engine" 2> /dev/null || true
}
run 2,3 --language tr_TR --recognizer whisper --model "$model" > /tmp/caption-bench-tr.$$ &
pids+=($!)
run 4,5 --language en_US --recognizer whisper --model "$model" > /tmp/caption-bench-en.$$ &
pids+=($!)
run 6,7 --language en_US --recognizer sphinx > /tmp/caption-bench-sphinx.$$ &
pids+=($!)
for p in "${pids[@]}"; do wait "$p" || echo "a run failed: $?" >&2; done
echo "beside the frame engine drawing 1080p30 on the same two cores:"
cat /tmp/caption-bench-tr.$$ /tmp/caption-bench-en.$$ /tmp/caption-bench-sphinx.$$
rm -f /tmp/caption-bench-tr.$$ /tmp/caption-bench-en.$$ /tmp/caption-bench-sphinx.$$
