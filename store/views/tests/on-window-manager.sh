#!/usr/bin/env bash
# Runs a command on a private X server of its own with openbox managing its
# windows (focus and activation as a user's desktop gives them); both are
# stopped by their PIDs afterwards.
set -u
fifo=$(mktemp -u "${TMPDIR:-/tmp}/store-xvfb-XXXXXX")
mkfifo "$fifo"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1920x1080x24 3>"$fifo" 2>/dev/null &
server=$!
number=""
read -r -t 30 number <"$fifo" || true
rm -f "$fifo"
if [ -z "$number" ]; then
  kill "$server" 2>/dev/null
  echo "on-window-manager: the X server did not start" >&2
  exit 1
fi
DISPLAY=":$number" openbox --sm-disable >/dev/null 2>&1 &
manager=$!
# openbox owns the screen's window-manager selection once it runs.
for _ in $(seq 1 100); do
  DISPLAY=":$number" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.1
done
env -u WAYLAND_DISPLAY DISPLAY=":$number" QT_QPA_PLATFORM=xcb "$@"
status=$?
kill "$manager" "$server" 2>/dev/null
wait "$manager" "$server" 2>/dev/null
exit $status
