// The editor's headless modes as a user runs them: `--projecttest` makes a
// project of media made here, edits and exports it and writes its contact
// sheet; the flags without their values leave start-up alone; the level
// windows of the sound measure; a short live take recorded and timed in the
// editor by `--runtake`.

#include "onair/chat/ChatOnAir.h"
#include "engine/frames/FrameStore.h"
#include "editor/document/EditorLibraries.h"
#include "diagnostics/editor/EditorLab.h"
#include "diagnostics/editor/EditorWindowLab.h"
#include "editor/document/EditorDocument.h"
#include "editor/panels/EditorEffects.h"
#include "editor/window/VideoEditorWindows.h"
#include "diagnostics/runtake/RunTakeLab.h"
#include "diagnostics/runtake/RunTakeTiming.h"
#include "output/rtmp/testing/Peers.h"
#include "support/Defaults.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <cmath>
#include <numbers>

namespace pellavo {
namespace {

using testing::runTool;
using testing::ToolResult;

// Runs the built program as a process of its own, so the tests see what a user would: the exit
// status and the two outputs.
ToolResult pellavo(const QStringList& args) { return runTool(QStringLiteral(PELLAVO_BINARY), args, 300); }

// Makes a test medium. A false result should end the test through ASSERT_TRUE, since the checks
// after it would otherwise judge the editor on a medium that isn't there.
bool ffmpeg(const QStringList& args) {
  QStringList all{"-v", "error", "-y"};
  all << args;
  return runTool("ffmpeg", all, 120).exitCode == 0;
}

// Asks for the first video stream only, because a movie with sound would otherwise add a line for
// its audio. The csv form without section names leaves bare values joined by commas, such as
// "1920,1080". Nothing is reported from here when the file can't be read; the text then fails the
// caller's comparison.
QString probe(const QString& file, const QString& entries) {
  return QString::fromUtf8(runTool("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", entries, "-of",
                                               "csv=p=0", file})
                               .out)
      .trimmed();
}

// The root mean square of the samples between two times, at 48,000 a second. The end is cut to the
// last sample. A window that starts at or past the end reads 0, which also avoids a division by
// zero.
double rms(const std::vector<float>& samples, double from, double to) {
  const size_t a = size_t(from * 48000), b = std::min(samples.size(), size_t(to * 48000));
  double sum = 0;
  for (size_t i = a; i < b; ++i) sum += double(samples[i]) * samples[i];
  return b > a ? std::sqrt(sum / double(b - a)) : 0;
}

TEST(ProjectTest, MediaBecomeAnEditedExportedProjectWithItsContactSheet) {
  QTemporaryDir dir;
  const QString red = dir.filePath("kirmizi.mp4"), pattern = dir.filePath("desen.mp4"), blue = dir.filePath("mavi.png");
  // Red, a pattern without sound and a blue picture: the report must tell a medium with sound from
  // one without, and the contact sheet can be recognised by its first and last colours.
  ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "color=c=red:size=640x360:rate=30:duration=12", "-f", "lavfi", "-i",
                      "sine=frequency=440:sample_rate=48000:duration=12", "-c:v", "libx264", "-preset", "ultrafast",
                      "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", red}));
  ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=30:duration=10", "-c:v", "libx264", "-preset",
                      "ultrafast", "-pix_fmt", "yuv420p", pattern}));
  ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "color=c=blue:size=320x180", "-frames:v", "1", blue}));

  const QString out = dir.filePath("cikti");
  // An argument starting with "-" is not a medium.
  const ToolResult r = pellavo({"--projecttest", out, red, "-x", pattern, blue});
  const QString text = QString::fromUtf8(r.out);
  ASSERT_EQ(r.exitCode, 0) << r.out.constData() << r.err.constData();
  EXPECT_TRUE(text.startsWith("proje: Deneme.pellavo · ")) << r.out.constData();
  EXPECT_TRUE(text.contains("  medya kirmizi: 640×360 30.00 kare/sn 12.0 sn, ses var, dönüş yok\n")) << r.out.constData();
  EXPECT_TRUE(text.contains("  medya desen: 640×360 30.00 kare/sn 10.0 sn, ses yok, dönüş yok\n")) << r.out.constData();
  EXPECT_TRUE(text.contains("  medya mavi: 320×180 ")) << r.out.constData();
  // Three lines for four arguments after the folder: "-x" is left out, and the media that follow
  // it are still taken.
  EXPECT_EQ(text.count("  medya "), 3);
  EXPECT_TRUE(text.contains("  düzenlenmiş: 20.00 sn, 3 klip")) << r.out.constData();
  EXPECT_TRUE(text.contains("dışa aktarma: tamam ")) << r.out.constData();
  EXPECT_TRUE(text.contains("proje klasörü: " + out + "/projeler/Deneme.pellavo")) << r.out.constData();

  const QString movie = QDir(out).filePath("proje-cikti.mp4");
  const QStringList size = probe(movie, "stream=width,height").split(',');
  ASSERT_EQ(size.size(), 2) << probe(movie, "stream=width,height").toStdString();
  EXPECT_EQ(size[0].toInt(), 1920);
  EXPECT_EQ(size[1].toInt(), 1080);  // the project's 16:9 output
  // The length may be off by one frame, 1/30 s, plus a millisecond for the rounding of the printed
  // number.
  EXPECT_NEAR(probe(movie, "stream=duration").toDouble(), 20.0, 1.0 / 30 + 1e-3);

  // The first clip's sound fades in over 2 s.
  const std::vector<float> samples = EditorLab::monoSamples(movie);
  // The windows measured next reach to 4 s; a shorter movie would make them read partly or wholly
  // as silence.
  ASSERT_GT(samples.size(), size_t(4 * 48000));
  EXPECT_GT(rms(samples, 3, 4), 0.05);
  // In a straight 2 s fade the gain reaches a quarter at 0.5 s, which makes the level of that
  // first stretch about 0.14 of the full one. That is well under a third, while a missing fade
  // would give about the same level twice.
  EXPECT_LT(rms(samples, 0, 0.5), rms(samples, 3, 4) / 3);

  // One frame per time, side by side: red before the first cut, blue last.
  const auto times = QRegularExpression("kareler: ([\\d. ·]+) → kareler\\.png").match(text);
  ASSERT_TRUE(times.hasMatch()) << r.out.constData();
  // The times are printed with " · " between them, so the number of parts is the number of frames.
  // The sheet's width is then checked against this count.
  const int count = int(times.captured(1).split(" · ").size());
  EXPECT_EQ(count, 6);
  const QImage sheet(QDir(out).filePath("kareler.png"));
  ASSERT_FALSE(sheet.isNull());
  // Each frame takes a tile 480 wide and 270 high, so six frames make a sheet of 2880×270.
  EXPECT_EQ(sheet.width(), 480 * count);
  EXPECT_EQ(sheet.height(), 270);
  // The centres of the first and last tiles: x = 240 and, with six frames, 480 × 5 + 240 = 2640.
  const QColor first = sheet.pixelColor(240, 135), last = sheet.pixelColor(480 * (count - 1) + 240, 135);
  // The bounds are loose because the colours have been through video encoding and conversion,
  // which doesn't keep pure red and blue exact.
  EXPECT_GT(first.red(), 200);
  EXPECT_LT(first.blue(), 60);
  EXPECT_GT(last.blue(), 200);
  EXPECT_LT(last.red(), 60);
}

// A projects folder that is set is where the project goes; one that cannot be made ends the run.
TEST(ProjectTest, TheProjectsFolderSetIsUsedAndOneThatCannotBeMadeEndsTheRun) {
  QTemporaryDir dir;
  // A plain file used as the parent of the projects folder. Making a folder under a file fails for
  // every user, whereas a folder without write permission would not stop an administrator.
  QFile plain(dir.filePath("dosya"));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  const QString picture = dir.filePath("mavi.png");
  QImage blue(32, 18, QImage::Format_RGB32);
  blue.fill(Qt::blue);
  ASSERT_TRUE(blue.save(picture));
  qputenv("PELLAVO_PROJECTS_DIR", dir.filePath("dosya/Projeler").toUtf8());
  const ToolResult refused = pellavo({"--projecttest", dir.filePath("cikti"), picture});
  // Unset before the checks; the other tests in this process start the program too and would pass
  // the unusable folder on to it.
  qunsetenv("PELLAVO_PROJECTS_DIR");
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.out, "proje kurulamadı\n");
  // The run must end, not fall back to the folder it uses when none is set.
  EXPECT_FALSE(QDir(dir.filePath("cikti/projeler")).exists());
}

// What the overlay writes into a take is what the editor reads back as a card.
TEST(OnAirShows, EveryKindOfMessageComesBackAsTheSameCard) {
  // One of each kind, and those that carry an amount or a duration have a text of their own, so
  // losing either the kind or its text on the way shows.
  const ChatMessage::Kind kinds[] = {ChatMessage::Message{},          ChatMessage::Follow{},
                                     ChatMessage::SuperChat{"₺50,00"}, ChatMessage::Member{"12. ay"},
                                     ChatMessage::Subscription{"3. ay"}, ChatMessage::Gift{"5 abonelik"},
                                     ChatMessage::Tip{"$3"}};
  for (const auto& kind : kinds) {
    ChatMessage m;
    m.id = "kick-1";
    m.platform = Platform::kick;
    m.author = "Mert";
    m.text = "selam";
    m.kind = kind;
    // The whole way of a message: the show written into the take, its JSON, the show read back,
    // the editor's card and a message again. A field dropped at any of these stages fails below.
    const TakeFormat::Show show = showOfMessage("alert", m);
    const auto decoded = TakeFormat::Show::fromJson(show.toJson());
    ASSERT_TRUE(decoded);
    // The message gets a new random identifier here, so "kick-1" can't come back and the id is not
    // among the fields compared.
    const ChatMessage back = EditorDocument::baseShowCard(*decoded).chatMessage(QUuid::createUuid());
    EXPECT_EQ(back.kind, m.kind) << show.kind.value_or("-").toStdString();
    EXPECT_EQ(back.platform, m.platform);
    EXPECT_EQ(back.author, m.author);
    EXPECT_EQ(back.text, m.text);
  }
  // Without a message the show carries its operation and nothing else.
  EXPECT_EQ(showOfMessage("chatOff", std::nullopt), TakeFormat::Show{"chatOff"});
}

// These calls run inside the test process, so a false result also shows that no mode took over. A
// flag can lack its values in several ways: it stands alone, it is followed by too few, or it
// comes last with the value in front of it. For "--projecttest" an output folder without a medium
// is not enough, while "--medialab" runs with just its folder, as its own test shows.
TEST(EditorModes, FlagsWithoutTheirValuesLeaveStartUpAlone) {
  using EditorLab::editorTestFlags;
  using EditorLab::projectTestFlags;
  EXPECT_FALSE(editorTestFlags(CommandLine({"--editortest"}), EditorLibraries::none()));
  EXPECT_FALSE(editorTestFlags(CommandLine({"--editortest", "/tmp/kayit"}), EditorLibraries::none()));
  EXPECT_FALSE(projectTestFlags(CommandLine({"--projecttest", "/tmp/cikti"}), EditorLibraries::none()));
  EXPECT_FALSE(projectTestFlags(CommandLine({"a.mp4", "--projecttest"}), EditorLibraries::none()));
  EditorKitItems kitItems;
  EditorEffects effects(kitItems);
  FrameStore frames;
  const VideoEditorWindows studio{Defaults::shared(), frames};
  EXPECT_FALSE(EditorWindowLab::editorWindowFlags(CommandLine({"--editorwindow", "/tmp/kayit"}), effects,
                                                  EditorLibraries::none(), studio));
  EXPECT_FALSE(EditorWindowLab::mediaLabFlags(CommandLine({"a.mp4", "--medialab"}), effects, EditorLibraries::none(),
                                              Defaults::shared()));
}

TEST(EditorModes, GapFiguresAreTheMeanLongestThe95thPercentileAndTheCountOver50) {
  struct Case {
    std::vector<double> gaps;
    double mean, longest, p95;
    int over50;
  };
  // The third row sorted is 1, 3, 51, 60, 120: the mean is 235 / 5 = 47, and index 3 gives 60.
  // With two gaps the index is ⌊1 × 0.95⌋ = 0, so the percentile is the smaller one. A gap of
  // exactly 50 is not over 50. An empty list gives zeros and no division by its size.
  const std::vector<Case> cases = {
      {{}, 0, 0, 0, 0},
      {{7}, 7, 7, 7, 0},
      {{3, 60, 1, 120, 51}, 47, 120, 60, 3},  // index ⌊4 × 0.95⌋ = 3 of the sorted list
      {{50, 50.5}, 50.25, 50.5, 50, 1},
  };
  for (const Case& c : cases) {
    const EditorWindowLab::GapFigures f = EditorWindowLab::gapFigures(c.gaps);
    EXPECT_DOUBLE_EQ(f.mean, c.mean);
    EXPECT_EQ(f.longest, c.longest);
    EXPECT_EQ(f.p95, c.p95);
    EXPECT_EQ(f.over50, c.over50);
  }
}

// Distinct colours among a grid of samples: a drawn window has many, a blank one a few.
int colours(const QString& png) {
  // A file that is missing or can't be read gives an image without size; neither loop runs, the
  // count is 0, and a caller asking for more than 20 colours fails.
  const QImage image(png);
  QSet<QRgb> seen;
  for (int y = 0; y < image.height(); y += 16)
    for (int x = 0; x < image.width(); x += 16) seen.insert(image.pixel(x, y));
  return int(seen.size());
}

// Returns the captured groups of the first match as numbers, in order. The list is empty when the
// pattern isn't found, so checking its size tests the wording of the printed line as well as its
// numbers. Every group in a pattern has to capture a number.
std::vector<double> numbersIn(const QByteArray& out, const QString& pattern) {
  const auto match = QRegularExpression(pattern).match(QString::fromUtf8(out));
  std::vector<double> values;
  if (match.hasMatch())
    for (int i = 1; i <= match.lastCapturedIndex(); ++i) values.push_back(match.captured(i).toDouble());
  return values;
}

TEST(MediaLab, MediaAreImportedAppendedPlayedAndSoughtInANewProjectsWindow) {
  QTemporaryDir dir;
  const QString a = dir.filePath("a.mp4"), b = dir.filePath("b.mp4"), c = dir.filePath("c.png");
  ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=30:duration=4", "-c:v", "libx264", "-preset",
                      "ultrafast", "-pix_fmt", "yuv420p", a}));
  ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "smptebars=size=640x360:rate=30:duration=3", "-c:v", "libx264", "-preset",
                      "ultrafast", "-pix_fmt", "yuv420p", b}));
  ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240", "-frames:v", "1", c}));

  const QString out = dir.filePath("medya");
  // With this variable set the lab's pictures end in "-acik". It is unset right after the run, and
  // the second run below expects "-koyu".
  qputenv("PELLAVO_EDITOR_LIGHT", "");
  const ToolResult r = pellavo({"--medialab", out, a, "-x", b, c});
  qunsetenv("PELLAVO_EDITOR_LIGHT");
  ASSERT_EQ(r.exitCode, 0) << r.out.constData() << r.err.constData();
  const auto imported = numbersIn(r.out, "\niçe aktarma: (\\d+) dosya, (\\d+) ms · ana iş parçacığı en uzun (\\d+) ms durdu\n");
  ASSERT_EQ(imported.size(), 3u) << r.out.constData();
  // Three files, although four arguments follow the folder: "-x" is not a medium.
  EXPECT_EQ(imported[0], 3);
  const auto appended = numbersIn(r.out, "\nsona ekleme: (\\d+) ms · (\\d+) klip, ([\\d.]+) sn, çıkış (\\d+)×(\\d+)\n");
  ASSERT_EQ(appended.size(), 5u) << r.out.constData();
  EXPECT_EQ(appended[1], 3);
  // The two videos alone last 4 + 3 = 7 s, so anything above that is the time given to the
  // picture.
  EXPECT_GT(appended[2], 7);
  EXPECT_EQ(numbersIn(r.out, "\n  ekledikten sonra ana iş parçacığı en uzun (\\d+) ms durdu\n").size(), 1u);
  EXPECT_EQ(numbersIn(r.out, "\noynatma: ([\\d.]+) → ([\\d.]+) sn, (\\d+) kare çizildi · başlaması (\\d+) ms · "
                             "en uzun durma (\\d+) ms\n").size(), 5u) << r.out.constData();
  // The wording asks for four start times, one for each place the lab seeks to; a seek after which
  // playback was not reported breaks the match.
  EXPECT_EQ(numbersIn(r.out, "\nsardıktan sonra oynatmanın başlaması: (\\d+) ms · (\\d+) ms · (\\d+) ms · (\\d+) ms\n").size(), 4u)
      << r.out.constData();
  EXPECT_EQ(numbersIn(r.out, "\nsarma \\(ana iş parçacığı\\): en uzun ([\\d.]+) ms · en uzun durma (\\d+) ms\n").size(), 2u)
      << r.out.constData();
  // The program picks its language itself and puts it in the picture names, so it is read from the
  // output here instead of being assumed.
  const QString language = r.out.contains("-en-acik") ? "en" : "tr";
  for (const char* name : {"bos-1440", "medya-1440", "eklendi-1440", "eklendi-1040"}) {
    const QString file = QStringLiteral("%1-%2-acik.png").arg(name, language);
    EXPECT_TRUE(r.out.contains("yazıldı: " + file.toUtf8() + "\n")) << file.toStdString();
    EXPECT_GT(colours(QDir(out).filePath(file)), 20) << file.toStdString();
  }
  EXPECT_TRUE(QDir(out).exists("projeler/Deneme.pellavo")) << r.out.constData();

  // Without media the import is waited for, reports none, and the run goes on.
  const QString empty = dir.filePath("bos");
  // Only the folder, no media. Nothing ever arrives, so the import wait runs to its limit of at
  // least 30 s; this half of the test is slow by design.
  const ToolResult none = pellavo({"--medialab", empty});
  ASSERT_EQ(none.exitCode, 0) << none.out.constData() << none.err.constData();
  // The pattern stops before the part about the main thread, so two numbers are expected here
  // instead of three.
  const auto nothing = numbersIn(none.out, "\niçe aktarma: (\\d+) dosya, (\\d+) ms");
  ASSERT_EQ(nothing.size(), 2u) << none.out.constData();
  EXPECT_EQ(nothing[0], 0);
  EXPECT_GE(nothing[1], 30000);
  EXPECT_TRUE(none.out.contains("sona ekleme: ") && none.out.contains(" · 0 klip, ")) << none.out.constData();
  EXPECT_TRUE(QFile::exists(QDir(empty).filePath("eklendi-1040-" + language + "-koyu.png"))) << none.out.constData();
}

TEST(EditorModes, LevelWindowsAreQuarterSecondsEveryHalfSecond) {
  // Seven seconds at 48,000 a second: three of silence, then a 440 Hz tone with a peak of 0.5,
  // whose level is 0.5 / √2 ≈ 0.354.
  std::vector<float> samples(size_t(7 * 48000));
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = i < size_t(3 * 48000) ? 0.0f : float(0.5 * std::sin(2 * std::numbers::pi * 440 * double(i) / 48000));
  const std::vector<double> levels = EditorLab::levelList(samples);
  // Windows start at 1.75 s and step by 0.5 s up to 5.75 s: 4 / 0.5 + 1 = 9 of them. Index 2
  // covers 2.75–3.0 s, just before the tone, and index 3 starts at 3.25 s, inside it. A quarter
  // second holds 110 whole waves, which is why the level is met so closely.
  ASSERT_EQ(levels.size(), 9u);  // 1.75, 2.25, … 5.75
  EXPECT_EQ(levels[0], 0.0);
  EXPECT_EQ(levels[2], 0.0);  // 2.75–3.0 is still silent
  for (size_t k = 3; k < levels.size(); ++k) EXPECT_NEAR(levels[k], 0.5 / std::sqrt(2.0), 1e-3) << k;
  // A window past the end is cut at the last sample, and an empty one is 0.
  EXPECT_NEAR(EditorLab::windowRMS(samples, 6.9), 0.5 / std::sqrt(2.0), 0.02);
  // Starts after the last sample, so no sample is left in the window and the mean must not be
  // taken over zero of them.
  EXPECT_EQ(EditorLab::windowRMS(samples, 7.5), 0.0);
  EXPECT_EQ(EditorLab::windowRMS({}, 2.0), 0.0);
}

TEST(RunTake, ArgumentsFollowTheFlagWithOptionalSecondsAndBackground) {
  using RunTakeLab::parse;
  // Two values where three are needed, then three values without the flag: neither is a run.
  EXPECT_FALSE(parse({"--runtake", "out", "uc.json"}));
  EXPECT_FALSE(parse({"out", "uc.json", "etk.json"}));
  struct Case {
    QStringList args;
    double seconds;
    std::optional<QString> background;
  };
  // The seconds are the word after the third value. If that word is missing, is not a number or is
  // "--bg", the length stays 16. The background may stand before or after the flag, and it is the
  // word that follows "--bg".
  const Case cases[] = {
      {{"--runtake", "out", "uc.json", "etk.json"}, 16, std::nullopt},
      {{"-v", "--runtake", "out", "uc.json", "etk.json", "8.5"}, 8.5, std::nullopt},
      {{"--runtake", "out", "uc.json", "etk.json", "abc"}, 16, std::nullopt},
      {{"--bg", "arka.json", "--runtake", "out", "uc.json", "etk.json", "4"}, 4, QString("arka.json")},
      {{"--runtake", "out", "uc.json", "etk.json", "--bg", "arka.json"}, 16, QString("arka.json")},
      {{"--runtake", "out", "uc.json", "etk.json", "--bg"}, 16, std::nullopt},  // the last argument: no background
  };
  for (const Case& c : cases) {
    const auto a = parse(c.args);
    ASSERT_TRUE(a) << c.args.join(' ').toStdString();
    EXPECT_EQ(a->out, "out");
    EXPECT_EQ(a->three, "uc.json");
    EXPECT_EQ(a->interaction, "etk.json");
    EXPECT_EQ(a->seconds, c.seconds) << c.args.join(' ').toStdString();
    EXPECT_EQ(a->background, c.background) << c.args.join(' ').toStdString();
  }
}

// The run stops at the first item that does not read, saying which.
TEST(RunTake, ItemDocumentsAreReadAndTheirFailuresSaid) {
  QTemporaryDir dir;
  const QString sample = QStringLiteral(PELLAVO_INTERACTION_SAMPLE);
  const QString broken = dir.filePath("bozuk.json");
  {
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // JSON that breaks off after its first key, so the file opens but its document can't be read.
    file.write("{ \"kit\": ");
  }
  const QString out = dir.filePath("cikti");
  // A leftover folder inside the output. If it is still there after a refusal, the run had not
  // begun to clear its output.
  QDir().mkpath(out + "/eski");

  // Documents given on the command line are refused before the run begins:
  // its output folder is left as it was.
  const ToolResult missing = pellavo({"--runtake", out, dir.filePath("yok.json"), broken});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_TRUE(missing.err.contains("pellavo --runtake: " + dir.filePath("yok.json").toUtf8() + ": "))
      << missing.err.constData();
  // The second document is broken too, but the first failure ends the reading, so its name must
  // not appear.
  EXPECT_FALSE(missing.err.contains("bozuk.json")) << missing.err.constData();
  EXPECT_TRUE(QDir(out + "/eski").exists());

  // The sample is an interaction and stands here as the first item as well; being readable is
  // enough to get on to the second one, which is the one named.
  const ToolResult invalid = pellavo({"--runtake", out, sample, broken});
  EXPECT_EQ(invalid.exitCode, 1);
  EXPECT_TRUE(invalid.err.contains("pellavo --runtake: " + broken.toUtf8() + ": ")) << invalid.err.constData();

  // A background cut short is refused before the run as well; one that
  // reads but is no background, by the run.
  const ToolResult cutBackground = pellavo({"--runtake", out, sample, sample, "--bg", broken});
  EXPECT_EQ(cutBackground.exitCode, 1);
  EXPECT_TRUE(cutBackground.err.contains("pellavo --runtake: " + broken.toUtf8() + ": ")) << cutBackground.err.constData();
  EXPECT_TRUE(QDir(out + "/eski").exists());
  // All documents can be read here, so the run does begin. It then ends with the same status but
  // says so on its standard output, where the refusals before the run use the error output.
  const ToolResult background = pellavo({"--runtake", out, sample, sample, "--bg", sample});
  EXPECT_EQ(background.exitCode, 1);
  EXPECT_TRUE(background.out.startsWith("arka plan okunamadı: ")) << background.out.constData();
}

TEST(RunTake, SampleChatComesFromThreeSecondsEveryOnePointOneWithEveryThirdPaid) {
  struct Case {
    double seconds;
    size_t messages;
  };
  for (const Case& c : {Case{3, 0}, Case{4, 0}, Case{5.5, 2}, Case{16, 11}})
    EXPECT_EQ(RunTakeLab::chatOffsets(c.seconds).size(), c.messages) << c.seconds;
  // Messages go from 3.0 s in steps of 1.1 s, and 16 s gives 3.0, 4.1 and so on to 14.0, which is
  // eleven. The next, at 15.1, would come less than a second before the end and is left out. For
  // the same reason a 4 s take gets none, while 5.5 s gets 3.0 and 4.1.
  const std::vector<double> offsets = RunTakeLab::chatOffsets(16);
  EXPECT_DOUBLE_EQ(offsets.front(), 3.0);
  EXPECT_NEAR(offsets.back(), 14.0, 1e-9);

  QSet<QString> ids, authors;
  for (int n = 0; n < 11; ++n) {
    const ChatMessage m = RunTakeLab::sampleMessage(n);
    ids.insert(m.id);
    authors.insert(m.author);
    EXPECT_EQ(m.id, QStringLiteral("lab-%1").arg(n));
    EXPECT_EQ(m.author, m.author.toLower());
    // Every third message, where n divided by 3 leaves 2, is paid and comes from YouTube whatever
    // its parity. The others go by parity: 0 and 4 to Kick, 1 and 3 to Twitch.
    const bool paid = n == 2 || n == 5 || n == 8;
    EXPECT_EQ(std::holds_alternative<ChatMessage::SuperChat>(m.kind), paid) << n;
    EXPECT_EQ(m.support.has_value(), paid) << n;
    EXPECT_EQ(m.platform, paid ? Platform::youtube : n % 2 ? Platform::twitch : Platform::kick) << n;
  }
  // Identifiers never repeat while the authors do: message 8 has the author of message 0, yet the
  // two must stay separate messages.
  EXPECT_EQ(ids.size(), 11);
  EXPECT_EQ(authors.size(), 8);  // the handles go round every eight messages
}

TEST(RunTake, TimingHelpersNameTimesSumRunsAndKeepScrubsInsideShortDocuments) {
  EXPECT_EQ(RunTakeLab::timeText(4.6), "04.6");
  EXPECT_EQ(RunTakeLab::timeText(9.0), "09.0");
  EXPECT_EQ(RunTakeLab::timeText(13.4), "13.4");

  // Only the operation matters to the summary; the time and the second value are the same for
  // every run here.
  const auto run = [](const char* op) { return std::pair{0.0, TakeFormat::Run{QString::fromLatin1(op), "k"}}; };
  // The runs come in mixed order, so the result shows that they are grouped and sorted by name,
  // not listed as first seen.
  EXPECT_EQ(RunTakeLab::runSummary({run("stop"), run("in"), run("start"), run("in"), run("start")}), "in 2, start 2, stop 1");
  EXPECT_EQ(RunTakeLab::runSummary({}), "");

  // Shorter than 5 s the swing turns over: the drags stay between length − 2 and 3 s.
  for (const double length : {4.0, 16.0})
    for (int i = 0; i < 120; ++i) {
      // For 16 s the playhead must stay between 3 and 14 s. For 4 s the bound length − 2 = 2 lies
      // below 3, so the two change places and the range is 2 to 3 s. The 120 steps are as many as
      // the scrub in the full run reports.
      const double t = RunTakeLab::scrubTime(length, i);
      EXPECT_GE(t, std::min(3.0, length - 2) - 1e-9) << length << " " << i;
      EXPECT_LE(t, std::max(3.0, length - 2) + 1e-9) << length << " " << i;
    }
}

// The left picture covers the right one where they meet; both keep their
// proportions whatever their width.
TEST(RunTake, SideBySidePutsTheFirstPictureLeftAndCutsToHalfHeight) {
  // Two source sizes that both end up 960×540: 1920 wide is scaled by 0.5 and 1280 by 0.75. A
  // scale fixed for one of them would fail with the other.
  for (const int width : {1920, 1280}) {
    QImage a(width, width * 9 / 16, QImage::Format_RGB32), b(a.size(), QImage::Format_RGB32);
    a.fill(Qt::red);
    b.fill(Qt::blue);
    const double s = 960.0 / width;
    const QImage out = RunTakeLab::sideBySide(a, b, s);
    ASSERT_EQ(out.size(), QSize(1920, 540));
    EXPECT_EQ(QColor(out.pixel(480, 270)), QColor(Qt::red)) << width;
    EXPECT_EQ(QColor(out.pixel(1440, 270)), QColor(Qt::blue)) << width;
    // Checked one pixel to each side of the seam, near the lower edge, so a shifted or too short
    // picture shows. Column 960 itself is not tested.
    EXPECT_EQ(QColor(out.pixel(959, 500)), QColor(Qt::red)) << width;
    EXPECT_EQ(QColor(out.pixel(961, 500)), QColor(Qt::blue)) << width;
  }
}

// A file that can't be opened gives empty bytes, so the checks for text in it fail instead of the
// test stopping.
QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A six-second take with the spinning cube, a poll, two chat messages and
// two captions over a kit background, recorded live and then timed in the editor.
TEST(RunTake, ALiveTakeWithItsThreeDLayerChatAndCaptionsIsRecordedAndTimedInTheEditor) {
  QTemporaryDir dir;
  const QString out = dir.filePath("cikti");
  // The background's document with its shader beside it, as a user hands one over.
  const QDir samples(QStringLiteral(PELLAVO_BACKGROUND_SAMPLES));
  // The background's document and its shader must be in the same folder; the copies keep their
  // names.
  ASSERT_TRUE(QFile::copy(samples.filePath("backgrounds/aurora.json"), dir.filePath("aurora.json")));
  ASSERT_TRUE(QFile::copy(samples.filePath("assets/aurora.metal"), dir.filePath("aurora.metal")));
  // Six seconds are enough for exactly two sample chat messages, at 3.0 and 4.1 s; the next one,
  // at 5.2 s, would come too close to the end.
  const ToolResult result = pellavo({"--runtake", out, QStringLiteral(PELLAVO_THREE_SAMPLE),
                                     QStringLiteral(PELLAVO_INTERACTION_SAMPLE), "6", "--bg", dir.filePath("aurora.json")});
  const QString text = QString::fromUtf8(result.out);
  ASSERT_EQ(result.exitCode, 0) << result.out.constData() << result.err.constData();
  const QStringList lines = text.split('\n', Qt::SkipEmptyParts);
  // Gives the first output line with this start, or an empty text. A line that was never printed
  // therefore fails the check that uses it, with the whole output beside it.
  const auto line = [&](const QString& start) {
    for (const QString& l : lines)
      if (l.startsWith(start)) return l;
    return QString();
  };
  EXPECT_TRUE(line("canlı: 6 sn kayıt; etkileşim ").contains(", 3D katman ")) << text.toStdString();
  // Asserted before the groups are read: they are the chat messages, the caption states, the run
  // lines and, in brackets, the summary by operation.
  const QRegularExpressionMatch counts =
      QRegularExpression(R"(^kayıt: (\d+) sohbet mesajı, (\d+) altyazı hali, (\d+) etkileşim/3D satırı \((.*)\)$)")
          .match(line("kayıt: "));
  ASSERT_TRUE(counts.hasMatch()) << text.toStdString();
  EXPECT_EQ(counts.captured(1), "2");
  EXPECT_EQ(counts.captured(2), "2");
  EXPECT_GE(counts.captured(3).toInt(), 2);
  // The summary has the form "op n", so "start" followed by at least 2 is asked for; more starts
  // are allowed, up to 9.
  EXPECT_TRUE(counts.captured(4).contains(QRegularExpression("\\bstart [2-9]\\b"))) << text.toStdString();  // the cube and the poll
  EXPECT_FALSE(line("karşılaştırma resimleri yazıldı").isEmpty());
  const QString number = R"(\d+\.\d)";
  EXPECT_TRUE(QRegularExpression("^önizleme oynatma: \\d+ kare, kare başına ortalama " + number + " ms, %95 " + number +
                                 " ms, en çok " + number + " ms$")
                  .match(line("önizleme oynatma: "))
                  .hasMatch())
      << text.toStdString();
  // What is tested is the number of such lines, exactly four seeks, each with the time its drawing
  // took. The last part may be a dash in place of milliseconds, so a seek without a 3D or
  // interaction wait is accepted.
  EXPECT_EQ(lines.filter(QRegularExpression("^sarma → (2\\.0|\\d+\\.\\d|5\\.0|9\\.0) sn: çizim " + number +
                                            " ms \\(beklemez\\), 3D/etkileşim (—|\\d+) ms sonra hazır$"))
                .size(),
            4)
      << text.toStdString();
  EXPECT_TRUE(line("  9.0'a sarma: hepsi ").endsWith(" haber)")) << text.toStdString();
  EXPECT_TRUE(QRegularExpression("^sürükleme: 120 kare, ortalama " + number).match(line("sürükleme: ")).hasMatch());
  EXPECT_TRUE(line("dışa aktarma: ").startsWith("dışa aktarma: bitti, ")) << text.toStdString();

  const QDir folder(out);
  // The log in the take's folder is read directly, apart from the counts the lab printed, so a
  // count without entries behind it doesn't pass.
  const QByteArray log = readAll(folder.filePath("Kayıt/log.jsonl"));
  EXPECT_TRUE(log.contains(R"("id":"lab-0")")) << "the take logs the chat";
  EXPECT_TRUE(log.contains(R"("k":"cap")")) << "the take logs the captions";
  EXPECT_TRUE(log.contains(R"("k":"run")")) << "the take logs the runs";
  EXPECT_TRUE(QFile::exists(folder.filePath("Kayıt/take.json")));
  EXPECT_EQ(probe(folder.filePath("Kayıt/program.mp4"), "stream=width,height"), "1920,1080");
  // The frame rate is given as a fraction, so 30 frames a second read "30/1".
  EXPECT_EQ(probe(folder.filePath("disa-aktarma.mp4"), "stream=width,height,r_frame_rate"), "1920,1080,30/1");
  // The times in these names have two digits before the point, as timeText writes them: 4.6 s is
  // "04.6". A missing or damaged picture loads as a null image.
  for (const char* name : {"ornek.jpg", "karsilastir-04.6.jpg", "karsilastir-03.4.jpg", "sarma-sonrasi.jpg",
                           "disa-aktarma-04.6.jpg", "disa-aktarma-03.4.jpg"})
    EXPECT_FALSE(QImage(folder.filePath(QString::fromLatin1(name))).isNull()) << name;
  // Half the height of the 1080-line program, with two pictures of 960 side by side.
  const QImage compared(folder.filePath("karsilastir-04.6.jpg"));
  EXPECT_EQ(compared.size(), QSize(1920, 540));
  // With a background the camera is a window near the top centre: the
  // top left of the live program is the background's, not the camera's.
  const QImage camera = QImage(folder.filePath("ornek.jpg")).scaled(1920, 1080);
  // The left picture is at half size, so its point (10, 10) is (20, 20) in the full program. The
  // camera's own picture is brought to 1920×1080 first, so that both colours come from the same
  // place.
  const QColor corner = compared.pixelColor(10, 10), cameraCorner = camera.pixelColor(20, 20);
  // If the camera filled the frame, both points would be about equally light; a difference above
  // 40 of 255 is more than image compression would explain.
  EXPECT_GT(std::abs(corner.lightness() - cameraCorner.lightness()), 40)
      << corner.name().toStdString() << " " << cameraCorner.name().toStdString();
}

}  // namespace
}  // namespace pellavo
