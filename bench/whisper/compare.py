"""Runs our engine and the references on every fixture, model and core
count, in interleaved rounds, and prints them side by side (run.sh sets it
up; see there)."""

import argparse
import bisect
import difflib
import json
import os
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def normal(word):
    return "".join(c for c in word.casefold() if c.isalnum())


def words_of(result):
    return [w for w in result.get("words", []) if normal(w["word"])]


# A word of ours is only taken for a reference word when it starts this
# close to it: the long take repeats one talk, and a matcher blind to time
# pairs a window's words with the same words one repetition away.
NEAR = 5.0


def matched_pairs(a, b, ref, ours):
    """Index pairs of a longest common subsequence of the word lists `a`
    (the reference's) and `b` (ours), words pairing only when they start
    within NEAR seconds of each other where both have times."""
    timed = all(w.get("start") is not None for w in ref) and all(w.get("start") is not None for w in ours)
    if not timed:
        matcher = difflib.SequenceMatcher(a=a, b=b, autojunk=False)
        return [(blk.a + k, blk.b + k) for blk in matcher.get_matching_blocks() for k in range(blk.size)]
    # Hunt and Szymanski: the pairs that may match, each reference word's in
    # falling order of ours, then a longest strictly rising run of ours.
    by_word = {}
    for j, w in enumerate(b):
        by_word.setdefault(w, []).append(j)
    tails, chain = [], []
    for i, w in enumerate(a):
        for j in reversed(by_word.get(w, [])):
            if abs(ours[j]["start"] - ref[i]["start"]) > NEAR:
                continue
            at = bisect.bisect_left(tails, j)
            node = (i, j, chain[at - 1] if at > 0 else None)
            if at == len(tails):
                tails.append(j)
                chain.append(node)
            else:
                tails[at] = j
                chain[at] = node
    pairs, node = [], chain[-1] if chain else None
    while node is not None:
        pairs.append((node[0], node[1]))
        node = node[2]
    return pairs[::-1]


def agreement(ours, ref):
    """Share of the reference's words that ours has in the same order, and
    the share of those matched words whose start lies within 0.2 s."""
    a = [normal(w["word"]) for w in ref]
    b = [normal(w["word"]) for w in ours]
    if not a:
        return (1.0 if not b else 0.0), None
    matched, close, timed = 0, 0, 0
    for i, j in matched_pairs(a, b, ref, ours):
        matched += 1
        r, o = ref[i], ours[j]
        if r.get("start") is not None and o.get("start") is not None:
            timed += 1
            close += abs(r["start"] - o["start"]) <= 0.2
    share = matched / max(len(a), len(b))
    return share, (close / timed if timed else None)


def run(command, cpus):
    taskset = ["taskset", "-c", cpus]
    done = subprocess.run(taskset + command, capture_output=True, text=True)
    line = (done.stdout.strip().splitlines() or ["{}"])[-1]
    try:
        result = json.loads(line)
    except json.JSONDecodeError:
        result = {}
    if done.returncode != 0 or "error" in result or "words" not in result:
        why = result.get("error") or done.stderr.strip().splitlines()[-1:] or ["status %d" % done.returncode]
        return {"error": why if isinstance(why, str) else why[0]}
    return result


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--ours", required=True, help="the whisper_words_bench tool")
    p.add_argument("--models", required=True, help="folder with one folder per model (openai_whisper-tiny …)")
    p.add_argument("--fixture", action="append", required=True, help="NAME:LANGUAGE:FILE.wav")
    p.add_argument("--model", action="append", required=True, help="tiny, base …")
    p.add_argument("--cores", default="2,8")
    # Cores 0 and 1 are left to the machine's own timing runs.
    p.add_argument("--cpus", default="2=2,3;8=4-11", help="per core count, the cores it runs on (taskset -c)")
    p.add_argument("--rounds", type=int, default=3)
    p.add_argument("--sides", default="ours,transformers,onnxruntime")
    p.add_argument("--save", help="folder to keep every run's result in, as MODEL-FIXTURE-CORES-SIDE-ROUND.json")
    a = p.parse_args()
    sides = a.sides.split(",")
    cores = [int(c) for c in a.cores.split(",")]
    cpus = dict(item.split("=", 1) for item in a.cpus.split(";"))
    cpus = {int(n): c for n, c in cpus.items()}
    python = sys.executable
    results = {}  # (model, fixture, cores, side) -> [result]
    for round_ in range(1, a.rounds + 1):
        load = os.getloadavg()
        print("round %d · load average %.2f %.2f %.2f" % (round_, *load), flush=True)
        for model in a.model:
            for fixture in a.fixture:
                name, language, path = fixture.split(":", 2)
                for n in cores:
                    for side in sides:
                        if side == "ours":
                            cmd = [a.ours, os.path.join(a.models, "openai_whisper-" + model), path, language]
                        elif side == "transformers":
                            cmd = [python, os.path.join(HERE, "reference.py"), "transformers", "openai/whisper-" + model, path, language, str(n)]
                        else:
                            if model != "base":
                                continue  # the hub has the ONNX export of whisper-base only
                            cmd = [python, os.path.join(HERE, "reference.py"), "onnxruntime", "onnx-community/whisper-base", path, language, str(n)]
                        r = run(cmd, cpus.get(n, "2-%d" % (n + 1)))
                        results.setdefault((model, name, n, side), []).append(r)
                        if a.save:
                            os.makedirs(a.save, exist_ok=True)
                            with open(os.path.join(a.save, "%s-%s-%d-%s-%d.json" % (model, name, n, side, round_)), "w") as f:
                                json.dump(r, f)
                        cpu = "%.1f s" % r["cpu"] if "cpu" in r else r.get("error", "?")
                        print("  %-5s %-10s %d cores %-12s %s" % (model, name, n, side, cpu), flush=True)

    print("\nmodel fixture    cores side          CPU (median)  words  agree   start±0.2s  ours/ref CPU")
    for model in a.model:
        for fixture in a.fixture:
            name = fixture.split(":", 1)[0]
            for n in cores:
                ref = results.get((model, name, n, "transformers"), [{}])[-1]
                med = {}
                for side in sides:
                    runs = [r for r in results.get((model, name, n, side), []) if "cpu" in r]
                    if runs:
                        med[side] = statistics.median(r["cpu"] for r in runs)
                for side in sides:
                    runs = results.get((model, name, n, side))
                    if not runs:
                        continue
                    last = runs[-1]
                    if "error" in last:
                        print("%-5s %-10s %5d %-12s  %s" % (model, name, n, side, last["error"]))
                        continue
                    agree, starts = ("", "")
                    if side != "transformers" and "words" in ref:
                        share, close = agreement(words_of(last), words_of(ref))
                        agree = "%5.1f %%" % (100 * share)
                        starts = "%5.1f %%" % (100 * close) if close is not None else "  —"
                    ratio = ""
                    if side == "ours":
                        ratio = "  ".join(
                            "%.2f× %s" % (med["ours"] / med[s], s) for s in ("transformers", "onnxruntime") if s in med and med[s] > 0
                        )
                    print(
                        "%-5s %-10s %5d %-12s %9.1f s  %5d  %-7s %-11s %s"
                        % (model, name, n, side, med[side], len(words_of(last)), agree, starts, ratio)
                    )


if __name__ == "__main__":
    main()
