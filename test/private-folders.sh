#!/usr/bin/env bash
# private-folders.sh ROOT NAME COMMAND [ARG...]
# Runs one test entry with a home, XDG folders, runtime folder and temporary
# folder of its own, in a fresh folder under ROOT that goes when the command
# ends, however it ends: a test that crashes cannot remove what it made, and
# a studio run without its own home would write into the user's settings.
# What a test killed outright leaves (CTest's timeout sends SIGKILL to the
# whole tree) is removed by the next entry that starts here, or by
# scripts/test.sh.
set -u
root=$1 name=$2
shift 2
mkdir -p "$root" || exit 2
# Folders of entries whose runner is gone.
for old in "$root"/*/; do
  pid=$(cat "$old/.runner" 2> /dev/null) || continue
  kill -0 "$pid" 2> /dev/null || rm -rf "$old"
done
# Short names: sockets are made a few levels below (the tests' own homes and
# runtime folders), and a socket's path has room for 107 bytes only.
dir=$(mktemp -d "$root/XXXXXX") || exit 2
echo $$ > "$dir/.runner"
echo "$name" > "$dir/.entry"
remove() { rm -rf "$dir"; }
trap remove EXIT

# Downloads kept across runs stay where the user's own cache has them.
real_home=${HOME:-}
if [ -n "$real_home" ]; then
  export PELLAVO_TEST_MODELS=${PELLAVO_TEST_MODELS:-$real_home/.cache/pellavo/test-models}
  export PELLAVO_TEST_SDKS=${PELLAVO_TEST_SDKS:-$real_home/.cache/pellavo/test-sdks}
fi
build=$(cd "$root/.." && pwd)
build_real=$(cd "$root/.." && pwd -P)
# A folder the entry already points into the build tree is its own (a lab
# that reads back what its studio wrote there); any other is the user's.
private() {
  local var=$1 fallback=$2 value=${!1:-}
  case "$value" in
    "$build"/* | "$build_real"/*) ;;
    *) value=$fallback ;;
  esac
  mkdir -p "$value"
  export "$var=$value"
}
export HOME=$dir/home TMPDIR=$dir
private XDG_CONFIG_HOME "$HOME/.config"
private XDG_DATA_HOME "$HOME/.local/share"
private XDG_STATE_HOME "$HOME/.local/state"
private XDG_CACHE_HOME "$HOME/.cache"
export XDG_RUNTIME_DIR=$dir/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
# The user's session bus is not the test's: an address that leads nowhere,
# unless the entry starts a bus of its own inside.
export DBUS_SESSION_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/no-session-bus
unset PELLAVO_TEST_HOME PELLAVO_TEST_RUNTIME

# The command runs beside this shell, which waits for it: bash runs a trap
# only once its foreground command ends, so a SIGTERM sent to the wrapper
# alone (`timeout`, a kill by hand) would wait behind a hung command for
# ever. It is handed on; a Ctrl-C reaches the whole group, the command
# included (with Ctrl-C's default, which a command run in the background
# would otherwise start with ignored), and the wrapper, which ignores it, goes
# on waiting for the command's end: a trap would end its wait early, at the
# moment the command ends on its own Ctrl-C, and bash 5.2 then loses the
# command's status. Both are taken before the command starts, so that one
# sent at its first moments is not lost: a TERM that comes before the
# command's process is known is handed on as soon as it is.
child='' pending='' took=''
trap 'took=1; if [ -n "$child" ]; then kill -s TERM "$child" 2> /dev/null; else pending=TERM; fi' TERM
trap '' INT
env --default-signal=INT,QUIT "$@" <&0 &
child=$!
[ -z "$pending" ] || kill -s TERM "$child" 2> /dev/null
# A TERM taken here ends the wait early, with 128 and its number, while the
# command runs on: the next wait gives the command's own status.
while :; do
  took=''
  wait "$child"
  status=$?
  [ -n "$took" ] && [ "$status" -gt 128 ] && continue
  break
done
trap - INT TERM
# A crash is reported as the signal that ended the command, as without the wrapper.
if [ "$status" -gt 128 ] && [ "$status" -lt 160 ]; then
  trap - EXIT INT TERM
  remove
  kill -s $((status - 128)) $$
fi
exit "$status"
