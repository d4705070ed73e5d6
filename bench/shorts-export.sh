#!/usr/bin/env bash
# A short's export time: `pellavo --shortperf` makes a 60 s English talk with
# a drawn face, finds and makes one short on the device and exports it
# 1080 × 1920, printing the set-up and frame seconds; then `--shortvideo`
# turns the same talk into one short the way a user does, timed whole.
#
#   bench/shorts-export.sh [build folder, default build/]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data QT_QPA_PLATFORM=offscreen
"$build/bin/pellavo" --shortperf "$work/perf" 2>/dev/null
start=$(date +%s.%N)
"$build/bin/pellavo" --shortvideo "$work/perf/konusma.mp4" "$work/out" 1 2>/dev/null
end=$(date +%s.%N)
awk -v a="$start" -v b="$end" 'BEGIN { printf "  --shortvideo, 60 s talk, one short: %.1f s\n", b - a }'
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
