#!/usr/bin/env bash
# Runs a command on a private X server of its own (the engine's tests need a
# real display, never the offscreen one), stopped by its PID afterwards.
set -u
fifo=$(mktemp -u "${TMPDIR:-/tmp}/weblab-xvfb-XXXXXX")
mkfifo "$fifo"
# No reset when the last client leaves: a resetting server turns away
# whoever connects meanwhile, so a short-lived client leaving just as
# another connects (the window manager's readiness check as openbox
# starts) failed that one.
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 2560x1440x24 3>"$fifo" 2>/dev/null &
server=$!
number=""
# The server writes its number once it is ready, or ends without: either
# way the read returns, however long a loaded machine takes to start it.
read -r number <"$fifo" || true
rm -f "$fifo"
if [ -z "$number" ]; then
  kill "$server" 2>/dev/null
  echo "on-xvfb: the X server did not start" >&2
  exit 1
fi
# A session bus of the run's own, ended with it: without one, a program on
# the display has libdbus start one through dbus-launch, which outlives the run.
bus=()
# Its socket in the runtime folder, which goes with the test.
if command -v dbus-run-session > /dev/null; then
  bus=(dbus-run-session --config-file="$(dirname "$0")/../../../../test/support/session-bus.conf" --)
fi
env -u WAYLAND_DISPLAY DISPLAY=":$number" QT_QPA_PLATFORM=xcb "${bus[@]}" "$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit $status
