#!/usr/bin/env bash
# A long run of the newcomer's scene on air: the studio, headless in a private
# home, with a test pattern, a playing clip, a name tag and live captions,
# records the program and streams it to a private nginx-rtmp on 127.0.0.1 for
# MINUTES (default 120). Every minute it prints the frames offered and
# received, the frames dropped and the studio's resident memory (the median
# of the minute's readings, one a second, with their range); at the end
# whether every frame arrived and whether the memory at the end is within 2 %
# of the memory after 10 minutes. Exit status 0 when both hold.
#
# usage: scripts/soak.sh [MINUTES] [soak_bench options: --settle S --model OWNER/NAME --keep-log FILE]
#
# Builds nothing: it runs build/bin/soak_bench (PELLAVO_BUILD_DIR for another
# build) against the pellavo beside it. Whatever ends it, every process it
# started ends with it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${PELLAVO_BUILD_DIR:-$root/build}
minutes=120
if [ $# -gt 0 ] && [[ $1 =~ ^[0-9]+$ ]]; then
  minutes=$1
  shift
fi
for tool in nginx ffmpeg espeak-ng pulseaudio; do
  command -v "$tool" > /dev/null || { echo "soak: $tool is not installed (scripts/install-deps.sh)" >&2; exit 2; }
done
[ -f /usr/lib/nginx/modules/ngx_rtmp_module.so ] || { echo "soak: nginx has no RTMP module (libnginx-mod-rtmp)" >&2; exit 2; }
for bin in pellavo soak_bench; do
  [ -x "$build/bin/$bin" ] || { echo "soak: no $build/bin/$bin; build it: cmake --build $build --target pellavo soak_bench" >&2; exit 2; }
done
exec "$root/bench/ends-with-run.sh" "$build/bin/soak_bench" --minutes "$minutes" "$@"
