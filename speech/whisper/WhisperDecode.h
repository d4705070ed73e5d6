#pragma once
// Turning 16 kHz samples into timed words with a mapped Whisper pack: the
// windows of 30 s (within the stretches of voice when asked), greedy decoding with
// the timestamp rules and the temperature fallback, segment times from the
// timestamp tokens and word times from the cross-attention of the alignment
// heads, laid on the audio by dynamic time warping.

#include "speech/whisper/WhisperEngine.h"
#include "speech/whisper/WhisperPack.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

namespace pellavo {

// The encoder's share of the decodings run on the calling thread so far,
// wall and thread CPU seconds: a live pass's own counters tell the encoding
// from the decoding with them.
struct WhisperEncodeTimes {
  double wall = 0;
  double cpu = 0;
};
WhisperEncodeTimes whisperEncodeTimes();
// The calling thread's CPU seconds so far.
double whisperThreadCpuSeconds();
// The decoder's steps of one sampled token each run on the calling thread
// so far: what a window's text costs beyond its encoding and its prompt.
int64_t whisperTokenSteps();

// One decoding attempt of a window, with what the fallback judges it by.
struct WhisperAttempt {
  std::vector<int> tokens;  // sampled, timestamps included, the end token not
  double temperature = 0;
  double avgLogProb = 0;
  double firstLogProb = 0;
  double noSpeechProb = 0;
  double compressionRatio = 0;
  int repeats = 0;      // the longest run of one word or short phrase in its text
  bool looped = false;  // every attempt of the window looped: it gives no words
  bool noSpeech = false;  // taken for a window without speech: it gives no words
  bool unsure = false;    // no attempt of the window passed: the likeliest of them
};

// A window's text between two timestamps, in seconds into the window.
struct WhisperSegment {
  double start = 0, end = 0;
  std::vector<int> tokens;  // text only
};

// What decides where the window after one starts.
struct WhisperWindowEnd {
  int timestampBegin = 0;
  int eot = 0;
  int windowFrames = 0;  // the window's sound, in 10 ms mel frames
  bool more = false;     // sound follows the window
  // The window's 20 ms steps that hold voice; null when not known.
  const std::vector<bool>* voiced = nullptr;
  bool timestamps = true;
  double clipTime = 1.0;
};

// The segments of a window's sampled tokens, added to `segments`; returns
// the frames the next window starts after this one's start.
int whisperSplitWindow(const std::vector<int>& tokens, const WhisperWindowEnd& end, std::vector<WhisperSegment>& segments);

// A decoder may write a window's last sentence as one segment that spans the
// speech after it too (whisper-small did, over the next twenty seconds of a
// take, which were lost): its words, laid on the sound, end long before the
// segment does. Where the window's `voiced` 20 ms steps after `lastWordEnd`
// (seconds into the window), past the word's fading, hold more voice than a
// short word, and its `tokens` of text are fewer than its voice takes, the
// next window starts at that word's end; otherwise at `advance`. In 10 ms
// frames from the window's start.
int whisperUnheardFrom(const std::vector<bool>& voiced, double lastWordEnd, int advance, size_t tokens);

// Whether an attempt is not good enough and the next temperature is tried.
bool whisperNeedsFallback(const WhisperAttempt& attempt, const WhisperOptions& options);
// Whether an attempt's text repeats itself more than speech does: its
// compression ratio past the threshold, or a run of the repeat limit.
bool whisperLoops(const WhisperAttempt& attempt, const WhisperOptions& options);
// How many times in a row the text's most repeated word, phrase of up to
// three words, or piece of two to four letters inside a word is said (case
// and punctuation aside); 0 for no words.
int whisperLongestRepeat(const QString& text);
// Whether a window is taken for silence and its words dropped: its no-speech
// chance past the threshold (the unheard one where given) and its words unlikely.
bool whisperSilent(const WhisperAttempt& attempt, const WhisperOptions& options);
// Whether a window the model finds likely to hold no speech is given up
// after this attempt: one that loops or needs a warmer try. Over music the
// warmer tries only write the same invention again, each at a speech
// window's cost.
bool whisperNoSpeech(const WhisperAttempt& attempt, const WhisperOptions& options);
// Whether a window whose attempts were all unsure is taken for one without
// speech: the model gave it a real chance of holding none (a quarter of the
// no-speech threshold). Over music every temperature is unsure, and the
// likeliest guess is a stock phrase; over speech the model is sure of
// hearing some, even where it cannot make out the words. Over the live
// captions' few seconds the no-speech chance of hard speech and of music
// overlap, so there only a window that gave no words yet, with a no-speech
// chance of half the unheard threshold: over music the model, unsure of
// every word, writes a stock phrase two decodings in a row agree on.
bool whisperUnsureNoSpeech(const WhisperAttempt& attempt, const WhisperOptions& options);

// The decoding attempts one window went through, for the tests and the bench.
using WhisperAttemptLog = std::function<void(const WhisperAttempt&)>;

// Words of `samples` (16 kHz mono). `progress` gets the fraction done and
// the text heard so far. A raised `cancel` ends the work at the next encoder
// layer or decoder step, failing with the code "cancelled".
Result<std::vector<WhisperWord>> whisperTranscribe(const WhisperPack& pack, const std::vector<float>& samples,
                                                   const WhisperOptions& options,
                                                   const std::function<void(double, const QString&)>& progress,
                                                   const WhisperAttemptLog& attempts = {},
                                                   const CancelFlag& cancel = {});

// The same over a sound read twice in blocks: first for where its voice is,
// then for the words, so that only a window's samples are kept. Stretches of
// voice follow one another in the windows; pauses longer than four seconds
// are shortened to four.
Result<std::vector<WhisperWord>> whisperTranscribe(const WhisperPack& pack, const WhisperSound& sound,
                                                   const WhisperOptions& options,
                                                   const std::function<void(double, const QString&)>& progress,
                                                   const WhisperAttemptLog& attempts = {},
                                                   const CancelFlag& cancel = {});

// Where a recording's voice is: its stretches as the windows take them (see
// whisperVoiceChunks), and its length in samples.
struct WhisperVoice {
  std::vector<std::pair<size_t, size_t>> stretches;
  size_t samples = 0;
  // Windows start only before this many samples of the stretches' voice;
  // the voice after it is there for the windows that reach into it.
  size_t windowsBefore = std::numeric_limits<size_t>::max();
  // The sound's level (root mean square) in frames of 20 ms, as found.
  std::vector<float> levels;
  // The level below which a frame is quiet, from the whole recording's
  // levels; NaN: from `levels`. A chunk of a recording carries its
  // recording's, as its own few levels would tell another.
  float quiet = std::numeric_limits<float>::quiet_NaN();
  // The recording's loudest log10 mel value (WhisperMelPeak), which every
  // window's features are floored below; NaN: each window's own.
  float melPeak = std::numeric_limits<float>::quiet_NaN();
};
// Reads `sound` once in blocks for its stretches of voice and its mel peak;
// with `chunkByVoice` off, the whole recording is one stretch.
Result<WhisperVoice> whisperFindVoice(const WhisperPack& pack, const WhisperSound& sound, const WhisperOptions& options);

// Samples of a recording handed over in order, each block with the recording
// sample it begins at; blocks may leave out what lies outside the stretches.
using WhisperPlacedBlock = std::function<void(const float* samples, size_t count, size_t at)>;
using WhisperPlacedSound = std::function<Result<void>(const WhisperPlacedBlock& block)>;
// The words of `voice`'s stretches, decoded in windows as whisperTranscribe
// decodes a whole recording's, timed in the recording. A few of a
// recording's stretches give the words a decoding of them alone gives.
Result<std::vector<WhisperWord>> whisperTranscribeVoice(const WhisperPack& pack, const WhisperPlacedSound& sound,
                                                        const WhisperVoice& voice, const WhisperOptions& options,
                                                        const std::function<void(double, const QString&)>& progress,
                                                        const WhisperAttemptLog& attempts = {},
                                                        const CancelFlag& cancel = {});

// The language the speech of `samples` is in, as its two-letter code: the
// decoder's choice over the first window of voice. Fails when there is no
// voice, or the model knows one language only and says so.
Result<QString> whisperDetectLanguage(const WhisperPack& pack, const std::vector<float>& samples,
                                      const WhisperOptions& options);

// The matrix products' thread count for a transcription with `options`.
int whisperThreads(const WhisperOptions& options);

// The stretches of a recording that hold a voice: pauses of four seconds
// and more (and quiet at either end) are left out but for two seconds on
// either side of the voice, shorter ones stay inside, so that the windows
// follow the decoder's own segment ends and never cut a sentence at a
// guessed pause.
std::vector<std::pair<size_t, size_t>> whisperVoiceChunks(const std::vector<float>& samples);

// The cheapest monotone path through `cost` (rows × columns), as pairs of
// (row, column) from (0, 0) to the last of both.
std::vector<std::pair<int, int>> whisperWarp(const std::vector<float>& cost, int rows, int columns);

}  // namespace pellavo
