#!/usr/bin/env bash
# The live pipeline self-test beside an ffmpeg command doing the same job, in
# CPU time: a synthesised 720p30 picture and a 440 Hz tone, H.264 with the
# self-test's x264 settings (veryfast, zerolatency, High, no B-frames, 2 s
# keyframes, constant 2500 kbit/s with a half-second buffer, BT.709) and AAC
# 160 kbit/s, sent over RTMP to a private nginx on 127.0.0.1 and recorded to MP4.
#
#   bench/livetest-vs-ffmpeg.sh [seconds per run, default 20] [rounds, default 3]
#
# Rounds are interleaved (the side that goes first alternates) and the ratio
# is taken of the medians, so load from other work on the machine falls on
# both sides alike; the load average is printed with the figures.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
rounds=${2:-3}
bin="${PELLAVO_BUILD_DIR:-$root/build}/bin/pellavo"
[ -x "$bin" ] || { echo "no $bin: build the pellavo target first" >&2; exit 1; }
for tool in nginx ffmpeg /usr/bin/time python3; do
  command -v "$tool" > /dev/null || { echo "missing: $tool" >&2; exit 1; }
done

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
trap 'kill "$nginx_pid" 2>/dev/null || true; wait "$nginx_pid" 2>/dev/null || true' EXIT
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
  -f tee "[f=flv]rtmp://127.0.0.1:$port/live/ffmpeg|[f=mp4]$out/ffmpeg.mp4")

# Prints the CPU seconds (user + system) of the command.
cpu_of() {
  /usr/bin/time -f "%U %S" -o "$out/time" "$@" > "$out/last.log" 2>&1 || {
    echo "failed: $*" >&2
    tail -5 "$out/last.log" >&2
    exit 1
  }
  awk '{ printf "%.2f\n", $1 + $2 }' "$out/time"
}
# The self-test never replaces a recording, so each round starts without one.
ours() {
  rm -f "$out/ours.mp4"
  PELLAVO_LIVETEST_KEYS=self QT_QPA_PLATFORM=offscreen cpu_of "$bin" --livetest "rtmp://127.0.0.1:$port/live" - "$seconds" "$out/ours.mp4"
  cp "$out/last.log" "$out/ours.log"
}
theirs() { cpu_of ffmpeg "${ffmpeg_args[@]}"; }

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
echo "ffmpeg command: ffmpeg ${ffmpeg_args[*]}"
ours_cpu=()
theirs_cpu=()
for round in $(seq 1 "$rounds"); do
  if (( round % 2 )); then
    a=$(ours); b=$(theirs)
  else
    b=$(theirs); a=$(ours)
  fi
  ours_cpu+=("$a")
  theirs_cpu+=("$b")
  echo "round $round: self-test ${a} s CPU, ffmpeg ${b} s CPU over ${seconds} s (load $(cut -d' ' -f1 /proc/loadavg))"
  echo "  self-test: $(grep -o 'sunulan kare [0-9]*' "$out/ours.log" || echo 'no offered count') · $(grep -o 'kodlanan kare [0-9]* · atlanan [0-9]*' "$out/ours.log" || echo 'no frame count') (a ${seconds} s run has $((seconds * 30)) frame slots)"
done
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
m_ours=$(median "${ours_cpu[@]}")
m_theirs=$(median "${theirs_cpu[@]}")
awk -v a="$m_ours" -v b="$m_theirs" -v s="$seconds" 'BEGIN {
  printf "median CPU: self-test %.2f s (%.0f %% of a core), ffmpeg %.2f s (%.0f %% of a core); ratio %.2fx (target <= 1.2x)\n",
         a, 100 * a / s, b, 100 * b / s, a / b }'
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
rm -rf "$out"
