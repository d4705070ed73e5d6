"""Runs our engine and the reference on a folder of real recordings with
their transcripts, for every use, model and language, in interleaved rounds,
and prints the word errors and CPU seconds side by side (run.sh sets it up;
see there).

The corpus folder holds one folder per language (two letters: en, tr …),
each with recordings NAME.wav (16 kHz mono) and their transcripts NAME.txt.
Recordings shorter than --take-seconds are joined in their order into takes
of about that length, with a second of quiet between them, as a streamer
speaks sentence after sentence with pauses; a longer recording is a take of
its own. Each take is transcribed whole (use "file": our engine with the
options of the silence cutter, the shorts finder and the transcripts) and
fed to the live captions' recogniser 100 ms at a time (use "live"; "paced"
feeds it at the microphone's pace).
`transformers` has no live path: its whole-take transcription is the
reference of both uses.

Word errors: (substitutions + deletions + insertions) / the transcript's
words, over all takes of a language, after both texts are normalised the
same way (see normal_words)."""

import argparse
import json
import os
import statistics
import subprocess
import sys
import unicodedata

import spoken_numbers

HERE = os.path.dirname(os.path.abspath(__file__))
RATE = 16000
GAP = 1.0  # seconds of quiet between the recordings of a take

# What the speech paths are asked to reach, in per cent (use, language, model sizes it applies to).
TARGETS = {("live", "en"): 6.0, ("live", "tr"): 25.0, ("file", "tr"): 15.0}
SIZES = ["tiny", "base", "small", "medium", "large"]


def size_of(model):
    """The size a model's name stands for: "large-v3-turbo" is a large one."""
    return SIZES.index(model.split("-")[0])

TARGET_FROM = {("live", "en"): "tiny", ("live", "tr"): "tiny", ("file", "tr"): "small"}

APOSTROPHES = "'’‘ʼ`´"


def normal_words(text, language):
    """The words of `text` as they are compared: lower case by the
    language's own rules (Turkish I is ı and İ is i), without punctuation,
    the apostrophe of a suffix dropped (Türkiye'de and Türkiyede are the
    same word), a circumflex taken off in Turkish (hâlâ, hala), numbers in
    digits ("on yedi" is 17, "40.000" is 40000: see spoken_numbers)."""
    text = unicodedata.normalize("NFC", text)
    if language == "tr":
        text = text.replace("I", "ı").replace("İ", "i")
    else:
        text = text.replace("İ", "i")
    text = text.lower()
    if language == "tr":
        text = unicodedata.normalize("NFC", "".join(c for c in unicodedata.normalize("NFD", text) if c != "\u0302"))
    text = spoken_numbers.before_splitting(text, language)
    for a in APOSTROPHES:
        text = text.replace(a, "")
    text = "".join(c if c.isalnum() else " " for c in text)
    return spoken_numbers.as_digits(text.split(), language)


def word_errors(ref, hyp):
    """Edit distance of two word lists."""
    row = list(range(len(hyp) + 1))
    for i, r in enumerate(ref, 1):
        prev, row[0] = row[0], i
        for j, h in enumerate(hyp, 1):
            cur = min(row[j] + 1, row[j - 1] + 1, prev + (r != h))
            prev, row[j] = row[j], cur
    return row[-1]


def text_of(recording):
    if recording.get("text"):
        return recording["text"]
    return "".join(w["word"] for w in recording.get("words", []))


def build_takes(corpus, work, take_seconds, languages):
    """Per language: [(take.wav, transcript, seconds, recordings)]."""
    import numpy as np
    import soundfile

    takes = {}
    for language in sorted(os.listdir(corpus)):
        folder = os.path.join(corpus, language)
        if not os.path.isdir(folder) or (languages and language not in languages):
            continue
        names = sorted(n[:-4] for n in os.listdir(folder) if n.endswith(".wav") and os.path.exists(os.path.join(folder, n[:-4] + ".txt")))
        if not names:
            continue
        groups, group, length = [], [], 0.0
        for name in names:
            samples, rate = soundfile.read(os.path.join(folder, name + ".wav"), dtype="float32", always_2d=True)
            if rate != RATE:
                raise SystemExit("the corpus's recordings are 16 kHz: %s/%s.wav" % (folder, name))
            with open(os.path.join(folder, name + ".txt"), encoding="utf-8") as f:
                text = f.read().strip()
            seconds = len(samples) / RATE
            if group and length + GAP + seconds > take_seconds:
                groups.append(group)
                group, length = [], 0.0
            group.append((samples.mean(axis=1), text))
            length += seconds + (GAP if len(group) > 1 else 0)
        if group:
            groups.append(group)
        # A folder of the corpus's own: runs of two corpora at once would
        # otherwise read each other's takes.
        folder_of_takes = os.path.join(work, "takes", os.path.basename(os.path.normpath(corpus)))
        os.makedirs(folder_of_takes, exist_ok=True)
        takes[language] = []
        for k, group in enumerate(groups):
            gap = np.zeros(int(GAP * RATE), dtype=np.float32)
            parts = []
            for i, (samples, _) in enumerate(group):
                if i:
                    parts.append(gap)
                parts.append(samples)
            sound = np.concatenate(parts)
            path = os.path.join(folder_of_takes, "%s-%02d.wav" % (language, k + 1))
            soundfile.write(path, sound, RATE, subtype="PCM_16")
            takes[language].append((path, " ".join(t for _, t in group), len(sound) / RATE, len(group)))
    return takes


def run(command, cpus):
    done = subprocess.run(["taskset", "-c", cpus] + command, capture_output=True, text=True)
    line = (done.stdout.strip().splitlines() or ["{}"])[-1]
    try:
        result = json.loads(line)
    except json.JSONDecodeError:
        result = {}
    if done.returncode != 0 or "error" in result or "recordings" not in result:
        why = result.get("error") or (done.stderr.strip().splitlines()[-1:] or ["status %d" % done.returncode])[0]
        return {"error": why}
    return result


def errors_of(result, takes, language):
    errors = words = 0
    for recording, (_, transcript, _, _) in zip(result["recordings"], takes):
        ref = normal_words(transcript, language)
        errors += word_errors(ref, normal_words(text_of(recording), language))
        words += len(ref)
    return errors, words


def music_words_of(result, takes, language):
    """Words written over the recordings with an empty transcript (music
    only), and how many such recordings there are."""
    words = count = 0
    for recording, (_, transcript, _, _) in zip(result["recordings"], takes):
        if not normal_words(transcript, language):
            words += len(normal_words(text_of(recording), language))
            count += 1
    return words, count


def latency_of(result):
    """The median seconds from a word's end in the sound to its caption
    settling (live uses only; None when the run has no such times)."""
    waits = sorted(w["settled"] - w["end"] for x in result["recordings"] for w in x.get("words", []) if "settled" in w)
    return statistics.median(waits) if waits else None


def rescore(folder, takes):
    """The word errors of runs kept with --save, counted again (after a change
    of how words are compared), without running anything."""
    import re

    for name in sorted(os.listdir(folder)):
        m = re.match(r"^(.+)-([a-z]{2})-(file|live|paced)-(.+)-(\d+)\.json$", name)
        if not m or m.group(2) not in takes:
            continue
        with open(os.path.join(folder, name)) as f:
            r = json.load(f)
        if "error" in r:
            print("%-48s failed: %s" % (name, r["error"]))
            continue
        e, n = errors_of(r, takes[m.group(2)], m.group(2))
        print("%-48s %5.1f %% word errors (%d of %d words)" % (name, 100.0 * e / max(n, 1), e, n))


def detect(a, takes, python):
    """Per model and language: how many of the set's short clips and takes
    each detector tells right, and how many ours finds no speech in."""
    print("\nlanguage detection (right of all; ours' \"no speech\" in brackets)")
    for model in a.model:
        for language, list_ in takes.items():
            folder = os.path.join(a.corpus, "short", language)
            shorts = sorted(os.path.join(folder, n) for n in os.listdir(folder) if n.endswith(".wav")) if os.path.isdir(folder) else []
            speech = shorts + [t[0] for t in list_ if normal_words(t[1], language)]
            if not speech:
                continue
            ours = run([a.ours, "--detect", os.path.join(a.models, "openai_whisper-" + model)] + speech, a.cpus)
            ref = run([python, os.path.join(HERE, "reference.py"), "detect-faster-whisper", "openai/whisper-" + model, "-",
                       str(a.cores)] + speech, a.cpus)
            def right(r):
                return sum(x["language"] == language for x in r["recordings"]) if "error" not in r else None
            silent = sum(not x["language"] for x in ours["recordings"]) if "error" not in ours else 0
            print("%-5s %-4s  ours %s of %d (%d)  faster-whisper %s of %d   (%d short clips of 2–3 s)"
                  % (model, language, right(ours) if right(ours) is not None else ours.get("error"), len(speech), silent,
                     right(ref) if right(ref) is not None else ref.get("error"), len(speech), len(shorts)), flush=True)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--ours", help="the whisper_words_bench tool")
    p.add_argument("--models", help="folder with one folder per model (openai_whisper-tiny …)")
    p.add_argument("--corpus", required=True, help="folder of LANGUAGE/NAME.wav with NAME.txt")
    p.add_argument("--work", required=True, help="folder for the takes")
    p.add_argument("--model", action="append", help="tiny, base, small …")
    p.add_argument("--rescore", metavar="FOLDER", help="count the word errors of the runs kept in FOLDER (--save) again")
    p.add_argument("--uses", default="file,live")
    p.add_argument("--languages", default="", help="comma-separated; empty: every language folder")
    p.add_argument("--take-seconds", type=float, default=60.0)
    p.add_argument("--cores", type=int, default=2)
    # Cores 0 and 1 are left to the machine's own timing runs.
    p.add_argument("--cpus", default="2,3", help="the cores the runs are pinned to (taskset -c)")
    p.add_argument("--rounds", type=int, default=3)
    p.add_argument("--sides", default="ours,transformers")
    p.add_argument("--detect", action="store_true",
                   help="also count the languages ours and faster-whisper's detector tell for short/LANGUAGE/*.wav and the takes")
    p.add_argument("--save", help="folder to keep every run's result in, as MODEL-LANGUAGE-USE-SIDE-ROUND.json")
    a = p.parse_args()
    sides = a.sides.split(",")
    uses = a.uses.split(",")
    languages = [x for x in a.languages.split(",") if x]
    python = sys.executable

    takes = build_takes(a.corpus, a.work, a.take_seconds, languages)
    if a.rescore:
        rescore(a.rescore, takes)
        return
    if not (a.ours and a.models and a.model):
        p.error("--ours, --models and --model are needed to run")
    print("corpus %s" % a.corpus)
    for language, list_ in takes.items():
        words = sum(len(normal_words(t, language)) for _, t, _, _ in list_)
        print(
            "  %s: %d recordings in %d takes, %.0f s of sound, %d words"
            % (language, sum(n for *_, n in list_), len(list_), sum(s for _, _, s, _ in list_), words)
        )
    print("cores %s (%d), %d rounds" % (a.cpus, a.cores, a.rounds), flush=True)
    if "ours" in sides:
        # What the studio would pick here among the models run, by its own live measurement on these cores.
        folders = [os.path.join(a.models, "openai_whisper-" + m) for m in sorted(a.model, key=size_of, reverse=True)]
        done = subprocess.run(["taskset", "-c", a.cpus, a.ours, "--choose"] + folders, capture_output=True, text=True)
        try:
            chosen = json.loads((done.stdout.strip().splitlines() or ["{}"])[-1])
            runs = ", ".join("%s %.0f %% of a core, p50 %.2f s" % (r["variant"].split("/")[-1], 100 * r["cpu"], r["latency"])
                             for r in chosen["live"]["runs"])
            print("chosen on these cores: live %s (%s; measured: %s), file %s"
                  % (chosen["live"]["variant"], chosen["live"]["reason"], runs, chosen["file"]["variant"]), flush=True)
        except (json.JSONDecodeError, KeyError):
            print("the studio's choice could not be measured: %s" % (done.stdout.strip() or done.stderr.strip()), flush=True)

    results = {}  # (model, language, use, side) -> [result]
    loads = []
    for round_ in range(1, a.rounds + 1):
        for model in a.model:
            for language, list_ in takes.items():
                files = [t[0] for t in list_]
                for use in uses:
                    # Each round starts the sides in turn, so that neither always runs right after the other.
                    order = sides if round_ % 2 else sides[::-1]
                    for side in order:
                        if side != "ours" and use != "file":
                            continue  # the references have no live path; their whole-take run stands for both
                        if side == "ours":
                            cmd = [a.ours, "--use", use, os.path.join(a.models, "openai_whisper-" + model), language] + files
                        elif side == "ours-8bit":
                            cmd = [a.ours, "--use", use, "--eight-bit", os.path.join(a.models, "openai_whisper-" + model), language] + files
                        elif side in ("ours-8bit-decoder", "ours-8bit-half-decoder"):
                            decoder = "eight" if side == "ours-8bit-decoder" else "half"
                            cmd = [a.ours, "--use", use, "--eight-bit", "--decoder", decoder,
                                   os.path.join(a.models, "openai_whisper-" + model), language] + files
                        elif side in ("transformers", "whisper.cpp") or side.startswith("faster-whisper-"):
                            cmd = [python, os.path.join(HERE, "reference.py"), side, "openai/whisper-" + model, language, str(a.cores)] + files
                        else:
                            if model != "base":
                                continue  # of the ONNX exports the hub's cache serves whisper-base's only
                            cmd = [python, os.path.join(HERE, "reference.py"), "onnxruntime", "onnx-community/whisper-base", language, str(a.cores)] + files
                        load = os.getloadavg()
                        loads.append(load[0])
                        r = run(cmd, a.cpus)
                        results.setdefault((model, language, use, side), []).append(r)
                        if a.save:
                            os.makedirs(a.save, exist_ok=True)
                            with open(os.path.join(a.save, "%s-%s-%s-%s-%d.json" % (model, language, use, side, round_)), "w") as f:
                                json.dump(r, f)
                        if "error" in r:
                            shown = r["error"]
                        else:
                            e, n = errors_of(r, list_, language)
                            shown = "%6.1f CPU-s  %5.1f %% word errors" % (sum(x["cpu"] for x in r["recordings"]), 100.0 * e / max(n, 1))
                            if latency_of(r) is not None:
                                shown += "  p50 caption latency %.2f s" % latency_of(r)
                        print(
                            "round %d  load %5.1f  %-5s %s %-4s %-12s %s" % (round_, load[0], model, language, use, side, shown),
                            flush=True,
                        )

    if a.detect:
        detect(a, takes, python)

    if not loads:
        return
    print("\nload average (1 min) at the runs' starts: min %.1f, median %.1f, max %.1f on %d cores"
          % (min(loads), statistics.median(loads), max(loads), os.cpu_count()))
    print("\nword errors in %, CPU seconds (median of the rounds) for the whole corpus of the language;")
    print("ref = transformers' whole-take transcription with the same model (its only path)\n")
    print("use  model lang  ours WER  ref WER   diff   target   ours CPU   ref CPU  ours/ref  ours CPU per s of sound  p50 latency s")
    for use in uses:
        for model in a.model:
            for language, list_ in takes.items():
                seconds = sum(s for _, _, s, _ in list_)
                ours = [r for r in results.get((model, language, use, "ours"), []) if "error" not in r]
                refs = [r for r in results.get((model, language, "file", "transformers"), []) if "error" not in r]
                if not ours:
                    last = results.get((model, language, use, "ours"), [{"error": "not run"}])[-1]
                    print("%-4s %-5s %-4s  ours failed: %s" % (use, model, language, last.get("error")))
                    continue
                e, n = errors_of(ours[0], list_, language)
                wer = 100.0 * e / max(n, 1)
                cpu = statistics.median(sum(x["cpu"] for x in r["recordings"]) for r in ours)
                ref_wer = ref_cpu = None
                if refs:
                    re_, rn = errors_of(refs[0], list_, language)
                    ref_wer = 100.0 * re_ / max(rn, 1)
                    ref_cpu = statistics.median(sum(x["cpu"] for x in r["recordings"]) for r in refs)
                target = TARGETS.get((use, language))
                applies = target is not None and size_of(model) >= size_of(TARGET_FROM[(use, language)])
                latency = latency_of(ours[0])
                print(
                    "%-4s %-5s %-4s  %7.1f  %7s  %6s  %7s  %8.1f  %8s  %8s  %.3f  %s"
                    % (
                        use,
                        model,
                        language,
                        wer,
                        "%.1f" % ref_wer if ref_wer is not None else "—",
                        "%+.1f" % (wer - ref_wer) if ref_wer is not None else "—",
                        ("≤ %.0f %s" % (target, "met" if wer <= target else "NOT met")) if applies else "",
                        cpu,
                        "%.1f" % ref_cpu if ref_cpu is not None else "—",
                        "%.2f×" % (cpu / ref_cpu) if ref_cpu else "—",
                        cpu / seconds,
                        "%.2f" % latency if latency is not None else "",
                    )
                )

    # Every side's figures, wall time included: what a user waits for.
    print("\nside                    model lang   WER %   CPU s  (min–max)      wall s  (min–max)      music words  (median of the rounds)")
    for side in sides:
        for model in a.model:
            for language, list_ in takes.items():
                rs = [r for r in results.get((model, language, "file", side), []) if "error" not in r]
                if not rs:
                    continue
                e, n = errors_of(rs[0], list_, language)
                cpus = [sum(x["cpu"] for x in r["recordings"]) for r in rs]
                walls = [sum(x["wall"] for x in r["recordings"]) for r in rs]
                music, stretches = music_words_of(rs[0], list_, language)
                print("%-23s %-5s %-4s  %6.1f  %6.1f  (%6.1f–%6.1f)  %6.1f  (%6.1f–%6.1f)  %s"
                      % (side, model, language, 100.0 * e / max(n, 1), statistics.median(cpus), min(cpus), max(cpus),
                         statistics.median(walls), min(walls), max(walls),
                         "%d over %d" % (music, stretches) if stretches else "—"))


if __name__ == "__main__":
    main()
