#!/usr/bin/env bash
# Two orientations on a pair of cores: the vertical live self-test
# (--livetest-dikey: 1080p and 1080×1920 at 6000 kbit/s each, 30 fps) beside
# an ffmpeg command encoding the same pictures at the same two sizes with the
# same x264 settings (veryfast for both, stopped when the run's time is up),
# and the target lab's three-rendition publishing test (--targetlab with an
# address) beside its own rule (every stream above 100 kbit/s, nothing dropped).
#
#   bench/two-orientations.sh [seconds per self-test, default 20] [rounds, default 3]
#
# Environment: PELLAVO_BENCH_CPUS, the cores every side is pinned to
# (taskset -c list); default the last two cores of the machine.
# PELLAVO_BENCH_PICTURES: "stills" (eleven frames of a test pattern a second
# apart), "slideshow" (thirteen 1080p pictures of another hue each) or "both"
# (the default). Both sides show a new picture of the set every frame: x264's
# work depends on how much one frame differs from the last, so the tool is
# fed the very pictures the self-test shows, looped in memory, in the same
# colours: the JPEGs' BT.601 full-range pictures converted to the BT.709
# limited range both streams are tagged with, as the self-test converts
# them. Left to itself the tool would pass the BT.601 values through under
# the BT.709 tag; the slideshow's hues then leave its luma the same in every
# frame (the colours a viewer gets are wrong), and x264 spends about two
# fifths less on such frames than on the true pictures. PELLAVO_BENCH_TOOL_COLOURS=as-is
# measures the tool that way too.
#
# Frames are counted in what a private nginx on 127.0.0.1 recorded of each
# stream, not in what the program says of itself. Rounds are interleaved (the
# side that goes first rotates) and the load average is printed with each.
# Its helpers end with it, whatever ends it.
source "$(dirname "$0")/ends-with-run.sh" "$@"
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

# The self-test's camera pictures, one folder a set.
mkdir -p "$out/stills" "$out/slideshow"
ffmpeg -hide_banner -nostdin -v error -f lavfi -i "testsrc2=size=1920x1080:rate=1" -frames:v 11 -q:v 3 \
  "$out/stills/%02d.jpg"
for i in $(seq 0 12); do
  ffmpeg -hide_banner -nostdin -v error -f lavfi -i "testsrc2=size=1920x1080:rate=1" -frames:v 1 \
    -vf "hue=h=$((i * 27))" "$out/slideshow/$(printf %02d "$i").jpg"
done
case ${PELLAVO_BENCH_PICTURES:-both} in
  stills) sets=(stills) ;;
  slideshow) sets=(slideshow) ;;
  *) sets=(stills slideshow) ;;
esac

# -t is an output's option: each of the two gets it.
x264=(-t "$seconds" -c:v libx264 -preset veryfast -tune zerolatency -profile:v high -bf 0 -g 60
  -b:v 6000k -maxrate 6000k -bufsize 3000k -pix_fmt yuv420p
  -colorspace bt709 -color_primaries bt709 -color_trc bt709 -color_range tv)
convert=",scale=in_color_matrix=bt601:in_range=full:out_color_matrix=bt709:out_range=tv,format=yuv420p"
[ "${PELLAVO_BENCH_TOOL_COLOURS:-}" = as-is ] && convert=""
ffmpeg_args() {
  local dir=$out/$1 count
  count=$(find "$dir" -name '*.jpg' | wc -l)
  echo -hide_banner -nostdin -v error -y -framerate 30 -i "$dir/%02d.jpg" \
    -filter_complex "[0:v]loop=loop=-1:size=$count:start=0,setpts=N/30/TB,realtime$convert,split=2[wide][t];[t]scale=1080:1920[tall]" \
    -map "[wide]" "${x264[@]}" -f flv "rtmp://127.0.0.1:$port/live/theirs" \
    -map "[tall]" "${x264[@]}" -f flv "rtmp://127.0.0.1:$((port + 1))/live/theirs"
}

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
    --livetest-dikey "rtmp://127.0.0.1:$port/live" "rtmp://127.0.0.1:$((port + 1))/live" k "$seconds" "$out/$set"
  wide=$(frames_in "$out/rec0/k.flv") tall=$(frames_in "$out/rec1/k.flv")
  steps=$(grep -Eo '[^ ]+ artık daha hızlı x264 ayarıyla \([a-z]+\)' "$out/last.log" | tr '\n' ';' || true)
  skips=$(grep -c 'kare atlıyor' "$out/last.log" || true)
}
# A machine that cannot keep up makes ffmpeg fall behind the clock rather than
# drop frames; what reached nginx within the run's own time is what counts.
theirs() {
  rm -rf "$out"/rec0/* "$out"/rec1/*
  # shellcheck disable=SC2046
  measure timeout -s INT "$((seconds + 2))" ffmpeg $(ffmpeg_args "$set")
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
echo "ffmpeg command: ffmpeg $(ffmpeg_args slideshow)"
echo "a ${seconds} s run at 30 fps offers $frames frames per orientation; the target is at least $need in each"
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
for set in "${sets[@]}"; do
  echo "pictures: $set"
  declare -A min_of=() cpu_of=() per_pair_of=()
  sides=(ours theirs lab)
  [ "$set" = "${sets[0]}" ] || sides=(ours theirs)
  for round in $(seq 1 "$rounds"); do
    k=$(((round - 1) % ${#sides[@]}))
    order=("${sides[@]:$k}" "${sides[@]:0:$k}")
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
      # A side that falls behind encodes fewer frames and spends less: the CPU
      # a pair of frames delivered compares the two at equal work.
      per_pair_of[$side]+="$(awk -v c="$cpu" -v w="${wide:-0}" -v t="${tall:-0}" 'BEGIN { printf "%.2f", (w + t > 0) ? 2000 * c / (w + t) : 0 }') "
    done
  done
  # shellcheck disable=SC2086
  mo=$(median ${min_of[ours]}) mt=$(median ${min_of[theirs]}) co=$(median ${cpu_of[ours]}) ct=$(median ${cpu_of[theirs]})
  # shellcheck disable=SC2086
  po=$(median ${per_pair_of[ours]}) pt=$(median ${per_pair_of[theirs]})
  awk -v mo="$mo" -v mt="$mt" -v co="$co" -v ct="$ct" -v po="$po" -v pt="$pt" -v f="$frames" -v need="$need" 'BEGIN {
    printf "median frames of the weaker orientation: ours %d, ffmpeg %d, of %d offered; ours/offered %.3f (target >= %d)\n", mo, mt, f, mo / f, need
    printf "median CPU: ours %.2f s, ffmpeg %.2f s, ratio %.2fx\n", co, ct, co / ct
    printf "median CPU a pair of frames delivered: ours %.1f ms, ffmpeg %.1f ms, ratio %.2fx\n", po, pt, po / pt }'
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
