#!/usr/bin/env python3
"""Makes the broadcast bench set from the real speech of fetch-corpus.sh and
the real music of fetch-music.sh: what a studio's recordings hold besides
clean speech.

Per language (en, tr) it writes into DEST/LANGUAGE/:
- take-NN.wav: speech clips one after another over a bed of music that runs
  under them and alone between them (4 s), with a room's noise under all;
  the take opens on 6 s of music and its last sentence ends in 20 s of it;
  take-NN.txt holds the clips' transcripts joined.
- music-NN.wav: 20 to 30 s of music with the room's noise and no speech;
  music-NN.txt is empty, so every word written there counts as an error
  and as a word over music.
and into DEST/short/LANGUAGE/: 2 to 3 s of one clip's continuous speech,
for language detection (no transcript: the cut falls inside words).

The room noise is made here (a low rumble and a hiss about 50 dB under full
scale), not recorded. The choice of clips, tracks and offsets is fixed by a
seed, so that the set is the same everywhere.

    broadcast-set.py SPEECH-CORPUS MUSIC DEST
"""

import os
import sys

import numpy as np
import soundfile

RATE = 16000
CLIPS_PER_TAKE = 6
TAKES = 3
MUSIC_STRETCHES = 3
SHORTS = 6
INTRO, BETWEEN, OUTRO = 6.0, 4.0, 20.0
BED_UNDER_SPEECH_DB = -15.0  # the music bed's level against the speech's
MUSIC_ALONE_DBFS = -20.0


def rms(x):
    return float(np.sqrt(np.mean(np.square(x, dtype=np.float64)))) if len(x) else 0.0


def voiced_part(x):
    """The clip from its first to its last voiced 20 ms frame."""
    frame = RATE // 50
    n = len(x) // frame
    if n == 0:
        return x
    levels = np.sqrt(np.mean(np.square(x[: n * frame].reshape(n, frame), dtype=np.float64), axis=1))
    loud = np.percentile(levels, 95)
    on = np.nonzero(levels > loud * 0.1)[0]
    if len(on) == 0:
        return x
    return x[on[0] * frame : (on[-1] + 1) * frame]


def room_noise(rng, count):
    hiss = rng.standard_normal(count) * 10 ** (-55 / 20)
    rumble = np.cumsum(rng.standard_normal(count))
    rumble -= np.convolve(rumble, np.ones(400) / 400, mode="same")
    rumble *= 10 ** (-52 / 20) / max(rms(rumble), 1e-9)
    return (hiss + rumble).astype(np.float32)


def read(path):
    x, rate = soundfile.read(path, dtype="float32", always_2d=True)
    if rate != RATE:
        raise SystemExit("16 kHz expected: " + path)
    return x.mean(axis=1)


def music_piece(rng, tracks, seconds):
    track = tracks[rng.integers(len(tracks))]
    count = int(seconds * RATE)
    # Away from the tracks' quiet openings and endings.
    start = int(rng.integers(20 * RATE, max(20 * RATE + 1, len(track) - count - 20 * RATE)))
    return track[start : start + count].copy()


def main():
    corpus, music, dest = sys.argv[1:4]
    rng = np.random.default_rng(20270103)
    tracks = [read(os.path.join(music, n)) for n in sorted(os.listdir(music)) if n.endswith(".wav")]
    if not tracks:
        raise SystemExit("no music in " + music)
    for language in ("en", "tr"):
        folder = os.path.join(corpus, language)
        if not os.path.isdir(folder):
            continue
        names = sorted(n[:-4] for n in os.listdir(folder) if n.endswith(".wav") and os.path.exists(os.path.join(folder, n[:-4] + ".txt")))
        picked = [names[i] for i in rng.permutation(len(names))[: TAKES * CLIPS_PER_TAKE + SHORTS]]
        out = os.path.join(dest, language)
        os.makedirs(out, exist_ok=True)
        for t in range(TAKES):
            clips = picked[t * CLIPS_PER_TAKE : (t + 1) * CLIPS_PER_TAKE]
            sounds, texts = [], []
            for name in clips:
                sounds.append(voiced_part(read(os.path.join(folder, name + ".wav"))))
                with open(os.path.join(folder, name + ".txt"), encoding="utf-8") as f:
                    texts.append(f.read().strip())
            speech_level = float(np.median([rms(s) for s in sounds]))
            parts = [np.zeros(int(INTRO * RATE), np.float32)]
            for i, s in enumerate(sounds):
                if i:
                    parts.append(np.zeros(int(BETWEEN * RATE), np.float32))
                parts.append(s)
            parts.append(np.zeros(int(OUTRO * RATE), np.float32))
            speech = np.concatenate(parts)
            bed = music_piece(rng, tracks, len(speech) / RATE + 0.01)[: len(speech)]
            bed *= speech_level * 10 ** (BED_UNDER_SPEECH_DB / 20) / max(rms(bed), 1e-9)
            take = speech + bed + room_noise(rng, len(speech))
            take /= max(1.0, float(np.max(np.abs(take))) / 0.98)
            base = os.path.join(out, "take-%02d" % (t + 1))
            soundfile.write(base + ".wav", take, RATE, subtype="PCM_16")
            with open(base + ".txt", "w", encoding="utf-8") as f:
                f.write(" ".join(texts) + "\n")
        for m in range(MUSIC_STRETCHES):
            piece = music_piece(rng, tracks, float(rng.uniform(20, 30)))
            piece *= 10 ** (MUSIC_ALONE_DBFS / 20) / max(rms(piece), 1e-9)
            piece = piece + room_noise(rng, len(piece))
            piece /= max(1.0, float(np.max(np.abs(piece))) / 0.98)
            base = os.path.join(out, "music-%02d" % (m + 1))
            soundfile.write(base + ".wav", piece, RATE, subtype="PCM_16")
            open(base + ".txt", "w").close()
        shorts = os.path.join(dest, "short", language)
        os.makedirs(shorts, exist_ok=True)
        for k, name in enumerate(picked[TAKES * CLIPS_PER_TAKE :]):
            s = voiced_part(read(os.path.join(folder, name + ".wav")))
            seconds = min(len(s) / RATE, float(rng.uniform(2.0, 3.0)))
            s = s[: int(seconds * RATE)] + room_noise(rng, int(seconds * RATE))
            soundfile.write(os.path.join(shorts, "short-%02d.wav" % (k + 1)), s, RATE, subtype="PCM_16")
    with open(os.path.join(dest, "SOURCES.md"), "w", encoding="utf-8") as f:
        f.write(
            "# The Whisper bench's broadcast set\n\n"
            "Made by bench/whisper/broadcast-set.py from the Common Voice clips of\n"
            "%s (CC0 1.0) and the music of %s (GPL-2+; see its SOURCES.md).\n"
            "The room noise is generated.\n" % (corpus, music)
        )
    print(dest)


if __name__ == "__main__":
    main()
