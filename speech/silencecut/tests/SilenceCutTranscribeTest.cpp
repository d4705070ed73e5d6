#include "speech/engine/SpeechRecognizer.h"
#include "speech/silencecut/SilenceCut.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace pellavo {
namespace {

using Span = SilenceCut::Span;

// A recogniser that gives scripted results as soon as sound arrives.
class ScriptedRecognizer final : public SpeechRecognizer {
 public:
  explicit ScriptedRecognizer(std::vector<RecognitionResult> script) : script_(std::move(script)) {}
  bool hasModel(const QString& locale) const override { return locale == QLatin1String("tr-TR"); }
  Result<std::unique_ptr<Session>> open(const QString&) const override {
    return std::unique_ptr<Session>(std::make_unique<Scripted>(script_));
  }

 private:
  class Scripted final : public Session {
   public:
    explicit Scripted(std::vector<RecognitionResult> s) : script_(std::move(s)) {}
    Result<void> feed(const float*, size_t, std::vector<RecognitionResult>& out) override {
      out.insert(out.end(), script_.begin(), script_.end());
      script_.clear();
      return {};
    }
    Result<void> finish(std::vector<RecognitionResult>&) override { return {}; }

   private:
    std::vector<RecognitionResult> script_;
  };
  std::vector<RecognitionResult> script_;
};

RecognitionResult finalOf(std::vector<RecognizedWord> runs) {
  RecognitionResult r;
  r.final = true;
  r.words = std::move(runs);
  return r;
}

class Transcribe : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString();
  }
  QString tone(double seconds) {
    const QString file = dir.filePath(QStringLiteral("tone.wav"));
    run(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=200:r=16000", "-t",
                                   QString::number(seconds), file});
    return file;
  }
};

TEST_F(Transcribe, MarksJoinTheWordBeforeAndHeardShowsTheLastTwelve) {
  std::vector<RecognizedWord> runs{{QStringLiteral("…"), 0.0, 0.1},  // before any word: a word of its own
                                   {QStringLiteral(" merhaba "), 0.2, 0.5},
                                   {QStringLiteral(","), 0.5, 0.55},
                                   {QStringLiteral("   "), 0.55, 0.6},
                                   {QStringLiteral("3."), 0.6, 0.8},
                                   {QStringLiteral("a!"), 0.8, 0.9}};
  std::vector<RecognizedWord> more;
  for (int i = 0; i < 14; ++i) more.push_back({QStringLiteral("w%1").arg(i), 1.0 + i * 0.1, 1.05 + i * 0.1});
  RecognitionResult guess;  // volatile: never taken
  guess.words = {{QStringLiteral("maybe"), 0, 1}};
  ScriptedRecognizer recognizer({guess, finalOf(runs), finalOf(more)});
  std::vector<SilenceCut::Progress> reports;
  auto words = SilenceCut::transcribe(tone(3), QStringLiteral("tr-TR"),
                                      [&](const SilenceCut::Progress& p) { reports.push_back(p); }, recognizer);
  ASSERT_TRUE(words.ok());
  ASSERT_EQ(words->size(), 18u);
  EXPECT_EQ((*words)[0], (Span{0.0, 0.1, QStringLiteral("…"), {}, {}}));
  EXPECT_EQ((*words)[1], (Span{0.2, 0.5, QStringLiteral("merhaba,"), {}, {}}));
  EXPECT_EQ((*words)[2].text, QStringLiteral("3."));
  EXPECT_EQ((*words)[3].text, QStringLiteral("a!"));
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports[0], (SilenceCut::Progress{SilenceCut::Progress::Stage::transcribe, 0.0, 0.0, 3.0, {}}));
  EXPECT_EQ(reports[1].heard, QStringLiteral("… merhaba, 3. a!"));
  EXPECT_NEAR(*reports[2].fraction, 2.35 / 3, 1e-9);
  EXPECT_EQ(reports[2].heard, QStringLiteral("w2 w3 w4 w5 w6 w7 w8 w9 w10 w11 w12 w13"));
}

TEST_F(Transcribe, NoModelForTheLanguageGivesNoWordsAfterTheModelStage) {
  const QString file = tone(1);
  for (const char* locale : {"de-DE", "tr-TR"}) {
    std::vector<SilenceCut::Progress::Stage> stages;
    auto words = SilenceCut::transcribe(file, QString::fromLatin1(locale),
                                        [&](const SilenceCut::Progress& p) { stages.push_back(p.stage); });
    ASSERT_TRUE(words.ok());
    EXPECT_TRUE(words->empty());
    EXPECT_EQ(stages, std::vector{SilenceCut::Progress::Stage::model});
  }
}

TEST_F(Transcribe, PocketSphinxTimesTheWordsOfSynthesisedEnglish) {
  if (!SpeechRecognizer::system().hasModel(QStringLiteral("en-US"))) GTEST_SKIP() << "no pocketsphinx model";
  if (QStandardPaths::findExecutable(QStringLiteral("espeak-ng")).isEmpty()) GTEST_SKIP() << "no espeak-ng";
  const QString speech = dir.filePath(QStringLiteral("speech.wav"));
  const QString padded = dir.filePath(QStringLiteral("padded.wav"));
  run(QStringLiteral("espeak-ng"), {"-v", "en-us", "-s", "140", "-w", speech,
                                    "The quick brown fox jumps over the lazy dog near the river bank today."});
  // One second of silence before and after the speech.
  run(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-i", speech, "-af", "adelay=1000,apad=pad_dur=1", padded});
  auto levels = SilenceCut::measureLevels(padded);
  ASSERT_TRUE(levels.ok());
  auto words = SilenceCut::transcribe(padded, QStringLiteral("en_US"), {});
  ASSERT_TRUE(words.ok()) << words.failure().detail.toStdString();
  ASSERT_GE(words->size(), 5u);
  double previousEnd = 0;
  for (const Span& w : *words) {
    ASSERT_TRUE(w.text.has_value());
    EXPECT_FALSE(w.text->contains(QLatin1Char('('))) << w.text->toStdString();
    EXPECT_FALSE(w.text->contains(QLatin1Char('<'))) << w.text->toStdString();
    EXPECT_GE(w.start, previousEnd - 1e-9);
    EXPECT_GT(w.end, w.start);
    EXPECT_GE(w.start, 0.8);
    EXPECT_LE(w.end, levels->duration - 0.8);
    previousEnd = w.end;
  }
  // The analysis run with the same language uses the transcript.
  auto analysis = SilenceCut::analyze(padded, QStringLiteral("en-US"));
  ASSERT_TRUE(analysis.ok());
  EXPECT_TRUE(analysis->usedTranscript);
  EXPECT_EQ(analysis->words, SilenceCut::capWordLengths(*words));
  ASSERT_FALSE(analysis->speech.empty());
  EXPECT_LE(analysis->speech.front().start, words->front().start);
}

}  // namespace
}  // namespace pellavo
