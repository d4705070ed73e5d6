#!/usr/bin/env bash
# Installs what is needed, builds, and starts pellavo.
#
# Without arguments this opens the studio window. With arguments, they go to
# pellavo as they are (a mode flag such as --livetest, a pellavo:// link).
#
# --selftest runs the live pipeline self-test instead: a private nginx with the
# RTMP module listens on 127.0.0.1; pellavo draws its test picture and tone,
# encodes them (H.264 + AAC), publishes them to that server for 10 seconds and
# records the program to MP4. The script then shows what the server received
# and where both files are.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
# The studio and the helpers it starts, not the tests and benches.
PELLAVO_BUILD_TARGETS=${PELLAVO_BUILD_TARGETS:-pellavo} "$root/scripts/build.sh"
bin="${PELLAVO_BUILD_DIR:-$root/build}/bin/pellavo"
if [ "${1:-}" != "--selftest" ]; then
  exec "$bin" "$@"
fi

out=$(mktemp -d /tmp/pellavo-demo-XXXXXX)
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir -p "$out/rec"
cat > "$out/nginx.conf" <<CONF
load_module /usr/lib/nginx/modules/ngx_rtmp_module.so;
daemon off;
master_process off;
error_log $out/nginx-error.log info;
pid $out/nginx.pid;
events { worker_connections 64; }
rtmp { server { listen 127.0.0.1:$port; application live { live on; record all; record_path $out/rec; } } }
CONF
nginx -p "$out" -c "$out/nginx.conf" -e "$out/nginx-error.log" &
nginx_pid=$!
trap 'kill "$nginx_pid" 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.1
done

echo "Pellavo self-test: test picture and 440 Hz tone -> rtmp://127.0.0.1:$port/live for 10 s, program recorded to $out/program.mp4"
status=0
PELLAVO_LIVETEST_KEYS=demo "$bin" --livetest "rtmp://127.0.0.1:$port/live" - 10 "$out/program.mp4" || status=$?
kill "$nginx_pid" 2>/dev/null || true
wait "$nginx_pid" 2>/dev/null || true
trap - EXIT

for f in "$out"/rec/*.flv "$out/program.mp4"; do
  [ -f "$f" ] || continue
  echo "== $f"
  ffprobe -v error -show_entries stream=codec_name,profile,width,height,sample_rate,channels -of compact "$f" || true
done
echo "self-test exit status: $status"
exit $status
