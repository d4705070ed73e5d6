#!/usr/bin/env bash
# Our Whisper engine beside the reference implementations of the same models,
# whisper-tiny and whisper-base, on three fixtures: English spoken by a piper
# voice (espeak-ng when the piper runtime cannot be had), Turkish spoken by
# espeak-ng, and the 30-minute English take of the shorts bench. For each it
# prints the CPU seconds of ours and of the references on 2 and on 8 cores
# (taskset, three interleaved rounds, the load average before each), the word
# agreement with the reference's greedy words and the share of words whose
# start lies within 0.2 s of the reference's word timestamps.
#
# The references are `transformers` on CPU PyTorch and, for whisper-base,
# `onnxruntime` with the hub's ONNX export; they are installed here into a
# venv of the bench's own, never by the studio or its tests.
#
#   bench/whisper/run.sh                      # everything
#   SIDES=transformers,onnxruntime bench/whisper/run.sh   # the references only
#   ROUNDS=1 CORES=8 TAKE_MINUTES=5 MODELS="tiny" bench/whisper/run.sh
#   CPUS="2=2,3;8=4-11" picks the cores of each count (never 0 and 1, kept for timing runs)
#   SAVE=DIR keeps every run's words and seconds in DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${PELLAVO_BUILD_DIR:-$root/build}
venv=${PELLAVO_WHISPER_VENV:-$HOME/.cache/pellavo/whisper-bench-venv}
work=${PELLAVO_WHISPER_BENCH:-$HOME/.cache/pellavo/whisper-bench}
models=${MODELS:-tiny base}
rounds=${ROUNDS:-3}
cores=${CORES:-2,8}
cpus=${CPUS:-2=2,3;8=4-11}
sides=${SIDES:-ours,transformers,onnxruntime}
take_minutes=${TAKE_MINUTES:-30}
mkdir -p "$work"

if [ ! -x "$venv/bin/python" ]; then
  python3 -m venv "$venv"
  # torch from PyPI: its Linux wheel is the CUDA build, which runs on the CPU here.
  "$venv/bin/pip" install -q torch transformers onnxruntime soundfile numpy huggingface_hub
  "$venv/bin/pip" install -q piper-tts || echo "whisper bench: no piper runtime; the English fixture is espeak-ng's" >&2
fi
py="$venv/bin/python"

# The models' hub files for our engine, one folder per model.
for m in $models; do
  "$py" - "$work/models/openai_whisper-$m" "openai/whisper-$m" <<'EOF'
import sys
from huggingface_hub import hf_hub_download
folder, repo = sys.argv[1:3]
for name in ["config.json", "generation_config.json", "preprocessor_config.json", "tokenizer.json", "vocab.json",
             "merges.txt", "added_tokens.json", "special_tokens_map.json", "normalizer.json", "model.safetensors"]:
    hf_hub_download(repo, name, local_dir=folder)
EOF
done

english="Hello everyone and welcome back. Today we build a small robot from old parts, and then we teach it to walk \
across the table. Look at this motor: it is tiny, but it is strong enough to lift the whole frame. Why does it shake? \
Because the battery sits too high. Let us move it down and try again. Amazing, it walks!"
turkish="Selam arkadaşlar, bugünkü yayına hoş geldiniz. Önce size yeni güncellemeden bahsetmek istiyorum. Video \
düzenleyiciye çok önemli bir özellik geldi. Konuşmadığım yerleri otomatik olarak kesebiliyor. Tamam, kaldığımız \
yerden devam edelim."
to16k() { ffmpeg -v error -y -i "$1" -ar 16000 -ac 1 -c:a pcm_s16le "$2"; }

voice=espeak-ng
if [ -x "$venv/bin/piper" ]; then
  onnx=$("$py" -c "from huggingface_hub import hf_hub_download as d; r='rhasspy/piper-voices'; p='en/en_US/ljspeech/medium/en_US-ljspeech-medium.onnx'; d(r, p + '.json'); print(d(r, p))")
  echo "$english" | "$venv/bin/piper" -m "$onnx" -f "$work/en-raw.wav" 2>/dev/null && voice="piper en_US-ljspeech-medium"
fi
[ "$voice" != espeak-ng ] || espeak-ng -v en-us -s 160 -w "$work/en-raw.wav" "$english"
to16k "$work/en-raw.wav" "$work/english.wav"
espeak-ng -v tr -w "$work/tr-raw.wav" "$turkish"
to16k "$work/tr-raw.wav" "$work/turkish.wav"
# The shorts bench's take: its English talk (espeak-ng) repeated for the whole length.
if [ ! -f "$work/take-${take_minutes}m.wav" ]; then
  espeak-ng -v en-us -s 160 -w "$work/talk.wav" "$english"
  ffmpeg -v error -y -stream_loop -1 -i "$work/talk.wav" -t $((take_minutes * 60)) -ar 16000 -ac 1 -c:a pcm_s16le \
    "$work/take-${take_minutes}m.wav"
fi
echo "English fixture: $voice; Turkish: espeak-ng; take: ${take_minutes} min of espeak-ng English"
echo "torch $("$py" -c 'import torch; print(torch.__version__)'), transformers $("$py" -c 'import transformers; print(transformers.__version__)'), onnxruntime $("$py" -c 'import onnxruntime; print(onnxruntime.__version__)')"

model_args=()
for m in $models; do model_args+=(--model "$m"); done
exec "$py" "$root/bench/whisper/compare.py" --ours "$build/bin/whisper_words_bench" --models "$work/models" \
  --fixture "english:en:$work/english.wav" --fixture "turkish:tr:$work/turkish.wav" \
  --fixture "take:en:$work/take-${take_minutes}m.wav" "${model_args[@]}" --cores "$cores" --cpus "$cpus" --rounds "$rounds" \
  --sides "$sides" ${SAVE:+--save "$SAVE"}
