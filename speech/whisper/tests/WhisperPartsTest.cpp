// The Whisper engine's parts that need no decoding: the loop rule, the voice
// chunks and where a long recording is cut for its workers, where a window's
// successor starts, the thread count, the mel filters and the half-precision kernels.

#include "speech/silencecut/SilenceCut.h"
#include "speech/whisper/FloatWave.h"
#include "speech/whisper/WhisperChunks.h"
#include "speech/whisper/WhisperDecode.h"
#include "speech/whisper/WhisperEngine.h"
#include "speech/whisper/WhisperKernels.h"
#include "speech/whisper/WhisperModel.h"
#include "speech/whisper/WhisperNet.h"
#include "speech/whisper/WhisperRecognizer.h"
#include "speech/whisper/testing/TestModel.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace pellavo {
namespace {

// What makes an attempt a loop: its text's compression past the threshold,
// or one word, phrase of up to three words or piece of a word four times in a row.
TEST(WhisperLoops, RepeatsAndCompressionMakeALoop) {
  struct Case {
    const char* text;
    int repeats;
  };
  const Case cases[] = {
      {"", 0},
      {"merhaba", 1},
      {"yiyin yiyin yiyin", 3},
      {"yiyin, Yiyin. yiyin! YİYİN", 4},
      {"afiyet olsun yiyin yiyin yiyin yiyin yiyin yiyin yiyin yiyin yiyin yiyin yiyin", 11},
      {"thank you thank you thank you thank you", 4},
      {"bir iki üç bir iki üç bir iki üç bir iki üç", 4},
      {"bir iki üç dört bir iki üç dört bir iki üç dört bir iki üç dört", 1},
      {"bugün hava çok güzel, yarın da güzel olacak", 1},
      {"-E-K-E-K-E-K-E-K-E", 4},
      {"BİKİKİKİKİKİK", 6},
      {"bonbon kokoreç mamma", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(whisperLongestRepeat(QString::fromUtf8(c.text)), c.repeats);
  }
  WhisperOptions options;
  WhisperAttempt attempt;
  attempt.repeats = 3;
  attempt.compressionRatio = 2.0;
  EXPECT_FALSE(whisperLoops(attempt, options));
  attempt.repeats = 4;
  EXPECT_TRUE(whisperLoops(attempt, options));
  options.repeatLimit = 0;
  EXPECT_FALSE(whisperLoops(attempt, options));
  attempt.compressionRatio = 2.5;
  EXPECT_TRUE(whisperLoops(attempt, options));
}

// Which windows are given up as holding no speech: the reference's rule
// (likely silent and unsure), a likely silent window that loops or needs a
// warmer try, at once, and a whole window unsure at every temperature that
// the model gave a real chance of holding no speech; a live window that gave
// no words yet, at a no-speech chance of less than the usual threshold. A
// sure decoding always stands.
TEST(WhisperNoSpeech, LikelySilentWindowsAreGivenUpNotDecodedAgain) {
  struct Case {
    const char* name;
    double noSpeech, logProb, compression;
    int repeats;
    bool unsure;
    bool silent, givenUp, unsureSilent;
    bool unheardSilent;  // in a live window that gave no words yet
  };
  const Case cases[] = {
      {"speech", 0.02, -0.3, 1.4, 1, false, false, false, false, false},
      {"sure despite the no-speech chance", 0.8, -0.5, 1.4, 1, false, false, false, false, false},
      {"likely silent and unsure", 0.8, -1.4, 1.4, 1, false, true, true, false, true},
      {"likely silent, sure, looping", 0.7, -0.4, 2.6, 6, false, false, true, false, false},
      {"unsure speech, cold", 0.1, -1.3, 1.4, 1, false, false, false, false, false},
      {"a few seconds of music, unsure", 0.52, -1.5, 0.6, 1, false, false, false, false, true},
      {"unsure at every temperature, speech", 0.05, -1.3, 1.4, 1, true, false, false, false, false},
      {"unsure at every temperature, over music", 0.35, -1.2, 0.6, 1, true, false, false, true, false},
  };
  WhisperOptions live = WhisperOptions::forCutting(QStringLiteral("tr"));
  live.audioContext = 300;
  const WhisperOptions options = WhisperOptions::forCutting(QStringLiteral("tr"));
  const WhisperOptions unheard = WhisperRecognizer::windowOptions(QStringLiteral("tr"), 4.0, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WhisperAttempt a;
    a.noSpeechProb = c.noSpeech;
    a.avgLogProb = c.logProb;
    a.firstLogProb = -0.1;
    a.compressionRatio = c.compression;
    a.repeats = c.repeats;
    a.unsure = c.unsure;
    EXPECT_EQ(whisperSilent(a, options), c.silent);
    // An unheard threshold above the usual one never lets a window through.
    WhisperOptions lax = options;
    lax.unheardNoSpeechThreshold = 0.9;
    EXPECT_EQ(whisperSilent(a, lax), c.silent);
    EXPECT_EQ(whisperSilent(a, unheard), c.unheardSilent);
    EXPECT_EQ(whisperNoSpeech(a, options), c.givenUp);
    EXPECT_EQ(whisperUnsureNoSpeech(a, options), c.unsureSilent);
    // A live window of a few seconds is never given up for being unsure.
    EXPECT_FALSE(whisperUnsureNoSpeech(a, live));
  }
}

// A recording is cut only where its voice pauses long: a breath and the
// pause between two sentences stay inside a stretch, a long pause and the
// quiet at either end are left out but for two seconds around the voice; a
// noise floor counts as quiet.
TEST(WhisperVoiceChunks, CutWhereTheVoicePausesLong) {
  constexpr double rate = 16000;
  std::vector<float> audio(90 * 16000);
  std::mt19937 random(3);
  std::uniform_real_distribution<float> floor(-1e-3f, 1e-3f);
  for (size_t i = 0; i < audio.size(); ++i) audio[i] = 0.3f * float(std::sin(double(i) * 0.05));
  auto quiet = [&](double from, double to) {
    for (size_t i = size_t(from * rate); i < size_t(to * rate); ++i) audio[i] = floor(random);
  };
  quiet(0, 3);        // before the talk
  quiet(22, 22.5);    // a breath: stays inside
  quiet(30, 33.5);    // between two sentences: stays inside
  quiet(50, 56);      // a long pause: four seconds of it kept
  quiet(84, 90);      // after the talk
  const auto chunks = whisperVoiceChunks(audio);
  ASSERT_EQ(chunks.size(), 2u);
  const std::pair<double, double> expected[] = {{1, 52}, {54, 86}};
  for (size_t c = 0; c < chunks.size(); ++c) {
    EXPECT_NEAR(double(chunks[c].first) / rate, expected[c].first, 0.03) << c;
    EXPECT_NEAR(double(chunks[c].second) / rate, expected[c].second, 0.03) << c;
  }
  EXPECT_TRUE(whisperVoiceChunks(std::vector<float>(16000)).empty());
  EXPECT_TRUE(whisperVoiceChunks({}).empty());
}

// Where the window after one starts, and which of its segments give words:
// a decoder that stops writing while the window's sound goes on speaking is
// heard again from where it stopped (whisper-medium lost twenty seconds of a
// take there), unless its text holds as much as the window's voice takes
// and only its last timestamp came early (heard again, whisper-small's
// sentence came twice); a window that ends in quiet is done, and a segment over no
// voice at all (large-v3-turbo's last sentence written again over the quiet
// after it) gives no words.
TEST(WhisperWindowSplit, TheNextWindowStartsWhereTheSpeechWasLeft) {
  constexpr int kTs = 50365, kEot = 50257;
  auto ts = [](double seconds) { return kTs + int(std::lround(seconds / 0.02)); };
  // Text tokens stand for words; 20 ms steps of voice from 0 to `until` seconds.
  auto voiceUntil = [](double until, int windowFrames) {
    std::vector<bool> v(size_t(windowFrames / 2));
    for (size_t i = 0; i < v.size(); ++i) v[i] = double(i) * 0.02 < until;
    return v;
  };
  struct Case {
    const char* what;
    std::vector<int> tokens;
    int windowFrames;
    bool more;
    double voiceTo;  // negative: voice not known (the live captions' short windows)
    int advance;
    std::vector<std::pair<double, double>> segments;
  };
  // Seventy words' tokens, what 24 s of speech takes.
  std::vector<int> speech{ts(0)};
  speech.insert(speech.end(), 70, 100);
  speech.push_back(ts(5));
  const Case cases[] = {
      {"ended early by its timestamp, its text enough for the voice", speech, 2424, false, 24.2, 2424, {{0, 5}}},
      {"ended early, voice goes on to the last window's end", {ts(0), 100, 101, ts(5)}, 2424, false, 24.2, 500, {{0, 5}}},
      {"ended early, voice goes on, more sound follows", {ts(0), 100, 101, ts(5)}, 3000, true, 30, 500, {{0, 5}}},
      {"ended early, voice goes on, segments closed before it",
       {ts(0), 100, ts(2), ts(2), 101, ts(5)}, 2424, false, 24.2, 500, {{0, 2}, {2, 5}}},
      {"ended where the voice ends", {ts(0), 100, 101, ts(5)}, 2424, false, 5.3, 2424, {{0, 5}}},
      {"ended early, voice not known", {ts(0), 100, 101, ts(5)}, 2424, false, -1, 2424, {{0, 5}}},
      {"an end at the start says nothing of time", {ts(0), 100, ts(0)}, 2424, false, 24.2, 2424, {{0, 24.24}}},
      {"ended by the edge, more sound follows", {ts(0), 100, ts(29.5)}, 3000, true, 30, 2950, {{0, 29.5}}},
      {"a closed pair, then nothing", {ts(0), 100, ts(5), ts(5)}, 2424, false, 24.2, 500, {{0, 5}}},
      {"unfinished text after the last pair starts the next window",
       {ts(0), 100, ts(10), ts(10), 101, 102}, 3000, true, 30, 1000, {{0, 10}}},
      {"a sentence again over the quiet after the voice",
       {ts(0), 100, 101, 102, 103, 104, 105, 106, ts(26.58), ts(26.58), 100, 101, 102, 103, 104, 105, 106, ts(27.26)},
       2726, false, 26.66, 2726, {{0, 26.58}}},
      {"the same, voice not known",
       {ts(0), 100, 101, 102, 103, 104, 105, 106, ts(26.58), ts(26.58), 100, 101, 102, 103, 104, 105, 106, ts(27.26)},
       2726, false, -1, 2726, {{0, 26.58}, {26.58, 27.26}}},
      {"a short word over voice stays", {ts(0), 100, ts(20), ts(23.5), 101, ts(23.8)}, 2424, false, 24.2, 2424,
       {{0, 20}, {23.5, 23.8}}},
  };
  for (const Case& c : cases) {
    const std::vector<bool> voiced = c.voiceTo >= 0 ? voiceUntil(c.voiceTo, c.windowFrames) : std::vector<bool>();
    WhisperWindowEnd end;
    end.timestampBegin = kTs;
    end.eot = kEot;
    end.windowFrames = c.windowFrames;
    end.more = c.more;
    end.voiced = c.voiceTo >= 0 ? &voiced : nullptr;
    std::vector<WhisperSegment> segments;
    EXPECT_EQ(whisperSplitWindow(c.tokens, end, segments), c.advance) << c.what;
    ASSERT_EQ(segments.size(), c.segments.size()) << c.what;
    for (size_t i = 0; i < segments.size(); ++i) {
      EXPECT_NEAR(segments[i].start, c.segments[i].first, 1e-9) << c.what << " " << i;
      EXPECT_NEAR(segments[i].end, c.segments[i].second, 1e-9) << c.what << " " << i;
    }
  }
}

// A window whose last segment runs on over later speech: its words end
// early, and the voice after them is heard again from the last word's end;
// the fading of a word or a breath after it is no reason to.
TEST(WhisperWindowSplit, SpeechAfterTheLastWordIsHeardAgain) {
  // 20 ms steps of a 20 s window, voiced over the spans given (seconds).
  auto voice = [](std::vector<std::pair<double, double>> spans) {
    std::vector<bool> v(1000);
    for (size_t i = 0; i < v.size(); ++i)
      for (const auto& [from, to] : spans) v[i] = v[i] || (double(i) * 0.02 >= from && double(i) * 0.02 < to);
    return v;
  };
  struct Case {
    const char* what;
    std::vector<bool> voiced;
    double lastWordEnd;
    size_t tokens;
    int advance;
    int expected;
  };
  const Case cases[] = {
      {"two more sentences after the last word", voice({{0, 10}, {12, 15}, {17, 19.6}}), 10.1, 20, 1968, 1010},
      {"the same, but the text holds as much as all that voice takes", voice({{0, 10}, {12, 15}, {17, 19.6}}), 10.1, 60,
       1968, 1968},
      {"the voice ends with the last word", voice({{0, 10.2}}), 10.1, 20, 1968, 1968},
      {"a breath after the last word", voice({{0, 10.2}, {11, 11.3}}), 10.1, 20, 1968, 1968},
      {"the words reach the window's end", voice({{0, 19.6}}), 19.5, 20, 1968, 1968},
      {"voice after the window's advance is the next window's", voice({{0, 10}, {19.7, 20}}), 10.1, 20, 1968, 1968},
      {"voice not known", {}, 10.1, 20, 1968, 1968},
  };
  for (const Case& c : cases)
    EXPECT_EQ(whisperUnheardFrom(c.voiced, c.lastWordEnd, c.advance, c.tokens), c.expected) << c.what;
}

// File work runs its products on every core the process may use, counted
// from its affinity mask (taskset), not on half of them; a count given stays.
TEST(WhisperThreads, FileWorkTakesEveryCoreTheProcessMayUse) {
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  struct Restore {
    cpu_set_t set;
    ~Restore() { sched_setaffinity(0, sizeof set, &set); }
  } restore{before};
  std::vector<int> allowed;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &before)) allowed.push_back(c);
  for (size_t n : {size_t(1), size_t(2), size_t(3), allowed.size()}) {
    if (n > allowed.size()) continue;
    cpu_set_t some;
    CPU_ZERO(&some);
    for (size_t i = 0; i < n; ++i) CPU_SET(allowed[i], &some);
    ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
    EXPECT_EQ(whisperThreads(WhisperOptions::forCutting(QStringLiteral("en"))), int(n)) << n << " cores";
    WhisperOptions given;
    given.threads = 1;
    EXPECT_EQ(whisperThreads(given), 1) << n << " cores";
  }
}

// A long recording's chunks are cut only between stretches of voice, in the
// longest pause near an even share, the nearest of equal ones; a stretch
// longer than a chunk is never cut, and a short tail stays with the chunk before.
TEST(WhisperChunks, CutOnlyBetweenStretchesInTheLongestPauseNearAnEvenShare) {
  struct Stretch {
    double pauseBefore, voice;  // seconds
  };
  struct Case {
    const char* name;
    std::vector<Stretch> stretches;
    std::vector<size_t> starts;
  };
  const auto many = [](int count, double voice, double pause) { return std::vector<Stretch>(size_t(count), {pause, voice}); };
  std::vector<Stretch> longerPause = many(12, 10, 3);
  longerPause[6].pauseBefore = 8;
  std::vector<Stretch> longStretch = many(4, 10, 3);
  longStretch.push_back({3, 100});
  for (const Stretch& s : many(6, 10, 3)) longStretch.push_back(s);
  const Case cases[] = {
      {"no voice", {}, {}},
      {"under two chunks", many(11, 10, 3), {0}},
      {"the longest pause in reach", longerPause, {0, 6}},
      {"equal pauses: the nearest the even share", many(14, 10, 3), {0, 6}},
      {"three chunks", many(17, 10, 3), {0, 6, 12}},
      {"a stretch longer than the reach", longStretch, {0, 5}},
      {"a short tail stays", {{0, 100}, {3, 25}}, {0}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<size_t, size_t>> stretches;
    double at = 0;
    for (const Stretch& s : c.stretches) {
      at += s.pauseBefore;
      stretches.emplace_back(size_t(at * 16000), size_t((at + s.voice) * 16000));
      at += s.voice;
    }
    EXPECT_EQ(whisperChunkStarts(stretches, 60), c.starts) << c.name;
  }
}

// Continuous speech longer than a chunk is cut where it is quietest near
// each even share; what is shorter stays whole.
TEST(WhisperChunks, LongStretchesAreCutAtTheirQuietestNearAnEvenShare) {
  constexpr size_t kFrame = 320, kSecond = 16000;
  struct Case {
    const char* name;
    std::vector<std::pair<size_t, size_t>> stretches;  // seconds
    std::vector<double> quietAt;                        // seconds of 0.3 s dips in the level
    std::vector<std::pair<double, double>> pieces;      // seconds, to a frame
  };
  const Case cases[] = {
      {"shorter than five quarters", {{10, 70}}, {40}, {{10, 70}}},
      {"a dip within reach of each share", {{0, 200}}, {52, 100, 150}, {{0, 52}, {52, 100}, {100, 150}, {150, 200}}},
      {"two dips: the quieter", {{0, 100}}, {55, 62}, {{0, 62}, {62, 100}}},
      {"each stretch apart", {{0, 90}, {100, 120}}, {45}, {{0, 45}, {45, 90}, {100, 120}}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<size_t, size_t>> stretches;
    size_t end = 0;
    for (const auto& [a, b] : c.stretches) {
      stretches.emplace_back(a * kSecond, b * kSecond);
      end = std::max(end, b * kSecond);
    }
    std::vector<float> levels(end / kFrame, 0.1f);
    for (double at : c.quietAt) {
      const size_t first = size_t(at * kSecond) / kFrame - 7;
      // The second of two dips is quieter.
      for (size_t f = first; f < first + 15; ++f) levels[f] = at == 62 ? 0.001f : 0.01f;
    }
    const auto got = whisperSplitLongStretches(stretches, levels, 50);
    ASSERT_EQ(got.size(), c.pieces.size()) << c.name;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(double(got[i].first) / kSecond, c.pieces[i].first, 0.021) << c.name << " piece " << i;
      EXPECT_NEAR(double(got[i].second) / kSecond, c.pieces[i].second, 0.021) << c.name << " piece " << i;
    }
  }
}

// The workers share the cores among them, each product thread on a core of
// its own, and no more of them than chunks or the memory of their states allows.
TEST(WhisperChunks, WorkersShareTheCoresWithinTheMemory) {
  struct Case {
    int cores;
    size_t chunks, state, budget;
    std::vector<int> threads;
  };
  const Case cases[] = {
      {6, 10, 10, 1000, {1, 1, 1, 1, 1, 1}},
      {6, 2, 10, 1000, {3, 3}},
      {13, 20, 124, 384, {5, 4, 4}},
      {4, 1, 10, 1000, {4}},
      {8, 10, 500, 384, {8}},  // not even one state within the budget: one worker still
      {0, 5, 10, 1000, {1}},
  };
  for (const Case& c : cases) {
    const WhisperWorkers got = whisperWorkers(c.cores, c.chunks, c.state, c.budget);
    EXPECT_EQ(got.workers, int(c.threads.size())) << c.cores << " cores, " << c.chunks << " chunks";
    EXPECT_EQ(got.threads, c.threads) << c.cores << " cores, " << c.chunks << " chunks";
  }
  // The states' share of the computer's memory: a sixteenth, within its floor and ceiling.
  constexpr uint64_t MB = uint64_t(1) << 20;
  const std::pair<uint64_t, uint64_t> budgets[] = {
      {0, 300 * MB}, {4096 * MB, 300 * MB}, {5632 * MB, 352 * MB}, {6144 * MB, 384 * MB}, {8192 * MB, 384 * MB},
      {262144 * MB, 384 * MB}};
  for (const auto& [memory, budget] : budgets) EXPECT_EQ(whisperStateBudget(memory), budget) << memory / MB << " MB";
  // whisper-small's states, float and 8-bit: three side by side on a computer
  // of 8 GB or more, whatever its cores, and two on one of 4 GB.
  WhisperDims small;
  small.audioState = small.textState = 768;
  small.audioHeads = small.textHeads = 12;
  small.audioLayers = small.textLayers = 12;
  small.ffn = small.textFfn = 3072;
  for (const bool eightBit : {false, true}) {
    const size_t state = whisperStateBytes(small, eightBit);
    EXPECT_EQ(whisperWorkers(16, 12, state, whisperStateBudget(32768 * MB)).threads, (std::vector<int>{6, 5, 5}));
    EXPECT_EQ(whisperWorkers(4, 12, state, whisperStateBudget(8192 * MB)).threads, (std::vector<int>{2, 1, 1}));
    EXPECT_EQ(whisperWorkers(4, 12, state, whisperStateBudget(4096 * MB)).workers, 2);
  }
  EXPECT_GT(whisperUsableMemory(), 0u);
}

// Exports that leave the mel filters out (the 128-band models) get them made
// from the sizes: made for 80 bands they are the filters the hub's own
// whisper-tiny stores, and a stated band count other than the model's is refused.
TEST(WhisperMelFilters, MadeFromTheSizesWhereTheFileHasNone) {
  NEED_TINY_MODEL(folder);
  QFile file(QDir(folder).filePath(QStringLiteral("preprocessor_config.json")));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray stored = file.readAll();
  ASSERT_TRUE(QJsonDocument::fromJson(stored).object().contains(QStringLiteral("mel_filters")));
  const auto fromFile = readWhisperMelFilters(stored, 80);
  ASSERT_TRUE(fromFile) << fromFile.failure().message.toStdString();
  const std::vector<float> made = whisperSlaneyMelFilters(80);
  ASSERT_EQ(made.size(), fromFile->size());
  for (size_t i = 0; i < made.size(); ++i)
    ASSERT_NEAR(made[i], (*fromFile)[i], 1e-6f * std::max(1.0f, std::abs((*fromFile)[i]))) << i;

  const QByteArray sizesOnly = R"({"feature_size": 128, "hop_length": 160, "n_fft": 400, "sampling_rate": 16000})";
  const struct {
    const char* what;
    int mels;
    bool loads;
  } cases[] = {{"the stated bands", 128, true}, {"bands the file does not state", 80, false}};
  for (const auto& c : cases) {
    const auto filters = readWhisperMelFilters(sizesOnly, c.mels);
    ASSERT_EQ(bool(filters), c.loads) << c.what;
    if (!filters) continue;
    EXPECT_EQ(*filters, whisperSlaneyMelFilters(c.mels)) << c.what;
    // Every band covers some of the spectrum: none is all zeros.
    for (int m = 0; m < c.mels; ++m)
      EXPECT_GT(*std::max_element(filters->begin() + m * 201, filters->begin() + (m + 1) * 201), 0.0f) << m;
  }
}

// A window's features are floored 8 below the loudest of the whole
// recording, as the reference computes a long recording's features once and
// then takes its windows from them: a window without the loud part would
// otherwise floor its digital silence 4 higher (0.005 against 0.5 of
// amplitude), and the model hear that silence as a sound. The peak is the
// same however the samples are handed over, and for a recording too short
// for a frame it is that frame's.
TEST(WhisperMelFloor, AWindowIsScaledByTheWholeRecordingsPeak) {
  NEED_TINY_MODEL(cache);
  QTemporaryDir dir;
  const QString model = hubtest::linkedModel(cache, dir.path());
  ASSERT_TRUE(prepareWhisperPack(model, {}, {}));
  auto pack = WhisperPack::open(model);
  ASSERT_TRUE(pack) << pack.failure().detail.toStdString();
  constexpr size_t rate = 16000, hop = 160;
  // Loud for 5 s, then 35 s of a quiet voice with a second of digital
  // silence after every four.
  std::vector<float> recording(40 * rate);
  for (size_t i = 0; i < recording.size(); ++i) {
    const double t = double(i) / rate;
    const double level = t < 5 ? 0.5 : (std::fmod(t - 5, 5.0) < 4 ? 0.005 : 0.0);
    recording[i] = float(level * std::sin(2 * M_PI * 300 * t) * (0.6 + 0.4 * std::sin(2 * M_PI * 3 * t)));
  }
  const int mels = (*pack)->dims().mels;
  const std::vector<float> whole = whisperLogMel(**pack, recording.data(), recording.size());
  const float wholeTop = *std::max_element(whole.begin(), whole.end());

  WhisperMelPeak streamed(**pack);
  for (size_t at = 0, block = 1; at < recording.size(); at += block, block = block * 7 + 13) {
    block = std::min(block, recording.size() - at);
    streamed.push(recording.data() + at, block);
  }
  const float peak = streamed.finish();
  EXPECT_NEAR(peak, wholeTop * 4 - 4, 1e-4);
  auto found = whisperFindVoice(**pack, WhisperSound::of(recording), WhisperOptions::forCutting(QStringLiteral("en")));
  ASSERT_TRUE(found);
  EXPECT_NEAR(found->melPeak, peak, 1e-4);
  // Its quiet level is the recording's own, which the chunks of a long one
  // carry: speech's 30 dB below its loud end, far above the default floor.
  EXPECT_GT(found->quiet, 1e-3f);

  // A window from 20 s on: its frames are the whole recording's (past the
  // two the decoder reads before a window), its silence on the recording's floor.
  const size_t start = 20 * rate;
  const std::vector<float> window = whisperLogMel(**pack, recording.data() + start, recording.size() - start, peak);
  const size_t frames = (recording.size() - start) / hop;
  size_t silent = 0;
  for (size_t f = 2; f + 2 < frames; ++f)
    for (int m = 0; m < mels; ++m) {
      const float expected = whole[(start / hop + f) * size_t(mels) + size_t(m)];
      ASSERT_NEAR(window[f * size_t(mels) + size_t(m)], expected, 2e-3) << "frame " << f << " band " << m;
      silent += std::abs(expected - (peak - 4) / 4) < 1e-6 ? 1 : 0;
    }
  EXPECT_GT(silent, size_t(4 * 90 * mels));  // the four seconds of silence, each frame at the floor

  // Too short for a whole frame, or nothing at all: the peak of what there is.
  for (const size_t count : {size_t(0), size_t(100), size_t(201)}) {
    WhisperMelPeak tiny(**pack);
    tiny.push(recording.data(), count);
    const std::vector<float> own = whisperLogMel(**pack, recording.data(), count);
    EXPECT_NEAR(tiny.finish(), *std::max_element(own.begin(), own.end()) * 4 - 4, 1e-4) << count;
  }
}

// Every half-precision value survives the way to float and back; floats
// between two halves go to the nearer one, ties to the even one.
TEST(WhisperHalf, ConvertsBothWays) {
  for (uint32_t h = 0; h < 65536; ++h) {
    const float f = whisperFloat(uint16_t(h));
    if (std::isnan(f)) {
      EXPECT_TRUE(std::isnan(whisperFloat(whisperHalf(f)))) << h;
      continue;
    }
    ASSERT_EQ(whisperHalf(f), h) << h;
  }
  EXPECT_EQ(whisperFloat(0x3c00), 1.0f);
  EXPECT_EQ(whisperHalf(1.0f + 1.0f / 2048), 0x3c00);           // a tie, to the even one
  EXPECT_EQ(whisperHalf(1.0f + 3.0f / 2048), 0x3c02);           // a tie, to the even one above
  EXPECT_EQ(whisperHalf(1.0f + 1.0f / 1500), 0x3c01);           // nearer the one above
  EXPECT_EQ(whisperHalf(70000.0f), 0x7c00);                     // past the largest: infinity
  EXPECT_EQ(whisperHalf(-3e-8f), 0x8001);                       // the smallest subnormal
}

// The half-precision products of a decoded token add in a fixed order, so
// the vector path gives the bits of the plain sum written out here; a few
// tokens' products at once give each token's bits alone, so a prompt fed
// in one step decodes as fed a token at a time; the log softmax keeps
// suppressed entries at −∞ and sums to one.
TEST(WhisperKernels, HalfProductsAddInOrderAndLogSoftmaxNormalises) {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> value(-2.0f, 2.0f);
  for (const auto& [rows, k] : {std::pair{1500, 64}, std::pair{7, 72}, std::pair{3, 5}}) {
    std::vector<uint16_t> w(size_t(rows) * size_t(k));
    std::vector<float> s(static_cast<size_t>(rows));
    for (uint16_t& h : w) h = whisperHalf(value(random));
    for (float& v : s) v = value(random);
    std::vector<float> got(static_cast<size_t>(k)), expected(static_cast<size_t>(k), 0.0f);
    whisper::halfRowSum(s.data(), w.data(), got.data(), rows, k);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < k; ++c) {
        const float product = s[size_t(r)] * whisperFloat(w[size_t(r) * size_t(k) + size_t(c)]);
        expected[size_t(c)] += product;
      }
    for (int c = 0; c < k; ++c)
      EXPECT_EQ(std::bit_cast<uint32_t>(got[size_t(c)]), std::bit_cast<uint32_t>(expected[size_t(c)]))
          << rows << "×" << k << " column " << c;
  }
  for (const auto& [outputs, k] : {std::pair{70, 768}, std::pair{9, 72}, std::pair{5, 7}}) {
    std::vector<uint16_t> w(size_t(outputs) * size_t(k));
    for (uint16_t& h : w) h = whisperHalf(value(random));
    for (int rows = 1; rows <= 9; ++rows) {
      std::vector<float> x(size_t(rows) * size_t(k));
      for (float& v : x) v = value(random);
      std::vector<float> together(size_t(rows) * size_t(outputs)), alone(static_cast<size_t>(outputs));
      whisper::halfMatvecRows(w.data(), x.data(), together.data(), rows, outputs, k);
      for (int r = 0; r < rows; ++r) {
        whisper::halfMatvec(w.data(), x.data() + size_t(r) * size_t(k), alone.data(), outputs, k);
        for (int o = 0; o < outputs; ++o)
          ASSERT_EQ(std::bit_cast<uint32_t>(together[size_t(r) * size_t(outputs) + size_t(o)]),
                    std::bit_cast<uint32_t>(alone[size_t(o)]))
              << rows << " rows of " << k << ", row " << r << " output " << o;
      }
    }
  }
  std::vector<float> logits(51865);
  for (float& v : logits) v = 10 * value(random);
  for (size_t i = 0; i < logits.size(); i += 3) logits[i] = -std::numeric_limits<float>::infinity();
  std::vector<float> lp(logits.size());
  whisper::logSoftmax(logits.data(), lp.data(), int(logits.size()));
  double total = 0;
  for (size_t i = 0; i < lp.size(); ++i) {
    if (i % 3 == 0) EXPECT_EQ(lp[i], -std::numeric_limits<float>::infinity());
    total += std::exp(double(lp[i]));
  }
  EXPECT_NEAR(total, 1.0, 1e-5);
}

}  // namespace
}  // namespace pellavo
