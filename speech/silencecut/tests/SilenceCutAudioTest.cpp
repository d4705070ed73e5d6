/*
 * Runs the silence cutter on short files that ffmpeg generates in a temporary directory, so ffmpeg
 * must be on the PATH. Signals of known level and length go through measuring, extraction and the
 * full analysis, and the results must match what follows from the signal. Steps that work on plain
 * numbers are tested without files, on level lists written as runs of 10 ms windows. One test
 * hands the finished analysis on to the pause planner, which ties measured speech to the cuts made
 * from it.
 */
#include "speech/silencecut/SilenceCut.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <cmath>

namespace pellavo {
namespace {

using Span = SilenceCut::Span;

// gtest builds a new fixture object per test, so tests share no directory, and QTemporaryDir
// deletes the files when that object goes.
class AudioFiles : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString path(const QString& name) const { return dir.filePath(name); }
  // Makes a fixture with ffmpeg's own generators.
  QString make(const QString& name, const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y"} + args + QStringList{path(name)});
    // ASSERT cannot be used in a function that returns a value. After a failed EXPECT the path is
    // still returned and the test goes on with whatever file is there.
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return path(name);
  }
};

TEST_F(AudioFiles, LevelsOfSilenceToneAndShortFiles) {
  const QString silence = make("silence.wav", {"-f", "lavfi", "-i", "anullsrc=r=16000:cl=mono", "-t", "2", "-c:a", "pcm_s16le"});
  auto lv = SilenceCut::measureLevels(silence);
  ASSERT_TRUE(lv.ok());
  EXPECT_EQ(lv->levels.size(), 200u);
  EXPECT_EQ(lv->levels.front(), -120.0);
  EXPECT_DOUBLE_EQ(lv->window, 0.01);
  EXPECT_DOUBLE_EQ(lv->duration, 2.0);
  // Levels of -120 still give a floor of -90, and the threshold for that floor lies 30 dB higher,
  // at -60.
  EXPECT_EQ(SilenceCut::noiseFloor(lv->levels), -90.0);
  EXPECT_EQ(SilenceCut::thresholdFor(-90), -60.0);
  EXPECT_TRUE(SilenceCut::loudSpans(lv->levels, lv->window, -60).empty());

  // A half-scale sine has a mean square of 1/8: about -9 dB, in every window.
  const QString tone = make("tone.wav", {"-f", "lavfi", "-i", "aevalsrc=0.5*sin(2*PI*400*t):s=44100", "-t", "1",
                                         "-c:a", "pcm_f32le"});
  lv = SilenceCut::measureLevels(tone);
  ASSERT_TRUE(lv.ok());
  EXPECT_EQ(lv->levels.size(), 100u);
  // 10 * log10(1/8) is -9.03. At 400 Hz a window of 0.01 s holds four whole periods, so its level
  // does not depend on where it starts.
  EXPECT_NEAR(lv->levels[50], 10 * std::log10(0.125), 0.05);
  EXPECT_DOUBLE_EQ(lv->window, 441.0 / 44100);

  struct Short {
    int frames;
    size_t levels;
  };
  // A window at 44100 Hz has 441 frames, and a remainder counts once it reaches half of that: 220
  // frames give no level, 221 give one, and 662 = 441 + 221 give two.
  for (const Short s : {Short{220, 0}, Short{221, 1}, Short{441, 1}, Short{662, 2}}) {
    const QString file = make(QStringLiteral("short%1.wav").arg(s.frames),
                              {"-f", "lavfi", "-i", "sine=f=300:r=44100", "-af",
                               QStringLiteral("atrim=end_sample=%1").arg(s.frames), "-c:a", "pcm_s16le"});
    lv = SilenceCut::measureLevels(file);
    ASSERT_TRUE(lv.ok());
    EXPECT_EQ(lv->levels.size(), s.levels) << s.frames << " frames";
  }
}

TEST_F(AudioFiles, FilesWithoutSoundAreNoAudio) {
  const QString video = make("picture.mp4", {"-f", "lavfi", "-i", "color=c=black:s=64x64:d=1", "-c:v", "mpeg4"});
  QFile text(path("notes.wav"));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("this is not a sound file at all");
  text.close();
  for (const QString& source : {video, path("notes.wav"), path("missing.wav")}) {
    auto extracted = SilenceCut::extractAudio(source, path("out.wav"));
    ASSERT_FALSE(extracted.ok());
    EXPECT_TRUE(SilenceCut::isNoAudio(extracted.failure())) << source.toStdString();
    auto lv = SilenceCut::measureLevels(source);
    ASSERT_FALSE(lv.ok());
    EXPECT_TRUE(SilenceCut::isNoAudio(lv.failure()));
  }
  // A failed extraction may leave no output behind that a caller could take for a finished one.
  EXPECT_FALSE(QFile::exists(path("out.wav")));
}

TEST_F(AudioFiles, ExtractionWritesMono16kOver_AnOldFile_WithProgress) {
  const QString source = make("stereo.mp4", {"-f", "lavfi", "-i", "sine=f=440:r=48000", "-f", "lavfi", "-i",
                                             "color=c=red:s=64x64:r=10", "-t", "2", "-ac", "2", "-c:a", "aac",
                                             "-c:v", "mpeg4", "-shortest"});
  const QString out = path("speech.wav");
  QFile old(out);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  // The old file is longer than the new one: 2 s of mono 16-bit sound at 16 kHz take 64000 bytes
  // plus the 44-byte header. Leftover old bytes would break the size check below.
  old.write(QByteArray(100000, 'x'));
  old.close();
  std::vector<double> fractions;
  auto done = SilenceCut::extractAudio(source, out, [&](const SilenceCut::Progress& p) {
    EXPECT_EQ(p.stage, SilenceCut::Progress::Stage::extract);
    // A report without a fraction is stored as -1, which breaks the sort order checked below once
    // a real fraction has come before it.
    fractions.push_back(p.fraction.value_or(-1));
  });
  ASSERT_TRUE(done.ok()) << done.failure().detail.toStdString();
  QFile wav(out);
  ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
  const QByteArray data = wav.readAll();
  ASSERT_GE(data.size(), 44);
  EXPECT_EQ(data.left(4), "RIFF");
  EXPECT_EQ(data.mid(8, 8), "WAVEfmt ");
  EXPECT_EQ(qFromLittleEndian<quint16>(data.constData() + 22), 1);       // one channel
  EXPECT_EQ(qFromLittleEndian<quint32>(data.constData() + 24), 16000u);  // frames per second
  EXPECT_EQ(qFromLittleEndian<quint16>(data.constData() + 34), 16);      // bits
  const quint32 bytes = qFromLittleEndian<quint32>(data.constData() + 40);
  EXPECT_EQ(bytes + 44, static_cast<quint32>(data.size()));
  // Two bytes per frame turn the data size into seconds; the tolerance leaves room for the padding
  // that AAC adds.
  EXPECT_NEAR(bytes / 2.0 / 16000, 2.0, 0.05);
  ASSERT_FALSE(fractions.empty());
  EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
  EXPECT_GE(fractions.back(), 0.95);
  EXPECT_LE(fractions.back(), 1.0);
  // What was written reads back as the same tone.
  auto lv = SilenceCut::measureLevels(out);
  ASSERT_TRUE(lv.ok());
  EXPECT_NEAR(lv->duration, 2.0, 0.05);
  EXPECT_EQ(lv->window, 0.01);
}

std::vector<double> levelsOf(std::initializer_list<std::pair<int, double>> runs) {
  std::vector<double> out;
  for (auto [count, level] : runs) out.insert(out.end(), static_cast<size_t>(count), level);
  return out;
}

// Window counts turn into seconds: 10 + 14 + 10 windows make one span up to 0.34, while with 16
// quiet ones the second span starts at window 26, so at 0.26.
TEST(LoudSpans, JoinsRunsCloserThan015AndDropsShortOnes) {
  struct Case {
    const char* name;
    std::vector<double> levels;
    std::vector<Span> want;
  };
  const std::vector<Case> cases{
      {"0.14 s apart: one span", levelsOf({{10, -20}, {14, -70}, {10, -20}}), {Span{0, 0.34, {}, {}, {}}}},
      {"0.16 s apart: two", levelsOf({{10, -20}, {16, -70}, {10, -20}}),
       {Span{0, 0.1, {}, {}, {}}, Span{0.26, 0.36, {}, {}, {}}}},
      {"a lone 10 ms window is dropped", levelsOf({{30, -70}, {1, -20}, {30, -70}}), {}},
      {"exactly at the threshold is not loud", levelsOf({{20, -50}}), {}},
  };
  for (const Case& c : cases) {
    const auto got = SilenceCut::loudSpans(c.levels, 0.01, -50);
    ASSERT_EQ(got.size(), c.want.size()) << c.name;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].start, c.want[i].start, 1e-9) << c.name;
      EXPECT_NEAR(got[i].end, c.want[i].end, 1e-9) << c.name;
    }
  }
}

// The stretches start at windows 100 and 200, so at 1 s and 2 s. The one exactly 8 dB over the
// threshold lands in neither list, the one at 8.1 dB becomes a sound. Windows 480 to 490 are 20 dB
// over it, yet they count as speech, because they end at 4.91, close to the word at 5.
TEST(SpeechAndSounds, NearWordsIsSpeechFarLoudIsASound) {
  const double threshold = -50;
  // 0.3 s stretches far from the word (at 5 s), peaking 8 dB and 8.1 dB above the threshold.
  auto levels = levelsOf({{100, -70}, {30, -42}, {70, -70}, {30, -41.9}, {370, -70}});
  // A loud stretch that ends 0.09 s before the word at 5 s.
  for (int i = 480; i < 491; ++i) levels[static_cast<size_t>(i)] = -30;
  // The levels under both words are -70, so their region comes from the word times and not from
  // loudness.
  const std::vector<Span> words{Span{5.0, 5.4, QStringLiteral("evet"), {}, {}},
                                Span{5.45, 5.6, QStringLiteral("tamam"), true, {}}};
  const auto split = SilenceCut::speechAndSounds(words, levels, 0.01, threshold);
  ASSERT_EQ(split.sounds.size(), 1u);
  EXPECT_NEAR(split.sounds[0].start, 2.0, 1e-9);
  ASSERT_EQ(split.speech.size(), 2u);
  EXPECT_NEAR(split.speech[0].start, 4.8, 1e-9);
  EXPECT_NEAR(split.speech[0].end, 4.91, 1e-9);
  // The two words make one region that keeps the first word's text.
  EXPECT_EQ(split.speech[1], (Span{5.0, 5.6, QStringLiteral("evet"), {}, {}}));
}

// A value takes the loudest of its 50 windows: one at 0 dB among 49 at -90 gives 1.0. In these
// cases -60 dB maps to 0, -30 to 0.5 and 0 to 1.
TEST(LevelOverview, OneValuePerStartedHalfSecond) {
  const auto overview = SilenceCut::levelOverview(levelsOf({{50, -60}, {49, -90}, {1, 0}, {10, -30}}), 0.01);
  EXPECT_EQ(overview, (std::vector<float>{0.0f, 1.0f, 0.5f}));
  EXPECT_TRUE(SilenceCut::levelOverview({}, 0.01).empty());
  EXPECT_EQ(SilenceCut::noiseFloor({}), -90.0);
  EXPECT_EQ(SilenceCut::thresholdFor(-10), -30.0);
}

// Commas inside the aevalsrc expression are escaped because ffmpeg reads a bare comma as the start
// of the next filter.
TEST_F(AudioFiles, AnalysisWithoutTranscriptTakesSpeechFromTheLoudStretches) {
  // 1 s of silence, 1 s of tone, 1 s of silence.
  const QString file = make("blip.wav", {"-f", "lavfi", "-i",
                                         "aevalsrc=if(between(t\\,1\\,2)\\,0.3*sin(2*PI*200*t)\\,0):s=16000",
                                         "-t", "3", "-c:a", "pcm_s16le"});
  std::vector<SilenceCut::Progress::Stage> stages;
  auto a = SilenceCut::analyze(file, std::nullopt, [&](const SilenceCut::Progress& p) { stages.push_back(p.stage); });
  ASSERT_TRUE(a.ok());
  EXPECT_FALSE(a->usedTranscript);
  EXPECT_TRUE(a->words.empty());
  EXPECT_TRUE(a->sounds.empty());
  EXPECT_EQ(a->version, 6);
  EXPECT_NEAR(a->duration, 3.0, 1e-9);
  EXPECT_GE(a->threshold, -60);
  EXPECT_LE(a->threshold, -30);
  ASSERT_EQ(a->speech.size(), 1u);
  EXPECT_NEAR(a->speech[0].start, 1.0, 0.02);
  EXPECT_NEAR(a->speech[0].end, 2.0, 0.02);
  EXPECT_EQ(a->levels->size(), 6u);
  ASSERT_FALSE(stages.empty());
  EXPECT_EQ(stages.front(), SilenceCut::Progress::Stage::pauses);
  // Balanced cuts keep 0.06 s before and 0.09 s after the tone.
  const auto cuts = SilenceCut::pauseCuts(*a, SilenceCut::Preset::balanced, {});
  ASSERT_EQ(cuts.size(), 2u);
  EXPECT_NEAR(cuts[0].end, a->speech[0].start - 0.06, 1e-9);
  EXPECT_NEAR(cuts[1].start, a->speech[0].end + 0.09, 1e-9);

  EXPECT_FALSE(SilenceCut::analyze(path("missing.wav")).ok());
}

// The same analysis is tried under each version. Version 5 gets through although the file is
// missing, and a version above 6 is accepted but comes back as 6.
TEST(AnalysisUpgrade, VersionsTable) {
  SilenceCut::Analysis a;
  a.vowels = std::vector<Span>{Span{1, 2, {}, {}, {}}};
  struct Case {
    std::optional<int64_t> version;
    bool upgraded;
  };
  // Version 4 needs the vowel layer again, which fails on a missing file.
  for (const Case c : {Case{std::nullopt, false}, Case{3, false}, Case{4, false}, Case{5, true}, Case{6, true},
                       Case{7, true}}) {
    a.version = c.version;
    const auto up = SilenceCut::upgrade(a, QStringLiteral("/nonexistent.wav"));
    ASSERT_EQ(up.has_value(), c.upgraded) << c.version.value_or(-1);
    if (!up) continue;
    EXPECT_EQ(up->version, 6);
    EXPECT_EQ(up->vowels, a.vowels);
    // Version 5 gets its events again (none without a classifier); later versions keep theirs.
    EXPECT_EQ(up->events.has_value(), c.version == 5);
  }
}

// The length that triggers a cut differs from the length left after it: with 5 letters 1.2 s is
// kept, but 1.3 s drops to 0.6 s, or 0.12 s per letter. The e with U+0301 is two UTF-16 units but
// gets the 0.24 s of a single letter.
TEST(CapWordLengths, Table) {
  struct Case {
    const char* name;
    std::optional<QString> text;
    double length;
    double want;
  };
  const std::vector<Case> cases{
      {"5 letters, 1.3 s: cut to 0.6 s", QStringLiteral("kalem"), 1.3, 0.6},
      {"5 letters, 1.2 s: kept", QStringLiteral("kalem"), 1.2, 1.2},
      {"one letter, 0.61 s: kept", QStringLiteral("o"), 0.61, 0.61},
      {"one letter, 0.62 s: cut to 0.24 s", QStringLiteral("o"), 0.62, 0.24},
      {"no text counts as one", std::nullopt, 0.7, 0.24},
      {"a combining mark is one character", QStringLiteral("e\u0301"), 0.62, 0.24},
  };
  for (const Case& c : cases) {
    const auto out = SilenceCut::capWordLengths({Span{0, c.length, c.text, true, {}}});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(out[0].end - out[0].start, c.want, 1e-9) << c.name;
    EXPECT_EQ(out[0].text, c.text);
    EXPECT_EQ(out[0].brk, true);
  }
}

}  // namespace
}  // namespace pellavo
