// A find run on a take: the wait for the speech model, the speech lane's
// words and sound events in take time, the picture track beside the speech
// (taken over from the studio's own scan, cached, cancelled when the sound
// cannot be analysed) and the input handed to the engine step.

#include "shorts/engine/ShortsCenter.h"
#include "editor/document/EditorLibraries.h"

#include "editor/document/EditorDocument.h"
#include "editor/document/testing/TakeFixture.h"
#include "vision/visualtrack/TakeVisualTracks.h"
#include "platform/MediaClock.h"
#include "speech/whisper/WhisperModel.h"
#include "speech/whisper/testing/TestModel.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "test/support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

using namespace pellavo;
using namespace pellavo::shorts;
using namespace pellavo::editortest;

namespace {

constexpr double C = 100;  // the take's clock start

SilenceCut::Span word(double start, double end, const char* text) { return {start, end, QString::fromUtf8(text), {}, {}}; }

// A speech analysis as the silence cutter caches it.
SilenceCut::Analysis analysis(std::vector<SilenceCut::Span> words, std::vector<SilenceCut::Span> events = {}) {
  SilenceCut::Analysis a;
  a.duration = 30;
  a.words = std::move(words);
  a.usedTranscript = !a.words.empty();
  a.version = SilenceCut::analysisVersion;
  a.levels = std::vector<float>(60, 0.3f);
  a.events = std::move(events);
  return a;
}

bool makeMovie(const QString& path, double seconds) {
  QProcess ffmpeg;
  ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                          QStringLiteral("testsrc=size=320x180:rate=10:duration=%1").arg(seconds), "-pix_fmt", "yuv420p",
                          path});
  return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;
}

std::optional<VisualTrack> readTrack(const QString& file) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  return VisualTrack::fromJson(f.readAll());
}

class ShortsRunTest : public ::testing::Test {
 protected:
  QTemporaryDir home, dir;
  Defaults defaults{QDir(home.path()).filePath("defaults.json"), {}};
  std::mutex mutex;
  std::vector<shorts::ShortAI::Search> asked;
  // While held, the stand-in agent does not answer, so a run stays at work.
  std::condition_variable gate;
  bool held = false;
  std::unique_ptr<EditorDocument> doc;
  std::unique_ptr<ShortsCenter> center;

  // A take of 30 s whose microphone lane starts `laneClock` on the take clock.
  void open(double laneClock, bool program, const std::optional<SilenceCut::Analysis>& speech) {
    writeTake(dir.path(), {stateLine(0, QUuid::createUuid())}, {{C, 0}, {C + 30, 0}}, [&](TakeFormat::Manifest& m) {
      m.audio.push_back({"mic", "Mikrofon", "mic", "mic.wav", laneClock});
      if (program) m.program = TakeFormat::Manifest::Program{};
    });
    QFile(QDir(dir.path()).filePath("mic.wav")).open(QIODevice::WriteOnly);
    doc = EditorDocument::open(dir.path(), EditorLibraries::none());
    ASSERT_TRUE(doc);
    // The stand-in agent sees the finder's input, then proposes nothing, so the on-device finder chooses.
    ShortsEnvironment env{&defaults, [] { return std::vector<ShortEngine>{ShortEngine::claude}; }, [] {}, {"pellavo"},
                          {}, {}, {}, {}};
    env.agentPath = [](ShortEngine) -> std::optional<QString> { return QStringLiteral("/opt/claude"); };
    env.searchPath = [] { return QStringLiteral("/opt"); };
    env.choice = [](ShortEngine) { return AIModels::Choice{}; };
    env.findShorts = [this](const shorts::ShortAI::Search& search) -> std::variant<shorts::ShortAI::Found, shorts::ShortAI::Failure> {
      std::unique_lock lock(mutex);
      asked.push_back(search);
      gate.wait(lock, [this] { return !held; });
      return shorts::ShortAI::Found{};
    };
    center = std::make_unique<ShortsCenter>(*doc, env);
    center->setEngine(ShortEngine::claude);
    center->speechSide.modelBusy = [] { return false; };
    center->speechSide.language = [] { return QStringLiteral("en_US"); };
    center->speechSide.tools = [] { return SilenceCutter::Tools::offline(); };
    ASSERT_TRUE(center->isTake());
    if (speech) SilenceCutter::saveAnalysis(*speech, SilenceCutter::laneCacheURL(dir.path(), *center->cutter().speechLane()));
  }

  QString programCache() const { return QDir(dir.path()).filePath(".editor/gorsel-program.json"); }

  bool ended() {
    return test::waitUntil([&] { return center->state.kind != ShortsState::Kind::working; }, 120);
  }
};

TEST_F(ShortsRunTest, ALaneThatStartsLaterMovesWordsAndEventsIntoTakeTimeAndASecondPressIsIgnored) {
  open(C + 2.5, true,
       analysis({word(1.0, 1.4, "hello"), word(1.5, 1.9, "world.")}, {word(3.0, 4.0, "kahkaha")}));
  // The first state the run shows; by the time run() returns, work that
  // finished at once may have moved it on.
  std::optional<ShortsState> first;
  QObject::connect(center.get(), &ShortsCenter::changed, [&] {
    if (!first) first = center->state;
  });
  {
    std::lock_guard lock(mutex);
    held = true;
  }
  center->run();
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, ShortsState::working("Konuşma çözümleniyor…"));
  EXPECT_EQ(center->state.kind, ShortsState::Kind::working);
  center->run();
  {
    std::lock_guard lock(mutex);
    held = false;
  }
  gate.notify_all();
  ASSERT_TRUE(ended());
  EXPECT_EQ(center->state.kind, ShortsState::Kind::done);

  ASSERT_EQ(center->words.size(), 2u);
  EXPECT_DOUBLE_EQ(center->words[0].start, 3.5);
  EXPECT_DOUBLE_EQ(center->words[1].end, 4.4);
  EXPECT_EQ(center->words[1].text, "world.");
  EXPECT_TRUE(center->stepNotes[0].startsWith("2 kelime · ")) << center->stepNotes[0].toStdString();

  std::lock_guard lock(mutex);
  ASSERT_EQ(asked.size(), 1u);
  const ShortFinder::Input& input = asked[0].input;
  ASSERT_EQ(input.audioEvents.size(), 1u);
  EXPECT_DOUBLE_EQ(input.audioEvents[0].t, 5.5);
  EXPECT_DOUBLE_EQ(input.audioEvents[0].end, 6.5);
  EXPECT_EQ(input.audioEvents[0].name, "kahkaha");
  // The program recording is read whole, without shift; its scan found no movie to read.
  ASSERT_TRUE(input.frames);
  ASSERT_EQ(input.frames->pieces.size(), 1u);
  EXPECT_EQ(input.frames->pieces[0].url, QDir(dir.path()).filePath("program.mp4"));
  EXPECT_EQ(input.frames->pieces[0].de, std::numeric_limits<double>::infinity());
  EXPECT_FALSE(input.visual);
  EXPECT_FALSE(QFile::exists(programCache()));
}

// A Turkish take, which the stand-in recogniser cannot hear: its words are
// Whisper's while the speech model is ready; without the model the run says
// the language needs it (and the panel offers it), never that nobody speaks;
// words another model made are not taken for the current model's.
TEST_F(ShortsRunTest, ATurkishTakeIsFoundOnWhispersWordsWhileTheModelIsReady) {
  const QString key = whisperTextKey(QStringLiteral("openai/whisper-small"), QStringLiteral("ab12"), QStringLiteral("tr_TR"));
  SilenceCut::Analysis heard = analysis({});
  heard.textWords = std::vector<SilenceCut::Span>{word(1.0, 1.4, "Merhaba"), word(1.5, 2.1, "arkadaşlar.")};
  heard.textBy = key;
  const QString other = whisperTextKey(QStringLiteral("openai/whisper-base"), QStringLiteral("cd34"), QStringLiteral("tr_TR"));
  const struct {
    std::optional<QString> current;  // the ready model's key; none: no model
    std::optional<ShortsState> ended;  // none: done on the stored words
  } cases[] = {
      {key, std::nullopt},
      {std::nullopt, ShortsState::modelNeeded("Türkçe konuşmayı yazıya dökmek için konuşma modeli gerekir.")},
      // Transcribed again under the new key (the offline tools hear nothing).
      {other, ShortsState::failed("Konuşma bulunamadı: kısa video için konuşmalı bir kayıt gerekir.")},
  };
  for (const auto& c : cases) {
    open(C, false, heard);
    center->speechSide.language = [] { return QStringLiteral("tr_TR"); };
    center->speechSide.tools = [current = c.current] {
      SilenceCutter::Tools tools = SilenceCutter::Tools::offline();
      tools.whisperKey = [current](const QString&) { return current; };
      return tools;
    };
    center->run();
    ASSERT_TRUE(ended()) << c.current.value_or("none").toStdString();
    if (!c.ended) {
      EXPECT_EQ(center->state.kind, ShortsState::Kind::done);
      ASSERT_EQ(center->words.size(), 2u);
      EXPECT_EQ(center->words[1].text, QStringLiteral("arkadaşlar."));
      EXPECT_DOUBLE_EQ(center->words[0].start, 1.0);  // the lane starts with the take
    } else {
      EXPECT_EQ(center->state, *c.ended) << center->state.text.toStdString();
      EXPECT_TRUE(center->words.empty());
    }
  }
}

// A run asked in "auto" (the captions' Detect) searches in the language
// Whisper told of the take; without one, in the captions' own.
TEST_F(ShortsRunTest, AnAutoRunSearchesInTheLanguageWhisperTold) {
  const QString key = whisperTextKey(QStringLiteral("openai/whisper-small"), QStringLiteral("ab12"), QStringLiteral("auto"));
  SilenceCut::Analysis heard = analysis({});
  heard.textWords = std::vector<SilenceCut::Span>{word(1.0, 1.4, "Merhaba"), word(1.5, 2.1, "arkadaşlar.")};
  heard.textBy = key;
  heard.textLanguage = QStringLiteral("tr");
  open(C, false, heard);
  center->speechSide.language = [] { return QStringLiteral("auto"); };
  center->captionLanguage = [] { return QStringLiteral("en_US"); };
  center->speechSide.tools = [key] {
    SilenceCutter::Tools tools = SilenceCutter::Tools::offline();
    tools.whisperKey = [key](const QString&) { return std::optional(key); };
    return tools;
  };
  center->run();
  ASSERT_TRUE(ended());
  EXPECT_EQ(center->state.kind, ShortsState::Kind::done) << center->state.text.toStdString();
  {
    std::lock_guard lock(mutex);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().language, QStringLiteral("tr_TR"));
  }
  EXPECT_EQ(center->searchLanguage(QStringLiteral("de_DE"), QStringLiteral("tr")), QStringLiteral("de_DE"));
  EXPECT_EQ(center->searchLanguage(QStringLiteral("auto"), QStringLiteral("en")), QStringLiteral("en_US"));
  EXPECT_EQ(center->searchLanguage(QStringLiteral("auto"), std::nullopt), QStringLiteral("en_US"));
  center->captionLanguage = [] { return QStringLiteral("tr_TR"); };
  EXPECT_EQ(center->searchLanguage(QStringLiteral("auto"), std::nullopt), QStringLiteral("tr_TR"));
}

// The same road on the real whisper-tiny: a take of Turkish speech, heard by
// the stand-in recogniser alone, says the model is needed; once the model is
// ready, Whisper's Turkish words reach the finder, and the search it asks
// for is made of Turkish sentences.
TEST_F(ShortsRunTest, ATurkishTakeNeedsTheModelThenIsSearchedOnItsWords) {
  NEED_TINY_MODEL(tiny);
  QTemporaryDir support;
  Defaults models{QDir(support.path()).filePath("defaults.json"), {}};
  (void)models.set(QStringLiteral("transcribe.whisper.model"), QStringLiteral("openai/whisper-tiny"));
  OnnxWhisperEngine engine{HubAccess{}};
  for (const bool ready : {false, true}) {
    SCOPED_TRACE(ready ? "model ready" : "stand-in only");
    open(C, false, std::nullopt);
    // A sentence whisper-tiny hears when espeak-ng says it slowly.
    QProcess speak;
    speak.start("espeak-ng", {"-v", "tr", "-s", "140", "-w", QDir(dir.path()).filePath("mic.wav"),
                              "Merhaba, benim adım Ali. İstanbul'da yaşıyorum."});
    ASSERT_TRUE(speak.waitForFinished(60000) && speak.exitCode() == 0) << "espeak-ng gave no sound";
    if (ready) {
      QFile marker(WhisperModel::markerURL(models, support.path()));
      ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
      marker.write(QJsonDocument(QJsonObject{{"folder", tiny}, {"gpu", false}}).toJson(QJsonDocument::Compact));
    }
    center->speechSide.language = [] { return QStringLiteral("tr_TR"); };
    center->speechSide.tools = [&] {
      SilenceCutter::Tools tools;
      tools.whisperKey = [&](const QString& locale) { return WhisperModel::textKey(models, support.path(), locale); };
      tools.whisperTranscribe = [&](const QString& wav, const QString& locale, const SilenceCut::ProgressFn& progress) {
        auto words = WhisperModel::transcribe(engine, models, support.path(), wav, locale, progress);
        if (!words) ADD_FAILURE() << words.failure().message.toStdString() << " " << words.failure().detail.toStdString();
        return words;
      };
      return tools;
    };
    center->run();
    ASSERT_TRUE(ended());
    if (!ready) {
      EXPECT_EQ(center->state, ShortsState::modelNeeded(localized("%@ konuşmayı yazıya dökmek için konuşma modeli gerekir.",
                                                                  localized("Türkçe"))));
      continue;
    }
    EXPECT_EQ(center->state.kind, ShortsState::Kind::done) << center->state.text.toStdString();
    QStringList heard;
    for (const SilenceCut::Span& w : center->words) heard << w.text.value_or(QString());
    EXPECT_TRUE(heard.join(' ').contains(QStringLiteral("erhaba"), Qt::CaseInsensitive)) << heard.join(' ').toStdString();
    std::lock_guard lock(mutex);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().language, QStringLiteral("tr_TR"));
    ASSERT_FALSE(asked.back().sentences.empty());
  }
}

// The panel's stop during the agent's search: the search's token is
// cancelled (its agents are stopped through it), the panel is back at the
// start at once, and the search's late end changes nothing.
TEST_F(ShortsRunTest, AStoppedFindCancelsItsSearchAndItsLateEndChangesNothing) {
  open(C, false, analysis({word(1.0, 1.4, "hello"), word(1.5, 1.9, "world.")}));
  {
    std::lock_guard lock(mutex);
    held = true;
  }
  center->run();
  ASSERT_TRUE(test::waitUntil([&] {
    std::lock_guard lock(mutex);
    return !asked.empty();
  }));
  TaskTokenPtr token;
  {
    std::lock_guard lock(mutex);
    token = asked[0].token;
  }
  ASSERT_TRUE(token);
  EXPECT_FALSE(token->cancelled());
  center->cancel();
  EXPECT_TRUE(token->cancelled());
  EXPECT_EQ(center->state.kind, ShortsState::Kind::idle);
  {
    std::lock_guard lock(mutex);
    held = false;
  }
  gate.notify_all();
  // The finder's answer arrives and is dropped: no fallback, no results.
  // What is checked is that nothing happens, so there is no event to await.
  test::waitUntil([] { return false; }, 0.3);
  EXPECT_EQ(center->state.kind, ShortsState::Kind::idle);
  EXPECT_TRUE(center->results.empty());
  // A new run starts afresh with a token of its own.
  {
    std::lock_guard lock(mutex);
    asked.clear();
  }
  center->run();
  ASSERT_TRUE(ended());
  EXPECT_EQ(center->state.kind, ShortsState::Kind::done);
  std::lock_guard lock(mutex);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_FALSE(asked[0].token->cancelled());
}

TEST_F(ShortsRunTest, ATakeWithoutAProgramRecordingHasNoPictureStepAndTheRunKeepsItsStartingChoices) {
  open(C, false, analysis({word(1.0, 1.4, "hello")}));
  bool pictureLine = false;
  QObject::connect(center.get(), &ShortsCenter::changed, [&] { pictureLine = pictureLine || center->visualShown; });
  center->run();
  // The running take path keeps the length and topic it started with.
  center->length = ShortFinder::Length::long_;
  center->query = "robot";
  ASSERT_TRUE(ended());
  EXPECT_EQ(center->state.kind, ShortsState::Kind::done);
  EXPECT_FALSE(pictureLine);
  EXPECT_FALSE(center->pictureTask);
  std::lock_guard lock(mutex);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_FALSE(asked[0].input.frames);
  EXPECT_FALSE(asked[0].input.visual);
  EXPECT_DOUBLE_EQ(asked[0].input.words.at(0).start, 1.0);
  EXPECT_EQ(asked[0].query, "");
  EXPECT_EQ(std::pair(asked[0].minLength, asked[0].maxLength), ShortFinder::lengthRange(ShortFinder::Length::auto_));
}

TEST_F(ShortsRunTest, SoundThatCannotBeAnalysedFailsAndCancelsThePictureTask) {
  open(C, true, std::nullopt);  // an empty sound file and no cached analysis
  center->run();
  ASSERT_TRUE(ended());
  EXPECT_EQ(center->state, ShortsState::failed("Ses çözümlenemedi."));
  ASSERT_TRUE(center->pictureTask);
  EXPECT_TRUE(center->pictureTask->cancelled->load());
  std::lock_guard lock(mutex);
  EXPECT_TRUE(asked.empty());
}

TEST_F(ShortsRunTest, MusicWithoutWordsFailsWhileThePictureTrackIsStillCached) {
  open(C, true, analysis({}));
  ASSERT_TRUE(makeMovie(QDir(dir.path()).filePath("program.mp4"), 3));
  center->run();
  ASSERT_TRUE(ended());
  EXPECT_EQ(center->state, ShortsState::failed("Konuşma bulunamadı: kısa video için konuşmalı bir kayıt gerekir."));
  EXPECT_TRUE(center->words.empty());
  ASSERT_TRUE(center->pictureTask);
  EXPECT_FALSE(center->pictureTask->cancelled->load());
  ASSERT_TRUE(test::waitUntil([&] { return center->pictureTask->future.isFinished(); }));
  const auto cached = readTrack(programCache());
  ASSERT_TRUE(cached);
  EXPECT_GE(cached->v, 2);
  EXPECT_FALSE(cached->frames.empty());
}

TEST_F(ShortsRunTest, TheStudiosOwnTrackOfTheTakeIsTakenOverInsteadOfScanning) {
  open(C, true, analysis({word(1.0, 1.4, "hello")}));
  VisualTrack studio;
  studio.frames.push_back({});
  studio.frames[0].t = 1.25;
  studio.frames[0].screen = 0.75;
  studio.cuts = {4.5};
  QFile file(TakeVisualTracks::trackFile(dir.path()));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(studio.toJson());
  file.close();
  // There is no movie to scan: the track can only come from the studio's file.
  center->run();
  ASSERT_TRUE(ended());
  EXPECT_EQ(center->state.kind, ShortsState::Kind::done);
  EXPECT_EQ(readTrack(programCache()), studio);
  std::lock_guard lock(mutex);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].input.visual, studio);
}

TEST_F(ShortsRunTest, TheRunWaitsWhileTheSpeechModelIsOnItsWay) {
  FakeMediaClock clock;
  open(C, false, analysis({word(1.0, 1.4, "hello")}));
  std::atomic<bool> busy{true};
  std::atomic<int> looks{0};
  center->speechSide.modelBusy = [&] {
    ++looks;
    return busy.load();
  };
  center->run();
  for (int i = 1; i <= 3; ++i) {
    clock.advance(0.31);  // a hair past the sleep, whatever the rounding of its deadline
    ASSERT_TRUE(test::waitUntil([&] { return looks.load() > i; }));
  }
  EXPECT_EQ(center->state, ShortsState::working("Konuşma çözümleniyor…"));
  EXPECT_EQ(center->live.sub, "Ses dosyası açılıyor");
  {
    std::lock_guard lock(mutex);
    EXPECT_TRUE(asked.empty());
  }
  busy = false;
  clock.advance(0.31);
  ASSERT_TRUE(ended());
  EXPECT_EQ(center->state.kind, ShortsState::Kind::done);
}

}  // namespace
