#!/usr/bin/env bash
# Sourced first thing by a bench script (`source "$(dirname "$0")/ends-with-run.sh" "$@"`):
# whatever ends the bench, its helpers end with it. Run as a command, it does
# the same for a bench executable: `bench/ends-with-run.sh build/bin/encoder_bench …`.
# The script (or the command) runs again as a child of this one, every process it starts carries a mark in its
# environment (the ones that leave their session with setsid too), and this
# one only waits: SIGINT, SIGTERM or SIGHUP reach it at once, even while the
# child waits on a long foreground command, and it ends every marked process
# (SIGTERM, SIGKILL after 1.5 s) before it exits with the child's status or
# the signal's.
if [ -z "${PELLAVO_BENCH_RUN:-}" ]; then
  export PELLAVO_BENCH_RUN="$$.$(date +%s%N)"
  bench_mark="PELLAVO_BENCH_RUN=$PELLAVO_BENCH_RUN"
  bench_found=()
  # Builtins only: a command run here would carry the mark itself.
  bench_marked() {
    bench_found=()
    local dir pid var
    for dir in /proc/[0-9]*; do
      pid=${dir#/proc/}
      [ "$pid" != $$ ] || continue
      { while IFS= read -r -d '' var; do
        if [ "$var" = "$bench_mark" ]; then
          bench_found+=("$pid")
          break
        fi
      done < "$dir/environ"; } 2> /dev/null || true
    done
  }
  bench_end() {
    trap - INT TERM HUP
    local i
    bench_marked
    [ ${#bench_found[@]} -gt 0 ] || return 0
    kill -TERM "${bench_found[@]}" 2> /dev/null || true
    for ((i = 0; i < 15; i++)); do
      bench_marked
      [ ${#bench_found[@]} -gt 0 ] || return 0
      sleep 0.1
    done
    kill -KILL "${bench_found[@]}" 2> /dev/null || true
  }
  trap 'bench_end; exit 130' INT
  trap 'bench_end; exit 143' TERM
  trap 'bench_end; exit 129' HUP
  if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    [ $# -gt 0 ] || { echo "usage: ends-with-run.sh COMMAND [ARGUMENT]..." >&2; exit 2; }
    "$@" <&0 &
  else
    bash "$0" "$@" <&0 &
  fi
  wait $!
  bench_status=$?
  # A helper the bench left behind (a server, a camera helper) ends too.
  bench_end
  exit "$bench_status"
fi
# Run as a command inside a run that is already marked: the command itself.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then exec "$@"; fi
