#!/usr/bin/env bash
# The live pipeline self-test beside an ffmpeg command doing the same job, in
# CPU time and peak memory: a synthesised 720p30 picture and a 440 Hz tone, H.264 with the
# self-test's x264 settings (veryfast, zerolatency, High, no B-frames, 2 s
# keyframes, constant 2500 kbit/s with a half-second buffer, BT.709) and AAC
# 160 kbit/s, sent over RTMP to a private nginx on 127.0.0.1 and recorded to MP4.
#
#   bench/livetest-vs-ffmpeg.sh [seconds per run, default 20] [rounds, default 3]
#
# Environment:
#   PELLAVO_BENCH_CPUS   the cores both sides are pinned to (taskset -c list);
#                        default the last two cores of the machine
#   PELLAVO_BENCH_OTHER  a second pellavo binary (an older build, say) run in
#                        the same rounds, so that before and after are measured
#                        side by side
#
# Rounds are interleaved (the side that goes first rotates) and both sides run
# on the same two cores, so load from other work on the machine falls on both
# alike; the load average is printed with the figures. Each round prints both
# sides' CPU, their peak resident memory, the ratios and the frames each
# encoded (counted in its MP4 recording); the summary gives the ratio of the
# medians, the ratio per encoded frame and whether every round encoded every
# frame of the run.
# Its helpers end with it, whatever ends it.
source "$(dirname "$0")/ends-with-run.sh" "$@"
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
rounds=${2:-3}
bin="${PELLAVO_BUILD_DIR:-$root/build}/bin/pellavo"
other=${PELLAVO_BENCH_OTHER:-}
[ -x "$bin" ] || { echo "no $bin: build the pellavo target first" >&2; exit 1; }
[ -z "$other" ] || [ -x "$other" ] || { echo "no $other" >&2; exit 1; }
for tool in nginx ffmpeg ffprobe taskset /usr/bin/time python3; do
  command -v "$tool" > /dev/null || { echo "missing: $tool" >&2; exit 1; }
done
n=$(nproc)
cpus=${PELLAVO_BENCH_CPUS:-$((n > 2 ? n - 2 : 0)),$((n > 1 ? n - 1 : 0))}
frames=$(awk -v s="$seconds" 'BEGIN { printf "%d", s * 30 + 0.5 }')

out=$(mktemp -d /tmp/pellavo-vs-ffmpeg-XXXXXX)
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat > "$out/nginx.conf" <<CONF
load_module /usr/lib/nginx/modules/ngx_rtmp_module.so;
daemon off;
master_process off;
error_log $out/nginx-error.log warn;
pid $out/nginx.pid;
events { worker_connections 64; }
rtmp { server { listen 127.0.0.1:$port; application live { live on; } } }
CONF
nginx -p "$out" -c "$out/nginx.conf" -e "$out/nginx-error.log" &
nginx_pid=$!
trap 'kill "$nginx_pid" 2>/dev/null || true; wait "$nginx_pid" 2>/dev/null || true; rm -rf "$out"' EXIT
for _ in $(seq 1 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.1
done

ffmpeg_args=(-hide_banner -nostdin -v error -y -re
  -f lavfi -i "testsrc2=size=1280x720:rate=30" -f lavfi -i "sine=frequency=440:sample_rate=48000"
  -t "$seconds" -map 0:v -map 1:a
  -c:v libx264 -preset veryfast -tune zerolatency -profile:v high -bf 0 -g 60
  -b:v 2500k -maxrate 2500k -bufsize 1250k -pix_fmt yuv420p
  -colorspace bt709 -color_primaries bt709 -color_trc bt709 -color_range tv
  -c:a aac -b:a 160k -ac 2 -ar 48000 -flags +global_header
  -f tee "[f=flv]rtmp://127.0.0.1:$port/live/ffmpeg|[f=mp4]$out/theirs.mp4")

# Runs the command on the pinned cores; sets cpu to its CPU seconds (user +
# system) and rss to its peak resident memory in MB.
cpu=0
rss=0
measure() {
  /usr/bin/time -f "%U %S %M" -o "$out/time" taskset -c "$cpus" "$@" > "$out/last.log" 2>&1 || {
    echo "failed: $*" >&2
    tail -5 "$out/last.log" >&2
    exit 1
  }
  cpu=$(awk '{ printf "%.2f\n", $1 + $2 }' "$out/time")
  rss=$(awk '{ printf "%.1f\n", $3 / 1024 }' "$out/time")
}
# Video frames in a recording.
frames_in() {
  ffprobe -v error -select_streams v:0 -count_packets -show_entries stream=nb_read_packets -of csv=p=0 "$1" 2>/dev/null |
    head -1 | tr -dc 0-9
}
# One run of a self-test binary: sets cpu, encoded (frames in its recording)
# and said (its own offered and encoded counts). A fresh settings folder keeps
# the user's language and frame rate out of the figures; the self-test never
# replaces a recording, so each run starts without one.
self_test() {
  rm -rf "$out/ours.mp4" "$out/config"
  XDG_CONFIG_HOME="$out/config" PELLAVO_FPS=30 PELLAVO_LIVETEST_KEYS=self QT_QPA_PLATFORM=offscreen \
    measure "$1" --livetest "rtmp://127.0.0.1:$port/live" - "$seconds" "$out/ours.mp4"
  encoded=$(frames_in "$out/ours.mp4")
  said="$(grep -Eo '(frames offered|sunulan kare) [0-9]+' "$out/last.log" || echo 'no offered count') · $(
    grep -Eo '(frames encoded|kodlanan kare) [0-9]+ · (skipped|atlanan) [0-9]+' "$out/last.log" || echo 'no encoded count')"
}
theirs() {
  rm -f "$out/theirs.mp4"
  measure ffmpeg "${ffmpeg_args[@]}"
  encoded=$(frames_in "$out/theirs.mp4")
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $n cores; both sides pinned to cores $cpus"
echo "ffmpeg command: ffmpeg ${ffmpeg_args[*]}"
echo "a ${seconds} s run at 30 fps offers ${frames} frames"
sides=(ours theirs)
[ -n "$other" ] && sides+=(other)
declare -A cpu_of frames_of rss_of
for round in $(seq 1 "$rounds"); do
  # The side that goes first rotates from round to round.
  order=("${sides[@]:$(((round - 1) % ${#sides[@]}))}" "${sides[@]:0:$(((round - 1) % ${#sides[@]}))}")
  for side in "${order[@]}"; do
    case $side in
      ours) self_test "$bin"; echo "round $round self-test: ${cpu} s CPU, peak ${rss} MB, ${encoded:-?} of $frames frames encoded ($said)" ;;
      other) self_test "$other"; echo "round $round other build: ${cpu} s CPU, peak ${rss} MB, ${encoded:-?} of $frames frames encoded ($said)" ;;
      theirs) theirs; echo "round $round ffmpeg: ${cpu} s CPU, peak ${rss} MB, ${encoded:-?} of $frames frames encoded" ;;
    esac
    cpu_of[$side]+="$cpu "
    rss_of[$side]+="$rss "
    frames_of[$side]+="${encoded:-0} "
  done
  # The ratio of this round, from its own runs.
  last() { echo "${cpu_of[$1]}" | awk '{ print $NF }'; }
  lastRss() { echo "${rss_of[$1]}" | awk '{ print $NF }'; }
  awk -v r="$round" -v o="$(last ours)" -v t="$(last theirs)" -v mo="$(lastRss ours)" -v mt="$(lastRss theirs)" \
      -v loadavg="$(cut -d' ' -f1 /proc/loadavg)" \
    'BEGIN { printf "round %d: CPU ratio self-test/ffmpeg %.2fx, peak memory ratio %.2fx (load %s)\n", r, o / t, mo / mt, loadavg }'
done
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
summary() {
  local side=$1 name=$2
  local m f r all
  # shellcheck disable=SC2086
  m=$(median ${cpu_of[$side]})
  # shellcheck disable=SC2086
  r=$(median ${rss_of[$side]})
  # shellcheck disable=SC2086
  f=$(median ${frames_of[$side]})
  all=$(echo "${frames_of[$side]}" | awk -v n="$frames" '{ for (i = 1; i <= NF; i++) if ($i != n) { print "no"; exit } print "yes" }')
  # shellcheck disable=SC2086
  awk -v a="$m" -v b="$m_theirs" -v fa="$f" -v fb="$f_theirs" -v s="$seconds" -v name="$name" -v n="$frames" \
      -v all="$all" -v list="${frames_of[$side]% }" -v ra="$r" -v rb="$r_theirs" 'BEGIN {
    printf "%s: median CPU %.2f s (%.0f %% of a core); ratio to ffmpeg %.2fx (target <= 1.2x), per encoded frame %.2fx\n",
           name, a, 100 * a / s, a / b, (a / fa) / (b / fb)
    printf "%s: median peak memory %.1f MB against ffmpeg %.1f MB; ratio %.2fx (target <= 1.3x)\n", name, ra, rb, ra / rb
    printf "%s: frames encoded per round %s of %d; every frame encoded in every round: %s\n", name, list, n, all }'
}
# shellcheck disable=SC2086
m_theirs=$(median ${cpu_of[theirs]})
# shellcheck disable=SC2086
r_theirs=$(median ${rss_of[theirs]})
# shellcheck disable=SC2086
f_theirs=$(median ${frames_of[theirs]})
echo "rounds: $rounds of ${seconds} s"
awk -v b="$m_theirs" -v s="$seconds" -v list="${frames_of[theirs]% }" \
  'BEGIN { printf "ffmpeg: median CPU %.2f s (%.0f %% of a core); frames encoded per round %s\n", b, 100 * b / s, list }'
summary ours self-test
[ -n "$other" ] && summary other "other build"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
