"""The reference side of the Whisper bench: one implementation, one model
loaded once, WAV files transcribed whole one after the other, on the cores
it is given; prints one JSON object like our tool's:
{"recordings": [{"file", "text", "words": [{"word", "start", "end"}], "cpu": s, "wall": s}], "loadCpu": s}.

  reference.py transformers openai/whisper-base LANGUAGE THREADS AUDIO.wav...
  reference.py onnxruntime onnx-community/whisper-base LANGUAGE THREADS AUDIO.wav...
  reference.py faster-whisper-int8 openai/whisper-base LANGUAGE THREADS AUDIO.wav...   (or -float32; -int8-beam5: its default beam)
  reference.py detect-faster-whisper openai/whisper-base - THREADS AUDIO.wav...   (the language its detector tells)
  reference.py whisper.cpp openai/whisper-base LANGUAGE THREADS AUDIO.wav...

transformers: greedy decoding on CPU PyTorch, long audio through the model's
own sequential long-form decoding, with the model's word timestamps
(cross-attention alignment). onnxruntime: greedy decoding of the hub's ONNX
export in plain 30-second windows without temperature fallback, words
without times (its merged decoder gives no attention weights); a window may
loop on a phrase, so its words are a timing reference, not a quality one.
faster-whisper (CTranslate2): the hub's weights converted by CTranslate2's
own converter into the bench's work folder (int8 or float32 products),
greedy decoding with its defaults otherwise (no voice filter, temperature
fallback, word timestamps).
whisper.cpp (through pywhispercpp, built from its source here): the hub's
weights converted by whisper.cpp's own converter (run.sh does it, half
precision, as whisper.cpp's own models are), greedy decoding with its
defaults otherwise (temperature fallback, no voice filter); its words carry
their segment's times.
"""

import json
import os
import sys
import time

import numpy as np
import soundfile


def read16k(path):
    samples, rate = soundfile.read(path, dtype="float32", always_2d=True)
    samples = samples.mean(axis=1)
    if rate != 16000:
        raise SystemExit("the bench's recordings are 16 kHz: " + path)
    return samples


def run_transformers(repo, files, language, threads):
    import torch
    from transformers import pipeline

    torch.set_num_threads(threads)
    load = time.process_time()
    # Without chunking the pipeline hands long audio to the model's own sequential long-form decoding.
    asr = pipeline("automatic-speech-recognition", model=repo, device="cpu")
    load = time.process_time() - load
    recordings = []
    for audio in files:
        samples = read16k(audio)
        cpu, wall = time.process_time(), time.perf_counter()
        out = asr(
            samples,
            return_timestamps="word",
            generate_kwargs={"language": language, "task": "transcribe", "num_beams": 1, "do_sample": False},
        )
        cpu, wall = time.process_time() - cpu, time.perf_counter() - wall
        words = [
            {"word": c["text"], "start": c["timestamp"][0], "end": c["timestamp"][1] if c["timestamp"][1] is not None else c["timestamp"][0]}
            for c in out.get("chunks", [])
            if c["timestamp"][0] is not None
        ]
        recordings.append({"file": audio, "text": out.get("text", ""), "words": words, "cpu": cpu, "wall": wall})
    return {"recordings": recordings, "loadCpu": load}


def run_onnxruntime(repo, files, language, threads):
    import onnxruntime as ort
    from huggingface_hub import hf_hub_download
    from transformers import WhisperFeatureExtractor, WhisperTokenizer

    load = time.process_time()
    options = ort.SessionOptions()
    options.intra_op_num_threads = threads
    options.inter_op_num_threads = 1
    encoder = ort.InferenceSession(hf_hub_download(repo, "onnx/encoder_model.onnx"), options, providers=["CPUExecutionProvider"])
    decoder = ort.InferenceSession(
        hf_hub_download(repo, "onnx/decoder_model_merged.onnx"), options, providers=["CPUExecutionProvider"]
    )
    features = WhisperFeatureExtractor.from_pretrained(repo)
    tokenizer = WhisperTokenizer.from_pretrained(repo)
    load = time.process_time() - load
    names = [i.name for i in decoder.get_inputs()]
    layers = sorted({int(n.split(".")[1]) for n in names if n.startswith("past_key_values.")})
    heads = decoder.get_inputs()[2].shape[1]
    head_size = decoder.get_inputs()[2].shape[3]
    prompt = tokenizer.convert_tokens_to_ids(["<|startoftranscript|>", "<|%s|>" % language, "<|transcribe|>", "<|notimestamps|>"])
    end = tokenizer.convert_tokens_to_ids("<|endoftext|>")

    recordings = []
    for audio in files:
        recordings.append(onnx_file(audio, features, tokenizer, encoder, decoder, prompt, end, layers, heads, head_size))
    return {"recordings": recordings, "loadCpu": load}


def onnx_file(audio, features, tokenizer, encoder, decoder, prompt, end, layers, heads, head_size):
    samples = read16k(audio)
    cpu, wall = time.process_time(), time.perf_counter()
    text = []
    window = 30 * 16000
    for start in range(0, max(len(samples), 1), window):
        mel = features(samples[start : start + window], sampling_rate=16000, return_tensors="np").input_features
        hidden = encoder.run(None, {"input_features": mel.astype(np.float32)})[0]
        empty = np.zeros((1, heads, 0, head_size), dtype=np.float32)
        past = {}
        for layer in layers:
            for kind in ("decoder", "encoder"):
                for part in ("key", "value"):
                    past["past_key_values.%d.%s.%s" % (layer, kind, part)] = empty
        tokens = list(prompt)
        ids = np.array([tokens], dtype=np.int64)
        for step in range(224):
            feed = {"input_ids": ids, "encoder_hidden_states": hidden, "use_cache_branch": np.array([step > 0])}
            feed.update(past)
            outputs = decoder.run(None, feed)
            nxt = int(np.argmax(outputs[0][0, -1]))
            for name, value in zip([o.name for o in decoder.get_outputs()][1:], outputs[1:]):
                key = name.replace("present.", "past_key_values.")
                # The encoder's keys and values come once, from the first step.
                if step == 0 or ".decoder." in key:
                    past[key] = value
            if nxt == end:
                break
            tokens.append(nxt)
            ids = np.array([[nxt]], dtype=np.int64)
        text.append(tokenizer.decode(tokens[len(prompt) :], skip_special_tokens=True))
    cpu, wall = time.process_time() - cpu, time.perf_counter() - wall
    words = [{"word": w, "start": None, "end": None} for w in " ".join(text).split()]
    return {"file": audio, "text": " ".join(text), "words": words, "cpu": cpu, "wall": wall}


def run_faster_whisper(repo, files, language, threads, compute, beam=1):
    from ctranslate2.converters import TransformersConverter
    from faster_whisper import WhisperModel

    load = time.process_time()
    work = os.environ.get("PELLAVO_WHISPER_BENCH", os.path.expanduser("~/.cache/pellavo/whisper-bench"))
    folder = os.path.join(work, "ct2", repo.replace("/", "_") + "-" + compute)
    if not os.path.exists(os.path.join(folder, "model.bin")):
        TransformersConverter(repo, copy_files=["tokenizer.json", "preprocessor_config.json"]).convert(
            folder, quantization=compute, force=True
        )
    model = WhisperModel(folder, device="cpu", compute_type=compute, cpu_threads=threads, num_workers=1)
    load = time.process_time() - load
    recordings = []
    for audio in files:
        samples = read16k(audio)
        cpu, wall = time.process_time(), time.perf_counter()
        segments, _ = model.transcribe(samples, language=language, task="transcribe", beam_size=beam, word_timestamps=True)
        words, text = [], ""
        for segment in segments:
            text += segment.text
            for w in segment.words or []:
                words.append({"word": w.word, "start": w.start, "end": w.end})
        cpu, wall = time.process_time() - cpu, time.perf_counter() - wall
        recordings.append({"file": audio, "text": text, "words": words, "cpu": cpu, "wall": wall})
    return {"recordings": recordings, "loadCpu": load}


def detect_faster_whisper(repo, files, threads):
    """The language faster-whisper's own detector tells for each file (int8)."""
    from faster_whisper import WhisperModel

    work = os.environ.get("PELLAVO_WHISPER_BENCH", os.path.expanduser("~/.cache/pellavo/whisper-bench"))
    folder = os.path.join(work, "ct2", repo.replace("/", "_") + "-int8")
    if not os.path.exists(os.path.join(folder, "model.bin")):
        from ctranslate2.converters import TransformersConverter

        TransformersConverter(repo, copy_files=["tokenizer.json", "preprocessor_config.json"]).convert(
            folder, quantization="int8", force=True
        )
    model = WhisperModel(folder, device="cpu", compute_type="int8", cpu_threads=threads, num_workers=1)
    out = []
    for audio in files:
        _, info = model.transcribe(read16k(audio), task="transcribe", beam_size=1)
        out.append({"file": audio, "language": info.language})
    return {"recordings": out}


def load_whisper_cpp():
    """pywhispercpp built from source names its build folder as the libraries'
    run path, and that folder is gone once pip is done: the libraries it
    installed beside the module are loaded first, by their own names."""
    import ctypes
    import importlib.util

    folder = os.path.dirname(os.path.dirname(importlib.util.find_spec("pywhispercpp").origin))
    for name in ["libggml-base.so.0", "libggml-cpu.so.0", "libggml.so.0", "libwhisper.so.1"]:
        path = os.path.join(folder, name)
        if os.path.exists(path):
            ctypes.CDLL(path, mode=ctypes.RTLD_GLOBAL)
    from pywhispercpp.model import Model

    return Model


def run_whisper_cpp(repo, files, language, threads):
    load = time.process_time()
    Model = load_whisper_cpp()
    work = os.environ.get("PELLAVO_WHISPER_BENCH", os.path.expanduser("~/.cache/pellavo/whisper-bench"))
    path = os.path.join(work, "ggml", repo.replace("/", "_"), "ggml-model.bin")
    if not os.path.exists(path):
        raise SystemExit("no whisper.cpp model at %s (run.sh converts it)" % path)
    model = Model(path, redirect_whispercpp_logs_to=None, n_threads=threads, language=language, translate=False,
                  print_progress=False, print_realtime=False, print_timestamps=False)
    load = time.process_time() - load
    recordings = []
    for audio in files:
        samples = read16k(audio)
        cpu, wall = time.process_time(), time.perf_counter()
        segments = model.transcribe(samples)
        cpu, wall = time.process_time() - cpu, time.perf_counter() - wall
        words = []
        # pywhispercpp strips each segment's text: they are joined with a blank.
        text = " ".join(segment.text for segment in segments)
        for segment in segments:
            # Segment times are in hundredths of a second.
            words += [{"word": w, "start": segment.t0 / 100.0, "end": segment.t1 / 100.0} for w in segment.text.split()]
        recordings.append({"file": audio, "text": text, "words": words, "cpu": cpu, "wall": wall})
    return {"recordings": recordings, "loadCpu": load}


def main():
    kind, repo, language, threads = sys.argv[1:5]
    files = sys.argv[5:]
    threads = int(threads)
    os.environ.setdefault("OMP_NUM_THREADS", str(threads))
    if kind == "detect-faster-whisper":
        result = detect_faster_whisper(repo, files, threads)
    elif kind == "whisper.cpp":
        result = run_whisper_cpp(repo, files, language, threads)
    elif kind.startswith("faster-whisper-"):
        # "-beam5": its default beam search instead of greedy decoding.
        compute, _, beam = kind[len("faster-whisper-"):].partition("-beam")
        result = run_faster_whisper(repo, files, language, threads, compute, int(beam) if beam else 1)
    else:
        result = (run_transformers if kind == "transformers" else run_onnxruntime)(repo, files, language, threads)
    print(json.dumps(result))


if __name__ == "__main__":
    main()
