#!/usr/bin/env python3
"""Word errors of live captions beside the file path's, on the broadcast set:
the committed words of live_captions_bench's run (LIVE.json) and of the file
path with the same model (FILE.json), each against the recordings'
transcripts (NAME.txt beside NAME.wav; a music-only recording's is empty, so
every word there is an error), normalised as bench/whisper/compare.py does.

    live-score.py LANGUAGE LIVE.json FILE.json
"""

import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "whisper"))
import compare  # noqa: E402


def score(path, language):
    with open(path) as f:
        result = json.load(f)
    errors = words = music = 0
    for recording in result["recordings"]:
        with open(recording["file"][:-4] + ".txt", encoding="utf-8") as f:
            ref = compare.normal_words(f.read(), language)
        hyp = compare.normal_words(compare.text_of(recording), language)
        errors += compare.word_errors(ref, hyp)
        words += len(ref)
        if not ref:
            music += len(hyp)
    return 100.0 * errors / max(words, 1), music


language, live, file_ = sys.argv[1:4]
live_wer, live_music = score(live, language)
file_wer, file_music = score(file_, language)
print("word errors %s: live %.1f %% (%d words over music alone), file %.1f %% (%d), difference %+.1f points"
      % (language, live_wer, live_music, file_wer, file_music, live_wer - file_wer))
