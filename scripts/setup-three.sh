#!/usr/bin/env bash
# Fetches three.js (npm "three" 0.180.0, MIT, pinned by the SHA-256 of the
# package archive) and writes the 3D layer's "three.js" resource: the library's
# CommonJS build in a function wrapper with the add-ons the stage uses attached
# to THREE (scripts/bundle-three.py). Nothing from the package is ever run: the
# archive is fetched from the npm registry as a file (what
# `npm install --ignore-scripts` would fetch) and unpacked by Python's tarfile.
# Usage: setup-three.sh [BUILD_DIR]   (default: build/ beside scripts/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-${PELLAVO_BUILD_DIR:-$root/build}}
cache="$build/three-cache"
out="$build/share/pellavo/Three"
version=0.180.0
digest=ad66d724565ee29a2467277fa84daa5ed0211d6b8d446e9ef29f6bae0cd14144
mkdir -p "$cache" "$out"
stamp="$out/three.version"
if [ -s "$out/three.js" ] && [ "$(cat "$stamp" 2>/dev/null)" = "$version $(sha256sum "$root/scripts/bundle-three.py" | cut -c1-64)" ]; then
  exit 0
fi
tgz="$cache/three-$version.tgz"
if [ ! -s "$tgz" ] || ! echo "$digest  $tgz" | sha256sum -c --status; then
  rm -f "$tgz"
  curl -fsSL --max-filesize 67108864 -o "$tgz" "https://registry.npmjs.org/three/-/three-$version.tgz" || true
fi
if ! echo "$digest  $tgz" | sha256sum -c --status; then
  echo "setup-three: three@$version does not match its pinned digest; not used" >&2
  rm -f "$tgz"
  exit 1
fi
/usr/bin/python3 "$root/scripts/bundle-three.py" "$tgz" "$out/three.js.part" "$out/THREE-LICENSE"
mv "$out/three.js.part" "$out/three.js"
echo "$version $(sha256sum "$root/scripts/bundle-three.py" | cut -c1-64)" > "$stamp"
echo "setup-three: three.js in $out"
