#!/usr/bin/env bash
# Runs a command with openbox managing the windows of the display in
# $DISPLAY (focus and activation as a user's desktop gives them); openbox is
# stopped by its PID afterwards. Meant to run inside on-xvfb.sh.
set -u
said=$(mktemp "${TMPDIR:-/tmp}/openbox-XXXXXX")
openbox --sm-disable >"$said" 2>&1 &
manager=$!
# openbox owns the screen's window-manager check window once it runs; it is
# waited for however long a loaded machine takes, unless openbox has ended.
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
  if ! kill -0 "$manager" 2>/dev/null; then
    echo "under-openbox: openbox ended before it managed the display" >&2
    cat "$said" >&2
    rm -f "$said"
    exit 1
  fi
  sleep 0.1
done
"$@"
status=$?
kill "$manager" 2>/dev/null
wait "$manager" 2>/dev/null
rm -f "$said"
exit $status
