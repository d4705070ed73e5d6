#!/usr/bin/env bash
# Writes the studio's windows as PNGs into <folder>, one run of pellavo per
# line of the list (scripts/ui-snapshots.conf, or the file given second), each
# on an offscreen screen of 1440×900 points at ratio 2 with a private home, so
# nothing of the user's settings is read or changed. Words after the options
# are handed to pellavo as arguments (for example "-app.language tr").
# With PELLAVO_STRINGS_CHECK=1 every view is rendered once, in English, in one
# appearance (the texts do not change with it), and the run fails naming each
# text the English table lacks, including texts chosen at run time.
# With PELLAVO_LOOK_CHECK=1 every view of the list is drawn as listed (both
# appearances) and measured as it is written: each text run's contrast
# against the picture behind it, texts cut by their box or shortened where
# the view did not choose to, and stock controls drawn by the platform style
# instead of the studio's (platform/gfx/LookCheck.h). The run fails naming
# each finding not in scripts/ui-look-allow.txt.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:?usage: ui-snapshots.sh <folder> [list]}
list=${2:-$root/scripts/ui-snapshots.conf}
bin="${PELLAVO_BUILD_DIR:-$root/build}/bin/pellavo"
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d /tmp/pellavo-snap-XXXXXX)
# Each view's studio leaves its camera helper running (it outlives the
# studio by design); the run ends what it started, also where the work
# folders are kept.
ends() { python3 "$root/scripts/leftover-processes.py" --end --quiet "$1" || true; }
trap 'ends "$work"; rm -rf "$work"' EXIT
trap 'exit 130' INT TERM HUP
cat > "$work/screen.json" <<JSON
{ "screens": [ { "name": "snap", "x": 0, "y": 0, "width": 1440, "height": 900,
                 "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 2 } ] }
JSON
# Lines whose options hold "kits" run with a packages root of sample moment
# kits and a sample poll (scripts/snapshot-kit), indexed here with this run's absolute paths.
kits="$work/kits"
mkdir -p "$kits"
cp -r "$root/scripts/snapshot-kit" "$kits/pkg"
# The sample poll's script is the one the interaction samples ship.
cp "$root/kits/interactions/samples/anket.js" "$kits/pkg/assets/anket.js"
{
  printf '['
  sep=''
  for doc in "$kits"/pkg/moments/*.json; do
    item=$(basename "$doc" .json)
    printf '%s{"id":"kit:local.ornek/%s","folder":"%s","origin":{"package":"local.ornek","version":"1.0.0","item":"moments/%s.json","revision":"ornek"}}' \
      "$sep" "$item" "$kits/pkg" "$item"
    sep=','
  done
  printf ']\n'
} > "$kits/moments.json"
printf '[{"id":"kit:local.ornek/anket","folder":"%s","origin":{"package":"local.ornek","version":"1.0.0","item":"interactions/anket.json","revision":"ornek"}}]\n' \
  "$kits/pkg" > "$kits/interactions.json"
status=0
check=${PELLAVO_STRINGS_CHECK:-0}
look=${PELLAVO_LOOK_CHECK:-0}
declare -A seen=()
while read -r name options arguments; do
  case "$name" in ''|'#'*) continue ;; esac
  if [ "$check" = 1 ]; then
    arguments=$(sed -E 's/(^| )-app\.language [a-z]+//g' <<< "${arguments:-}")
    arguments="${arguments} -app.language en"
    view=$(sed -E 's/(^|;)appearance=[a-z]+//g' <<< "$options")
    [ -z "${seen[$view $arguments]:-}" ] || continue
    seen[$view $arguments]=1
  fi
  home="$work/home-$name"
  mkdir -p "$home" && chmod 700 "$home"
  kitroot=()
  case ";$options;" in *";kits;"*) kitroot=(PELLAVO_KIT_ROOT="$kits") ;; esac
  if ! env -i PATH="$PATH" HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
      XDG_RUNTIME_DIR="$home" LANG="${LANG:-C.UTF-8}" "${kitroot[@]}" \
      QT_QPA_PLATFORM="offscreen:configfile=$work/screen.json" \
      PELLAVO_BENCH="$out" PELLAVO_KEYCHAIN=off PELLAVO_UIDO="$options;snap=$name" PELLAVO_STRINGS_CHECK="$check" PELLAVO_LOOK_CHECK="$look" \
      timeout 60 "$bin" ${arguments:-} > "$work/$name.log" 2>&1; then
    echo "başarısız: $name (günlük: $work/$name.log)" >&2
    cat "$work/$name.log" >&2
    status=1
  fi
  ends "$home"
done < "$list"
if [ "$check" = 1 ]; then
  # Each text once, with the first view that showed it.
  missing=$(for log in "$work"/*.log; do
      sed -n "s/.*\[metin\] İngilizcesi yok: \(.*\)/\1\t$(basename "$log" .log)/p" "$log"
    done | sort -t$'\t' -k1,1 -u)
  if [ -n "$missing" ]; then
    echo "İngilizcesi olmayan metinler (resources/en.lproj'a ekle):" >&2
    awk -F'\t' '{ printf "  %s    (%s)\n", $1, $2 }' <<< "$missing" >&2
    status=1
  fi
fi
if [ "$look" = 1 ]; then
  # An allowed finding: a line of the list (its text before the tab) found in it.
  allow=$(grep -v '^\s*#' "$root/scripts/ui-look-allow.txt" | grep -v '^\s*$' | cut -f1 || true)
  found=$(sed -n 's/^\[görünüm\] //p' "$work"/*.log | sort -u)
  if [ -n "$allow" ]; then
    findings=$(grep -vF -f <(printf '%s\n' "$allow") <<< "$found" || true)
  else
    findings=$found
  fi
  count() { [ -n "$1" ] && grep -c . <<< "$1" || echo 0; }
  echo "görünüm: $(count "$found") bulgu, izinli $(( $(count "$found") - $(count "$findings") ))" \
    "(karşıtlık $(count "$(grep '^contrast' <<< "$findings" || true)")," \
    "kesik $(count "$(grep '^cut' <<< "$findings" || true)")," \
    "yerli $(count "$(grep '^native' <<< "$findings" || true)"))" >&2
  if [ -n "$findings" ]; then
    echo "Görünüm bulguları (düzelt ya da gerekçesiyle scripts/ui-look-allow.txt'e yaz):" >&2
    sed 's/^/  /' <<< "$findings" >&2
    status=1
  fi
fi
exit $status
