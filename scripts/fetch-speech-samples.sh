#!/usr/bin/env bash
# Fetches short recordings of real people for the speech tests, each with
# its transcript, into the test cache beside the test models:
#   ${PELLAVO_TEST_MODELS:-$HOME/.cache/pellavo/test-models}/speech-samples/
#     turkish.wav  turkish.txt   "Hükümet ayrıca bir dizi skandal da atlattı." (4.8 s)
#     english.wav  english.txt   "As he sat there thinking, he sensed movement above him." (4.6 s)
#   clips/en/NAME.wav, NAME.txt               nine English sentences of different people,
#                                             the English one among them (3 to 5.5 s each)
# 16 kHz mono WAV. All are Mozilla Common Voice 6.1 clips (CC0 1.0), read from
# the same repository and checked against the same digests as the Whisper
# bench's recordings (bench/whisper/fetch-corpus.sh, which says where from;
# PELLAVO_SPEECH_CORPUS_GIT names another copy of that repository).
# Prints the folder on success.
# Exit status: 0 ready, 2 the repository cannot be reached, 1 anything else.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
folder=${PELLAVO_TEST_MODELS:-$HOME/.cache/pellavo/test-models}/speech-samples
turkish=tr/clips/common_voice_tr_21450189.mp3
english=en/clips/common_voice_en_84613.mp3
sentences="11289260 178693 18133380 15904453 17840533 20245520 18667111 17247750"
ready() {
  for n in turkish english; do [ -s "$folder/$n.wav" ] && [ -s "$folder/$n.txt" ] || return 1; done
  for n in $sentences; do [ -s "$folder/clips/en/common_voice_en_$n.wav" ] || return 1; done
}
if ! ready; then
  clips=()
  for n in $sentences; do clips+=("en/clips/common_voice_en_$n.mp3"); done
  "$root/bench/whisper/fetch-corpus.sh" "$folder/clips" "$turkish" "$english" "${clips[@]}" > /dev/null
  for n in turkish english; do
    clip=${!n}
    stem=$folder/clips/${clip%%/*}/$(basename "$clip" .mp3)
    cp "$stem.txt" "$folder/$n.txt.part" && mv "$folder/$n.txt.part" "$folder/$n.txt"
    cp "$stem.wav" "$folder/$n.wav.part" && mv "$folder/$n.wav.part" "$folder/$n.wav"
  done
fi
echo "$folder"
