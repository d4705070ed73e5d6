#!/usr/bin/env bash
# Two orientations on a pair of cores: the vertical live self-test
# (--livetest-dikey: 1080p and 1080×1920 at 6000 kbit/s each, 30 fps) beside
# an ffmpeg command encoding the same two sizes with the same x264 settings
# (veryfast for both, stopped when the run's time is up),
# and the target lab's three-rendition publishing test (--targetlab with an
# address) beside its own rule (every stream above 100 kbit/s, nothing dropped).
#
#   bench/two-orientations.sh [seconds per self-test, default 20] [rounds, default 3]
#
# Environment: PELLAVO_BENCH_CPUS, the cores every side is pinned to
# (taskset -c list); default the last two cores of the machine.
#
# Frames are counted in what a private nginx on 127.0.0.1 recorded of each
# stream, not in what the program says of itself. Rounds are interleaved (the
# side that goes first rotates) and the load average is printed with each.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
rounds=${2:-3}
bin="${PELLAVO_BUILD_DIR:-$root/build}/bin/pellavo"
[ -x "$bin" ] || { echo "no $bin: build the pellavo target first" >&2; exit 1; }
for tool in nginx ffmpeg ffprobe taskset /usr/bin/time python3; do
  command -v "$tool" > /dev/null || { echo "missing: $tool" >&2; exit 1; }
done
n=$(nproc)
cpus=${PELLAVO_BENCH_CPUS:-$((n > 2 ? n - 2 : 0)),$((n > 1 ? n - 1 : 0))}
frames=$(awk -v s="$seconds" 'BEGIN { printf "%d", s * 30 + 0.5 }')
need=$(awk -v f="$frames" 'BEGIN { printf "%d", f * 59 / 60 }')  # 590 of 600

out=$(mktemp -d /tmp/pellavo-orientations-XXXXXX)
# Three consecutive free ports: the lab publishes to port, port + 1 and port + 2.
port=$(python3 - <<'PY'
import socket
for base in range(20000 + __import__("os").getpid() % 20000, 60000, 3):
    try:
        socks = [socket.socket() for _ in range(3)]
        for i, s in enumerate(socks):
            s.bind(("127.0.0.1", base + i))
        print(base)
        break
    except OSError:
        pass
    finally:
        for s in socks:
            s.close()
PY
)
{
  echo "load_module /usr/lib/nginx/modules/ngx_rtmp_module.so;"
  echo "daemon off; master_process off; pid $out/nginx.pid; error_log $out/nginx-error.log warn;"
  echo "events { worker_connections 64; }"
  echo "rtmp {"
  for i in 0 1 2; do
    mkdir -p "$out/rec$i"
    echo "  server { listen 127.0.0.1:$((port + i)); application live { live on; record all; record_path $out/rec$i; } }"
  done
  echo "}"
} > "$out/nginx.conf"
nginx -p "$out" -c "$out/nginx.conf" -e "$out/nginx-error.log" &
nginx_pid=$!
trap 'kill "$nginx_pid" 2>/dev/null || true; wait "$nginx_pid" 2>/dev/null || true; rm -rf "$out"' EXIT
for _ in $(seq 1 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$((port + 2))") 2>/dev/null && break
  sleep 0.1
done

# The self-test's camera pictures: eleven 1080p stills.
mkdir -p "$out/pictures"
ffmpeg -hide_banner -nostdin -v error -f lavfi -i "testsrc2=size=1920x1080:rate=1" -frames:v 11 -q:v 3 \
  "$out/pictures/still%02d.jpg"

x264=(-c:v libx264 -preset veryfast -tune zerolatency -profile:v high -bf 0 -g 60
  -b:v 6000k -maxrate 6000k -bufsize 3000k -pix_fmt yuv420p
  -colorspace bt709 -color_primaries bt709 -color_trc bt709 -color_range tv)
ffmpeg_args=(-hide_banner -nostdin -v error -y -re -f lavfi -i "testsrc2=size=1920x1080:rate=30" -t "$seconds"
  -filter_complex "[0:v]split=2[wide][t];[t]scale=1080:1920[tall]"
  -map "[wide]" "${x264[@]}" -f flv "rtmp://127.0.0.1:$port/live/theirs"
  -map "[tall]" "${x264[@]}" -f flv "rtmp://127.0.0.1:$((port + 1))/live/theirs")

cpu=0
measure() {
  /usr/bin/time -f "%U %S" -o "$out/time" taskset -c "$cpus" "$@" > "$out/last.log" 2>&1 || true
  cpu=$(awk '{ printf "%.2f\n", $1 + $2 }' "$out/time" | tail -1)
}
frames_in() {
  ffprobe -v error -select_streams v:0 -count_packets -show_entries stream=nb_read_packets -of csv=p=0 "$1" 2>/dev/null |
    head -1 | tr -dc 0-9
}
wide=0 tall=0
ours() {
  rm -rf "$out"/rec0/* "$out"/rec1/* "$out/config"
  XDG_CONFIG_HOME="$out/config" PELLAVO_FPS=30 QT_QPA_PLATFORM=offscreen measure "$bin" -app.language tr \
    --livetest-dikey "rtmp://127.0.0.1:$port/live" "rtmp://127.0.0.1:$((port + 1))/live" k "$seconds" "$out/pictures"
  wide=$(frames_in "$out/rec0/k.flv") tall=$(frames_in "$out/rec1/k.flv")
  steps=$(grep -Eo '[^ ]+ artık daha hızlı x264 ayarıyla \([a-z]+\)' "$out/last.log" | tr '\n' ';' || true)
  skips=$(grep -c 'kare atlıyor' "$out/last.log" || true)
}
# A machine that cannot keep up makes ffmpeg fall behind the clock rather than
# drop frames; what reached nginx within the run's own time is what counts.
theirs() {
  rm -rf "$out"/rec0/* "$out"/rec1/*
  measure timeout -s INT "$((seconds + 1))" ffmpeg "${ffmpeg_args[@]}"
  wide=$(frames_in "$out/rec0/theirs.flv") tall=$(frames_in "$out/rec1/theirs.flv")
}
lab() {
  rm -rf "$out"/rec*/* "$out/config" "$out/lab"
  XDG_CONFIG_HOME="$out/config" PELLAVO_FPS=30 QT_QPA_PLATFORM=offscreen measure "$bin" -app.language tr \
    --targetlab "$out/lab" "rtmp://127.0.0.1:$port/app"
  rates=$(grep -E '^(tamam|HATA): (yatay|dikey|insta):' "$out/last.log" | tr '\n' ';' || true)
  failed=$(grep -c '^HATA' "$out/last.log" || true)
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $n cores; every side pinned to cores $cpus"
echo "ffmpeg command: ffmpeg ${ffmpeg_args[*]}"
echo "a ${seconds} s run at 30 fps offers $frames frames per orientation; the target is at least $need in each"
declare -A min_of cpu_of
sides=(ours theirs lab)
for round in $(seq 1 "$rounds"); do
  order=("${sides[@]:$(((round - 1) % 3))}" "${sides[@]:0:$(((round - 1) % 3))}")
  for side in "${order[@]}"; do
    load=$(cut -d' ' -f1 /proc/loadavg)
    case $side in
      ours)
        ours
        echo "round $round self-test: wide ${wide:-0}, tall ${tall:-0} of $frames frames, ${cpu} s CPU (load $load); steps: ${steps:-none}; skip notices: $skips"
        ;;
      theirs)
        theirs
        echo "round $round ffmpeg:    wide ${wide:-0}, tall ${tall:-0} of $frames frames, ${cpu} s CPU (load $load)"
        ;;
      lab)
        lab
        echo "round $round target lab: $failed HATA (reference 0; load $load): $rates"
        ;;
    esac
    [ "$side" = lab ] && continue
    least=$(( ${wide:-0} < ${tall:-0} ? ${wide:-0} : ${tall:-0} ))
    min_of[$side]+="$least "
    cpu_of[$side]+="$cpu "
  done
done
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# shellcheck disable=SC2086
mo=$(median ${min_of[ours]}) mt=$(median ${min_of[theirs]}) co=$(median ${cpu_of[ours]}) ct=$(median ${cpu_of[theirs]})
awk -v mo="$mo" -v mt="$mt" -v co="$co" -v ct="$ct" -v f="$frames" -v need="$need" 'BEGIN {
  printf "median frames of the weaker orientation: ours %d, ffmpeg %d, of %d offered; ours/offered %.3f (target >= %d)\n", mo, mt, f, mo / f, need
  printf "median CPU: ours %.2f s, ffmpeg %.2f s, ratio %.2fx\n", co, ct, co / ct }'
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
