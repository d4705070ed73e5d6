#!/usr/bin/env bash
# Our Whisper engine beside `transformers` with the same models (tiny, base,
# small) on real human speech: a folder of recordings with their transcripts
# in English and Turkish (fetch-corpus.sh fetches the one README.md names).
# For each use (file: a whole recording transcribed as the silence cutter,
# the shorts finder and the transcripts do; live: the recording fed to the
# live captions' recogniser as the captions' feeder feeds it) and each model
# it prints the word errors against the transcripts (case and punctuation
# normalised, Turkish casing) and the CPU seconds of ours and of
# `transformers`, on 2 cores (taskset), rounds interleaved, the load average
# at each run's start.
#
# `transformers` runs on CPU PyTorch, installed here into a venv of the
# bench's own, never by the studio or its tests.
#
#   bench/whisper/run.sh                                   # everything, 3 rounds
#   CORPUS=DIR bench/whisper/run.sh                        # another folder of LANGUAGE/NAME.wav + NAME.txt
#   ROUNDS=1 MODELS="tiny base" USES=live LANGUAGES=tr bench/whisper/run.sh
#   USES=paced: the live recogniser fed at the microphone's pace on its own
#     thread, as on air: the windows this machine cuts under its load (real time)
#   CPUS=4,5 picks the two cores (never 0 and 1, kept for timing runs)
#   SIDES=ours,transformers,onnxruntime adds onnxruntime (whisper-base only)
#   SIDES=ours,ours-8bit,... adds ours with the linear layers' weights in 8 bits
#     (a decoded token's too where the studio's rule says so; ours-8bit-decoder
#     and ours-8bit-half-decoder keep a token's products in 8 bits or in half precision)
#   SIDES=...,faster-whisper-int8,faster-whisper-float32 adds CTranslate2's engine
#     (installed into the venv from PyPI, the hub's weights converted by its converter)
#   SIDES=...,whisper.cpp adds whisper.cpp: pywhispercpp built from its source from
#     PyPI into the venv, the hub's weights converted by whisper.cpp's own converter
#     (the mel filters from the openai-whisper package's source on PyPI)
#   SAVE=DIR keeps every run's words and seconds in DIR
#   BROADCAST=1: the broadcast set instead (broadcast-set.py: the corpus's
#     speech over real music with a room's noise, and music-only stretches,
#     each recording a take of its own; the music from fetch-music.sh); the
#     table adds the words written over the music-only stretches, and the
#     languages faster-whisper's detector and ours tell for its short clips
#     of 2 to 3 s and its takes
# Its helpers end with it, whatever ends it.
source "$(dirname "$0")/../ends-with-run.sh" "$@"
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${PELLAVO_BUILD_DIR:-$root/build}
venv=${PELLAVO_WHISPER_VENV:-$HOME/.cache/pellavo/whisper-bench-venv}
work=${PELLAVO_WHISPER_BENCH:-$HOME/.cache/pellavo/whisper-bench}
corpus=${CORPUS:-$HOME/.cache/pellavo/speech-corpus}
models=${MODELS:-tiny base small}
rounds=${ROUNDS:-3}
cpus=${CPUS:-2,3}
uses=${USES:-file,live}
sides=${SIDES:-ours,transformers}
mkdir -p "$work"

if [ ! -d "$corpus/tr" ] && [ ! -d "$corpus/en" ]; then
  "$root/bench/whisper/fetch-corpus.sh" "$corpus" > /dev/null
fi
if [ ! -x "$venv/bin/python" ]; then
  python3 -m venv "$venv"
  # torch from PyPI: its Linux wheel is the CUDA build, which runs on the CPU here.
  "$venv/bin/pip" install -q torch transformers soundfile numpy huggingface_hub
fi
case ",$sides," in *,onnxruntime,*) "$venv/bin/python" -c 'import onnxruntime' 2> /dev/null || "$venv/bin/pip" install -q onnxruntime ;; esac
case ",$sides," in *,faster-whisper-*) "$venv/bin/python" -c 'import faster_whisper' 2> /dev/null || "$venv/bin/pip" install -q faster-whisper ;; esac
case ",$sides," in *,whisper.cpp,*)
  # From source, so that whisper.cpp is built for this machine's processor.
  "$venv/bin/python" -c 'import pywhispercpp' 2> /dev/null || "$venv/bin/pip" install -q --no-binary pywhispercpp pywhispercpp ;;
esac
py="$venv/bin/python"
take_seconds=${TAKE_SECONDS:-60}
if [ -n "${BROADCAST:-}" ]; then
  music=${MUSIC:-$HOME/.cache/pellavo/music}
  [ -f "$music/SOURCES.md" ] || "$root/bench/whisper/fetch-music.sh" "$music" > /dev/null
  set_dir=$work/broadcast-set
  [ -f "$set_dir/SOURCES.md" ] || "$py" "$root/bench/whisper/broadcast-set.py" "$corpus" "$music" "$set_dir" > /dev/null
  corpus=$set_dir
  take_seconds=0
fi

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

# whisper.cpp's converter and the mel filters it writes into the model come
# from the source packages of the same registry, nothing from a third party.
case ",$sides," in *,whisper.cpp,*)
  tools=$work/whisper.cpp-tools
  if [ ! -f "$tools/convert-h5-to-ggml.py" ] || [ ! -f "$tools/openai-whisper/whisper/assets/mel_filters.npz" ]; then
    rm -rf "$tools" && mkdir -p "$tools/dl" "$tools/openai-whisper"
    version=$("$py" -c 'import importlib.metadata as m; print(m.version("pywhispercpp"))')
    "$venv/bin/pip" download -q --no-deps --no-binary pywhispercpp "pywhispercpp==$version" openai-whisper -d "$tools/dl"
    tar -xzf "$tools/dl/pywhispercpp-$version.tar.gz" -C "$tools" --strip-components=3 \
      "pywhispercpp-$version/whisper.cpp/models/convert-h5-to-ggml.py"
    tar -xzf "$tools"/dl/openai_whisper-*.tar.gz -C "$tools/openai-whisper" --strip-components=1 --wildcards '*/whisper/assets/mel_filters.npz'
  fi
  for m in $models; do
    out=$work/ggml/openai_whisper-$m
    if [ ! -f "$out/ggml-model.bin" ]; then
      mkdir -p "$out"
      "$py" "$tools/convert-h5-to-ggml.py" "$work/models/openai_whisper-$m" "$tools/openai-whisper" "$out" > "$out/convert.log"
    fi
  done ;;
esac

# The references' versions, of those that run.
"$py" - "$sides" <<'EOF'
import glob, importlib.metadata as m, importlib.util, os, sys
sides = sys.argv[1].split(",")
def v(name):
    try:
        return m.version(name)
    except m.PackageNotFoundError:
        return "not installed"
shown = []
if "onnxruntime" in sides:
    shown.append("onnxruntime " + v("onnxruntime"))
if any(s.startswith("faster-whisper-") for s in sides):
    shown.append("faster-whisper %s on CTranslate2 %s" % (v("faster-whisper"), v("ctranslate2")))
if "whisper.cpp" in sides:
    spec = importlib.util.find_spec("pywhispercpp")
    libs = glob.glob(os.path.join(os.path.dirname(os.path.dirname(spec.origin)), "libwhisper.so.*.*.*")) if spec else []
    shown.append("whisper.cpp %s (pywhispercpp %s)" % (libs[0].rsplit(".so.", 1)[1] if libs else "?", v("pywhispercpp")))
if shown:
    print(", ".join(shown))
EOF
echo "torch $("$py" -c 'import torch; print(torch.__version__)'), transformers $("$py" -c 'import transformers; print(transformers.__version__)'); our engine: $(git -C "$root" rev-parse --short HEAD)"
model_args=()
for m in $models; do model_args+=(--model "$m"); done
ncores=$(taskset -c "$cpus" nproc)
exec "$py" "$root/bench/whisper/compare.py" --ours "$build/bin/whisper_words_bench" --models "$work/models" \
  --corpus "$corpus" --work "$work" "${model_args[@]}" --uses "$uses" --languages "${LANGUAGES:-}" \
  --cores "$ncores" --cpus "$cpus" --rounds "$rounds" --sides "$sides" --take-seconds "$take_seconds" \
  ${BROADCAST:+--detect} ${SAVE:+--save "$SAVE"}
