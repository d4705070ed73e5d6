// The transcription with the prepared model, and the process sample.

#include "speech/whisper/FloatWave.h"
#include "speech/whisper/WhisperModel.h"
#include "support/Defaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

// Wraps the text in a Failure with only its message set, which a method returning a Result can
// return as it is.
Failure transcribeError(const QString& text) {
  Failure f;
  f.message = text;
  return f;
}

// Makes the parent folder first, as QFile does not create one. Opening for writing empties an
// existing file, so a second call replaces the old content, and a short write counts as failure.
bool writeTranscribeBytes(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Records what a transcription asks for and answers with fixed words.
class WordsEngine final : public WhisperEngine {
 public:
  // One entry is added per call, so a test can count the calls and read the latest with back();
  // samples keeps just the last call's size.
  std::vector<WhisperLoadConfig> loads;
  std::vector<WhisperOptions> options;
  size_t samples = 0;
  bool available() const override { return true; }
  Result<QString> download(const QString&, const QString&, const std::function<void(int64_t, int64_t)>&,
                           const CancelFlag&) override {
    return transcribeError(QStringLiteral("unused"));
  }
  Result<std::shared_ptr<WhisperLoaded>> load(const QString&, const WhisperLoadConfig& config) override {
    loads.push_back(config);
    // An empty handle is enough, since transcribe below ignores its model.
    return std::make_shared<WhisperLoaded>();
  }
  Result<std::vector<WhisperWord>> transcribe(WhisperLoaded&, const std::vector<float>& s, const WhisperOptions& o,
                                              const std::function<void(double, const QString&)>& progress,
                                              const CancelFlag&) override {
    options.push_back(o);
    samples = s.size();
    // Fourteen one-letter words, two more than the twelve the first test expects to find in the
    // report, so the trimming of the text shows.
    if (progress) progress(0.5, QStringLiteral("a b c d e f g h i j k l m n"));
    return answer;
  }
  // Quarter seconds are exact in float, so they still compare equal once widened to the double
  // times of a span. The outer blanks are there to show that texts are not trimmed.
  std::vector<WhisperWord> answer{{0.25f, 0.5f, QStringLiteral(" Merhaba,")}, {0.5f, 0.75f, QStringLiteral("dünya ")}};
  void setLog(std::function<void(const QString&)>) override {}
};

TEST(WhisperModel, TranscribesWithTheCuttingOptionsAndTheMarkersChoice) {
  QTemporaryDir dir;
  const Defaults defaults(dir.filePath(QStringLiteral("defaults.json")), {});
  const QString audio = dir.filePath(QStringLiteral("a.wav"));
  ASSERT_TRUE(writeFloatWave(audio, std::vector<float>(32000, 0.0f)));  // two silent seconds
  WordsEngine engine;
  std::vector<SilenceCut::Progress> reports;
  auto words = WhisperModel::transcribe(engine, defaults, dir.path(), audio, QStringLiteral("tr-TR"),
                                        [&](const SilenceCut::Progress& p) { reports.push_back(p); });
  ASSERT_TRUE(words);
  // Word texts pass untouched, blanks and punctuation included.
  EXPECT_EQ(*words, (std::vector<SilenceCut::Span>{{0.25, 0.5, QStringLiteral(" Merhaba,"), {}, {}},
                                                   {0.5, 0.75, QStringLiteral("dünya "), {}, {}}}));
  WhisperOptions expected = WhisperOptions::forCutting(QStringLiteral("tr-TR"));
  // The expected options come from the same forCutting, so the fields that matter are also pinned
  // by hand here and on the next line.
  EXPECT_EQ(expected.language, QStringLiteral("tr"));
  EXPECT_TRUE(expected.wordTimestamps && expected.chunkByVoice && expected.skipSpecialTokens);
  // Comparing whole vectors also checks that the engine was asked exactly once.
  EXPECT_EQ(engine.options, std::vector<WhisperOptions>{expected});
  EXPECT_EQ(engine.samples, 32000u);
  ASSERT_EQ(engine.loads.size(), 1u);
  EXPECT_FALSE(engine.loads[0].alternate);  // no marker: the default choice
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports[0].stage, SilenceCut::Progress::Stage::whisperLoad);
  // The engine reports just once, so this report at zero comes from transcribe itself. The 2.0 is
  // the length in seconds: 32000 samples at 16 kHz.
  EXPECT_EQ(reports[1], (SilenceCut::Progress{SilenceCut::Progress::Stage::whisper, 0.0, 0.0, 2.0, {}}));
  // Half of two seconds gives 1.0, and the text keeps its last twelve words, dropping "a b" from
  // the front.
  EXPECT_EQ(reports[2], (SilenceCut::Progress{SilenceCut::Progress::Stage::whisper, 0.5, 1.0, 2.0,
                                              QStringLiteral("c d e f g h i j k l m n")}));
  // A code too short to cut down to two letters stays as it is.
  EXPECT_EQ(WhisperOptions::forCutting(QStringLiteral("t")).language, QStringLiteral("t"));

  // A marker with the fallback flag makes every transcription use it; a plain-text one does not.
  ASSERT_TRUE(writeTranscribeBytes(WhisperModel::markerURL(defaults, dir.path()), R"({"folder":"/m","gpu":true})"));
  ASSERT_TRUE(WhisperModel::transcribe(engine, defaults, dir.path(), audio, QStringLiteral("en-US")));
  EXPECT_TRUE(engine.loads.back().alternate);
  EXPECT_EQ(engine.options.back().language, QStringLiteral("en"));
  ASSERT_TRUE(writeTranscribeBytes(WhisperModel::markerURL(defaults, dir.path()), "/m"));
  ASSERT_TRUE(WhisperModel::transcribe(engine, defaults, dir.path(), audio, QStringLiteral("tr-TR")));
  // Back to false with the same engine and defaults: the marker is read anew for each
  // transcription, not remembered.
  EXPECT_FALSE(engine.loads.back().alternate);

  // A file the reader cannot decode fails with its reason instead of passing for a recording without words.
  const QString damaged = dir.filePath(QStringLiteral("bozuk.wav"));
  // The length is given because the literal holds zero bytes, at which a plain conversion would
  // stop. The 24 counts its 23 characters and the closing zero, and matches the header's size
  // field: 16 bytes after the first 8.
  ASSERT_TRUE(writeTranscribeBytes(damaged, QByteArray("RIFF\x10\0\0\0WAVEfmt garbage", 24)));
  const size_t transcribed = engine.options.size();
  const auto failed = WhisperModel::transcribe(engine, defaults, dir.path(), damaged, QStringLiteral("tr-TR"));
  ASSERT_FALSE(failed);
  EXPECT_FALSE(failed.failure().userText().isEmpty());
  // An unchanged count shows that the engine was never asked to transcribe the damaged file.
  EXPECT_EQ(engine.options.size(), transcribed);
}

// What the model writes over music after a sentence never reaches the
// file's words, however the decoder split it into pieces.
TEST(WhisperModel, AFilesWordsComeWithoutTheInventions) {
  QTemporaryDir dir;
  const Defaults defaults(dir.filePath(QStringLiteral("defaults.json")), {});
  const QString audio = dir.filePath(QStringLiteral("a.wav"));
  ASSERT_TRUE(writeFloatWave(audio, std::vector<float>(16000 * 30, 0.0f)));
  WordsEngine engine;
  // Each piece lasts 0.3 s, so neighbours within a phrase touch, while silent gaps of over three
  // seconds part the phrases.
  auto piece = [](float at, const char* text) { return WhisperWord{at, at + 0.3f, QString::fromUtf8(text)}; };
  engine.answer = {piece(0.5f, " Bugün"),        piece(0.8f, " geldik"),   piece(1.1f, "."),
                   piece(6.0f, " Bir"),          piece(6.3f, " sonraki"),  piece(6.6f, " videoda"),
                   piece(6.9f, " görüşmek"),     piece(7.2f, " üzere"),    piece(7.5f, "."),
                   piece(11.0f, " Görüşürüz"),   piece(11.3f, "."),        piece(15.0f, " Altyazı"),
                   piece(15.3f, " M"),           piece(15.6f, ".K"),       piece(15.9f, "."),
                   piece(20.0f, " www"),         piece(20.3f, ".ornek"),   piece(20.6f, ".com")};
  auto words = WhisperModel::transcribe(engine, defaults, dir.path(), audio, QStringLiteral("tr-TR"));
  ASSERT_TRUE(words);
  QStringList texts;
  // A span without text becomes an empty string, so it would fail the comparison instead of going
  // unnoticed.
  for (const SilenceCut::Span& w : *words) texts << w.text.value_or(QString());
  EXPECT_EQ(texts, (QStringList{QStringLiteral(" Bugün"), QStringLiteral(" geldik"), QStringLiteral(".")}));
}

TEST(WhisperModel, SamplesItsOwnProcess) {
  const auto rows = WhisperModel::sampleProcesses(4242);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].pid, 4242);
  EXPECT_GT(rows[0].kb, 1000);
  EXPECT_FALSE(rows[0].name.isEmpty());
  // Being volatile keeps the compiler from dropping the loop, which has to use real processor time
  // before the second sample.
  volatile double burn = 0;
  for (int i = 0; i < 20'000'000; ++i) burn = burn + 1e-9 * i;
  const auto busy = WhisperModel::sampleProcesses(4242);
  ASSERT_EQ(busy.size(), 1u);
  EXPECT_GT(busy[0].cpu, 0);
}

}  // namespace
}  // namespace pellavo
