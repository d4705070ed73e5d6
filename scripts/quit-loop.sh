#!/usr/bin/env bash
# Starts and ends the studio <runs> times in each of three ways, every time
# with the camera helper bound (the log says "[vcam] sanal kameraya
# bağlanıldı"), and counts the runs that did not end cleanly:
#   quit      SIGTERM, which quits the studio as its menu does;
#   snapshot  the UI snapshot harness, which writes a picture and exits;
#   relaunch  a successor started as the studio relaunches itself (it waits
#             for this process to end), then this one quits;
#   sim       SIGTERM with simulation on and the four action cameras added,
#             so that their test patterns draw until the quit.
# Everything runs offscreen in a private home; the helper is the build's
# pellavo-camera and is ended at the end. Usage: quit-loop.sh <runs> [modes…]
# (all four when none is named).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:?usage: quit-loop.sh <runs> [quit snapshot relaunch sim]}
shift
modes=${*:-quit snapshot relaunch sim}
bin="${PELLAVO_BUILD_DIR:-$root/build}/bin/pellavo"
# In the temporary folder the caller names: under CTest the entry's own,
# which goes with it, so the output's end is shown when a run crashed.
work=$(mktemp -d "${TMPDIR:-/tmp}/pellavo-quit-XXXXXX")
home="$work/home"
mkdir -p "$home" "$work/bench" && chmod 700 "$home"
log="$home/.local/state/Pellavo/logs/Pellavo.log"
trap 'python3 "$root/scripts/leftover-processes.py" --end --quiet "$work"' EXIT
trap 'exit 130' INT TERM HUP

# Arguments of the studio itself, for the next studio started.
arguments=()

studio() {  # studio <ui options> [env…]: starts one studio in the background; its pid in $started
  local options=$1
  shift
  env -i PATH="$PATH" HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_STATE_HOME="$home/.local/state" XDG_RUNTIME_DIR="$home" TMPDIR="$work" LANG="${LANG:-C.UTF-8}" \
    ${ASAN_OPTIONS:+ASAN_OPTIONS="$ASAN_OPTIONS"} ${UBSAN_OPTIONS:+UBSAN_OPTIONS="$UBSAN_OPTIONS"} \
    QT_QPA_PLATFORM=offscreen PELLAVO_KEYCHAIN=off PELLAVO_UIDO="$options" "$@" \
    "$bin" "${arguments[@]}" >> "$work/output.log" 2>&1 &
  started=$!
}

patterns() {  # patterns <pid>: waits up to 30 s for the simulated cameras' test patterns to draw
  local pid=$1
  for _ in $(seq 300); do
    grep -q "\[kamera\] simülasyon açık: [1-9]" "$log" 2>/dev/null && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

bound() {  # bound <pid>: waits up to 30 s for the studio's log to say the camera is bound
  local pid=$1
  for _ in $(seq 300); do
    grep -q "sanal kameraya bağlanıldı" "$log" 2>/dev/null && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

ended() {  # ended <pid> <what>: waits for the studio to end; counts a crash
  local pid=$1 what=$2 status
  wait "$pid"
  status=$?
  if [ "$status" -ne 0 ]; then
    echo "$what: exit status $status" >&2
    crashes=$((crashes + 1))
  fi
}

total=0
for mode in $modes; do
  crashes=0
  unbound=0
  previous=""
  for i in $(seq "$runs"); do
    rm -f "$log"
    case "$mode" in
      quit)
        studio "section=stage"
        pid=$started
        bound "$pid" || unbound=$((unbound + 1))
        kill -TERM "$pid"
        ended "$pid" "quit $i"
        ;;
      sim)
        # The harness options (here "sim") need the bench folder, and the log goes there.
        arguments=(-cameras.added "(gopro, pocket, insta, sony)")
        log="$work/bench/Pellavo.log"
        rm -f "$log"
        studio "section=cameras;sim" PELLAVO_BENCH="$work/bench"
        arguments=()
        pid=$started
        bound "$pid" || unbound=$((unbound + 1))
        patterns "$pid" || echo "sim $i: no test pattern drew" >&2
        kill -TERM "$pid"
        ended "$pid" "sim $i"
        log="$home/.local/state/Pellavo/logs/Pellavo.log"
        ;;
      snapshot)
        studio "section=cameras;appearance=dark;snap=loop-$i" PELLAVO_BENCH="$work/bench"
        pid=$started
        ended "$pid" "snapshot $i"
        grep -q "sanal kameraya bağlanıldı" "$work/bench/Pellavo.log" 2>/dev/null || unbound=$((unbound + 1))
        rm -f "$work/bench/Pellavo.log"
        ;;
      relaunch)
        if [ -z "$previous" ]; then
          studio "section=stage"
          previous=$started
          bound "$previous" || unbound=$((unbound + 1))
        fi
        rm -f "$log"
        studio "section=stage" PELLAVO_RELAUNCH_OF="$previous"
        next=$started
        kill -TERM "$previous"
        ended "$previous" "relaunch $i"
        bound "$next" || unbound=$((unbound + 1))
        previous=$next
        ;;
    esac
  done
  if [ -n "$previous" ]; then
    kill -TERM "$previous"
    ended "$previous" "relaunch, last"
  fi
  echo "$mode: $crashes of $runs runs crashed; the camera was not bound in $unbound"
  total=$((total + crashes))
done
# The helper outlives the studio: it and anything else the runs started are
# ended, also when the loop is stopped and when the work folder is kept.
if [ "$total" -ne 0 ]; then
  echo "studio output: $work/output.log" >&2
  tail -40 "$work/output.log" >&2
fi
[ "$total" -eq 0 ] && rm -rf "$work"
exit $((total > 0))
