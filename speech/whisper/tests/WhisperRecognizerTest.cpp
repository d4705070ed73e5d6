// The live recogniser's windows: every word of the sound comes out in a
// final result once and in order, however the decodings before a pause fall.

#include "platform/DrawingTicks.h"
#include "platform/MediaClock.h"
#include "platform/StudioTasks.h"
#include "speech/whisper/WhisperHub.h"
#include "speech/whisper/WhisperModel.h"
#include "speech/whisper/WhisperRecognizer.h"
#include "support/Localized.h"
#include "speech/whisper/testing/TestModel.h"
#include "test/support/LogCapture.h"
#include "test/support/WaitUntil.h"

#include <QTemporaryDir>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <chrono>
#include <cmath>
#include <ctime>
#include <thread>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

constexpr int kRate = 16000;

// An engine that is there, never downloads, and loads any folder; each test
// engine says only what it hears.
class StubEngine : public WhisperEngine {
 public:
  bool available() const override { return true; }
  Result<QString> download(const QString&, const QString&, const std::function<void(int64_t, int64_t)>&,
                           const CancelFlag&) override {
    return makeFailure(QStringLiteral("unused"), QStringLiteral("test"));
  }
  Result<std::shared_ptr<WhisperLoaded>> load(const QString&, const WhisperLoadConfig&) override {
    return std::make_shared<WhisperLoaded>();
  }
};

// Hears each burst of a square wave louder than `hears` as one word named by
// its amplitude in hundredths ("w15" for 0.15), timed where the burst lies
// in the window.
class BurstEngine final : public StubEngine {
 public:
  explicit BurstEngine(float hears = 0.02f) : hears_(hears) {}
  Result<std::vector<WhisperWord>> transcribe(WhisperLoaded&, const std::vector<float>& s, const WhisperOptions&,
                                              const std::function<void(double, const QString&)>&,
                                              const CancelFlag&) override {
    std::vector<WhisperWord> words;
    std::vector<float> peaks;
    constexpr size_t frame = kRate / 100;
    bool inside = false;
    for (size_t at = 0; at + frame <= s.size(); at += frame) {
      float peak = 0;
      for (size_t i = at; i < at + frame; ++i) peak = std::max(peak, std::abs(s[i]));
      const float t = float(at) / kRate;
      if (peak > hears_ && !inside) {
        words.push_back({t, t, {}});
        peaks.push_back(0);
      }
      if (peak > hears_) {
        words.back().end = t + float(frame) / kRate;
        peaks.back() = std::max(peaks.back(), peak);
      }
      inside = peak > hears_;
    }
    for (size_t i = 0; i < words.size(); ++i) words[i].text = QStringLiteral(" w%1").arg(std::lround(peaks[i] * 100));
    return words;
  }
  void setLog(std::function<void(const QString&)>) override {}

 private:
  float hears_;
};

// Bursts of 0.2 s with 0.1 s between them, of the amplitudes given, and
// quiet after them.
void say(std::vector<float>& sound, std::initializer_list<int> hundredths, double quiet) {
  for (int h : hundredths) {
    for (int i = 0; i < kRate / 5; ++i) sound.push_back((i / 20) % 2 ? h / 100.0f : -h / 100.0f);
    sound.resize(sound.size() + kRate / 10, 0.0f);
  }
  sound.resize(sound.size() + size_t(quiet * kRate), 0.0f);
}

// Hears the same pieces in any window with sound, spread evenly over it, as
// the decoder writes them: a piece without a blank before it continues the
// word before it.
class ScriptEngine final : public StubEngine {
 public:
  explicit ScriptEngine(QStringList pieces) : pieces_(std::move(pieces)) {}
  Result<std::vector<WhisperWord>> transcribe(WhisperLoaded&, const std::vector<float>& s, const WhisperOptions&,
                                              const std::function<void(double, const QString&)>&,
                                              const CancelFlag&) override {
    std::vector<WhisperWord> words;
    const float share = float(s.size()) / kRate / float(pieces_.size());
    for (qsizetype i = 0; i < pieces_.size(); ++i) words.push_back({share * float(i), share * float(i + 1), pieces_[i]});
    return words;
  }
  void setLog(std::function<void(const QString&)>) override {}

 private:
  QStringList pieces_;
};

// An engine whose models cost what their folder says: "/slow" spends 2.2 s
// of its thread's processor time on each window, "/fast" none, "/broken"
// does not load.
class CostEngine final : public StubEngine {
 public:
  struct Loaded final : WhisperLoaded {
    bool slow = false;
  };
  Result<std::shared_ptr<WhisperLoaded>> load(const QString& folder, const WhisperLoadConfig&) override {
    if (folder == QLatin1String("/broken")) return makeFailure(QStringLiteral("broken"), QStringLiteral("test"));
    auto loaded = std::make_shared<Loaded>();
    loaded->slow = folder == QLatin1String("/slow");
    return std::shared_ptr<WhisperLoaded>(loaded);
  }
  Result<std::vector<WhisperWord>> transcribe(WhisperLoaded& model, const std::vector<float>&, const WhisperOptions&,
                                              const std::function<void(double, const QString&)>&,
                                              const CancelFlag&) override {
    if (static_cast<Loaded&>(model).slow) {
      // Processor time, not wall time: the same on a busy machine.
      auto cpu = [] {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
      };
      const double from = cpu();
      volatile double sink = 0;
      while (cpu() - from < 2.2) sink = sink + 1;
    }
    return std::vector<WhisperWord>{};
  }
  void setLog(std::function<void(const QString&)>) override {}
};

// Hears a word in every window with sound, and tells the languages it is
// given one telling after another, noting the voice each was told from.
class TellingEngine final : public StubEngine {
 public:
  explicit TellingEngine(QStringList tellings) : tellings_(std::move(tellings)) {}
  Result<std::vector<WhisperWord>> transcribe(WhisperLoaded&, const std::vector<float>& s, const WhisperOptions&,
                                              const std::function<void(double, const QString&)>&,
                                              const CancelFlag&) override {
    std::vector<WhisperWord> words;
    for (size_t at = 0; at + kRate / 5 <= s.size(); at += kRate * 3 / 10)
      words.push_back({float(at) / kRate, float(at + kRate / 5) / kRate, QStringLiteral(" söz")});
    return words;
  }
  Result<QString> detectLanguage(WhisperLoaded&, const std::vector<float>& s, const WhisperOptions&) override {
    voice.push_back(double(s.size()) / kRate);
    return tellings_.value(qsizetype(voice.size()) - 1, tellings_.last());
  }
  void setLog(std::function<void(const QString&)>) override {}
  std::vector<double> voice;

 private:
  QStringList tellings_;
};

// A recogniser's set-up on the engine given and the model's folder.
WhisperRecognizer::Config modelConfig(std::shared_ptr<WhisperEngine> engine, const QString& model) {
  WhisperRecognizer::Config config;
  config.engine = std::move(engine);
  config.folder = [model]() -> std::optional<QString> { return model; };
  return config;
}

// Fed 100 ms at a time, as the captions' feeder feeds it, then finished.
template <class Session>
bool feedThenFinish(Session& session, const std::vector<float>& sound, std::vector<RecognitionResult>& results) {
  for (size_t at = 0; at < sound.size(); at += kRate / 10)
    if (!session.feed(sound.data() + at, std::min<size_t>(kRate / 10, sound.size() - at), results)) return false;
  return static_cast<bool>(session.finish(results));
}

// Four bursts of 0.2 s at a fifth of full scale, in one feed.
template <class Session>
bool feedFourBursts(Session& session, std::vector<RecognitionResult>& results) {
  std::vector<float> sound;
  say(sound, {20, 20, 20, 20}, 0);
  return static_cast<bool>(session.feed(sound.data(), sound.size(), results));
}

// With the language not given, it is told from the voice heard so far: from
// three seconds of it, then again each time it has doubled, up to thirty,
// never from more. A telling that differs from the language in use changes
// it only once the next telling agrees, so that one doubtful telling does not
// turn the words into another language and back.
TEST(WhisperRecognizerTest, TheLanguageIsToldAgainAsMoreVoiceIsHeardWithoutFlicker) {
  QTemporaryDir dir;
  const QString model = hubtest::modelFolderWith(dir.path(), whisperModelFiles());
  auto engine = std::make_shared<TellingEngine>(QStringList{QStringLiteral("ja"), QStringLiteral("tr"),
                                                            QStringLiteral("ja"), QStringLiteral("tr"),
                                                            QStringLiteral("tr")});
  WhisperRecognizer::Config config = modelConfig(engine, model);
  config.decodeOnFeed = true;
  const WhisperRecognizer recognizer(config);
  auto session = recognizer.open(QStringLiteral("auto"));
  ASSERT_TRUE(session);
  // Sentences of bursts with pauses between them: over 30 s of voice.
  std::vector<float> sound;
  for (int sentence = 0; sentence < 20; ++sentence) say(sound, {20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20}, 1.0);
  std::vector<RecognitionResult> results;
  QStringList languages;
  for (size_t at = 0; at < sound.size(); at += kRate / 10) {
    ASSERT_TRUE((*session)->feed(sound.data() + at, std::min<size_t>(kRate / 10, sound.size() - at), results));
    for (const RecognitionResult& r : results)
      if (!r.language.isEmpty() && (languages.isEmpty() || languages.last() != r.language)) languages << r.language;
    results.clear();
  }
  QStringList heard;
  for (double v : engine->voice) heard << QString::number(v);
  ASSERT_EQ(engine->voice.size(), 5u) << heard.join(u' ').toStdString();
  const double told[] = {3, 6, 12, 24, 30};
  for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(engine->voice[i], told[i], 0.5) << i;
  // ja, then tr once (kept ja), ja, tr, tr: ja until the second tr in a row.
  EXPECT_EQ(languages, (QStringList{QStringLiteral("ja"), QStringLiteral("tr")})) << languages.join(u' ').toStdString();
}

// The live measurement goes from the largest model down, skips one that
// does not load, and stops at the first that keeps up.
TEST(WhisperRecognizerTest, TheLiveMeasurementStopsAtTheLargestModelThatKeepsUp) {
  CostEngine engine;
  WhisperRecognizer::Config config;
  config.step = 3.0;  // two windows of the six seconds
  config.heard = 0.2;  // so that the long step alone leaves a caption in time
  const test::LogCapture log;
  const WhisperLiveMeasure m = WhisperRecognizer::measure(
      engine,
      {{QStringLiteral("openai/whisper-small"), QStringLiteral("/slow")},
       {QStringLiteral("openai/whisper-medium"), QStringLiteral("/broken")},
       {QStringLiteral("openai/whisper-base"), QStringLiteral("/fast")},
       {QStringLiteral("openai/whisper-tiny"), QStringLiteral("/fast")}},
      config);
  ASSERT_EQ(m.runs.size(), 2u);
  EXPECT_EQ(m.runs[0].variant, QStringLiteral("openai/whisper-small"));
  EXPECT_GT(m.runs[0].cpu, WhisperLiveMeasure::kMostCpu);
  EXPECT_FALSE(WhisperLiveMeasure::fits(m.runs[0]));
  EXPECT_EQ(m.runs[1].variant, QStringLiteral("openai/whisper-base"));
  EXPECT_TRUE(WhisperLiveMeasure::fits(m.runs[1]));
  // Each run's line gives its own share and delay.
  for (const auto& run : m.runs)
    EXPECT_TRUE(log.contains(QStringLiteral("canlı ölçüm %1: çekirdek payı %%2, gecikme %3 sn")
                                 .arg(run.variant, QString::number(std::lround(run.cpu * 100)),
                                      QString::number(run.latency, 'f', 2))))
        << log.text().toStdString();
  const WhisperChoice chosen = WhisperModel::liveChoiceFrom(m);
  EXPECT_EQ(chosen.variant, QStringLiteral("openai/whisper-base"));
  EXPECT_EQ(chosen.reason, localized("%@ · %@", "whisper-base",
                                     localized("%@ burada fazla yavaş (çekirdek payı %%%lld)", "small",
                                               std::lround(m.runs[0].cpu * 100))));
}

struct BurstCase {
  const char* name;
  std::vector<float> sound;
  QStringList words;
};

std::vector<BurstCase> burstCases(const WhisperRecognizer::Config& config) {
  std::vector<BurstCase> cases(2);
  cases[0].name = "a sentence and a pause";
  say(cases[0].sound, {10, 15, 20, 25, 30}, 1.0);
  cases[0].words = {QStringLiteral("w10"), QStringLiteral("w15"), QStringLiteral("w20"), QStringLiteral("w25"),
                    QStringLiteral("w30")};
  // The quiet after the third word is long enough for a decoding ahead of
  // the pause but no pause: the words after it belong to the same window.
  cases[1].name = "speech going on after a short quiet";
  say(cases[1].sound, {10, 15, 20}, config.ahead + 0.1);
  say(cases[1].sound, {25, 30}, 1.0);
  cases[1].words = cases[0].words;
  return cases;
}

// A recogniser over the burst engine and a model folder in `dir`, decoding
// within each feed when `onFeed`.
WhisperRecognizer::Config burstConfig(const QTemporaryDir& dir, bool onFeed) {
  WhisperRecognizer::Config config;
  config.engine = std::make_shared<BurstEngine>();
  config.folder = [model = hubtest::modelFolderWith(dir.path(), whisperModelFiles())]() -> std::optional<QString> {
    return model;
  };
  config.decodeOnFeed = onFeed;
  return config;
}

QStringList finalWords(const std::vector<RecognitionResult>& results) {
  QStringList finals;
  for (const RecognitionResult& r : results)
    if (r.final)
      for (const RecognizedWord& w : r.words) finals << w.text;
  return finals;
}

TEST(WhisperRecognizerTest, EveryWordSettlesOnceAndInOrder) {
  QTemporaryDir dir;
  const WhisperRecognizer::Config config = burstConfig(dir, false);
  const WhisperRecognizer recognizer(config);
  for (const BurstCase& c : burstCases(config)) {
    SCOPED_TRACE(c.name);
    auto session = recognizer.open(QStringLiteral("tr_TR"));
    ASSERT_TRUE(session);
    std::vector<RecognitionResult> results;
    // At a microphone's pace, 100 ms at a time.
    auto due = std::chrono::steady_clock::now();
    for (size_t at = 0; at < c.sound.size(); at += kRate / 10) {
      ASSERT_TRUE((*session)->feed(c.sound.data() + at, std::min<size_t>(kRate / 10, c.sound.size() - at), results));
      due += std::chrono::milliseconds(100);
      std::this_thread::sleep_until(due);
    }
    ASSERT_TRUE((*session)->finish(results));
    const QStringList finals = finalWords(results);
    EXPECT_EQ(finals, c.words) << finals.join(u' ').toStdString();
  }
}

// A session that decodes within each feed cuts the windows a machine keeping
// up would cut, fed as fast as the caller likes: the same words settle.
TEST(WhisperRecognizerTest, DecodingWithinEachFeedSettlesTheSameWords) {
  QTemporaryDir dir;
  const WhisperRecognizer::Config config = burstConfig(dir, true);
  const WhisperRecognizer recognizer(config);
  for (const BurstCase& c : burstCases(config)) {
    SCOPED_TRACE(c.name);
    auto session = recognizer.open(QStringLiteral("tr_TR"));
    ASSERT_TRUE(session);
    std::vector<RecognitionResult> results;
    size_t settledBeforeFinish = 0;
    for (size_t at = 0; at < c.sound.size(); at += kRate / 10)
      ASSERT_TRUE((*session)->feed(c.sound.data() + at, std::min<size_t>(kRate / 10, c.sound.size() - at), results));
    settledBeforeFinish = size_t(finalWords(results).size());
    ASSERT_TRUE((*session)->finish(results));
    const QStringList finals = finalWords(results);
    EXPECT_EQ(finals, c.words) << finals.join(u' ').toStdString();
    // The pause after the words settles them while the sound is fed, not at its end.
    EXPECT_EQ(settledBeforeFinish, size_t(c.words.size()));
  }
}

// A session that fell behind the sound, its decodings slower than the
// sound for a while, takes the backlog in at once when it comes back: it
// hears it in the windows a session keeping up cuts, every word once and in
// order, none of them longer than the longest window, rather than as one
// window of all of it (which a few phrases apart made a window of no speech).
TEST(WhisperRecognizerTest, ABacklogIsHeardInTheWindowsOfSoundThatCameInTime) {
  struct NotingWindows final : StubEngine {
    Result<std::vector<WhisperWord>> transcribe(WhisperLoaded& m, const std::vector<float>& s, const WhisperOptions& o,
                                                const std::function<void(double, const QString&)>& p,
                                                const CancelFlag& cancel) override {
      windows.push_back(double(s.size()) / kRate);
      return bursts.transcribe(m, s, o, p, cancel);
    }
    void setLog(std::function<void(const QString&)>) override {}
    BurstEngine bursts;
    std::vector<double> windows;  // the seconds of each decoding's window
  };
  QTemporaryDir dir;
  const QString model = hubtest::modelFolderWith(dir.path(), whisperModelFiles());
  struct Case {
    const char* name;
    std::vector<float> sound;
    QStringList words;
  };
  std::vector<Case> cases(2);
  cases[0].name = "phrases seconds apart";
  for (int h : {20, 30, 40}) {
    say(cases[0].sound, {h, h + 5}, 5.0);
    cases[0].words << QStringLiteral("w%1").arg(h) << QStringLiteral("w%1").arg(h + 5);
  }
  // Phrases a short quiet apart, no pause among them: the window grows to its longest.
  cases[1].name = "speech longer than the longest window";
  for (int group = 0; group < 8; ++group) {
    say(cases[1].sound, {10 + group * 4, 11 + group * 4, 12 + group * 4, 13 + group * 4}, 0.2);
    for (int i = 0; i < 4; ++i) cases[1].words << QStringLiteral("w%1").arg(10 + group * 4 + i);
  }
  cases[1].sound.resize(cases[1].sound.size() + kRate, 0.0f);
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto engine = std::make_shared<NotingWindows>();
    WhisperRecognizer::Config config = modelConfig(engine, model);
    // Within the feed, so that the whole sound is one backlog taken in at once.
    config.decodeOnFeed = true;
    ASSERT_GT(double(c.sound.size()) / kRate, config.longest);
    const WhisperRecognizer recognizer(config);
    auto session = recognizer.open(QStringLiteral("tr_TR"));
    ASSERT_TRUE(session);
    std::vector<RecognitionResult> results;
    ASSERT_TRUE((*session)->feed(c.sound.data(), c.sound.size(), results));
    ASSERT_TRUE((*session)->finish(results));
    EXPECT_EQ(finalWords(results).join(u' ').toStdString(), c.words.join(u' ').toStdString());
    ASSERT_FALSE(engine->windows.empty());
    EXPECT_LE(*std::max_element(engine->windows.begin(), engine->windows.end()), config.longest + 0.1);
  }
}

// A long sentence's words show while it goes on, each once the sound after
// it settles it (and the decoding that hears that much has come), not at the
// sentence's end: the caption's delay is that sound and a decoding.
TEST(WhisperRecognizerTest, WordsOfALongSentenceShowSoonAfterTheyAreSaid) {
  QTemporaryDir dir;
  const WhisperRecognizer::Config config = burstConfig(dir, true);
  const WhisperRecognizer recognizer(config);
  auto session = recognizer.open(QStringLiteral("tr_TR"));
  ASSERT_TRUE(session);
  std::vector<float> sound;
  say(sound, {10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34, 36, 38, 40, 42, 44, 46, 48}, 1.0);
  ASSERT_LT(double(sound.size()) / kRate, config.longest);
  std::vector<RecognitionResult> results;
  std::vector<std::pair<RecognizedWord, double>> shown;  // each settled word and the sound fed when it came
  for (size_t at = 0; at < sound.size(); at += kRate / 10) {
    const size_t count = std::min<size_t>(kRate / 10, sound.size() - at);
    ASSERT_TRUE((*session)->feed(sound.data() + at, count, results));
    for (const RecognitionResult& r : results)
      if (r.final)
        for (const RecognizedWord& w : r.words) shown.emplace_back(w, double(at + count) / kRate);
    results.clear();
  }
  ASSERT_TRUE((*session)->finish(results));
  ASSERT_EQ(shown.size(), 20u);
  // All but the last, whose settling waits for the pause.
  for (size_t i = 0; i + 1 < shown.size(); ++i) {
    SCOPED_TRACE(shown[i].first.text.toStdString());
    EXPECT_LE(shown[i].second - shown[i].first.end, config.heard + 2 * config.step + 0.05);
  }
}

// A decoding given the settled words may begin again over the last one's
// sound and say it once more, after a word of nothing ("time", then
// "This time," over the same tenth of a second): that is the settled word,
// not two more. The same word said again after it is.
TEST(WhisperRecognizerTest, AWordSaidAgainOverTheSettledWordsSoundIsThatWord) {
  struct Restarting final : StubEngine {
    Result<std::vector<WhisperWord>> transcribe(WhisperLoaded& m, const std::vector<float>& s, const WhisperOptions& o,
                                                const std::function<void(double, const QString&)>& p,
                                                const CancelFlag& cancel) override {
      auto words = bursts.transcribe(m, s, o, p, cancel);
      const QStringList given = o.forcedText.split(u' ', Qt::SkipEmptyParts);
      if (!words || given.isEmpty() || words->size() <= size_t(given.size())) return words;
      const WhisperWord last = (*words)[size_t(given.size() - 1)];
      const float at = last.end - 0.06f;
      words->insert(words->begin() + given.size(), {{at, at, QStringLiteral(" This")}, {at, last.end + 0.1f, last.text + u','}});
      return words;
    }
    void setLog(std::function<void(const QString&)>) override {}
    BurstEngine bursts;
  };
  QTemporaryDir dir;
  const QString model = hubtest::modelFolderWith(dir.path(), whisperModelFiles());
  WhisperRecognizer::Config config = modelConfig(std::make_shared<Restarting>(), model);
  config.decodeOnFeed = true;
  const WhisperRecognizer recognizer(config);
  std::vector<float> sound;
  say(sound, {10, 15, 20, 25, 10, 15, 20, 25, 30, 35}, 1.0);
  auto session = recognizer.open(QStringLiteral("en_US"));
  ASSERT_TRUE(session);
  std::vector<RecognitionResult> results;
  ASSERT_TRUE(feedThenFinish(**session, sound, results));
  EXPECT_EQ(finalWords(results).join(u' ').toStdString(), "w10 w15 w20 w25 w10 w15 w20 w25 w30 w35");
}

// The words of a phrase gone by are what the next phrase's decodings go on
// from, but not a window's first: over music the model, told what was said
// before, goes on saying it, so a window is told only once it gave words.
TEST(WhisperRecognizerTest, AWindowGoesOnFromTheWordsShownOnceItGaveWords) {
  struct NotingBursts final : StubEngine {
    Result<std::vector<WhisperWord>> transcribe(WhisperLoaded& m, const std::vector<float>& s, const WhisperOptions& o,
                                                const std::function<void(double, const QString&)>& p,
                                                const CancelFlag& cancel) override {
      auto words = bursts.transcribe(m, s, o, p, cancel);
      QString heard;
      if (words)
        for (const WhisperWord& w : *words) heard += w.text;
      told.emplace_back(o.previousText, heard.trimmed());
      return words;
    }
    void setLog(std::function<void(const QString&)>) override {}
    BurstEngine bursts;
    std::vector<std::pair<QString, QString>> told;  // each decoding's text before it, and the words it gave
  };
  QTemporaryDir dir;
  const QString model = hubtest::modelFolderWith(dir.path(), whisperModelFiles());
  auto engine = std::make_shared<NotingBursts>();
  WhisperRecognizer::Config config = modelConfig(engine, model);
  config.decodeOnFeed = true;
  config.prompt = 2000;
  const WhisperRecognizer recognizer(config);
  std::vector<float> sound;
  // A pause longer than one within a sentence: the first phrase's sound leaves the window.
  say(sound, {10, 15}, 2.0);
  say(sound, {20, 25, 30, 35, 40}, 1.0);
  auto session = recognizer.open(QStringLiteral("en_US"));
  ASSERT_TRUE(session);
  std::vector<RecognitionResult> results;
  ASSERT_TRUE(feedThenFinish(**session, sound, results));
  ASSERT_EQ(finalWords(results).join(u' '), QStringLiteral("w10 w15 w20 w25 w30 w35 w40"));

  // The first phrase has nothing before it; the second's first decoding is told nothing either.
  size_t second = 0;
  while (second < engine->told.size() && engine->told[second].first.isEmpty()) ++second;
  ASSERT_LT(second, engine->told.size()) << "no decoding went on from the first phrase";
  ASSERT_GT(second, size_t(0));
  EXPECT_EQ(engine->told[second].first, QStringLiteral("w10 w15"));
  EXPECT_TRUE(engine->told[second - 1].second.startsWith(QLatin1String("w20")))
      << "told before its window gave words: " << engine->told[second - 1].second.toStdString();
  for (size_t i = second; i < engine->told.size(); ++i) EXPECT_EQ(engine->told[i].first, QStringLiteral("w10 w15"));
}

// A click or a breath after a sentence, heard on its own, is what the model
// writes up as "Thank you.": it never becomes a caption. Quiet speech that
// goes on for a while is speech, however much softer than the sentence
// before it.
TEST(WhisperRecognizerTest, AClickAfterASentenceIsNoCaption) {
  QTemporaryDir dir;
  const QString model = hubtest::modelFolderWith(dir.path(), whisperModelFiles());
  WhisperRecognizer::Config config = modelConfig(std::make_shared<BurstEngine>(0.005f), model);
  config.decodeOnFeed = true;
  const WhisperRecognizer recognizer(config);
  const QStringList sentence = {QStringLiteral("w20"), QStringLiteral("w25"), QStringLiteral("w30")};
  struct Case {
    const char* name;
    std::initializer_list<int> after;
    QStringList words;
  } cases[] = {
      {"a click of 0.2 s", {1}, sentence},
      {"soft words", {1, 2, 1}, sentence + QStringList{QStringLiteral("w1"), QStringLiteral("w2"), QStringLiteral("w1")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto session = recognizer.open(QStringLiteral("en"));
    ASSERT_TRUE(session);
    std::vector<float> sound;
    say(sound, {20, 25, 30}, 1.0);
    say(sound, c.after, 1.0);
    std::vector<RecognitionResult> results;
    ASSERT_TRUE(feedThenFinish(**session, sound, results));
    EXPECT_EQ(finalWords(results), c.words) << finalWords(results).join(u' ').toStdString();
  }
}

// A suffix the decoder writes after an apostrophe, or the rest of a number,
// stays in its word on the captions instead of showing as a word of its own.
TEST(WhisperRecognizerTest, PiecesWrittenWithoutABlankStayInTheirWord) {
  QTemporaryDir dir;
  const QString model = hubtest::modelFolderWith(dir.path(), whisperModelFiles());
  struct Case {
    QStringList pieces;
    QStringList words;
  };
  const Case cases[] = {
      {{QStringLiteral(" Belgrad"), QStringLiteral(" Kosova"), QStringLiteral("'yı"), QStringLiteral(" hala"),
        QStringLiteral(" eyaleti"), QStringLiteral(" sayıyor"), QStringLiteral(".")},
       {QStringLiteral("Belgrad"), QStringLiteral("Kosova'yı"), QStringLiteral("hala"), QStringLiteral("eyaleti"),
        QStringLiteral("sayıyor.")}},
      {{QStringLiteral(" Ankete"), QStringLiteral(" 10"), QStringLiteral(".350"), QStringLiteral(" kişi"),
        QStringLiteral(" katıldı"), QStringLiteral(".")},
       {QStringLiteral("Ankete"), QStringLiteral("10.350"), QStringLiteral("kişi"), QStringLiteral("katıldı.")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pieces.join(u'|').toStdString());
    WhisperRecognizer::Config config = modelConfig(std::make_shared<ScriptEngine>(c.pieces), model);
    config.decodeOnFeed = true;
    const WhisperRecognizer recognizer(config);
    auto session = recognizer.open(QStringLiteral("tr_TR"));
    ASSERT_TRUE(session);
    std::vector<float> sound;
    say(sound, {20, 20, 20, 20, 20, 20, 20, 20}, 1.0);
    std::vector<RecognitionResult> results;
    ASSERT_TRUE(feedThenFinish(**session, sound, results));
    EXPECT_EQ(finalWords(results), c.words) << finalWords(results).join(u' ').toStdString();
  }
}

// What the model writes over background sound on air, a credit and a web
// address among it, never becomes a caption; the words said around it do.
TEST(WhisperRecognizerTest, AnInventionIsNoCaption) {
  QTemporaryDir dir;
  const QString model = hubtest::modelFolderWith(dir.path(), whisperModelFiles());
  WhisperRecognizer::Config config;
  config.engine = std::make_shared<ScriptEngine>(QStringList{
      QStringLiteral(" Haberler"), QStringLiteral(" bitti"), QStringLiteral("."), QStringLiteral(" Altyazı"),
      QStringLiteral(" M"), QStringLiteral(".K"), QStringLiteral("."), QStringLiteral(" www"),
      QStringLiteral(".ornek"), QStringLiteral(".com")});
  config.folder = [&]() -> std::optional<QString> { return model; };
  config.decodeOnFeed = true;
  const WhisperRecognizer recognizer(config);
  auto session = recognizer.open(QStringLiteral("tr_TR"));
  ASSERT_TRUE(session);
  std::vector<float> sound;
  say(sound, {20, 20, 20, 20, 20, 20, 20, 20}, 1.0);
  std::vector<RecognitionResult> results;
  ASSERT_TRUE(feedThenFinish(**session, sound, results));
  EXPECT_EQ(finalWords(results), (QStringList{QStringLiteral("Haberler"), QStringLiteral("bitti.")}))
      << finalWords(results).join(u' ').toStdString();
}

// Writes the same pieces in any window, and notes the unheard no-speech
// threshold each decoding was asked with.
class ThresholdEngine final : public StubEngine {
 public:
  explicit ThresholdEngine(QStringList pieces) : pieces_(std::move(pieces)) {}
  Result<std::vector<WhisperWord>> transcribe(WhisperLoaded&, const std::vector<float>& s, const WhisperOptions& o,
                                              const std::function<void(double, const QString&)>&,
                                              const CancelFlag&) override {
    thresholds.push_back(o.unheardNoSpeechThreshold);
    std::vector<WhisperWord> words;
    const float share = float(s.size()) / kRate / float(pieces_.size());
    for (qsizetype i = 0; i < pieces_.size(); ++i) words.push_back({share * float(i), share * float(i + 1), pieces_[i]});
    return words;
  }
  void setLog(std::function<void(const QString&)>) override {}
  std::vector<double> thresholds;

 private:
  QStringList pieces_;
};

// The stricter no-speech check holds a window only until it gives words: a
// window of speech is decoded under it once, each sentence anew, and one
// over which the model writes marks alone ("...", over music) stays under
// it and shows nothing. A window of seconds without a pause that gives one
// word is no speech either: music, which the voice check hears no pause in.
TEST(WhisperRecognizerTest, AWindowIsJudgedStrictlyUntilItGivesWords) {
  QTemporaryDir dir;
  const QString model = hubtest::modelFolderWith(dir.path(), whisperModelFiles());
  enum class Strict { firstOfEach, always, any };
  const QStringList sentence{QStringLiteral("Haberler"), QStringLiteral("bitti.")};
  struct Case {
    const char* name;
    QStringList pieces;
    std::initializer_list<int> bursts;
    QStringList finals;
    Strict strict;
  } cases[] = {
      {"words", {QStringLiteral(" Haberler"), QStringLiteral(" bitti.")}, {20, 20, 20, 20, 20, 20, 20, 20},
       sentence + sentence, Strict::firstOfEach},
      {"marks alone", {QStringLiteral(" ..."), QStringLiteral(" .")}, {20, 20, 20, 20, 20, 20, 20, 20}, {}, Strict::always},
      {"one word for six seconds",
       {QStringLiteral(" Music")},
       {20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20},
       {},
       Strict::any},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto engine = std::make_shared<ThresholdEngine>(c.pieces);
    WhisperRecognizer::Config config = modelConfig(engine, model);
    config.decodeOnFeed = true;
    const WhisperRecognizer recognizer(config);
    auto session = recognizer.open(QStringLiteral("tr_TR"));
    ASSERT_TRUE(session);
    std::vector<float> sound;
    say(sound, c.bursts, 1.0);
    say(sound, c.bursts, 1.0);
    std::vector<RecognitionResult> results;
    ASSERT_TRUE(feedThenFinish(**session, sound, results));
    EXPECT_EQ(finalWords(results), c.finals) << finalWords(results).join(u' ').toStdString();
    ASSERT_GT(engine->thresholds.size(), size_t(4));
    const auto strict = std::count_if(engine->thresholds.begin(), engine->thresholds.end(), [](double t) { return t > 0; });
    EXPECT_GT(engine->thresholds.front(), 0.0);
    if (c.strict == Strict::firstOfEach) EXPECT_EQ(strict, 2);
    if (c.strict == Strict::always) {
      EXPECT_EQ(size_t(strict), engine->thresholds.size());
      for (const RecognitionResult& r : results) EXPECT_TRUE(r.text.isEmpty()) << r.text.toStdString();
    }
  }
}

// Counts its decodings and notes, for the last one, whether the drawing's
// tick was still open and the scheduling policy of the thread it ran on.
class WatchedEngine final : public StubEngine {
 public:
  explicit WatchedEngine(const std::atomic<bool>& tickOpen) : tickOpen_(tickOpen) {}
  Result<std::vector<WhisperWord>> transcribe(WhisperLoaded&, const std::vector<float>&, const WhisperOptions&,
                                              const std::function<void(double, const QString&)>&,
                                              const CancelFlag&) override {
    duringTick = tickOpen_.load();
    policy = sched_getscheduler(0);
    decodings += 1;
    return std::vector<WhisperWord>{};
  }
  void setLog(std::function<void(const QString&)>) override {}
  std::atomic<bool> duringTick{false};
  std::atomic<int> policy{-1};
  std::atomic<int> decodings{0};

 private:
  const std::atomic<bool>& tickOpen_;
};

// On air the drawing comes first: while it missed a frame slot in the last
// five seconds, a decoding that comes up during a tick waits for the tick's
// end and runs under the idle policy, which a woken thread of the drawing or
// the encoders takes the core from at once; otherwise it goes ahead at once,
// niced only. The clock stands still, so a decoding that waited can only
// have gone on once the tick ended.
TEST(WhisperRecognizerTest, DecodingWaitsForTheTickWhileTheDrawingMissesSlots) {
  QTemporaryDir dir;
  const QString model = hubtest::modelFolderWith(dir.path(), whisperModelFiles());
  struct Case {
    const char* name;
    std::vector<std::pair<double, int64_t>> history;  // (seconds before the speech, missed slots) of ended ticks
    bool waits;
  } cases[] = {
      {"never missed", {}, false},
      {"kept every slot", {{2, 0}, {0.1, 0}}, false},
      {"missed just now", {{0.05, 1}}, true},
      {"missed 6 s ago, kept since", {{6, 2}, {0.1, 0}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeMediaClock clock;
    DrawingTicks ticks;
    std::atomic<bool> tickOpen{false};
    auto engine = std::make_shared<WatchedEngine>(tickOpen);
    WhisperRecognizer::Config config = modelConfig(engine, model);
    config.drawing = &ticks;
    const WhisperRecognizer recognizer(config);
    auto session = recognizer.open(QStringLiteral("en"));
    ASSERT_TRUE(session);
    const double speechAt = clock.now() + 10;
    for (const auto& [before, missed] : c.history) {
      clock.set(speechAt - before);
      ticks.began();
      ticks.ended(missed);
    }
    clock.set(speechAt);
    tickOpen = true;
    ticks.began();
    // More speech than one step: a decoding is due at once.
    std::vector<RecognitionResult> results;
    ASSERT_TRUE(feedFourBursts(**session, results));
    if (c.waits) {
      ASSERT_TRUE(test::waitUntil([&] { return ticks.yields().waitingNow == 1; }));
      EXPECT_EQ(engine->decodings.load(), 0);
      tickOpen = false;
      ticks.ended(0);
      ASSERT_TRUE(test::waitUntil([&] { return engine->decodings.load() > 0; }));
      EXPECT_FALSE(engine->duringTick.load());
      EXPECT_EQ(ticks.yields().jobs, 1);
    } else {
      ASSERT_TRUE(test::waitUntil([&] { return engine->decodings.load() > 0; }));
      EXPECT_TRUE(engine->duringTick.load());
      EXPECT_EQ(ticks.yields().jobs, 0);
      tickOpen = false;
      ticks.ended(0);
    }
    EXPECT_EQ(engine->policy.load(), c.waits ? SCHED_IDLE : SCHED_OTHER);
    (*session).reset();
  }
}

// Holds every decoding until it is let go, as a thread of the idle policy
// on a machine whose cores are all taken is held; or, `onlyIdle`, those of
// the idle policy alone, and decodes any other at once. With `endsOnCancel`
// a held decoding gets a core between its steps, as a decoding does that the
// machine gives time: it ends as the engine does once its flag is raised.
class HeldEngine final : public StubEngine {
 public:
  struct Holding {
    bool onlyIdle = false;
    bool endsOnCancel = false;
  };
  explicit HeldEngine(Holding holding) : holding_(holding) {}
  Result<std::vector<WhisperWord>> transcribe(WhisperLoaded&, const std::vector<float>&, const WhisperOptions&,
                                              const std::function<void(double, const QString&)>&,
                                              const CancelFlag& cancel) override {
    if (holding_.onlyIdle && sched_getscheduler(0) != SCHED_IDLE) {
      others += 1;
      return std::vector<WhisperWord>{};
    }
    held += 1;
    const auto raised = [cancel] { return cancel && cancel->load(); };
    {
      std::unique_lock guard(lock_);
      entered_ = true;
      flags_.push_back(cancel);
      if (!holding_.endsOnCancel) go_.wait(guard, [&] { return released_; });
    }
    if (holding_.endsOnCancel) test::waitUntil([&] { return released() || raised(); });
    if (raised()) return makeFailure(QStringLiteral("cancelled"), QStringLiteral("cancelled"));
    return std::vector<WhisperWord>{};
  }
  void setLog(std::function<void(const QString&)>) override {}
  bool entered() {
    std::lock_guard guard(lock_);
    return entered_;
  }
  bool released() {
    std::lock_guard guard(lock_);
    return released_;
  }
  void release() {
    std::lock_guard guard(lock_);
    released_ = true;
    go_.notify_all();
  }
  // Whether the flag of the held decoding `i` (in the order they came) is raised.
  bool cancelled(size_t i) {
    std::lock_guard guard(lock_);
    return i < flags_.size() && flags_[i] && flags_[i]->load();
  }
  std::atomic<int> others{0};  // decodings not held
  std::atomic<int> held{0};

 private:
  const Holding holding_;
  std::mutex lock_;
  std::condition_variable go_;
  bool entered_ = false;
  bool released_ = false;
  std::vector<CancelFlag> flags_;
};

// A decoding under way when captions close, or when the studio quits, is
// cancelled and ends at its next step: on the session's own thread closing
// waits for no more than that, and one left on the idle policy no longer
// runs on for its whole window, nor holds the quit. The engine ends each
// held decoding only once its flag is raised.
TEST(WhisperRecognizerTest, ADecodingUnderWayEndsWhenCaptionsCloseOrTheStudioQuits) {
  QTemporaryDir dir;
  const QString model = hubtest::modelFolderWith(dir.path(), whisperModelFiles());
  struct Case {
    const char* name;
    bool idle;  // the drawing missed a slot: the decoding goes to the idle policy
    bool quit;  // the studio quits before the session closes
  } cases[] = {
      {"closed, on the session's own thread", false, false},
      {"closed, on the idle policy", true, false},
      {"the studio quits, on the idle policy", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeMediaClock clock;
    DrawingTicks ticks;
    StudioTasks tasks;
    auto engine = std::make_shared<HeldEngine>(HeldEngine::Holding{false, true});
    WhisperRecognizer::Config config = modelConfig(engine, model);
    config.drawing = &ticks;
    config.tasks = &tasks;
    const WhisperRecognizer recognizer(config);
    auto session = recognizer.open(QStringLiteral("en"));
    ASSERT_TRUE(session);
    const long owners = engine.use_count();  // the idle thread holds one more while it runs
    if (c.idle) {
      ticks.began();
      ticks.ended(1);
    }
    std::vector<RecognitionResult> results;
    ASSERT_TRUE(feedFourBursts(**session, results));
    ASSERT_TRUE(test::waitUntil([&] { return engine->entered(); }));
    if (c.quit) EXPECT_TRUE(tasks.quit(test::kTestLimitMs / 1000.0)) << "the quit waited for the decoding's end";
    std::atomic<bool> closed{false};
    std::thread closing([&] {
      (*session).reset();
      closed = true;
    });
    EXPECT_TRUE(test::waitUntil([&] { return closed.load(); })) << "closing waited for the decoding's end";
    EXPECT_TRUE(test::waitUntil([&] { return engine.use_count() == owners; })) << "the decoding ran on";
    EXPECT_TRUE(engine->cancelled(0));
    EXPECT_EQ(engine->held.load(), 1);
    // Whatever failed above, nothing the test started outlives it.
    engine->release();
    closing.join();
    ASSERT_TRUE(test::waitUntil([&] { return engine.use_count() == owners; }));
    EXPECT_TRUE(tasks.quit(test::kTestLimitMs / 1000.0));
  }
}

// A decoding at the idle policy that gets no core is given up once the
// drawing has kept its time long enough to be no longer armed, and the
// window is decoded on the session's own thread: on a machine whose cores
// are all taken by others the captions go on, instead of stopping until the
// machine is idle. The decoding given up is cancelled, to end as soon as it
// gets a core; while it still runs, no other decoding waits there.
TEST(WhisperRecognizerTest, AHeldIdleDecodingIsTakenBackOnceTheDrawingKeepsItsTime) {
  QTemporaryDir dir;
  const QString model = hubtest::modelFolderWith(dir.path(), whisperModelFiles());
  FakeMediaClock clock;
  DrawingTicks ticks;
  auto engine = std::make_shared<HeldEngine>(HeldEngine::Holding{true, false});
  WhisperRecognizer::Config config = modelConfig(engine, model);
  config.drawing = &ticks;
  const WhisperRecognizer recognizer(config);
  auto session = recognizer.open(QStringLiteral("en"));
  ASSERT_TRUE(session);
  const long owners = engine.use_count();
  ticks.began();
  ticks.ended(1);
  std::vector<RecognitionResult> results;
  ASSERT_TRUE(feedFourBursts(**session, results));
  ASSERT_TRUE(test::waitUntil([&] { return engine->entered(); }));
  EXPECT_FALSE(engine->cancelled(0));
  clock.advance(DrawingTicks::kArmedFor);
  ASSERT_TRUE(test::waitUntil([&] { return engine->others.load() > 0; }))
      << "the session still waits for a decoding that gets no core";
  EXPECT_TRUE(engine->cancelled(0)) << "the decoding given up was left to run its whole window";
  // Missing slots again while the decoding given up still holds its thread:
  // the next decoding is not left to the idle policy as well.
  ticks.began();
  ticks.ended(1);
  // Past two steps of sound: a window that gave no words is decoded again two steps on.
  std::vector<float> more;
  say(more, {20, 20, 20, 20, 20, 20, 20, 20}, 0);
  ASSERT_TRUE((*session)->feed(more.data(), more.size(), results));
  EXPECT_TRUE(test::waitUntil([&] { return engine->others.load() > 1; }));
  EXPECT_EQ(engine->held.load(), 1);
  (*session).reset();
  engine->release();
  EXPECT_TRUE(test::waitUntil([&] { return engine.use_count() == owners; }));
}

}  // namespace
}  // namespace pellavo
