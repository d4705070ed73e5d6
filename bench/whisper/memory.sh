#!/usr/bin/env bash
# Peak memory of the studio's Whisper work with whisper-small, from the
# kernel's own count (/usr/bin/time -v), on the real paths:
#   prepare: `pellavo --whispertest` in an empty data folder: the model
#     fetched from the hub by name, packed, self-tested and marked ready,
#     then loaded again to transcribe one take of the broadcast set;
#   find: the 30-minute shorts find (shorts_engine_bench) whose speech lane
#     is the broadcast set's English takes and music-only stretches joined
#     and repeated, with whisper-small in float and in 8 bits, on 4 and on
#     8 cores; its wall time beside the peak.
# With BASELINE=DIR (another build folder, e.g. an older one's) each row runs
# with that build too, in the same round, and is printed beside it; its
# shorts_engine_bench must take --talk and --find-only.
#
#   bench/whisper/memory.sh                         # cores 2-9
#   CPUS4=0-3 CPUS8=0-7 BASELINE=/work/main/build bench/whisper/memory.sh
#   STEPS=prepare bench/whisper/memory.sh           # or STEPS=find
source "$(dirname "$0")/../ends-with-run.sh" "$@"
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${PELLAVO_BUILD_DIR:-$root/build}
venv=${PELLAVO_WHISPER_VENV:-$HOME/.cache/pellavo/whisper-bench-venv}
work=${PELLAVO_WHISPER_BENCH:-$HOME/.cache/pellavo/whisper-bench}
cpus4=${CPUS4:-2-5}
cpus8=${CPUS8:-2-9}
steps=${STEPS:-prepare,find}
builds=("$build")
[ -n "${BASELINE:-}" ] && builds+=("$BASELINE")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

set_dir=$work/broadcast-set
if [ ! -f "$set_dir/SOURCES.md" ]; then
  echo "no broadcast set in $set_dir: run BROADCAST=1 bench/whisper/run.sh once" >&2
  exit 1
fi
take=$set_dir/en/take-01.wav
# The English takes and their music, joined into one lane of about six minutes.
lane=$scratch/broadcast-en.wav
inputs=() && parts=""
for n in 01 02 03; do
  inputs+=(-i "$set_dir/en/take-$n.wav" -i "$set_dir/en/music-$n.wav")
done
for k in 0 1 2 3 4 5; do parts+="[$k:a]"; done
ffmpeg -v error -y "${inputs[@]}" -filter_complex "${parts}concat=n=6:v=0:a=1" -ar 16000 -ac 1 "$lane"

# Peak resident memory (the kernel's kilobytes / 10⁶) and wall seconds of a command, from /usr/bin/time.
measure() {
  local out=$scratch/time.txt
  /usr/bin/time -v -o "$out" "$@" > "$scratch/stdout.txt" 2> "$scratch/stderr.txt" || {
    echo "failed: $*" >&2
    tail -5 "$scratch/stderr.txt" >&2
    return 1
  }
  awk -F': ' '/Maximum resident/ {rss = $2} /Elapsed/ {split($2, t, ":"); wall = t[1] * 60 + t[2]}
              END {printf "%5.2f GB peak  %6.1f s in all", rss / 1e6, wall}' "$out"
}
load() { cut -d' ' -f1 /proc/loadavg; }

if [[ ",$steps," == *,prepare,* ]]; then
  echo "preparing whisper-small (download, pack, self-test) and transcribing a take with it, cores $cpus4"
  for b in "${builds[@]}"; do
    data=$scratch/data && rm -rf "$data" "$scratch/config" && mkdir -p "$data" "$scratch/config"
    printf '  load %5s  %s  ' "$(load)" "$b"
    XDG_DATA_HOME=$data XDG_CONFIG_HOME=$scratch/config QT_QPA_PLATFORM=offscreen \
      measure taskset -c "$cpus4" "$b/bin/pellavo" --whispertest "$take" en \
      -transcribe.whisper.prepare 1 -transcribe.whisper.model openai/whisper-small
    echo
  done
fi

if [[ ",$steps," == *,find,* ]]; then
  model=$scratch/data/Pellavo/Whisper/models/openai_whisper-small
  if [ ! -f "$model/whisper.pack" ]; then
    model=$work/models/openai_whisper-small
    "$venv/bin/python" - "$model" <<'EOF'
import sys
from huggingface_hub import hf_hub_download
for name in ["config.json", "generation_config.json", "preprocessor_config.json", "tokenizer.json", "vocab.json",
             "merges.txt", "added_tokens.json", "special_tokens_map.json", "normalizer.json", "model.safetensors"]:
    hf_hub_download("openai/whisper-small", name, local_dir=sys.argv[1])
EOF
  fi
  mkdir -p "$scratch/media"
  echo "30-minute shorts find, speech lane: the broadcast set's English takes and music, repeated"
  for form in openai/whisper-small openai/whisper-small+8bit; do
    for cpus in "$cpus4" "$cpus8"; do
      for b in "${builds[@]}"; do
        printf '  load %5s  %-26s %2s cores  %s  ' "$(load)" "$form" "$(taskset -c "$cpus" nproc)" "$b"
        QT_QPA_PLATFORM=offscreen measure taskset -c "$cpus" "$b/bin/shorts_engine_bench" --runs 1 --find-only \
          --media "$scratch/media" --whisper "$model" --file-model "$form" --talk "$lane"
        # The find's own seconds: the first row's process also makes the take's media.
        echo "  find $(grep -o 'empty caches: [0-9.]* s' "$scratch/stdout.txt" | head -1 | cut -d' ' -f3) s," \
          "$(grep -o 'Whisper words: [0-9]*' "$scratch/stdout.txt" | head -1)"
      done
    done
  done
fi
