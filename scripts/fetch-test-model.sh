#!/usr/bin/env bash
# Fetches the files of a Whisper model that the speech engine reads, from the
# model hub by name, into a cache that outlives the test runs:
#   ${PELLAVO_TEST_MODELS:-$HOME/.cache/pellavo/test-models}/OWNER/NAME
# Every file is checked against the hub's own listing (its size, and its
# SHA-256 for large files or its Git blob digest for small ones); a file that
# does not match is deleted. Prints the folder on success.
# Exit status: 0 ready, 2 the hub cannot be reached, 1 anything else.
# usage: fetch-test-model.sh [OWNER/NAME]   (default openai/whisper-tiny)
set -euo pipefail
repo=${1:-openai/whisper-tiny}
case "$repo" in
  */*) ;;
  *) echo "fetch-test-model: not an owner/name: $repo" >&2; exit 1 ;;
esac
case "$repo" in
  *..*|*[!A-Za-z0-9._/-]*) echo "fetch-test-model: not an owner/name: $repo" >&2; exit 1 ;;
esac
endpoint=${HF_ENDPOINT:-https://huggingface.co}
endpoint=${endpoint%/}
cache=${PELLAVO_TEST_MODELS:-$HOME/.cache/pellavo/test-models}/$repo
files="config.json generation_config.json preprocessor_config.json tokenizer.json vocab.json merges.txt added_tokens.json special_tokens_map.json normalizer.json model.safetensors"
mkdir -p "$cache"
# Tests that start at once share the cache: one fetches, the others wait for it.
exec 9> "$cache/.lock"
flock 9

listing=$(curl -fsS --max-time 60 "$endpoint/api/models/$repo/tree/main") || {
  echo "fetch-test-model: the model hub at $endpoint cannot be reached" >&2
  exit 2
}

# One line per file: name size kind digest (kind "sha256" for LFS files, "git" otherwise).
entries=$(python3 -c '
import json, sys
wanted = set(sys.argv[1].split())
for e in json.loads(sys.stdin.read()):
    if e.get("type") != "file" or e.get("path") not in wanted:
        continue
    lfs = e.get("lfs")
    if lfs:
        print(e["path"], lfs["size"], "sha256", lfs["oid"])
    else:
        print(e["path"], e["size"], "git", e["oid"])
' "$files" <<< "$listing")

matches() {  # file size kind digest
  [ -f "$1" ] && [ "$(stat -c %s "$1")" = "$2" ] || return 1
  if [ "$3" = sha256 ]; then
    [ "$(sha256sum "$1" | cut -d' ' -f1)" = "$4" ]
  else
    [ "$( (printf 'blob %s\0' "$2"; cat "$1") | sha1sum | cut -d' ' -f1)" = "$4" ]
  fi
}

count=0
while read -r name size kind digest; do
  [ -n "$name" ] || continue
  count=$((count + 1))
  target=$cache/$name
  matches "$target" "$size" "$kind" "$digest" && continue
  rm -f "$target" "$target.part"
  curl -fsSL --max-time 900 -o "$target.part" "$endpoint/$repo/resolve/main/$name" || {
    rm -f "$target.part"
    echo "fetch-test-model: $name could not be fetched" >&2
    exit 2
  }
  if ! matches "$target.part" "$size" "$kind" "$digest"; then
    rm -f "$target.part"
    echo "fetch-test-model: $name does not match the hub's listing" >&2
    exit 1
  fi
  mv "$target.part" "$target"
done <<< "$entries"
[ "$count" = "$(wc -w <<< "$files")" ] || { echo "fetch-test-model: the hub lists only $count of the files" >&2; exit 1; }
echo "$cache"
