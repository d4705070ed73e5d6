// The speech labs: the dispatch, the synthesised test speech against fake
// synthesisers, the truth, the picture and the filler sounds.

#include "speech/labs/SilenceLab.h"

#include "platform/MediaClock.h"
#include "speech/whisper/FloatWave.h"
#include "support/Defaults.h"
#include "test/support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace pellavo {
namespace {

using Span = SilenceCut::Span;

// A fake synthesiser: counts its starts, keeps its last sentence and writes a
// short 16 kHz tone where it is told to; "hang" makes it wait instead.
QString fakeSynthesiser(const QTemporaryDir& dir, bool hang) {
  // The tone is 8000 samples at 16 kHz, so half a second of 220 Hz. It is written once here and
  // the script only copies it, so each successful run yields the same sound.
  const QString tone = dir.filePath(QStringLiteral("tone.wav"));
  std::vector<float> samples(8000);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = 0.3f * float(std::sin(2 * M_PI * 220 * double(i) / 16000));
  EXPECT_TRUE(writeFloatWave(tone, samples));
  const QString script = dir.filePath(QStringLiteral("fake-say"));
  QFile f(script);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  // The script relies on argument positions: the voice is the second argument, the output path the
  // fourth and the sentence the fifth. A change in the order the tool is called with shows up as a
  // wrong voice, a wrong sentence or no sound. The start is logged before anything else, so a run
  // that hangs is counted too.
  QByteArray body = "#!/bin/sh\n"
                    "echo start >> '" + dir.filePath(QStringLiteral("starts")).toUtf8() + "'\n"
                    "printf '%s' \"$5\" > '" + dir.filePath(QStringLiteral("sentence")).toUtf8() + "'\n"
                    "printf '%s' \"$2\" > '" + dir.filePath(QStringLiteral("voice")).toUtf8() + "'\n";
  // With exec the sleep takes over the shell's own process, so killing the started program ends
  // the wait. Without it the shell could die and leave the sleep running. The hanging variant
  // never writes an output file.
  body += hang ? "exec sleep 600\n" : "cp '" + tone.toUtf8() + "' \"$4\"\n";
  f.write(body);
  f.close();
  // The file is closed before it is made executable and run: the buffered body must be on disk,
  // and Linux refuses to execute a file still open for writing.
  f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
  return script;
}

// Counts the lines the fake script appended, one per start. A file that cannot be opened counts as
// zero, because it does not exist until the first start; this lets a test poll from the beginning.
int startsIn(const QTemporaryDir& dir) {
  QFile f(dir.filePath(QStringLiteral("starts")));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  return int(f.readAll().count('\n'));
}

struct SynthesiserSwap {
  // Member initialisers run before the constructor body, so this keeps the old program before it
  // is overwritten. The destructor puts it back even when an ASSERT leaves the test early, which
  // matters because the setting is static and shared by all tests in the process.
  QString before = SilenceLab::synthesiser;
  explicit SynthesiserSwap(const QString& program) { SilenceLab::synthesiser = program; }
  ~SynthesiserSwap() { SilenceLab::synthesiser = before; }
};

TEST(SpeechLabs, FlagsTakeTheirFirstOccurrenceAndNeedAllTheirArguments) {
  struct Case {
    QStringList args;
    QString flag;
    int count;
    std::optional<QStringList> expected;
  };
  // An argument may itself look like a flag: "--silencelab" right after "--whispertest" is taken
  // as its argument. One argument where two are needed gives nullopt, not a shorter list.
  const std::vector<Case> cases = {
      {{"--analyzefile", "a.wav", "out.json", "--analyzefile", "b.wav", "x"}, "--analyzefile", 2,
       QStringList{"a.wav", "out.json"}},
      {{"--analyzefile", "a.wav"}, "--analyzefile", 2, std::nullopt},
      {{"x", "--whispertest", "--silencelab"}, "--whispertest", 1, QStringList{"--silencelab"}},
      {{"--whispertest"}, "--whispertest", 1, std::nullopt},
      {{}, "--silencelab", 1, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SilenceLab::flagArguments(CommandLine(c.args), c.flag, c.count), c.expected) << c.args.join(' ').toStdString();
  // A flag without its arguments is ignored and start-up goes on.
  QTemporaryDir home;
  Defaults settings{home.filePath(QStringLiteral("defaults.json")), {}};
  EXPECT_FALSE(SilenceLab::dispatchChecks(CommandLine({"--whisperalign", "a", "b"}), settings));
  EXPECT_FALSE(SilenceLab::dispatchSilence(CommandLine({"--silencelab"}), settings));
  EXPECT_FALSE(SilenceLab::dispatchFiller(CommandLine({"x", "--fillerlab"})));
}

TEST(SpeechLabs, TestSpeechIsSynthesisedOncePerFolderWithTheSentenceAsOneArgument) {
  QTemporaryDir dir;
  SynthesiserSwap swap(fakeSynthesiser(dir, false));
  // Pins the exact name for a known text. If the hash or the prefix changed, sentence files
  // already in a folder would no longer be found and would be synthesised again.
  EXPECT_EQ(QFileInfo(SilenceLab::sentenceFile(QStringLiteral("abc"), dir.path())).fileName(),
            QStringLiteral("cumle-e16801510db89efd.wav"));
  // Quotes, a semicolon, spaces, a dollar sign and non-ASCII letters would be split, expanded or
  // garbled if the sentence went through a shell command line or the wrong encoding.
  const QString sentence = QStringLiteral("Şimdi, \"bir\" soru mu? Evet; 'tamam' $HOME");
  const std::vector<float> first = SilenceLab::say(sentence, dir.path());
  ASSERT_EQ(first.size(), 8000u);
  // Sample 1000 lies 13.75 periods into the tone (220 * 1000 / 16000), at a trough, so the
  // expected value is about -0.3. The size is asserted first because this line indexes the result.
  EXPECT_NEAR(first[1000], 0.3f * float(std::sin(2 * M_PI * 220 * 1000 / 16000)), 1e-4);
  EXPECT_EQ(startsIn(dir), 1);
  QFile seen(dir.filePath(QStringLiteral("sentence")));
  ASSERT_TRUE(seen.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(seen.readAll()), sentence);
  // The second call must return the same samples while the start count stays at 1, which shows
  // that it was served from the sentence file.
  EXPECT_EQ(SilenceLab::say(sentence, dir.path()), first);
  EXPECT_EQ(startsIn(dir), 1);
  // Only the sentence file stays; the tool's own output is gone.
  EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("cumle-*")}, QDir::Files).size(), 1);
}

// English test speech for the shorts modes beside the Turkish of the speech
// labs: one sentence in both voices is two files, each from its own voice.
TEST(SpeechLabs, AnotherVoiceHasItsOwnSentenceFileAndReachesTheTool) {
  QTemporaryDir dir;
  SynthesiserSwap swap(fakeSynthesiser(dir, false));
  const QString sentence = QStringLiteral("This is the same sentence.");
  // Leaving the voice out must name the same file as "tr"; any other voice has to change the name,
  // or one voice would be served the other's sound.
  EXPECT_EQ(SilenceLab::sentenceFile(sentence, dir.path(), QStringLiteral("tr")), SilenceLab::sentenceFile(sentence, dir.path()));
  EXPECT_NE(SilenceLab::sentenceFile(sentence, dir.path(), QStringLiteral("en-us")), SilenceLab::sentenceFile(sentence, dir.path()));
  const auto voiceSeen = [&] {
    QFile f(dir.filePath(QStringLiteral("voice")));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  };
  ASSERT_FALSE(SilenceLab::say(sentence, dir.path()).empty());
  EXPECT_EQ(voiceSeen(), QStringLiteral("tr"));
  // The Turkish file is there, yet English is synthesised anew.
  ASSERT_FALSE(SilenceLab::say(sentence, dir.path(), QStringLiteral("en-us")).empty());
  EXPECT_EQ(startsIn(dir), 2);
  EXPECT_EQ(voiceSeen(), QStringLiteral("en-us"));
  EXPECT_TRUE(QFileInfo::exists(SilenceLab::sentenceFile(sentence, dir.path(), QStringLiteral("en-us"))));
  EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("cumle-*")}, QDir::Files).size(), 2);
}

TEST(SpeechLabs, AMissingOrHangingSynthesiserGivesNothingAfterTwoAttempts) {
  {
    QTemporaryDir dir;
    SynthesiserSwap swap(dir.filePath(QStringLiteral("no-such-tool")));
    EXPECT_TRUE(SilenceLab::say(QStringLiteral("abc"), dir.path()).empty());
  }
  QTemporaryDir dir;
  SynthesiserSwap swap(fakeSynthesiser(dir, true));
  FakeMediaClock clock(100);
  // Starts non-empty so that the final check for emptiness proves that say returned an empty
  // result, not that nothing was assigned.
  std::vector<float> samples{1.0f};
  std::atomic<bool> done{false};
  std::thread worker([&] {
    samples = SilenceLab::say(QStringLiteral("abc"), dir.path());
    // Set after samples is written. The atomic store and load order the two, so the test may read
    // samples once it has seen done, even before the join.
    done = true;
  });
  // Whatever fails below, the worker is brought to its end before the test leaves.
  struct Finish {
    std::thread& worker;
    std::atomic<bool>& done;
    FakeMediaClock& clock;
    // An ASSERT returns from the test at once, and destroying a thread that is still joinable
    // terminates the process. This object is declared after the worker and is therefore destroyed
    // first. The clock is advanced repeatedly because the second attempt begins a wait of its own.
    ~Finish() {
      while (!done.load()) {
        clock.advance(30);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      worker.join();
    }
  } finish{worker, done, clock};
  // Brackets the time limit of each attempt between 19 and 21 fake seconds. The clock goes from
  // 100 to 119, where say must still be running, then to 121, which ends the first attempt; the
  // second goes the same way through 140 to 142. The short real sleep gives the worker a chance to
  // finish too early.
  for (int attempt = 1; attempt <= 2; ++attempt) {
    ASSERT_TRUE(test::waitUntil([&] { return startsIn(dir) == attempt; })) << attempt;
    clock.advance(19);
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    EXPECT_FALSE(done.load()) << attempt;
    clock.advance(2);
  }
  ASSERT_TRUE(test::waitUntil([&] { return done.load(); }));
  EXPECT_TRUE(samples.empty());
  EXPECT_EQ(startsIn(dir), 2);
  // A failed synthesis must leave no sentence file, since a later call would take it for finished
  // speech.
  EXPECT_FALSE(QFileInfo::exists(SilenceLab::sentenceFile(QStringLiteral("abc"), dir.path())));
}

TEST(SpeechLabs, WritesEmptyAndShortWaves) {
  QTemporaryDir dir;
  const QString empty = dir.filePath(QStringLiteral("bos.wav"));
  SilenceLab::writeWave({}, empty);
  EXPECT_TRUE(QFileInfo::exists(empty));
  const QString one = dir.filePath(QStringLiteral("bir.wav"));
  SilenceLab::writeWave({0.5f, -0.25f}, one);
  auto back = SilenceCut::readMono16k(one);
  ASSERT_TRUE(back);
  // Both values are exact binary fractions, so the round trip can be compared without a tolerance.
  EXPECT_EQ(*back, (std::vector<float>{0.5f, -0.25f}));
  SilenceLab::writeWave({0.5f}, dir.filePath(QStringLiteral("yok/bir.wav")));  // no folder: nothing, no error
}

TEST(SpeechLabs, TruthJoinsStretchesCloserThanEightyMilliseconds) {
  std::vector<float> speech(16000 * 2, 0.0f);
  auto burst = [&](double from, double to) {
    for (size_t i = size_t(from * 16000); i < size_t(to * 16000); ++i) speech[i] = 0.2f;
  };
  burst(0.1, 0.4);
  burst(0.45, 0.6);  // 50 ms after: joined
  burst(1.0, 1.2);   // 400 ms after: its own
  const std::vector<Span> truth = SilenceLab::truthSpans(speech);
  ASSERT_EQ(truth.size(), 2u);
  // The tolerance is one 10 ms window plus a little rounding, as edges can only fall on window
  // borders.
  EXPECT_NEAR(truth[0].start, 0.1, 0.011);
  EXPECT_NEAR(truth[0].end, 0.6, 0.011);
  EXPECT_NEAR(truth[1].start, 1.0, 0.011);
  EXPECT_NEAR(SilenceLab::frameLevel(0, speech), -120, 1e-9);
  // A constant 0.2 has a mean square of 0.04, about -13.98 dB. Sample 3200 lies well inside the
  // first burst, which runs from 1600 to 6400. Pure silence is held at -120 dB instead of minus
  // infinity.
  EXPECT_NEAR(SilenceLab::frameLevel(size_t(0.2 * 16000), speech), 10 * std::log10(0.04), 1e-4);
}

TEST(SpeechLabs, PictureShowsTruthCutsLevelsAndSpeech) {
  QTemporaryDir dir;
  SilenceCut::Analysis a;
  a.duration = 10;
  a.speech = {{1, 4, {}, {}, {}}};
  std::vector<double> levels(1000, -80.0);
  for (size_t i = 100; i < 400; ++i) levels[i] = -20;
  const QString path = dir.filePath(QStringLiteral("p.png"));
  SilenceLab::drawPicture(a, levels, 0.01, {{1, 4, {}, {}, {}}}, {{5, 7, {}, {}, {}}}, path);
  const QImage image(path);
  ASSERT_EQ(image.size(), QSize(2400, 360));
  // Ten seconds over 2400 pixels make 240 pixels per second, so column 2300 is about 9.6 s, where
  // no span or loud level was given. The samples below read the truth, the cuts and the speech at
  // 60, 30 and 10 pixels above the bottom edge.
  const QColor background = image.pixelColor(2300, 100);
  const QColor truth = image.pixelColor(int(1.5 / 10 * 2400), 360 - 60);
  const QColor cut = image.pixelColor(int(6.0 / 10 * 2400), 360 - 30);
  const QColor speech = image.pixelColor(int(2.0 / 10 * 2400), 360 - 10);
  EXPECT_LT(background.greenF(), 0.1);
  EXPECT_GT(truth.greenF(), truth.redF());
  EXPECT_GT(cut.redF(), cut.greenF());
  EXPECT_GT(speech.blueF(), 0.9);
  // A loud level draws a grey line through the middle; a quiet one draws none.
  EXPECT_GT(image.pixelColor(int(2.0 / 10 * 2400), 180).redF(), 0.5);
  EXPECT_LT(image.pixelColor(int(8.0 / 10 * 2400), 180).redF(), 0.3);
  // Without levels no picture file is written.
  SilenceLab::drawPicture(a, {}, 0.01, {}, {}, dir.filePath(QStringLiteral("none.png")));
  EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("none.png"))));
}

TEST(SpeechLabs, FillerSoundsDependOnlyOnTheirSeedAndFadeInAndOut) {
  const auto a = FillerLab::synthesiseFiller(QStringLiteral("a"), 3, 0.5, 150, 0.4f);
  EXPECT_EQ(a.size(), 8000u);
  // Exact equality of two calls rules out any randomness that does not come from the seed.
  EXPECT_EQ(a, FillerLab::synthesiseFiller(QStringLiteral("a"), 3, 0.5, 150, 0.4f));
  EXPECT_NE(a, FillerLab::synthesiseFiller(QStringLiteral("a"), 4, 0.5, 150, 0.4f));
  EXPECT_NE(a, FillerLab::synthesiseFiller(QStringLiteral("m"), 3, 0.5, 150, 0.4f));
  float peak = 0;
  for (float v : a) peak = std::max(peak, std::fabs(v));
  EXPECT_LE(peak, 0.4f + 1e-6f);
  EXPECT_EQ(a.front(), 0.0f);
  EXPECT_LT(std::fabs(a.back()), 0.4f * 0.02f);
  EXPECT_EQ(FillerLab::percentile({}, 0.5), 0.0f);
  // The input is unsorted and the result is one of its values, not an interpolation: the median of
  // 1 to 4 is 2 here, not 2.5.
  EXPECT_EQ(FillerLab::percentile({4, 1, 3, 2}, 0.5), 2.0f);
  EXPECT_EQ(FillerLab::percentile({4, 1, 3, 2}, 0.75), 3.0f);
}

TEST(SpeechLabs, WordsFromTextAreSpacedAndCarryNoMarks) {
  const auto words = SilenceLab::wordsFromText(QStringLiteral("  bir   iki üç "), 2);
  ASSERT_EQ(words.size(), 3u);
  const char* texts[] = {"bir", "iki", "üç"};
  for (size_t k = 0; k < words.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(words[k].text, QString::fromUtf8(texts[k]));
    // Words start 0.3 s apart and last 0.25 s, leaving 50 ms between them: from 2 s the third runs
    // from 2.6 to 2.85.
    EXPECT_NEAR(words[k].start, 2 + 0.3 * double(k), 1e-12);
    EXPECT_NEAR(words[k].end, words[k].start + 0.25, 1e-12);
    // These are optionals, so the check is that no value is present; a stored false would fail it.
    EXPECT_FALSE(words[k].brk);
    EXPECT_FALSE(words[k].glue);
  }
  EXPECT_TRUE(SilenceLab::wordsFromText(QStringLiteral("   "), 0).empty());
}

TEST(SpeechLabs, InventedWordCheckMarksEveryCaseAsExpected) {
  const QStringList lines = SilenceLab::hallucinationCheck();
  // Asserted, not expected, because fixed positions in the list are read below.
  ASSERT_EQ(lines.size(), 15);
  for (const QString& line : lines) EXPECT_TRUE(line.startsWith(QStringLiteral("✓ "))) << line.toStdString();
  // The thanks stay where the reference heard them, and go where it did not.
  EXPECT_EQ(lines[7], QStringLiteral("✓ kapanış, Apple duydu: 'evet İzlediğiniz için teşekkürler'"));
  EXPECT_EQ(lines[8], QStringLiteral("✓ kapanış, Apple duymadı: 'görüşürüz'"));
  EXPECT_EQ(lines[1], QStringLiteral("✓ tek parça imza: 'evet tamam'"));
}

}  // namespace
}  // namespace pellavo
