#!/usr/bin/env bash
# A short's export time: `pellavo --shortperf` makes a 60 s English talk with
# a drawn face, finds and makes one short on the device and exports it
# 1080 × 1920, printing the set-up and frame seconds; then `--shortvideo`
# turns the same talk into one short the way a user does, timed whole.
# Beside the export, the ffmpeg tool makes the same short from the same talk
# (bench/shorts-reference.py reads the short's edit): its clips cut from the
# talk in order, each with its own upright crop scaled to 1080 × 1920 and its
# sound, the title with its fade, the captions phrase by phrase with the
# spoken word lit and each phrase popping in; and, as the older and lighter
# reference, one crop of the whole stretch with one caption line drawn on
# every frame. Both at the export's own x264 and AAC settings (veryfast, high
# profile, the export's bit rate, a keyframe every two seconds, B-frames as
# the preset likes them; the sound at 48 kHz in stereo, as the export writes
# it). Each side's CPU and peak memory are measured in rounds that alternate
# which goes first, and the medians printed with their ratios; the targets
# are judged against the tool doing the same short.
#
#   bench/shorts-export.sh [build folder, default build/] [rounds, default 3]
#
# Environment: PELLAVO_BENCH_CPUS, the cores both sides are pinned to
# (taskset -c list); default the last two cores of the machine.
# Its helpers end with it, whatever ends it.
source "$(dirname "$0")/ends-with-run.sh" "$@"
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
rounds=${2:-3}
for tool in ffmpeg ffprobe fc-match python3 taskset /usr/bin/time; do
  command -v "$tool" > /dev/null || { echo "missing: $tool" >&2; exit 1; }
done
n=$(nproc)
cpus=${PELLAVO_BENCH_CPUS:-$((n > 2 ? n - 2 : 0)),$((n > 1 ? n - 1 : 0))}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data QT_QPA_PLATFORM=offscreen
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg); both sides pinned to cores $cpus"
# The first run makes the talk and the short; the rounds time the export of that short again.
"$build/bin/pellavo" --shortperf "$work/perf" 2>/dev/null
duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/perf/kisa-perf.mp4")
kbps=$(awk 'BEGIN { printf "%d", 1080 * 1920 * 30 * 0.25 / 1000 }')
encode=(-c:v libx264 -preset veryfast -profile:v high -b:v "${kbps}k" -maxrate "$((kbps * 3 / 2))k"
  -bufsize "$((kbps * 2))k" -g 60 -pix_fmt yuv420p -colorspace bt709 -color_primaries bt709 -color_trc bt709
  -c:a aac -b:a 192k -ar 48000 -ac 2 -movflags +faststart)
edit=$(find "$work/perf" -path '*/Kısa Videolar/*/edit.json' | head -1)
[ -n "$edit" ] || { echo "no short's edit under $work/perf" >&2; exit 1; }
from=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["clips"][0]["a"])' "$edit")
inter=$(fc-match -f '%{file}' 'Inter:bold')
length=$(python3 "$root/bench/shorts-reference.py" "$edit" "$from" "$inter" "$work/graph.txt" "$work/captions.ass")
same_args=(-hide_banner -nostdin -v error -y -ss "$from" -i "$work/perf/konusma.mp4" -filter_complex_script "$work/graph.txt"
  -map '[vout]' -map '[aout]' "${encode[@]}" "$work/same.mp4")
font=$(fc-match -f '%{file}' 'DejaVu Sans:bold')
single_args=(-hide_banner -nostdin -v error -y -i "$work/perf/konusma.mp4" -t "$duration"
  -vf "crop=ih*9/16:ih,scale=1080:1920:flags=bilinear,drawtext=fontfile=$font:text='BU BİR DENEME CÜMLESİ':fontsize=72:fontcolor=white:borderw=4:box=1:boxcolor=black@0.6:x=(w-tw)/2:y=h*0.7"
  "${encode[@]}" "$work/single.mp4")
echo "the same short ($length s of clips): ffmpeg ${same_args[*]}"
sed 's/^/  /' "$work/graph.txt"
echo "one crop, one caption: ffmpeg ${single_args[*]}"
measure() {
  /usr/bin/time -f "%U %S %e %M" -o "$work/time" taskset -c "$cpus" "$@" > "$work/last.log" 2>&1 || true
  read -r user sys wall peak < <(tail -1 "$work/time")
  cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')
  mb=$((peak / 1024))
}
declare -A cpus_of mbs_of
for round in $(seq 1 "$rounds"); do
  sides=(ours same single)
  [ $((round % 2)) = 0 ] && sides=(single same ours)
  for side in "${sides[@]}"; do
    load=$(cut -d' ' -f1 /proc/loadavg)
    case $side in
      ours)
        measure "$build/bin/pellavo" --shortperf "$work/perf"
        frames=$(grep -Eo 'kareler [0-9.,]+ sn' "$work/last.log" | tail -1)
        echo "round $round ours:                 ${cpu} s CPU, ${wall} s wall, peak ${mb} MB (load $load; $frames)" ;;
      same)
        measure ffmpeg "${same_args[@]}"
        echo "round $round ffmpeg, the same short: ${cpu} s CPU, ${wall} s wall, peak ${mb} MB (load $load)" ;;
      single)
        measure ffmpeg "${single_args[@]}"
        echo "round $round ffmpeg, one crop:       ${cpu} s CPU, ${wall} s wall, peak ${mb} MB (load $load)" ;;
    esac
    cpus_of[$side]+="$cpu " mbs_of[$side]+="$mb "
  done
done
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# shellcheck disable=SC2086
awk -v co="$(median ${cpus_of[ours]})" -v cs="$(median ${cpus_of[same]})" -v c1="$(median ${cpus_of[single]})" \
  -v mo="$(median ${mbs_of[ours]})" -v ms="$(median ${mbs_of[same]})" -v m1="$(median ${mbs_of[single]})" \
  -v d="$duration" 'BEGIN {
  printf "median CPU for a %.1f s short: ours %.2f s, ffmpeg the same short %.2f s, ratio %.2fx (target <= 1.0); ffmpeg one crop %.2f s, ratio %.2fx\n", d, co, cs, co / cs, c1, co / c1
  printf "median peak memory: ours %d MB, ffmpeg the same short %d MB, ratio %.2fx (target <= 1.3); ffmpeg one crop %d MB, ratio %.2fx\n", mo, ms, mo / ms, m1, mo / m1 }'
start=$(date +%s.%N)
"$build/bin/pellavo" --shortvideo "$work/perf/konusma.mp4" "$work/out" 1 2>/dev/null
end=$(date +%s.%N)
awk -v a="$start" -v b="$end" 'BEGIN { printf "  --shortvideo, 60 s talk, one short: %.1f s\n", b - a }'
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
