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
# Ready when it answers; given up only when the daemon has ended, since a
# loaded machine may take any time to start it (the test's own limit ends
# a daemon that never answers).
ready() {
  local daemon=$1
  shift
  until "$@" > /dev/null 2>&1; do
    kill -0 "$daemon" 2> /dev/null || return 1
    sleep 0.05
  done
}
ready "$pw" pw-cli info 0 || { echo "pipewire did not start"; cat "$runtime/pipewire.log"; exit 1; }
wireplumber > "$runtime/wireplumber.log" 2>&1 &
wp=$!
ready "$wp" wpctl status || { echo "wireplumber did not start"; cat "$runtime/wireplumber.log"; exit 1; }
"$@"
