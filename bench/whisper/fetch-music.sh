#!/usr/bin/env bash
# Fetches the real music the broadcast bench set lays under and between its
# speech: the three recorded tracks of the Debian package asc-music 1.3-6
# (frontiers, machine_wars, time_to_strike; by Michael Kievernagel, 2002,
# GPL-2+, from http://www.asc-hq.de/ as the package's copyright file says),
# taken with the system's own package client. The package and every track
# are checked against their SHA-256 below before anything is written.
#
# Writes DEST/NAME.wav (16 kHz mono) and DEST/SOURCES.md. The folder stays
# outside the repository: ~/.cache/pellavo/music unless given.
#
#   fetch-music.sh [DEST]
#   PELLAVO_MUSIC_DEB=FILE      the package file, when apt cannot fetch it here
#
# Exit status: 0 ready, 2 the package cannot be had, 1 anything else.
source "$(dirname "$0")/../ends-with-run.sh" "$@"
set -euo pipefail
dest=${1:-$HOME/.cache/pellavo/music}
package=asc-music
version=1.3-6
deb_sha=369f2d396adb8db9003ef73b797d529e284a7764a5ff4b59a50a4c8b9294da5f
tracks="a0b1f65897eb122c1748ba08d5a376029750a1b035bf0202ebbeb9fd0176fd28  usr/share/games/asc/music/frontiers.mp3
e7b0337656a1dd9c4809bb9a620a015c1bc3898d7dde6ba2e2a0e7c0ce12313b  usr/share/games/asc/music/machine_wars.mp3
a330211d1a8ce1ab6ea19cc4a02e207a8cd4cede4f3946f9a0012c7d0523de54  usr/share/games/asc/music/time_to_strike.mp3"

mkdir -p "$dest"
exec 9> "$dest/.lock"
flock 9
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

deb=${PELLAVO_MUSIC_DEB:-}
if [ -z "$deb" ]; then
  (cd "$tmp" && apt-get download -q "$package=$version" > "$tmp/apt.log" 2>&1) || {
    echo "fetch-music: $package $version cannot be downloaded here; give its file as PELLAVO_MUSIC_DEB" >&2
    exit 2
  }
  deb=$(ls "$tmp"/${package}_*.deb)
fi
echo "$deb_sha  $deb" | sha256sum -c --quiet - || {
  echo "fetch-music: $deb does not match its digest; nothing was written" >&2
  exit 1
}
mkdir -p "$tmp/x"
dpkg-deb -x "$deb" "$tmp/x"
(cd "$tmp/x" && echo "$tracks" | sha256sum -c --quiet -) || {
  echo "fetch-music: a track does not match its digest; nothing was written" >&2
  exit 1
}
while read -r _ path; do
  name=$(basename "$path" .mp3)
  ffmpeg -v error -nostdin -y -i "$tmp/x/$path" -ar 16000 -ac 1 -c:a pcm_s16le "$tmp/$name.wav"
  mv "$tmp/$name.wav" "$dest/$name.wav"
done <<< "$tracks"
cat > "$dest/SOURCES.md" <<SRC
# Real music for the Whisper bench's broadcast set

frontiers, machine_wars and time_to_strike: recorded music by Michael
Kievernagel (2002), licensed GPL-2+, as shipped in the Debian package
$package $version (upstream http://www.asc-hq.de/), converted to 16 kHz mono
WAV. The digests of the package and of each MP3 are in fetch-music.sh.
SRC
echo "$dest"
