// The studio's Whisper engine on the real whisper-tiny from the model hub,
// on speech synthesised here, and on damaged model files.

#include "speech/engine/SpeechRecognizer.h"
#include "speech/silencecut/SilenceCut.h"
#include "speech/whisper/FloatWave.h"
#include "speech/whisper/WhisperDecode.h"
#include "speech/whisper/WhisperEngine.h"
#include "speech/whisper/WhisperKernels.h"
#include "speech/whisper/WhisperModel.h"
#include "speech/whisper/WhisperPack.h"
#include "speech/whisper/WhisperRecognizer.h"
#include "speech/whisper/WhisperWords.h"
#include "speech/whisper/testing/TestModel.h"
#include "support/Defaults.h"
#include "support/EditDistance.h"
#include "support/Localized.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <numeric>
#include <random>

namespace pellavo {
namespace {

// The words of `text` spoken by espeak-ng in `voice`, at 16 kHz.
std::vector<float> spoken(const QTemporaryDir& dir, const char* voice, const QString& text) {
  const QString wav = dir.filePath(QStringLiteral("say-%1.wav").arg(QString::fromLatin1(voice)));
  QProcess say;
  say.start(QStringLiteral("espeak-ng"), {QStringLiteral("-v"), QString::fromLatin1(voice), QStringLiteral("-s"),
                                          QStringLiteral("140"), QStringLiteral("-w"), wav, text});
  say.waitForFinished(60000);
  auto samples = SilenceCut::readMono16k(wav);
  return samples ? *samples : std::vector<float>{};
}

std::vector<float> silence(double seconds) { return std::vector<float>(size_t(seconds * 16000), 0.0f); }

std::vector<float> operator+(std::vector<float> a, const std::vector<float>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A transcription's words joined as the word assembly joins them.
std::vector<SilenceCut::Span> joined(const std::vector<WhisperWord>& words) {
  std::vector<SilenceCut::Span> raw;
  for (const WhisperWord& w : words) raw.push_back({w.start, w.end, w.text, {}, {}});
  return joinPieces(raw);
}

// The normalised words of a transcription, joined as the word assembly joins them.
QStringList heard(const std::vector<WhisperWord>& words) {
  QStringList out;
  for (const SilenceCut::Span& s : joined(words)) out << normalizedWord(s.text.value_or(QString()));
  return out;
}

// Index pairs of a longest common subsequence of `expected` and `got`.
std::vector<std::pair<qsizetype, qsizetype>> common(const QStringList& expected, const QStringList& got) {
  std::vector<std::vector<int>> l(size_t(expected.size() + 1), std::vector<int>(size_t(got.size() + 1), 0));
  for (qsizetype i = 1; i <= expected.size(); ++i)
    for (qsizetype j = 1; j <= got.size(); ++j)
      l[size_t(i)][size_t(j)] = expected[i - 1] == got[j - 1] ? l[size_t(i - 1)][size_t(j - 1)] + 1
                                                              : std::max(l[size_t(i - 1)][size_t(j)], l[size_t(i)][size_t(j - 1)]);
  std::vector<std::pair<qsizetype, qsizetype>> pairs;
  for (qsizetype i = expected.size(), j = got.size(); i > 0 && j > 0;) {
    if (expected[i - 1] == got[j - 1]) pairs.emplace_back(--i, --j);
    else if (l[size_t(i - 1)][size_t(j)] >= l[size_t(i)][size_t(j - 1)]) --i;
    else --j;
  }
  std::reverse(pairs.begin(), pairs.end());
  return pairs;
}

// How many of `expected` are missing from `got` in order.
int missing(const QStringList& expected, const QStringList& got) {
  return int(expected.size() - qsizetype(common(expected, got).size()));
}

class WhisperEngineTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  OnnxWhisperEngine engine{HubAccess::fromEnvironment()};
};

TEST_F(WhisperEngineTest, HearsEnglishAndTurkishInOrder) {
  NEED_TINY_MODEL(cache);
  if (QStandardPaths::findExecutable(QStringLiteral("espeak-ng")).isEmpty()) GTEST_SKIP() << "no espeak-ng";
  const QString folder = hubtest::linkedModel(cache, dir.path());
  auto model = engine.load(folder, {});
  ASSERT_TRUE(model) << model.failure().detail.toStdString();
  struct Case {
    const char* voice;
    const char* language;
    QString text;
    int context = 0;  // encoder positions; 0: the whole window
  };
  const Case cases[] = {
      {"en", "en", QStringLiteral("Good morning. My name is John and I live in a small house near the river.")},
      {"tr", "tr", QStringLiteral("Merhaba, benim adım Ali. İstanbul'da yaşıyorum.")},
      // The language found by ear (whisper-tiny takes synthesised Turkish for another language).
      {"en", "", QStringLiteral("Good morning. My name is John and I live in a small house near the river.")},
      // The short context live captions decode with (10 s) keeps the words.
      {"en", "en", QStringLiteral("Good morning. My name is John and I live in a small house near the river."), 512},
  };
  for (const Case& c : cases) {
    const std::vector<float> audio = silence(0.5) + spoken(dir, c.voice, c.text) + silence(0.5);
    ASSERT_GT(audio.size(), 32000u) << c.voice;
    WhisperOptions options = WhisperOptions::forCutting(QString::fromLatin1(c.language));
    options.detectLanguage = options.language.isEmpty();
    options.threads = 2;
    options.audioContext = c.context;
    std::vector<double> fractions;
    auto words = engine.transcribe(**model, audio, options, [&](double f, const QString&) { fractions.push_back(f); });
    ASSERT_TRUE(words) << words.failure().detail.toStdString();
    QStringList expected;
    for (const QString& w : c.text.split(QLatin1Char(' '))) expected << normalizedWord(w);
    const QStringList got = heard(*words);
    std::cout << c.voice << " heard: " << got.join(QLatin1Char(' ')).toStdString() << "\n";
    // whisper-tiny mishears a word of synthesised speech now and then.
    EXPECT_LE(missing(expected, got), std::max<int>(1, int(expected.size()) / 6)) << c.voice;
    const double length = double(audio.size()) / 16000;
    double previous = 0;
    for (const WhisperWord& w : *words) {
      EXPECT_GE(w.start, previous) << c.voice << " " << w.text.toStdString();
      EXPECT_GE(w.end, w.start);
      EXPECT_LE(w.end, length + 0.05);
      previous = w.start;
    }
    ASSERT_FALSE(fractions.empty());
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);
  }
}

TEST_F(WhisperEngineTest, AWordAfterAPauseStartsAfterIt) {
  NEED_TINY_MODEL(cache);
  if (QStandardPaths::findExecutable(QStringLiteral("espeak-ng")).isEmpty()) GTEST_SKIP() << "no espeak-ng";
  auto model = engine.load(hubtest::linkedModel(cache, dir.path()), {});
  ASSERT_TRUE(model) << model.failure().detail.toStdString();
  const std::vector<float> first = silence(0.5) + spoken(dir, "en", QStringLiteral("Good morning. My name is John."));
  const double pauseEnd = double(first.size()) / 16000 + 2.0;
  const std::vector<float> audio = first + silence(2.0) +
                                   spoken(dir, "en", QStringLiteral("Please open the door and turn on the light.")) +
                                   silence(0.5);
  WhisperOptions options = WhisperOptions::forCutting(QStringLiteral("en"));
  options.threads = 2;
  auto words = engine.transcribe(**model, audio, options, {});
  ASSERT_TRUE(words);
  std::cout << "heard: " << heard(*words).join(QLatin1Char(' ')).toStdString() << "\n";
  const auto please = std::find_if(words->begin(), words->end(),
                                   [](const WhisperWord& w) { return normalizedWord(w.text) == QLatin1String("please"); });
  ASSERT_NE(please, words->end());
  EXPECT_GE(please->start, pauseEnd - 0.3);
  EXPECT_LE(please->start, pauseEnd + 0.5);
  const auto john = std::find_if(words->begin(), words->end(),
                                 [](const WhisperWord& w) { return normalizedWord(w.text) == QLatin1String("john"); });
  ASSERT_NE(john, words->end());
  EXPECT_LE(john->end, pauseEnd - 1.5);
}

// A transcription given up, as a live session closing or the studio's quit
// gives one up, fails as cancelled instead of giving words, and decodes
// nothing once its flag is raised: raised before it begins, or between its
// windows. Never raised, the same sound gives words across two windows.
TEST_F(WhisperEngineTest, ATranscriptionCancelledMidwayGivesNoWords) {
  NEED_TINY_MODEL(cache);
  if (QStandardPaths::findExecutable(QStringLiteral("espeak-ng")).isEmpty()) GTEST_SKIP() << "no espeak-ng";
  auto model = engine.load(hubtest::linkedModel(cache, dir.path()), {});
  ASSERT_TRUE(model) << model.failure().detail.toStdString();
  const QString first = QStringLiteral("Good morning. My name is John and I live in a small house near the river.");
  const std::vector<float> audio = silence(0.5) + spoken(dir, "en", first) + silence(1.0) +
                                   spoken(dir, "en", QStringLiteral("Please open the door and turn on the light.")) +
                                   silence(0.5);
  WhisperOptions options = WhisperOptions::forCutting(QStringLiteral("en"));
  options.threads = 2;
  // A short context: windows of 5.12 s, so the sound takes two and more.
  options.audioContext = 256;
  ASSERT_GT(audio.size(), size_t(2 * options.audioContext * 160 + 16000));
  const struct Case {
    const char* name;
    int raisedAfter;  // windows decoded before the flag is raised; -1: never
  } cases[] = {{"never raised", -1}, {"raised before it begins", 0}, {"raised after its first window", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CancelFlag cancel = std::make_shared<std::atomic<bool>>(c.raisedAfter == 0);
    int windows = 0;
    int64_t stepsAtRaise = whisperTokenSteps();
    auto words = engine.transcribe(
        **model, audio, options,
        [&](double, const QString&) {
          if (++windows != c.raisedAfter) return;
          cancel->store(true);
          stepsAtRaise = whisperTokenSteps();
        },
        cancel);
    if (c.raisedAfter < 0) {
      ASSERT_TRUE(words) << words.failure().detail.toStdString();
      EXPECT_FALSE(words->empty());
      EXPECT_GE(windows, 2);
      continue;
    }
    ASSERT_FALSE(words) << "words after the cancel: " << heard(*words).join(u' ').toStdString();
    EXPECT_EQ(words.failure().code, QStringLiteral("cancelled"));
    EXPECT_EQ(windows, c.raisedAfter);
    EXPECT_EQ(whisperTokenSteps(), stepsAtRaise) << "decoder steps after the cancel";
  }
}

// A take longer than a window, spoken without a pause, is decoded window
// after window, each one starting where the one before ended its last whole
// segment, not at a guessed quiet point inside a word: no sentence is lost
// or heard twice at a window's edge, and each keeps its place in the take.
TEST_F(WhisperEngineTest, ALongTakeKeepsEveryWordAndItsPlaceAcrossWindows) {
  NEED_TINY_MODEL(cache);
  if (QStandardPaths::findExecutable(QStringLiteral("espeak-ng")).isEmpty()) GTEST_SKIP() << "no espeak-ng";
  auto model = engine.load(hubtest::linkedModel(cache, dir.path()), {});
  ASSERT_TRUE(model) << model.failure().detail.toStdString();
  QStringList sentences = {
      QStringLiteral("Good morning and welcome to the workshop."),
      QStringLiteral("Yesterday we opened a box of old radios."),
      QStringLiteral("Inside each one there was a small speaker and a battery."),
      QStringLiteral("Maria cleaned the parts with a soft brush."),
      QStringLiteral("Then she tested every speaker with a tone."),
      QStringLiteral("Seven of them still worked very well."),
      QStringLiteral("Peter wrote the results on a large board."),
      QStringLiteral("After lunch we built a new cabinet from wood."),
      QStringLiteral("Nobody expected it to sound so warm."),
      QStringLiteral("Tomorrow we will paint the cabinet green."),
      QStringLiteral("Please bring your own gloves and glasses."),
      QStringLiteral("Finally we will record a short song together."),
  };
  sentences += sentences;
  std::vector<float> audio = silence(0.5);
  std::map<qsizetype, double> placed;  // a sentence's first word → where the sentence was put
  QStringList expected;
  for (const QString& sentence : sentences) {
    placed[expected.size()] = double(audio.size()) / 16000;
    // Spoken without its full stop and without a pause after it: nowhere quiet to cut at.
    QString bare = sentence;
    bare.chop(1);
    std::vector<float> said = spoken(dir, "en-us", bare);
    // espeak-ng's own quiet before and after an utterance taken off.
    auto loud = [](float v) { return std::fabs(v) > 0.01f; };
    const auto first = std::find_if(said.begin(), said.end(), loud);
    const auto last = std::find_if(said.rbegin(), said.rend(), loud).base();
    audio.insert(audio.end(), first, std::max(first, last));
    for (const QString& w : sentence.split(QLatin1Char(' '))) expected << normalizedWord(w);
  }
  ASSERT_GT(audio.size(), size_t(65 * 16000));
  WhisperOptions options = WhisperOptions::forCutting(QStringLiteral("en"));
  options.threads = 2;
  auto words = engine.transcribe(**model, audio, options, {});
  ASSERT_TRUE(words) << words.failure().detail.toStdString();
  const std::vector<SilenceCut::Span> spans = joined(*words);
  const QStringList got = heard(*words);
  std::cout << "heard: " << got.join(QLatin1Char(' ')).toStdString() << "\n";
  const auto pairs = common(expected, got);
  // whisper-tiny mishears words of synthesised speech, a few in a sentence
  // at times; a lost sentence keeps none of its words, a doubled one adds its all.
  std::map<double, int> kept;  // sentence start → its words heard
  size_t timed = 0;
  for (const auto& [e, g] : pairs) {
    const auto sentence = std::prev(placed.upper_bound(e));
    ++kept[sentence->second];
    if (sentence->first != e) continue;
    EXPECT_NEAR(spans[size_t(g)].start, sentence->second, 0.5)
        << expected[e].toStdString() << " at " << sentence->second;
    ++timed;
  }
  for (const auto& [e, start] : placed) EXPECT_GE(kept[start], 2) << "the sentence at " << start << " s";
  EXPECT_LE(got.size(), expected.size() + 3);
  EXPECT_GE(timed, placed.size() * 2 / 3);
}

// A window that loops on one phrase at temperature 0 is decoded again
// warmer, and the loop is not what comes out; noise is either taken for
// silence or decoded again too.
TEST_F(WhisperEngineTest, RepetitionAndNoiseFallBackToWarmerDecoding) {
  NEED_TINY_MODEL(cache);
  if (QStandardPaths::findExecutable(QStringLiteral("espeak-ng")).isEmpty()) GTEST_SKIP() << "no espeak-ng";
  const QString folder = hubtest::linkedModel(cache, dir.path());
  ASSERT_TRUE(engine.load(folder, {}));
  auto pack = WhisperPack::open(folder);
  ASSERT_TRUE(pack);
  std::mt19937 random(7);
  std::normal_distribution<float> hiss(0.0f, 0.2f);
  std::vector<float> noise(16000 * 4);
  for (float& v : noise) v = hiss(random);
  struct Case {
    const char* name;
    std::vector<float> audio;
    const char* language;
  };
  const Case cases[] = {
      {"counting", spoken(dir, "tr", QStringLiteral("Bir, iki, üç, dört, beş.")), "tr"},
      {"noise", noise, "en"},
  };
  for (const Case& c : cases) {
    WhisperOptions options = WhisperOptions::forCutting(QString::fromLatin1(c.language));
    std::vector<WhisperAttempt> attempts;
    auto words = whisperTranscribe(**pack, c.audio, options, {}, [&](const WhisperAttempt& a) { attempts.push_back(a); });
    ASSERT_TRUE(words) << c.name;
    ASSERT_FALSE(attempts.empty()) << c.name;
    std::cout << c.name << ": " << attempts.size() << " attempts, heard: " << heard(*words).join(QLatin1Char(' ')).toStdString() << "\n";
    const WhisperAttempt& first = attempts.front();
    EXPECT_EQ(first.temperature, 0.0) << c.name;
    if (whisperSilent(first, options)) {
      EXPECT_EQ(attempts.size(), 1u) << c.name;
      EXPECT_TRUE(words->empty()) << c.name;
      continue;
    }
    ASSERT_TRUE(whisperNeedsFallback(first, options)) << c.name;
    ASSERT_GT(attempts.size(), 1u) << c.name;
    EXPECT_GT(attempts[1].temperature, 0.1) << c.name;
    // Each further attempt is warmer by the step, up to 1.0.
    for (size_t i = 1; i < attempts.size(); ++i)
      EXPECT_NEAR(attempts[i].temperature - attempts[i - 1].temperature, options.temperatureIncrement, 1e-9) << c.name;
    EXPECT_LE(attempts.back().temperature, 1.0 + 1e-9) << c.name;
    EXPECT_LT(words->size(), 40u) << c.name;
  }
}

// Two sounds whisper-tiny loops on when decoding cold: a beeping tone, for
// which it writes one Turkish word over and over, and spoken counting, for
// which it writes one syllable. Such a window is decoded again warmer (once
// with the live windows' options, up to five times for a file) and gives no
// words when it loops still: whatever comes out holds no loop.
TEST_F(WhisperEngineTest, ALoopingWindowIsDecodedWarmerAndDroppedIfItStillLoops) {
  NEED_TINY_MODEL(cache);
  if (QStandardPaths::findExecutable(QStringLiteral("espeak-ng")).isEmpty()) GTEST_SKIP() << "no espeak-ng";
  const QString folder = hubtest::linkedModel(cache, dir.path());
  ASSERT_TRUE(engine.load(folder, {}));
  auto pack = WhisperPack::open(folder);
  ASSERT_TRUE(pack);
  const std::vector<float> beeps = hubtest::beepingTone(5);
  const std::vector<float> counting = spoken(dir, "tr", QStringLiteral("Bir, iki, üç, dört, beş."));
  auto live = [](const std::vector<float>& audio) {
    return WhisperRecognizer::windowOptions(QStringLiteral("tr"), double(audio.size()) / 16000, 2);
  };
  // A file's options take the beeps for silence: no words, and no loop to
  // try. Live, the model finds the beeps likely silent and loops over them:
  // the window is given up at once, never decoded warmer.
  struct Case {
    const char* name;
    const std::vector<float>& audio;
    WhisperOptions options;
    size_t mostAttempts;
    bool givenUp = false;
  };
  const Case cases[] = {{"beeps, live", beeps, live(beeps), 1, true},
                        {"counting, live", counting, live(counting), 2},
                        {"counting, file", counting, WhisperOptions::forCutting(QStringLiteral("tr-TR")), 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<WhisperAttempt> attempts;
    auto words = whisperTranscribe(**pack, c.audio, c.options, {}, [&](const WhisperAttempt& a) { attempts.push_back(a); });
    ASSERT_TRUE(words);
    ASSERT_FALSE(attempts.empty());
    // The fixture holds: cold, the model loops.
    ASSERT_TRUE(whisperLoops(attempts.front(), c.options))
        << attempts.front().repeats << " repeats, compression " << attempts.front().compressionRatio;
    if (c.givenUp) {
      EXPECT_GT(attempts.front().noSpeechProb, c.options.noSpeechThreshold);
      EXPECT_EQ(attempts.size(), 1u);
      EXPECT_TRUE(words->empty());
      continue;
    }
    ASSERT_GE(attempts.size(), 2u);
    EXPECT_NEAR(attempts[1].temperature, 0.2, 1e-9);
    EXPECT_LE(attempts.size(), c.mostAttempts);
    QString text;
    for (const WhisperWord& w : *words) text += w.text;
    EXPECT_FALSE(hubtest::holdsLoop(text)) << text.toStdString();
    const bool loopedThroughout = std::all_of(attempts.begin(), attempts.end(),
                                              [&](const WhisperAttempt& a) { return whisperLoops(a, c.options); });
    if (loopedThroughout) EXPECT_TRUE(words->empty()) << text.toStdString();
    std::cout << c.name << ": " << attempts.size() << " attempts, kept: " << text.toStdString() << "\n";
  }
}

// Real recorded music with no voice over it, through a file's transcription
// as the cutter, the shorts and the transcripts take it, in both languages:
// what the model writes over it is nothing anyone said.
TEST_F(WhisperEngineTest, MusicWithoutSpeechGivesAFileNoWords) {
  NEED_TINY_MODEL(cache);
  NEED_MUSIC(music);
  const QString folder = hubtest::linkedModel(cache, dir.path());
  const Defaults defaults(dir.filePath(QStringLiteral("defaults.json")), {});
  QFile marker(WhisperModel::markerURL(defaults, dir.path()));
  ASSERT_TRUE(QDir().mkpath(QFileInfo(marker).path()));
  ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
  marker.write(QJsonDocument(QJsonObject{{QStringLiteral("folder"), folder}, {QStringLiteral("gpu"), false}}).toJson());
  marker.close();
  const QStringList tracks = QDir(music).entryList({QStringLiteral("*.wav")}, QDir::Files, QDir::Name);
  ASSERT_FALSE(tracks.isEmpty());
  for (const QString& track : tracks) {
    auto samples = SilenceCut::readMono16k(QDir(music).filePath(track));
    ASSERT_TRUE(samples);
    ASSERT_GT(samples->size(), size_t(90 * 16000));
    // 25 s from a minute in, past the opening's quiet.
    const std::vector<float> piece(samples->begin() + 60 * 16000, samples->begin() + 85 * 16000);
    const QString wav = dir.filePath(QStringLiteral("music-") + track);
    ASSERT_TRUE(writeFloatWave(wav, piece));
    for (const char* locale : {"tr-TR", "en-US"}) {
      SCOPED_TRACE((track + QLatin1Char(' ') + QString::fromLatin1(locale)).toStdString());
      auto words = WhisperModel::transcribe(engine, defaults, dir.path(), wav, QString::fromLatin1(locale));
      QStringList written;
      for (const SilenceCut::Span& w : *words) written << w.text.value_or(QString());
      EXPECT_TRUE(words->empty()) << written.join(QString()).toStdString();
    }
  }
}

// Two and a half seconds of a real speaker's continuous speech over a film's
// music, 10 dB under it, as in television dialogue: no pause tells a quiet
// level, and the quietest tenths of a second are voice too. It is voice to
// tell the language from, not silence; a file without sound has none.
TEST_F(WhisperEngineTest, AShortClipOfContinuousSpeechHasItsLanguageTold) {
  NEED_TINY_MODEL(cache);
  NEED_SPEECH_SAMPLES(samples);
  NEED_MUSIC(music);
  auto score = SilenceCut::readMono16k(QDir(music).filePath(QStringLiteral("frontiers.wav")));
  ASSERT_TRUE(score);
  ASSERT_GT(score->size(), size_t(61 * 16000));
  auto level = [](const float* x, size_t n) { return std::sqrt(std::inner_product(x, x + n, x, 0.0) / double(n)); };
  const QString folder = hubtest::linkedModel(cache, dir.path());
  const Defaults defaults(dir.filePath(QStringLiteral("defaults.json")), {});
  QFile marker(WhisperModel::markerURL(defaults, dir.path()));
  ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
  marker.write(QJsonDocument(QJsonObject{{QStringLiteral("folder"), folder}, {QStringLiteral("gpu"), false}}).toJson());
  marker.close();
  for (const auto& [name, language] : {std::pair{"turkish", "tr"}, std::pair{"english", "en"}}) {
    SCOPED_TRACE(name);
    auto sound = SilenceCut::readMono16k(QDir(samples).filePath(QString::fromLatin1(name) + QStringLiteral(".wav")));
    ASSERT_TRUE(sound);
    // From the first loud tenth of a second on, 2.5 s of the sentence.
    size_t from = 0;
    while (from + 1600 < sound->size() && level(sound->data() + from, 1600) < 0.02) from += 1600;
    ASSERT_LE(from + 40000, sound->size());
    std::vector<float> mixed(sound->begin() + ptrdiff_t(from), sound->begin() + ptrdiff_t(from + 40000));
    const float* bed = score->data() + 60 * 16000;
    const double gain = level(mixed.data(), mixed.size()) * std::pow(10.0, -10.0 / 20) / level(bed, mixed.size());
    for (size_t i = 0; i < mixed.size(); ++i) mixed[i] += float(gain * bed[i]);
    const QString clip = dir.filePath(QString::fromLatin1(name) + QStringLiteral("-short.wav"));
    ASSERT_TRUE(writeFloatWave(clip, mixed));
    auto voice = WhisperModel::voiceSample(clip);
    ASSERT_TRUE(voice);
    EXPECT_GE(voice->size(), size_t(32000));
    auto told = WhisperModel::fileLanguage(engine, defaults, dir.path(), clip);
    ASSERT_TRUE(told) << told.failure().userText().toStdString();
    EXPECT_EQ(*told, QString::fromLatin1(language));
  }
  const QString quiet = dir.filePath(QStringLiteral("quiet.wav"));
  ASSERT_TRUE(writeFloatWave(quiet, silence(3)));
  auto none = WhisperModel::fileLanguage(engine, defaults, dir.path(), quiet);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->isEmpty());
}

// A real speaker's sentence fed to the live recogniser as the captions feed
// it, 100 ms at a time, settles the words the whole recording's decoding
// gives: no word is settled from a window that had not heard what follows
// it, and no window starts inside the sentence without what came before.
TEST_F(WhisperEngineTest, LiveCaptionsOfARealSentenceSettleTheRecordingsWords) {
  NEED_TINY_MODEL(cache);
  NEED_SPEECH_SAMPLES(samples);
  const QString folder = hubtest::linkedModel(cache, dir.path());
  auto sound = SilenceCut::readMono16k(QDir(samples).filePath(QStringLiteral("english.wav")));
  ASSERT_TRUE(sound);
  sound->resize(sound->size() + 16000, 0.0f);  // the pause after the sentence
  const auto shared = std::make_shared<OnnxWhisperEngine>(HubAccess::fromEnvironment());
  WhisperRecognizer::Config config;
  config.engine = shared;
  config.folder = [folder]() -> std::optional<QString> { return folder; };
  // The windows of a machine that keeps up, whatever this one's load.
  config.decodeOnFeed = true;
  const WhisperRecognizer recognizer(config);
  auto model = recognizer.loaded(folder);
  ASSERT_TRUE(model);
  auto whole = shared->transcribe(**model, *sound, WhisperOptions::forCutting(QStringLiteral("en")), {});
  ASSERT_TRUE(whole);
  auto session = recognizer.open(QStringLiteral("en_US"));
  ASSERT_TRUE(session);
  std::vector<RecognitionResult> results;
  for (size_t at = 0; at < sound->size(); at += 1600)
    ASSERT_TRUE((*session)->feed(sound->data() + at, std::min<size_t>(1600, sound->size() - at), results));
  ASSERT_TRUE((*session)->finish(results));
  QStringList live;
  for (const RecognitionResult& r : results)
    if (r.final)
      for (const RecognizedWord& w : r.words) live << normalizedWord(w.text);
  live.removeAll(QString());
  const QStringList file = heard(*whole);
  EXPECT_LE(editDistance(live, file), 1) << "live: " << live.join(u' ').toStdString() << "\nfile: "
                                         << file.join(u' ').toStdString();
}

// A safetensors file of the given header text and data bytes.
QByteArray safetensors(const QByteArray& header, const QByteArray& data) {
  const uint64_t length = uint64_t(header.size());
  return QByteArray(reinterpret_cast<const char*>(&length), 8) + header + data;
}

TEST_F(WhisperEngineTest, ADamagedModelFailsItsLoadWithASentence) {
  NEED_TINY_MODEL(cache);
  QFile real(QDir(cache).filePath(QStringLiteral("model.safetensors")));
  ASSERT_TRUE(real.open(QIODevice::ReadOnly));
  const QByteArray head = real.read(4 << 20);
  uint64_t huge = uint64_t(1) << 40;
  struct Case {
    const char* name;
    QByteArray bytes;
  };
  const Case cases[] = {
      {"truncated", head},
      {"empty", QByteArray()},
      {"header longer than the file", QByteArray(reinterpret_cast<const char*>(&huge), 8) + head.mid(8, 1000)},
      {"header not JSON", safetensors("{not json", {})},
      {"a range past the end",
       safetensors(R"({"model.encoder.conv1.bias":{"dtype":"F32","shape":[384],"data_offsets":[0,1536]}})", QByteArray(16, 0))},
      {"a shape that is not the configuration's",
       safetensors(R"({"model.encoder.conv1.bias":{"dtype":"F32","shape":[4],"data_offsets":[0,16]}})", QByteArray(16, 0))},
      {"an unknown type", safetensors(R"({"x":{"dtype":"F64","shape":[2],"data_offsets":[0,16]}})", QByteArray(16, 0))},
      {"a shape too large to count",
       safetensors(R"({"x":{"dtype":"F32","shape":[4294967296,4294967296,4294967296],"data_offsets":[0,16]}})",
                   QByteArray(16, 0))},
  };
  for (const Case& c : cases) {
    QTemporaryDir caseDir;
    const QString folder = hubtest::linkedModel(cache, caseDir.path());
    const QString weights = QDir(folder).filePath(QStringLiteral("model.safetensors"));
    QFile::remove(weights);
    QFile out(weights);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(c.bytes);
    out.close();
    auto model = engine.load(folder, {});
    ASSERT_FALSE(model) << c.name;
    EXPECT_EQ(model.failure().message, localized("Konuşma modeli bozuk; silip yeniden indir")) << c.name;
    EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(QString::fromLatin1(kWhisperPackName)))) << c.name;
  }
  // A configuration that names sizes the weights do not have fails alike.
  const QString folder = hubtest::linkedModel(cache, dir.path());
  const QString config = QDir(folder).filePath(QStringLiteral("config.json"));
  QFile in(config);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  QByteArray text = in.readAll();
  in.close();
  QFile::remove(config);
  text.replace("\"d_model\": 384", "\"d_model\": 512");
  QFile edited(config);
  ASSERT_TRUE(edited.open(QIODevice::WriteOnly));
  edited.write(text);
  edited.close();
  auto model = engine.load(folder, {});
  ASSERT_FALSE(model);
  EXPECT_EQ(model.failure().message, localized("Konuşma modeli bozuk; silip yeniden indir"));
}

// A pack is made once and reused while its sources stay; a pack damaged
// on disk is made again.
TEST_F(WhisperEngineTest, ThePackIsMadeOnceAndRemadeWhenDamaged) {
  NEED_TINY_MODEL(cache);
  const QString folder = hubtest::linkedModel(cache, dir.path());
  const QString packPath = QDir(folder).filePath(QString::fromLatin1(kWhisperPackName));
  std::vector<double> fractions;
  ASSERT_TRUE(prepareWhisperPack(folder, [&](double f) { fractions.push_back(f); }, {}));
  ASSERT_FALSE(fractions.empty());
  EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
  EXPECT_DOUBLE_EQ(fractions.back(), 1.0);
  EXPECT_TRUE(whisperPackCurrent(folder));
  const QDateTime made = QFileInfo(packPath).lastModified();
  // A verbose load names its steps, which the model manager follows.
  QStringList lines;
  engine.setLog([&](const QString& l) { lines << l; });
  ASSERT_TRUE(engine.load(folder, {false, true, false}));
  engine.setLog({});
  EXPECT_EQ(lines, (QStringList{"Loading text decoder", "Loading audio encoder", "Loaded audio encoder"}));
  EXPECT_EQ(QFileInfo(packPath).lastModified(), made);
  // Cut short behind the loader's back: the next load makes it again.
  ASSERT_TRUE(QFile::resize(packPath, QFileInfo(packPath).size() / 2));
  auto model = engine.load(folder, {});
  ASSERT_TRUE(model) << model.failure().detail.toStdString();
  EXPECT_TRUE(WhisperPack::open(folder));
  // A cancelled preparation leaves no pack.
  QFile::remove(packPath);
  auto cancel = std::make_shared<std::atomic<bool>>(true);
  EXPECT_FALSE(prepareWhisperPack(folder, {}, cancel));
  EXPECT_FALSE(QFileInfo::exists(packPath));
}

// The model manager's self-test on the real model: one silent second
// transcribes without a failure and without words.
TEST_F(WhisperEngineTest, TheSelfTestPassesOnTheRealModel) {
  NEED_TINY_MODEL(cache);
  const QString folder = hubtest::linkedModel(cache, dir.path());
  EXPECT_TRUE(WhisperModel::loadModel(engine, folder, false));
  auto passed = WhisperModel::selfTest(engine, false, folder);
  EXPECT_TRUE(passed) << passed.failure().detail.toStdString();
  auto model = engine.load(folder, {});
  ASSERT_TRUE(model);
  auto words = engine.transcribe(**model, silence(1.0), WhisperOptions::forSelfTest(), {});
  ASSERT_TRUE(words);
  EXPECT_TRUE(words->empty()) << words->front().text.toStdString();
}

// Stretches of voice between long pauses share a window up to
// its length, as the reference decoder packs them, instead of each being
// padded to a window of its own; every word keeps its place in the
// recording, inside the stretch it was said in.
TEST_F(WhisperEngineTest, StretchesBetweenLongPausesShareAWindow) {
  NEED_TINY_MODEL(cache);
  if (QStandardPaths::findExecutable(QStringLiteral("espeak-ng")).isEmpty()) GTEST_SKIP() << "no espeak-ng";
  const QString folder = hubtest::linkedModel(cache, dir.path());
  ASSERT_TRUE(engine.load(folder, {}));
  auto pack = WhisperPack::open(folder);
  ASSERT_TRUE(pack);
  const QStringList sentences = {
      QStringLiteral("Good morning and welcome to the workshop."),
      QStringLiteral("Yesterday we opened a box of old radios."),
      QStringLiteral("Maria cleaned the parts with a soft brush."),
      QStringLiteral("Seven of them still worked very well."),
      QStringLiteral("Peter wrote the results on a large board."),
      QStringLiteral("Tomorrow we will paint the cabinet green."),
  };
  constexpr double kPause = 5;
  std::vector<float> audio;
  std::vector<std::pair<double, double>> said;
  QStringList expected;
  for (const QString& sentence : sentences) {
    audio = audio + silence(kPause);
    const std::vector<float> voice = spoken(dir, "en", sentence);
    ASSERT_FALSE(voice.empty());
    said.emplace_back(double(audio.size()) / 16000, double(audio.size() + voice.size()) / 16000);
    audio = audio + voice;
    for (const QString& w : sentence.split(QLatin1Char(' '))) expected << normalizedWord(w);
  }
  audio = audio + silence(kPause);
  int windows = 0;
  auto words = whisperTranscribe(**pack, audio, WhisperOptions::forCutting(QStringLiteral("en")), {},
                                 [&](const WhisperAttempt& a) { windows += a.temperature == 0 ? 1 : 0; });
  ASSERT_TRUE(words) << words.failure().detail.toStdString();
  // Six stretches of a few seconds fit one or two windows; one each would be six.
  EXPECT_LE(windows, 2);
  const QStringList got = heard(*words);
  // whisper-tiny mishears a few of a synthetic voice's words; what must not
  // happen is a sentence dropped at a seam (each stretch is counted below).
  EXPECT_LE(missing(expected, got), int(expected.size() / 3)) << got.join(QLatin1Char(' ')).toStdString();
  std::vector<int> perStretch(said.size(), 0);
  double last = 0;
  for (const SilenceCut::Span& w : joined(*words)) {
    EXPECT_GE(w.start + 1e-3, last) << w.text->toStdString();
    last = w.start;
    const auto in = std::find_if(said.begin(), said.end(), [&](const auto& s) {
      return w.start >= s.first - 2.05 && w.end <= s.second + 2.05;  // the quiet kept around a stretch
    });
    ASSERT_NE(in, said.end()) << w.text->toStdString() << " at " << w.start << "–" << w.end;
    ++perStretch[size_t(in - said.begin())];
  }
  for (size_t i = 0; i < said.size(); ++i)
    EXPECT_GE(perStretch[i], int(sentences[qsizetype(i)].split(QLatin1Char(' ')).size()) - 2) << "stretch " << i;
}

// ---- Memory that follows the window, not the recording

// A near-silent recording of `minutes` as a 16-bit WAV, written a second at
// a time so that making it holds no more than the analyses may.
bool writeQuietWave(const QString& path, int minutes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  hubtest::writeWaveHeader(f, uint32_t(minutes) * 60u * 16000u);
  std::mt19937 random(11);
  std::uniform_int_distribution<int> floor(-3, 3);  // a noise floor, 80 dB down
  std::vector<int16_t> second(16000);
  for (int s = 0; s < minutes * 60; ++s) {
    for (int16_t& v : second) v = int16_t(floor(random));
    if (f.write(reinterpret_cast<const char*>(second.data()), qint64(second.size() * 2)) != qint64(second.size() * 2))
      return false;
  }
  return true;
}

// The child half of the test below: runs one analysis on the named file and
// exits. Skipped unless that test started this process for it.
TEST(WhisperMemory, ChildAnalysis) {
  const QString which = qEnvironmentVariable("PELLAVO_MEMORY_CASE");
  const QString file = qEnvironmentVariable("PELLAVO_MEMORY_FILE");
  if (which.isEmpty() || file.isEmpty()) GTEST_SKIP() << "started by FollowsTheWindowNotTheFile only";
  if (which == QLatin1String("features")) {
    ASSERT_TRUE(SilenceCut::frameFeatures(file, -50));
  } else if (which == QLatin1String("language")) {
    auto voice = WhisperModel::voiceSample(file);
    ASSERT_TRUE(voice);
    EXPECT_TRUE(voice->empty());
  } else if (which == QLatin1String("stand-in")) {
    // One session: what the file's reading costs, apart from the sessions' own.
    auto words = SilenceCut::transcribe(file, QStringLiteral("en_US"), {}, SpeechRecognizer::system(), 1, 60);
    ASSERT_TRUE(words);
  } else if (which == QLatin1String("whisper")) {
    OnnxWhisperEngine engine{HubAccess::fromEnvironment()};
    auto model = engine.load(qEnvironmentVariable("PELLAVO_MEMORY_MODEL"), {});
    ASSERT_TRUE(model);
    auto words = engine.transcribeSound(**model, WhisperSound::ofFile(file), WhisperOptions::forCutting(QStringLiteral("en")), {});
    ASSERT_TRUE(words);
    EXPECT_TRUE(words->empty());
  } else {
    FAIL() << which.toStdString();
  }
}

// The speech analyses of a file (the vowel layer, the language sample,
// Whisper's words and the stand-in recogniser's) read it in blocks: an hour
// of sound costs them hardly more memory than five minutes (read whole as
// floats, the hour alone would be 230 MB). Each run is a child process of
// its own, so that its peak is its own.
TEST_F(WhisperEngineTest, SpeechAnalysesMemoryFollowsTheWindowNotTheFile) {
  NEED_TINY_MODEL(cache);
  const QString model = hubtest::linkedModel(cache, dir.path());
  ASSERT_TRUE(engine.load(model, {}));  // the pack is made here, not in the children
  const QString shortFile = dir.filePath(QStringLiteral("five-minutes.wav"));
  const QString longFile = dir.filePath(QStringLiteral("an-hour.wav"));
  ASSERT_TRUE(writeQuietWave(shortFile, 5));
  ASSERT_TRUE(writeQuietWave(longFile, 60));
  // The child's peak resident memory in MiB, from the kernel's own accounting.
  auto peakOf = [&](const char* which, const QString& file) -> double {
    const auto peak = hubtest::childPeakMiB("WhisperMemory.ChildAnalysis", "PELLAVO_MEMORY_",
                                            {std::string("PELLAVO_MEMORY_CASE=") + which,
                                             "PELLAVO_MEMORY_FILE=" + file.toStdString(),
                                             "PELLAVO_MEMORY_MODEL=" + model.toStdString()});
    EXPECT_TRUE(peak) << which << " on " << file.toStdString();
    return peak.value_or(-1);
  };
  std::vector<const char*> analyses{"features", "language", "whisper"};
  if (SpeechRecognizer::system().hasModel(QStringLiteral("en_US"))) analyses.push_back("stand-in");
  for (const char* which : analyses) {
    const double five = peakOf(which, shortFile);
    const double hour = peakOf(which, longFile);
    std::cout << which << ": " << five << " MiB for five minutes, " << hour << " MiB for an hour\n";
    ASSERT_GT(five, 0) << which;
    EXPECT_LT(hour - five, 40.0) << which;
  }
}

// The hub ships larger models in half precision: the same model so stored hears the same.
TEST_F(WhisperEngineTest, HalfPrecisionWeightsLoadAndHear) {
  NEED_TINY_MODEL(cache);
  if (QStandardPaths::findExecutable(QStringLiteral("espeak-ng")).isEmpty()) GTEST_SKIP() << "no espeak-ng";
  const QString folder = hubtest::linkedModel(cache, dir.path());
  const QString weights = QDir(folder).filePath(QStringLiteral("model.safetensors"));
  QFile in(QDir(cache).filePath(QStringLiteral("model.safetensors")));
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  const QByteArray all = in.readAll();
  auto header = readSafetensorsHeader(all, all.size());
  ASSERT_TRUE(header);
  QJsonObject out;
  QByteArray data;
  for (const auto& [name, t] : header->tensors) {
    ASSERT_EQ(t.dtype, QStringLiteral("F32"));
    const int64_t count = (t.end - t.begin) / 4;
    QJsonArray shape;
    for (int64_t d : t.shape) shape.append(double(d));
    out.insert(name, QJsonObject{{"dtype", "F16"}, {"shape", shape},
                                 {"data_offsets", QJsonArray{double(data.size()), double(data.size() + 2 * count)}}});
    const char* from = all.constData() + header->dataStart + t.begin;
    for (int64_t i = 0; i < count; ++i) {
      float v;
      std::memcpy(&v, from + 4 * i, 4);
      const uint16_t h = whisperHalf(v);
      data.append(reinterpret_cast<const char*>(&h), 2);
    }
  }
  const QByteArray json = QJsonDocument(out).toJson(QJsonDocument::Compact);
  const uint64_t length = uint64_t(json.size());
  QFile::remove(weights);
  QFile file(weights);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(reinterpret_cast<const char*>(&length), 8);
  file.write(json);
  file.write(data);
  file.close();
  auto model = engine.load(folder, {});
  ASSERT_TRUE(model) << model.failure().detail.toStdString();
  const QString text = QStringLiteral("Please open the door and turn on the light.");
  WhisperOptions options = WhisperOptions::forCutting(QStringLiteral("en"));
  options.threads = 2;
  auto words = engine.transcribe(**model, silence(0.5) + spoken(dir, "en", text) + silence(0.5), options, {});
  ASSERT_TRUE(words);
  QStringList expected;
  for (const QString& w : text.split(QLatin1Char(' '))) expected << normalizedWord(w);
  const QStringList got = heard(*words);
  std::cout << "heard: " << got.join(QLatin1Char(' ')).toStdString() << "\n";
  EXPECT_LE(missing(expected, got), 1);
}

}  // namespace
}  // namespace pellavo
