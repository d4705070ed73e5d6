#!/usr/bin/env bash
# Writes the studio's windows as PNGs into <folder>, one run of pellavo per
# line of the list (scripts/ui-snapshots.conf, or the file given second), each
# on an offscreen screen of 1440×900 points at ratio 2 with a private home, so
# nothing of the user's settings is read or changed. Words after the options
# are handed to pellavo as arguments (for example "-app.language tr").
# A line whose options hold "lab" runs a lab instead of the studio's window
# ("{out}" in its words is the picture folder, "{root}" the checkout, "{take}"
# a short take recorded for the run); a lab draws its own looks. A line whose
# options hold "test" runs a test binary of the build instead (its words: the
# binary, then its arguments), once, as CTest runs it, with PELLAVO_SNAPSHOTS
# naming the run's picture folder; the look check measures what it draws.
# With PELLAVO_STRINGS_CHECK=1 every view is rendered once, in English, in one
# appearance (the texts do not change with it), and the run fails naming each
# text the English table lacks, including texts chosen at run time.
# With PELLAVO_LOOK_CHECK=1 every view of the list is drawn in both languages
# and both appearances (a lab in both languages) and measured as it is
# written: each text run's contrast against the picture behind it (the words
# the engine draws into the pictures of the monitors, the canvas and the scene
# tiles too: titles, name tags, clocks, captions, tickers, lists, chat cards,
# alerts, poll cards and pages, where they show), texts cut
# by their box or shortened where the view did not choose to, stock controls
# drawn by the platform style instead of the studio's, picture views drawn
# black (platform/gfx/LookCheck.h), and in Turkish English words, wrong
# suffixes after the studio's name or after a label, "de/da" and "mi" against
# vowel harmony and the per cent sign after its number, in what the views
# show and in every source text of the string table (scripts/turkish-check.py,
# its table's findings named "texts/<table>"). The run fails
# naming each finding not in scripts/ui-look-allow.txt and, when the whole
# list is drawn, each line of it that no finding used. Both checks at once
# share the English runs.
# PELLAVO_SNAP_JOBS runs that many views at once (the cores, at most 6);
# PELLAVO_LOOK_LANGUAGES and PELLAVO_LOOK_LOOKS narrow the look check's
# languages ("en tr") and appearances ("dark light"), PELLAVO_LOOK_PLANT plants
# faults it must find (platform/gfx/LookCheck.h).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:?usage: ui-snapshots.sh <folder> [list]}
list=${2:-$root/scripts/ui-snapshots.conf}
build="${PELLAVO_BUILD_DIR:-$root/build}"
bin="$build/bin/pellavo"
mkdir -p "$out"
out=$(cd "$out" && pwd)
# In the system's folder, not the run's: the studios' runtime folders are
# made inside, and their sockets' paths must stay within a socket's 108 bytes.
# The name is no longer than that budget allows; its mark names the test
# command that made it (scripts/outside-folders.sh).
work=$(mktemp -d "/tmp/pv-snap-${PELLAVO_RUN_MARK:-solo}-XXXXXX")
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
# Lines whose options hold "pagekit" run with a packages root of one sample
# page, the page view's own test page.
pagekits="$work/pagekits"
mkdir -p "$pagekits/pkg/pages" "$pagekits/pkg/assets"
cp "$root/live/pageview/tests/data/pagekit/pages/youtube.json" "$pagekits/pkg/pages/"
cp "$root/live/pageview/tests/data/pagekit/assets/youtube.js" "$pagekits/pkg/assets/"
printf '[{"id":"kit:local.ornek/youtube","folder":"%s","origin":{"package":"local.ornek","version":"1.0.0","item":"pages/youtube.json","revision":"ornek"}}]\n' \
  "$pagekits/pkg" > "$pagekits/pages.json"
status=0
check=${PELLAVO_STRINGS_CHECK:-0}
look=${PELLAVO_LOOK_CHECK:-0}
jobs=${PELLAVO_SNAP_JOBS:-$(nproc)}
[ "$jobs" -le 6 ] || jobs=6
# The runs, one a line: name, options, arguments, the strings check (0 or 1),
# tab-separated.
runs=$work/runs
: > "$runs"
declare -A seen=() stems=()
# A line's name without the language and look it was listed in.
stem() { sed -E ':a; s/-(koyu|acik|en|tr)$//; ta' <<< "$1"; }
while read -r name options arguments; do
  case "$name" in ''|'#'*) continue ;; esac
  arguments=${arguments:-}
  case ";$options;" in
    *";test;"*)
      # A test binary's pictures: once, in the looks and language its tests
      # choose; the English check has nothing to read there.
      [ "$check" = 1 ] && [ "$look" != 1 ] && continue
      [ -z "${seen[$name]:-}" ] || continue
      seen[$name]=1
      printf '%s\t%s\t%s\t0\n' "$name" "$options" "$arguments" >> "$runs"
      continue
      ;;
  esac
  if [ "$look" = 1 ]; then
    bare=$(sed -E 's/(^| )-app\.language [a-z]+//g; s/^ +//; s/ +$//' <<< "$arguments")
    view=$(sed -E 's/(^|;)appearance=[a-z]+//g; s/^;//' <<< "$options")
    base=$(stem "$name")
    # Lines of one view share its name; two views must not.
    if [ -n "${stems[$base]:-}" ] && [ "${stems[$base]}" != "$view $bare" ]; then
      echo "ui-snapshots: '$name' and another view are both named '$base'" >&2
      exit 2
    fi
    stems[$base]="$view $bare"
    looks=${PELLAVO_LOOK_LOOKS:-dark light}
    case ";$options;" in *";lab;"*) looks=own ;; esac
    for lang in ${PELLAVO_LOOK_LANGUAGES:-en tr}; do
      for appearance in $looks; do
        if [ "$appearance" = own ]; then
          run=$base-$lang
          opts=$view
        else
          run=$base-$lang-$([ "$appearance" = dark ] && echo koyu || echo acik)
          opts="${view:+$view;}appearance=$appearance"
        fi
        [ -z "${seen[$run]:-}" ] || continue
        seen[$run]=1
        strings=0
        [ "$check" = 1 ] && [ "$lang" = en ] && [ "$appearance" != light ] && strings=1
        printf '%s\t%s\t%s\t%s\n' "$run" "$opts" "-app.language $lang${bare:+ $bare}" "$strings" >> "$runs"
      done
    done
  elif [ "$check" = 1 ]; then
    arguments=$(sed -E 's/(^| )-app\.language [a-z]+//g' <<< "$arguments")
    arguments="${arguments} -app.language en"
    view=$(sed -E 's/(^|;)appearance=[a-z]+//g' <<< "$options")
    [ -z "${seen[$view $arguments]:-}" ] || continue
    seen[$view $arguments]=1
    printf '%s\t%s\t%s\t1\n' "$name" "$options" "$arguments" >> "$runs"
  else
    printf '%s\t%s\t%s\t0\n' "$name" "$options" "$arguments" >> "$runs"
  fi
done < "$list"

# A lab whose words hold "{take}" works on a recorded take: one short take is
# recorded first, and each such run works on a copy of its own.
take=""
if grep -v '^\s*#' "$list" | grep -q '{take}'; then
  take="$work/take"
  mkdir -p "$work/home-take" && chmod 700 "$work/home-take"
  if ! env -i PATH="$PATH" HOME="$work/home-take" XDG_CONFIG_HOME="$work/home-take/.config" \
      XDG_DATA_HOME="$work/home-take/.local/share" XDG_RUNTIME_DIR="$work/home-take" XDG_CACHE_HOME="$work/home-take/.cache" TMPDIR="$work/home-take" \
      LANG="${LANG:-C.UTF-8}" QT_QPA_PLATFORM=offscreen PELLAVO_KEYCHAIN=off PELLAVO_LAB_NOCHECK=1 PELLAVO_LAB_AUDIO=1 \
      timeout 120 "$bin" --taketest "$take" 6 > "$work/take.log" 2>&1; then
    echo "başarısız: kayıt (günlük: $work/take.log)" >&2
    cat "$work/take.log" >&2
    exit 1
  fi
  ends "$work/home-take"
fi

# One view: its log and exit status beside the others'.
snap() {
  local name=$1 options=$2 arguments=$3 strings=$4
  # A bench folder of its own: the studio keeps its scenes file and log there,
  # and views drawn side by side must not read each other's.
  local home="$work/home-$name" pictures=$out bench="$work/bench-$name"
  mkdir -p "$home" "$bench" && chmod 700 "$home"
  local kitroot=() harness=(PELLAVO_UIDO="$options;snap=$name")
  case ";$options;" in *";kits;"*) kitroot=(PELLAVO_KIT_ROOT="$kits") ;; *";pagekit;"*) kitroot=(PELLAVO_KIT_ROOT="$pagekits") ;; esac
  case ";$options;" in
    *";lab;"*)
      pictures="$out/$name"
      mkdir -p "$pictures"
      arguments=${arguments//\{out\}/$pictures}
      arguments=${arguments//\{root\}/$root}
      if [[ $arguments == *"{take}"* ]]; then
        cp -r "$take/Kayıt" "$work/take-$name"
        arguments=${arguments//\{take\}/$work/take-$name}
      fi
      # No harness options for a lab; the editor window's leaves out its exports.
      harness=(PELLAVO_EDITOR_NOEXPORT=)
      ;;
  esac
  case ";$options;" in
    *";test;"*)
      # As CTest runs it, from a folder of its own, its pictures into the
      # run's folder; what it draws there is measured as a view is.
      pictures="$out/$name"
      mkdir -p "$pictures" "$work/cwd-$name"
      : > "$work/$name.test"
      local words
      read -r -a words <<< "$arguments"
      if ( cd "$work/cwd-$name" && env -i PATH="$PATH" HOME="$home" XDG_CONFIG_HOME="$home/.config" \
          XDG_DATA_HOME="$home/.local/share" XDG_RUNTIME_DIR="$home" XDG_CACHE_HOME="$home/.cache" TMPDIR="$home" \
          LANG="${LANG:-C.UTF-8}" QT_QPA_PLATFORM=offscreen PELLAVO_RESOURCES="$build/share/pellavo" \
          PELLAVO_KEYCHAIN=off PELLAVO_SNAPSHOTS="$pictures" PELLAVO_LOOK_CHECK="$look" \
          PELLAVO_LOOK_PLANT="${PELLAVO_LOOK_PLANT:-}" \
          timeout 900 "$build/bin/${words[0]}" --gtest_brief=1 "${words[@]:1}" ) > "$work/$name.log" 2>&1; then
        echo 0 > "$work/$name.rc"
      else
        echo 1 > "$work/$name.rc"
      fi
      ends "$home"
      return
      ;;
  esac
  if env -i PATH="$PATH" HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
      XDG_RUNTIME_DIR="$home" XDG_CACHE_HOME="$home/.cache" TMPDIR="$home" LANG="${LANG:-C.UTF-8}" "${kitroot[@]}" \
      QT_QPA_PLATFORM="offscreen:configfile=$work/screen.json" \
      PELLAVO_BENCH="$bench" PELLAVO_KEYCHAIN=off "${harness[@]}" PELLAVO_STRINGS_CHECK="$strings" PELLAVO_LOOK_CHECK="$look" \
      PELLAVO_LOOK_PLANT="${PELLAVO_LOOK_PLANT:-}" \
      timeout 120 "$bin" ${arguments} > "$work/$name.log" 2>&1; then
    echo 0 > "$work/$name.rc"
  else
    echo 1 > "$work/$name.rc"
  fi
  find "$bench" -maxdepth 1 -name '*.png' -exec mv -t "$out" {} +
  # A studio that crashed left its report in its home, which the run removes:
  # the report's frames, named, go into the view's log.
  local reports=("$home"/.local/state/Pellavo/crashes/*.ips)
  [ ! -e "${reports[0]}" ] || python3 "$root/scripts/crash-frames.py" "${reports[@]}" >> "$work/$name.log" 2>&1 || true
  ends "$home"
}
pids=()
while IFS=$'\t' read -r name options arguments strings; do
  snap "$name" "$options" "$arguments" "$strings" &
  pids+=($!)
  if [ "${#pids[@]}" -ge "$jobs" ]; then
    wait -n -p done_pid "${pids[@]}" || true
    mapfile -t pids < <(printf '%s\n' "${pids[@]}" | grep -vx "$done_pid")
  fi
done < "$runs"
[ "${#pids[@]}" -eq 0 ] || wait "${pids[@]}"
while IFS=$'\t' read -r name _; do
  if [ "$(cat "$work/$name.rc")" != 0 ]; then
    echo "başarısız: $name (günlük: $work/$name.log)" >&2
    cat "$work/$name.log" >&2
    status=1
  fi
done < "$runs"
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
  # Every finding as "<picture>\t<finding>": a lab's pictures are named after
  # its run ("<run>/<picture>"), a window's picture is its run.
  found=$({ for log in "$work"/*.log; do
      run=$(basename "$log" .log)
      # A test draws its widgets alone, without the studio's style around
      # them, and shows its fixtures' words: its stock controls and English
      # words say nothing of the studio.
      native='^$' words=()
      [ ! -e "$work/$run.test" ] || { native='^native · '; words=(--no-english); }
      { sed -n 's/^\[görünüm\] //p' "$log" | grep -v "$native" || true
        sed -n 's/^\[yazı\] //p' "$log" | python3 "$root/scripts/turkish-check.py" "${words[@]}" "$root"
      } | awk -v run="$run" '{
          at = match($0, / · [^·]*$/)
          picture = substr($0, at + 3); finding = substr($0, 1, at - 1)
          # A test server on the loopback address takes a free port each run.
          gsub(/127\.0\.0\.1:[0-9]+/, "127.0.0.1:PORT", finding)
          # A window of the run, the first or one over it ("<run>-2"): which
          # is topmost may change from run to run.
          window = picture == run || (index(picture, run "-") == 1 && substr(picture, length(run) + 2) ~ /^[0-9]+$/)
          picture = window ? run : run "/" picture
          print picture "\t" finding }'
    done
    # Every Turkish source text of the string table, shown in a view or not,
    # for what its letters tell (suffixes, particles, the per cent sign).
    case " ${PELLAVO_LOOK_LANGUAGES:-en tr} " in
      *" tr "*) python3 "$root/scripts/turkish-check.py" --table "$root" ;;
    esac
    } | sort -u)
  allowfile=$root/scripts/ui-look-allow.txt
  # An allowed finding: a line of the list with its picture, its finding and why, tab-separated.
  allow=$(grep -v '^\s*#' "$allowfile" | grep -v '^\s*$' | awk -F'\t' 'NF >= 3 { print $1 "\t" $2 }' | sort -u || true)
  bad=$(grep -v '^\s*#' "$allowfile" | grep -v '^\s*$' | awk -F'\t' 'NF < 3 || $3 == ""' || true)
  if [ -n "$bad" ]; then
    echo "İzin listesinde resim, bulgu ve gerekçe sekmeyle ayrılmalı:" >&2
    sed 's/^/  /' <<< "$bad" >&2
    status=1
  fi
  findings=$(comm -23 <(printf '%s\n' "$found" | grep -v '^$' || true) <(printf '%s\n' "$allow") || true)
  count() { [ -n "$1" ] && grep -c . <<< "$1" || echo 0; }
  echo "görünüm: $(count "$found") bulgu, izinli $(( $(count "$found") - $(count "$findings") ))" \
    "(karşıtlık $(count "$(grep -P '^[^\t]*\tcontrast' <<< "$findings" || true)")," \
    "kesik $(count "$(grep -P '^[^\t]*\tcut' <<< "$findings" || true)")," \
    "yerli $(count "$(grep -P '^[^\t]*\tnative' <<< "$findings" || true)")," \
    "siyah $(count "$(grep -P '^[^\t]*\tblack' <<< "$findings" || true)")," \
    "Türkçe $(count "$(grep -P '^[^\t]*\tturkish' <<< "$findings" || true)"))" >&2
  if [ -n "$findings" ]; then
    echo "Görünüm bulguları (düzelt ya da resmi, bulgusu ve gerekçesiyle scripts/ui-look-allow.txt'e yaz):" >&2
    sed 's/^/  /' <<< "$findings" >&2
    status=1
  fi
  # A line of the list that allows nothing any more goes, when the whole list was drawn.
  if [ "$list" = "$root/scripts/ui-snapshots.conf" ]; then
    unused=$(comm -13 <(printf '%s\n' "$found") <(printf '%s\n' "$allow" | grep -v '^$') || true)
    if [ -n "$unused" ]; then
      echo "İzin listesinin artık bulgusu olmayan satırları (sil):" >&2
      sed 's/^/  /' <<< "$unused" >&2
      status=1
    fi
  fi
fi
exit $status
