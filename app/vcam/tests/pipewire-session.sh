#!/usr/bin/env bash
# Runs a command beside a private PipeWire: its own session bus, runtime
# folder, pipewire and wireplumber, all stopped by PID afterwards.
set -u
if [ -z "${PELLAVO_PIPEWIRE_BUS:-}" ]; then
  export PELLAVO_PIPEWIRE_BUS=1
  exec dbus-run-session --config-file="$(dirname "$0")/../../../test/support/session-bus.conf" -- "$0" "$@"
fi
runtime=$(mktemp -d)
chmod 700 "$runtime"
# The tests' main keeps this runtime folder instead of making its own.
export XDG_RUNTIME_DIR=$runtime PELLAVO_TEST_RUNTIME=$runtime
unset PIPEWIRE_REMOTE PIPEWIRE_RUNTIME_DIR
pipewire > "$runtime/pipewire.log" 2>&1 &
pw=$!
wp=
stop() {
  [ -n "$wp" ] && kill "$wp" 2> /dev/null && wait "$wp" 2> /dev/null
  kill "$pw" 2> /dev/null && wait "$pw" 2> /dev/null
  rm -rf "$runtime"
}
trap stop EXIT
# Ready when its socket answers; a bounded wait, not a guess at a duration.
ready() { for _ in $(seq 200); do "$@" > /dev/null 2>&1 && return 0; sleep 0.05; done; return 1; }
ready pw-cli info 0 || { echo "pipewire did not start"; cat "$runtime/pipewire.log"; exit 1; }
wireplumber > "$runtime/wireplumber.log" 2>&1 &
wp=$!
ready wpctl status || { echo "wireplumber did not start"; cat "$runtime/wireplumber.log"; exit 1; }
"$@"
