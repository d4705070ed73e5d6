#!/usr/bin/env bash
# The snapshot run's look check fails on each fault planted in a view, and
# names it: a faint label, an English word in the Turkish interface, the
# editor's canvas drawn black, a caption the engine draws into the canvas in
# words faint on their band, and a chat layer's message in words faint on
# its card; the same views without a plant pass.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "/tmp/pv-plants-${PELLAVO_RUN_MARK:-solo}-XXXXXX")
trap 'rm -rf "$work"' EXIT
# The scene editor on the guest scene, whose canvas shows a lower third; named
# as in the snapshot list so that its allowed findings stay allowed.
# The same scene with a caption layer added, and with a chat layer added: the
# sample captions and chat messages are drawn into the canvas's picture.
printf '%s\n' 'duzenleyici editor=3;inline;appearance=dark' \
  'duzenleyici-altyazi editor=3;inline;appearance=dark;addcaption;snapdelay=3' \
  'duzenleyici-sohbet editor=3;inline;appearance=dark;addchat;addticker;addnamecard;livedemo;snapdelay=3' > "$work/list"
status=0
# plant EXPECTED-STATUS PATTERN: the run's status, and a line of its report.
plant() {
  local what=$1 expected=$2 pattern=$3 rc=0
  PELLAVO_LOOK_CHECK=1 PELLAVO_LOOK_LANGUAGES=tr PELLAVO_LOOK_LOOKS=dark PELLAVO_LOOK_PLANT=$what \
    bash "$root/scripts/ui-snapshots.sh" "$work/pictures-${what:-none}" "$work/list" > "$work/${what:-none}.log" 2>&1 || rc=$?
  if [ "$rc" != "$expected" ] || ! grep -qP "$pattern" "$work/${what:-none}.log"; then
    echo "plant '${what:-none}': status $rc (expected $expected), no line matching $pattern:"
    cat "$work/${what:-none}.log"
    status=1
  else
    echo "plant '${what:-none}': found"
  fi
}
plant "" 0 '^görünüm: '
plant contrast 1 '^  duzenleyici-tr-koyu\tcontrast · [0-9.]+:1 < 4.5 · «Soluk bir not» · QLabel#lookPlant'
plant english 1 '^  duzenleyici-tr-koyu\tturkish · english «Settings» · «Settings» · QLabel#lookPlant'
plant black 1 '^  duzenleyici-tr-koyu\tblack · picture · '
plant caption 1 '^  duzenleyici-altyazi-tr-koyu\tcontrast · [0-9.]+:1 < [0-9.]+ · «[^»]+» · pellavo::FrameView'
plant chat 1 '^  duzenleyici-sohbet-tr-koyu\tcontrast · [0-9.]+:1 < [0-9.]+ · «[^»]+» · pellavo::FrameView'
[ "$status" = 0 ] && echo "look plants: 6 passed, 0 failed" || echo "look plants: failed"
exit $status
