#!/usr/bin/env bash
# Runs the tests of one CTest label ROUNDS times on a few cores that a CPU
# load shares with them, and counts per test the rounds it failed in. A test
# that waits on time instead of the event it needs fails here first.
#
#   scripts/stress-tests.sh LABEL ROUNDS
#
# LABEL is matched whole against the tests' labels (peers, pulse, network,
# display, guests, ...). From the environment:
#   PELLAVO_BUILD_DIR  the built tree (build/ of the checkout)
#   STRESS_CPUS        cores for the tests and the load alike (the last two)
#   STRESS_LOAD        CPU hogs per core beside the tests (1)
#   STRESS_JOBS        tests run at once (as many as STRESS_CPUS names)
#   STRESS_LOGS        where each round's output is kept ($build/stress/LABEL)
#   STRESS_SKIP        tests that also carry this label are left out (for two
#                      labels stressed side by side without running a binary twice)
#   STRESS_ONLY        only the label's tests whose names this regular
#                      expression matches (one flaky test, many rounds)
# Exits 1 when any test failed in any round. Every process it starts, the
# load included and whatever the tests start, is ended when it ends, also on
# Ctrl-C.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -ne 2 ] || ! [[ $2 =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 LABEL ROUNDS" >&2
  exit 2
fi
label=$1
rounds=$2
build=${PELLAVO_BUILD_DIR:-$root/build}
[ -f "$build/CTestTestfile.cmake" ] || { echo "stress: no built tree at $build (scripts/build.sh)" >&2; exit 2; }
cores=$(nproc --all)
cpus=${STRESS_CPUS:-$((cores > 1 ? cores - 2 : 0)),$((cores - 1))}
ncpus=$(taskset -c "$cpus" nproc)
load=${STRESS_LOAD:-1}
jobs=${STRESS_JOBS:-$ncpus}
logs=${STRESS_LOGS:-$build/stress/$label}
select=(-L "^${label}\$")
[ -z "${STRESS_SKIP:-}" ] || select+=(-LE "^(${STRESS_SKIP})\$")
[ -z "${STRESS_ONLY:-}" ] || select+=(-R "${STRESS_ONLY}")

# Only the load needs it and no test does: installed here, on first use.
if ! command -v stress-ng > /dev/null; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "stress: installing stress-ng"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends stress-ng > /dev/null
fi

mapfile -t tests < <(ctest --test-dir "$build" -N "${select[@]}" 2> /dev/null | sed -n 's/^ *Test *#[0-9]*: \(.*\)$/\1/p')
[ ${#tests[@]} -gt 0 ] || { echo "stress: no test carries the label '$label'" >&2; exit 2; }

# Every process started from here carries this mark in its environment, the
# ones that leave their session (setsid) too: the clean-up finds them by it.
mark="PELLAVO_STRESS_RUN=$$.$(date +%s%N)"
export "${mark?}"
# Fills `found` with their ids. Builtins only: a command run here would carry
# the mark itself.
found=()
marked() {
  found=()
  local dir pid var
  for dir in /proc/[0-9]*; do
    pid=${dir#/proc/}
    [ "$pid" != $$ ] || continue
    { while IFS= read -r -d '' var; do
      if [ "$var" = "$mark" ]; then
        found+=("$pid")
        break
      fi
    done < "$dir/environ"; } 2> /dev/null || true
  done
}
# Ends the marked processes by their ids: politely, then after two seconds for good.
end_marked() {
  local i
  marked
  [ ${#found[@]} -gt 0 ] || return 0
  kill -TERM "${found[@]}" 2> /dev/null || true
  for ((i = 0; i < 20; i++)); do
    marked
    [ ${#found[@]} -gt 0 ] || return 0
    sleep 0.1
  done
  kill -KILL "${found[@]}" 2> /dev/null || true
}
cleanup() {
  trap - EXIT INT TERM
  end_marked
}
trap cleanup EXIT
trap 'cleanup; exit 130' INT
trap 'cleanup; exit 143' TERM

mkdir -p "$logs"
echo "stress: ${#tests[@]} tests labelled $label, $rounds rounds, cores $cpus, $((load * ncpus)) CPU hogs beside them, $jobs at once"
taskset -c "$cpus" stress-ng --cpu "$((load * ncpus))" --cpu-method matrixprod --timeout 0 --quiet &

declare -A failed=() cases=()
for ((round = 1; round <= rounds; round++)); do
  log=$logs/round-$round.log
  # In the background and waited for, so that Ctrl-C reaches the trap at once.
  taskset -c "$cpus" ctest --test-dir "$build" "${select[@]}" -j "$jobs" --output-on-failure > "$log" 2>&1 &
  wait $! || true
  bad=()
  # Every outcome but "Passed" has "***" in it (Failed, Timeout, Exception, Not Run).
  mapfile -t bad < <(sed -n 's/^.*Test *#[0-9]*: \([^ ]*\) .*\*\*\*.*$/\1/p' "$log")
  for t in "${bad[@]}"; do failed[$t]=$((${failed[$t]:-0} + 1)); done
  # The cases that failed, by name: a whole binary is one CTest test.
  while read -r c; do
    cases[$c]=$((${cases[$c]:-0} + 1))
  done < <(sed -n 's/^\[  FAILED  \] \([^ ]*\.[^ ]*\) (.*$/\1/p' "$log" | sort -u)
  # What a round's tests left running is ended before the next round starts.
  marked
  left=() names=()
  for p in "${found[@]}"; do
    { name=$(< "/proc/$p/comm"); } 2> /dev/null || continue
    [[ $name == stress-ng* ]] && continue
    left+=("$p")
    names+=("$name")
  done
  if [ ${#left[@]} -gt 0 ]; then
    echo "stress: round $round left ${#left[@]} processes running (${names[*]}); ended"
    kill -KILL "${left[@]}" 2> /dev/null || true
  fi
  echo "stress: round $round/$rounds: ${#bad[@]} failed${bad:+ (${bad[*]})}"
done

echo
echo "failed rounds per test ($label, $rounds rounds, cores $cpus):"
status=0
for t in "${tests[@]}"; do
  printf '  %-44s %d/%d\n' "$t" "${failed[$t]:-0}" "$rounds"
  [ "${failed[$t]:-0}" -eq 0 ] || status=1
done
if [ ${#cases[@]} -gt 0 ]; then
  echo "failed cases:"
  for c in "${!cases[@]}"; do printf '  %-60s %d/%d\n' "$c" "${cases[$c]}" "$rounds"; done | sort
fi
echo "logs: $logs"
exit $status
