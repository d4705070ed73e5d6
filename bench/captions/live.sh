#!/usr/bin/env bash
# Live captions on the real broadcast set (bench/whisper/broadcast-set.py),
# fed in real time through the studio's own live path, for each model and
# language: share of a core, delay from a word's end to its showing (p50,
# p90), and the word errors of the committed captions beside the file
# path's with the same model. The cores are the two it is pinned to.
#
#   bench/captions/live.sh BUILD MODELS_FOLDER [MODELS] [LANGUAGES]
#
# MODELS_FOLDER holds openai_whisper-base, openai_whisper-small … (the hub's
# files, as bench/whisper/run.sh keeps them); MODELS defaults to "base
# small", LANGUAGES to "en tr"; a model named NAME-8bit runs NAME's 8-bit
# weights. CPUS (default 2,3) are the cores; SET the broadcast set's folder;
# EXTRA more options for live_captions_bench. The words of each run stay in
# OUT (default a temporary folder, printed).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1 models_dir=$2 models=${3:-base small} languages=${4:-en tr}
set_dir=${SET:-$HOME/.cache/pellavo/whisper-bench/broadcast-set}
cpus=${CPUS:-2,3}
out=${OUT:-$(mktemp -d)}
mkdir -p "$out"
echo "words kept in $out; cores $cpus"
for language in $languages; do
  files=()
  for k in 01 02 03; do files+=("$set_dir/$language/take-$k.wav" "$set_dir/$language/music-$k.wav"); done
  for model in $models; do
    name=${model%-8bit}
    eight=()
    [ "$name" != "$model" ] && eight=(--eight-bit)
    taskset -c "$cpus" "$build/bin/live_captions_bench" --model "$models_dir/openai_whisper-$name" --language "$language" \
      --save "$out/$model-$language-live.json" --file "$out/$model-$language-file.json" "${eight[@]}" ${EXTRA:-} "${files[@]}"
    python3 "$here/live-score.py" "$language" "$out/$model-$language-live.json" "$out/$model-$language-file.json"
  done
done
