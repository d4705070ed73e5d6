#!/usr/bin/env bash
# outside-folders.sh record FILE | compare FILE
# What a run may not touch outside its trees: the user's own config, data,
# state and cache folders (to three levels, with the times files were
# written) and the entries of the system temporary folder that belong to
# this user. `record` writes what is there now; `compare` lists what appeared
# or changed since and fails if anything did.
# The downloads the tests keep between runs and the compiler's cache are
# meant to grow, and are left out.
set -euo pipefail
mode=$1 file=$2
home=${HOME:?}
system_tmp=${PELLAVO_SYSTEM_TMP:-/tmp}
folders=("${XDG_CONFIG_HOME:-$home/.config}" "${XDG_DATA_HOME:-$home/.local/share}"
         "${XDG_STATE_HOME:-$home/.local/state}" "${XDG_CACHE_HOME:-$home/.cache}")
kept=("${PELLAVO_TEST_MODELS:-$home/.cache/pellavo/test-models}" "${PELLAVO_TEST_SDKS:-$home/.cache/pellavo/test-sdks}"
      "${CCACHE_DIR:-$(ccache -k cache_dir 2> /dev/null || echo "$home/.cache/ccache")}")

listing() {
  local d
  for d in "${folders[@]}"; do
    # A folder's own time changes with any entry in it: files only carry theirs.
    # An entry that cannot be read, or goes while it is read, is passed over.
    [ ! -d "$d" ] || find "$d" -maxdepth 3 \( -type f -printf '%p\t%T@ %s\n' \) -o -printf '%p\n' || true
  done
  find "$system_tmp" -mindepth 1 -maxdepth 1 -user "$(id -u)" -printf '%p\n' || true
} 2> /dev/null

without_kept() {
  # A kept cache, what is inside it and the folders above it (their listing
  # changes when the cache is first made).
  awk -F'\t' -v list="$(printf '%s\n' "${kept[@]}")" '
    BEGIN { n = split(list, keep, "\n") }
    { for (i = 1; i <= n; i++) if (keep[i] != "" && (index($1 "/", keep[i] "/") == 1 || index(keep[i] "/", $1 "/") == 1)) next; print }'
}

# The look checks' folders in the system's folder carry the mark of the test
# command that made them (scripts/test.sh): another command's, made while this
# one ran beside it, are that command's to remove and to report.
without_others() {
  local mine=${PELLAVO_RUN_MARK:-}
  awk -v tmp="$system_tmp/" -v mine="$mine" '
    index($0, tmp) == 1 && match(substr($0, length(tmp) + 1), /^pv-(snap|plants)-[^-\/]+-/) {
      mark = substr($0, length(tmp) + 1, RLENGTH); sub(/^pv-(snap|plants)-/, "", mark); sub(/-$/, "", mark)
      if (mark != mine) next
    }
    { print }'
}

case "$mode" in
  record) listing | without_kept | LC_ALL=C sort > "$file" ;;
  compare)
    appeared=$(LC_ALL=C comm -13 "$file" <(listing | without_kept | LC_ALL=C sort) | cut -f1 | without_others)
    if [ -n "$appeared" ]; then
      echo "== what the run made or changed outside its trees"
      printf '%s\n' "$appeared" | head -60
      exit 1
    fi
    ;;
  *) echo "usage: $0 record|compare FILE" >&2; exit 2 ;;
esac
