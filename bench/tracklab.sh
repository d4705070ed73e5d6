#!/usr/bin/env bash
# The tracking lab's face-mesh time at 1280 × 720: sixty frames of the fixture
# portrait swaying across the picture, played at 30 fps through the fixture
# glasses lens by `pellavo --tracklab`, whose summary line gives the mean and
# longest face-mesh time of the frames that locked (target: under 40 ms).
#
#   bench/tracklab.sh [build folder, default build/]
# Its helpers end with it, whatever ends it.
source "$(dirname "$0")/ends-with-run.sh" "$@"
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fixtures=$root/kits/lens/tests/fixtures
mkdir -p "$work/frames" "$work/kit/lenses" "$work/kit/assets"
ffmpeg -v error -y -loop 1 -framerate 30 -i "$fixtures/portrait.jpg" \
  -vf "scale=1440:810,crop=1280:720:x='80+70*sin(t*2)':y=40" -frames:v 60 -q:v 3 "$work/frames/%04d.jpg"
cp "$fixtures/glasses.json" "$work/kit/lenses/gozluk.json"
cp "$fixtures/glasses.metal" "$work/kit/assets/"
cat > "$work/kit/manifest.json" <<'JSON'
{"kit": 1, "id": "bench.gozluk", "version": "1.0.0", "title": "Gözlük", "summary": "", "author": {"name": "bench"},
 "license": "", "tags": [], "language": "tr", "requires": {"kit": 1, "app": "0.1.0", "features": []},
 "contents": [{"type": "lens", "path": "lenses/gozluk.json", "title": "Gözlük"}],
 "provenance": {"generator": "", "tool": "", "created": "2026-01-01T00:00:00Z", "updated": "2026-01-01T00:00:00Z"},
 "origin": {"kind": "local"}, "integrity": {"algorithm": "sha256", "files": {}}}
JSON
QT_QPA_PLATFORM=offscreen "$build/bin/pellavo" --tracklab "$work/frames" "$work/kit" "$work/out" 30 2>/dev/null
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
