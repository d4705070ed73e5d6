// The editor's self-check as its user meets it: which command lines run it,
// which work folders it may clear, how a failed check decides the end, the
// region reads and the tone file the checks stand on; and one whole run on
// media made here, its output kept in the build folder.

#include "diagnostics/editor/BrollLab.h"
#include "editor/document/EditorLibraries.h"
#include "diagnostics/editor/EditorLab.h"
#include "editor/panels/EditorEffects.h"
#include "kits/moments/Moment.h"
#include "output/rtmp/testing/Peers.h"
#include "support/Defaults.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>

namespace pellavo {
namespace {

using testing::runTool;
using testing::ToolResult;

// Runs ffmpeg with only its errors printed. The -y matters for media kept in the build folder: a
// later run overwrites them instead of being asked whether it may.
bool ffmpeg(const QStringList& args) {
  QStringList all{"-v", "error", "-y"};
  all << args;
  return runTool("ffmpeg", all, 120).exitCode == 0;
}

// Splits on single spaces and drops empty parts, so a value in the tables below can't itself
// contain a space.
QStringList words(const QString& text) { return text.split(QLatin1Char(' '), Qt::SkipEmptyParts); }

TEST(BrollLabArguments, FiveValuesAfterTheFlagRunAndFewerLeaveStartUpAlone) {
  EditorKitItems kitItems;
  EditorEffects effects(kitItems);
  QTemporaryDir folder;
  Defaults settings(folder.filePath(QStringLiteral("defaults.json")), {});
  struct Case {
    const char* args;
    bool runs;
    const char* work;
    const char* colour;  // null: none
  };
  // The letters stand for positions: after the flag come the work folder (w), the main video (a),
  // two more media and the photo (d), then an optional colour video (e). Values are counted from
  // the flag, so a word before it is skipped and five words without it mean nothing. In the last
  // row the sixth word after the first flag is itself "--brolllab" and is taken as the colour,
  // while x is left over.
  const Case cases[] = {
      {"--brolllab w a b c", false, nullptr, nullptr},
      {"--brolllab", false, nullptr, nullptr},
      {"w a b c d", false, nullptr, nullptr},
      {"--brolllab w a b c d", true, "w", nullptr},
      {"--brolllab w a b c d e", true, "w", "e"},
      {"--verbose --brolllab w a b c d", true, "w", nullptr},
      // The first occurrence counts.
      {"--brolllab w a b c d --brolllab x", true, "w", "--brolllab"},
  };
  // Only the rows that don't parse go on to brollLabFlags. A row that parses would start the lab
  // inside this test process.
  for (const Case& c : cases) {
    const auto parsed = BrollLab::parseArguments(words(QString::fromUtf8(c.args)));
    ASSERT_EQ(parsed.has_value(), c.runs) << c.args;
    if (!parsed) {
      // A flag that does not run touches nothing and starts nothing.
      EXPECT_FALSE(BrollLab::brollLabFlags(CommandLine(words(QString::fromUtf8(c.args))), effects,
                                           EditorLibraries::none(), settings))
          << c.args;
      continue;
    }
    EXPECT_EQ(parsed->work, QString::fromUtf8(c.work)) << c.args;
    EXPECT_EQ(parsed->mainVideo, "a");
    EXPECT_EQ(parsed->photo, "d");
    // Compared as presence first, so a colour read where none was given fails as well as a missing
    // one.
    EXPECT_EQ(parsed->colour.has_value(), c.colour != nullptr) << c.args;
    if (c.colour) {
      EXPECT_EQ(*parsed->colour, QString::fromUtf8(c.colour));
    }
    // flagAt is an index into the whole argument list, not into the values: with "--verbose" in
    // front it must be 1. In the last row two entries hold the flag, so there it is the work
    // folder "w" that shows the first one was taken.
    EXPECT_EQ(parsed->all[parsed->flagAt], "--brolllab");
  }
}

// One value short of a run, with a real folder as the first value. The refusal has to come before
// any clearing of the work folder, or the file in it would be lost.
TEST(BrollLabArguments, FourValuesLeaveAFolderOfTheUsersAlone) {
  QTemporaryDir dir;
  QFile mine(dir.filePath("mine.txt"));
  ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
  mine.write("keep");
  mine.close();
  EditorKitItems kitItems;
  EditorEffects effects(kitItems);
  Defaults settings(dir.filePath(QStringLiteral("defaults.json")), {});
  EXPECT_FALSE(BrollLab::brollLabFlags(CommandLine({"--brolllab", dir.path(), "a", "b", "c"}), effects,
                                       EditorLibraries::none(), settings));
  EXPECT_TRUE(QFileInfo::exists(dir.filePath("mine.txt")));
}

// The file is closed when the function returns, so the bytes are on disk for whoever reads the
// path next. A failed ASSERT_TRUE leaves only this helper; the calling test records the failure
// and runs on.
void write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(bytes);
}

// Each row builds a state under a fresh temporary root. The survivor has three forms: null for a
// folder that is ready, a name for a file inside a refused folder, and an empty text when the path
// itself is the file. A refused row must not leave it null, because the check below reads its
// first character.
TEST(BrollLabWorkFolder, OnlyAnEmptyMissingOrLabMadeFolderIsCleared) {
  struct Case {
    const char* name;
    std::function<void(const QString&)> make;
    bool ready;
    const char* survivor;  // a file that must still be there afterwards, or null
  };
  const Case cases[] = {
      {"missing", [](const QString&) {}, true, nullptr},
      {"empty", [](const QString& p) { QDir().mkpath(p); }, true, nullptr},
      {"a user's file",
       [](const QString& p) {
         QDir().mkpath(p);
         write(p + "/tez.docx", "mine");
       },
       false, "tez.docx"},
      {"only a hidden file of the user's",
       [](const QString& p) {
         QDir().mkpath(p);
         write(p + "/.bashrc", "mine");
       },
       false, ".bashrc"},
      {"a file, not a folder", [](const QString& p) { write(p, "mine"); }, false, ""},
      {"the lab's own earlier run",
       [](const QString& p) {
         QDir().mkpath(p + "/projeler/Eski.pellavo");
         write(p + "/.brolllab", "");
         write(p + "/kare-eski.png", "old");
       },
       true, nullptr},
  };
  for (const Case& c : cases) {
    QTemporaryDir root;
    const QString path = root.filePath("is");
    c.make(path);
    EXPECT_EQ(BrollLab::prepareWorkFolder(path), c.ready) << c.name;
    if (c.ready) {
      const QDir dir(path);
      // The Hidden filter is needed because the marker's name starts with a dot and would
      // otherwise be missing from the list. Equality with that single name shows both that the
      // marker is there and that the earlier run's project folder and picture are gone.
      EXPECT_EQ(dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{".brolllab"})
          << c.name;
    } else {
      // An empty survivor has the terminating zero as its first character, which selects the path
      // itself: there the user's file stands where the folder would be.
      const QString kept = *c.survivor ? path + "/" + c.survivor : path;
      QFile file(kept);
      ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.name;
      EXPECT_EQ(file.readAll(), "mine") << c.name;
      // A refused folder must not be marked either: with the marker in it the next run would take
      // it for the lab's own and clear it.
      EXPECT_FALSE(QFileInfo::exists(path + "/.brolllab")) << c.name;
    }
  }
}

TEST(BrollLabWorkFolder, ARefusedFolderEndsTheRunWithStatusOneAndItsPath) {
  QTemporaryDir dir;
  write(dir.filePath("tez.docx"), "mine");
  // Media that read, so that the run reaches its work folder.
  QTemporaryDir media;
  // One small picture serves as all five values after the work folder, the colour video included.
  const QString still = media.filePath("kare.png");
  QImage picture(32, 18, QImage::Format_RGB32);
  picture.fill(Qt::darkGreen);
  ASSERT_TRUE(picture.save(still));
  // This goes through the built program rather than prepareWorkFolder, so it covers the way from
  // the refusal to the exit status and the printed line.
  const ToolResult r =
      runTool(QStringLiteral(PELLAVO_BINARY), {"--brolllab", dir.path(), still, still, still, still}, 60);
  EXPECT_EQ(r.exitCode, 1) << r.out.constData() << r.err.constData();
  // The whole output is compared, so nothing may be printed before or after the refusal.
  EXPECT_EQ(QString::fromUtf8(r.out), "çalışma klasörü boş değil: " + dir.path() + "\n");
  EXPECT_TRUE(QFileInfo::exists(dir.filePath("tez.docx")));
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("projeler")));
}

TEST(BrollLabVerdict, OneFailedCheckMakesTheEndTwoAndASetUpStopOne) {
  // Static because the steps are lambdas without captures and could not reach a local variable. It
  // is shared by the rows, so each row clears it before running.
  static std::vector<int> ran;
  using BrollLab::Run;
  using BrollLab::Step;
  // The unary plus turns each lambda into a plain function pointer. A step says two separate
  // things: run.check records a verdict, and the returned bool says whether the steps after it may
  // run. So a failed check still returns true.
  static constexpr auto pass = +[](Run& run) { ran.push_back(1); run.check(true, "bir"); return true; };
  static constexpr auto fail = +[](Run& run) { ran.push_back(2); run.check(false, "iki"); return true; };
  static constexpr auto stop = +[](Run&) { ran.push_back(3); return false; };
  struct Case {
    std::vector<Step> steps;
    int status;
    std::vector<int> ran;
    const char* last;  // the last line printed
  };
  // In the second row the failed check doesn't stop the third step, and the end is 2. In the third
  // row the stop ends the run with 1 although a check had failed before it, the last step never
  // runs and no result line is printed, which leaves the failed check's own line as the last one.
  const Case cases[] = {
      {{pass, pass}, 0, {1, 1}, "SONUÇ: hepsi geçti"},
      {{pass, fail, pass}, 2, {1, 2, 1}, "SONUÇ: başarısız olan var"},
      {{fail, stop, pass}, 1, {2, 3}, "  ✗ iki"},
  };
  for (const Case& c : cases) {
    ran.clear();
    Run run;
    ::testing::internal::CaptureStdout();
    // Nothing between the start of the capture and its end can leave the test early; an assertion
    // there could leave stdout captured for the tests that follow.
    const int status = BrollLab::runSteps(run, c.steps);
    const QStringList lines = QString::fromStdString(::testing::internal::GetCapturedStdout()).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(ran, c.ran);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.back(), QString::fromUtf8(c.last));
  }
}

// The flag passed in only ever goes from true to false: the third call passes, prints its tick and
// still leaves the flag false.
TEST(BrollLabVerdict, ACheckLineCarriesItsMarkAndAFailureIsNeverUndone) {
  bool all = true;
  ::testing::internal::CaptureStdout();
  BrollLab::labCheck(true, "ilk", all);
  EXPECT_TRUE(all);
  BrollLab::labCheck(false, "ikinci", all);
  EXPECT_FALSE(all);
  BrollLab::labCheck(true, "üçüncü", all);
  EXPECT_FALSE(all);
  EXPECT_EQ(QString::fromStdString(::testing::internal::GetCapturedStdout()), "  ✓ ilk\n  ✗ ikinci\n  ✓ üçüncü\n");
}

// The second moment fills a hold, a clip, two layers, one setting and a voice, and its line shows
// "tut", "ses var", "katman 2", "ayar 1" and "ses efekti var". The columns "takip" and "geçmiş"
// stay "-" in both lines.
TEST(BrollLabMoments, EachMomentIsOneLineOfWhatItBrings) {
  Moment bare;
  bare.id = "sade";
  bare.title = "Sade";
  Moment full;
  full.id = "dolu";
  full.title = "Dolu";
  full.hold = Moment::Hold{};
  full.clip = Clip{};
  full.layers = {Clip{}, Clip{}};
  full.settings = {KitSetting{}};
  full.voice = VoiceFX::Settings{};
  EXPECT_EQ(BrollLab::momentLines({bare, full}),
            QStringList({"  sade · Sade · tek · ses - · katman 0 · takip - · geçmiş - · ayar 0 · ses efekti -",
                         "  dolu · Dolu · tut · ses var · katman 2 · takip - · geçmiş - · ayar 1 · ses efekti var"}));
  EXPECT_TRUE(BrollLab::momentLines({}).isEmpty());
}

TEST(BrollLabMeasures, RegionsAre320WideWithRoundedRows) {
  QImage picture(1920, 1080, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::black);
  // The top quarter white: a region read upside down would see black.
  for (int y = 0; y < 270; ++y)
    for (int x = 0; x < 1920; ++x) picture.setPixel(x, y, qRgb(255, 255, 255));
  struct Case {
    double x, y, w, h;
    qsizetype bytes;
    int mean;
  };
  // The height follows from the region's shape in pixels. The second row is 0.7 × 1920 = 1344 wide
  // and 0.14 × 1080 = 151.2 high, so at 320 wide it has 320 × 151.2 / 1344 = 36 rows of four-byte
  // pixels. The first row's mean is a quarter of 255, about 63. Opaque black reads 0, so alpha
  // does not count in the mean. A region without width gives no bytes, and their mean is 0.
  const Case cases[] = {
      {0, 0, 1, 1, 320 * 180 * 4, 63},
      {0.3, 0.74, 0.7, 0.14, 320 * 36 * 4, 0},
      {0.1, 0.0, 0.5, 0.2, 320 * 72 * 4, 255},
      {0.5, 0.5, 0, 0.2, 0, 0},
  };
  for (const Case& c : cases) {
    const QByteArray bytes = BrollLab::labRegionPixels(picture, c.x, c.y, c.w, c.h);
    EXPECT_EQ(bytes.size(), c.bytes) << c.x << "," << c.y;
    EXPECT_NEAR(BrollLab::meanBrightness(bytes), c.mean, 1) << c.x << "," << c.y;
  }
  // No picture gives −1, which can't be mistaken for the 0 of a black region.
  EXPECT_EQ(BrollLab::regionMean(std::nullopt, 0, 0, 1, 1), -1);
}

// Both 12.9 and 12.2 give the name "ton-12.caf". The second call finds the file and returns it as
// it is, so it still holds 12.9 s of sound, about 619,200 samples at 48,000 a second: the length
// of a tone file is that of the first request within its whole second.
TEST(BrollLabMeasures, AToneFileIsNamedByWholeSecondsAndWrittenOnce) {
  QTemporaryDir dir;
  const QString first = BrollLab::labToneFile(QDir(dir.path()), 12.9);
  EXPECT_EQ(QFileInfo(first).fileName(), "ton-12.caf");
  EXPECT_EQ(EditorLab::monoSamples(first).size(), size_t(12.9 * 48000));
  const QDateTime written = QFileInfo(first).lastModified();
  const QString again = BrollLab::labToneFile(QDir(dir.path()), 12.2);
  EXPECT_EQ(again, first);
  EXPECT_EQ(EditorLab::monoSamples(again).size(), size_t(12.9 * 48000));
  // Same name and length could also come from writing the file again; the unchanged modification
  // time rules that out.
  EXPECT_EQ(QFileInfo(again).lastModified(), written);
}

TEST(BrollLabMeasures, AFrameGrabStandsAsTheFileSaysAndAMissingFileGivesNone) {
  QTemporaryDir dir;
  const QString plain = dir.filePath("duz.mp4"), turned = dir.filePath("dik.mp4");
  ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=30:duration=1", "-c:v", "libx264", "-preset",
                      "ultrafast", "-pix_fmt", "yuv420p", plain}));
  // The stream is copied, so its pixels stay 320×180 and only the rotation tag is new. A grab of
  // 180×320 therefore shows that the tag was applied.
  ASSERT_TRUE(ffmpeg({"-i", plain, "-c", "copy", "-metadata:s:v:0", "rotate=90", turned}));
  struct Case {
    QString file;
    QSize size;
  };
  const Case cases[] = {{plain, {320, 180}}, {turned, {180, 320}}};
  for (const Case& c : cases) {
    const auto frame = BrollLab::labFrameAt(c.file, 0.5);
    ASSERT_TRUE(frame) << c.file.toStdString();
    EXPECT_EQ(frame->size(), c.size) << c.file.toStdString();
  }
  EXPECT_FALSE(BrollLab::labFrameAt(dir.filePath("yok.mp4"), 0.5));
}

// A 16:9 talking video with a 440 Hz tone, a b-roll with sound, a 9:16 video,
// a photo and a colour video red then blue; the lab's output stays in the
// build folder for a person to look at.
TEST(BrollLabRun, TheLabRunsOnMadeMediaAndEveryCheckPasses) {
  // Those folders are the build tree's own: a second run of this test from the
  // same tree (two test commands at once) waits for the first instead of
  // making the media and the movie anew under it.
  QLockFile busy(QStringLiteral(PELLAVO_BROLL_OUTPUT ".lock"));
  // Zero switches off expiry by age. By default a lock counts as stale after 30 seconds, and a lab
  // run may hold this one longer, which would let a second run in. The lock is released when
  // `busy` goes out of scope, also when an assertion ends the test early.
  busy.setStaleLockTime(0);
  ASSERT_TRUE(busy.lock());
  // The media lie beside the work folder, not in it: the lab clears that folder at its start and
  // would delete its own input.
  const QDir media(QStringLiteral(PELLAVO_BROLL_OUTPUT "-medya"));
  ASSERT_TRUE(QDir().mkpath(media.path()));
  const QString main = media.filePath("konusma.mp4"), broll = media.filePath("ara.mp4"),
                vertical = media.filePath("dikey.mp4"), photo = media.filePath("foto.png"),
                colour = media.filePath("renk.mp4");
  const QStringList x264{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"};
  ASSERT_TRUE(ffmpeg(QStringList{"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=30:duration=20", "-f", "lavfi", "-i",
                                 "sine=frequency=440:sample_rate=48000:duration=20"}
                     << x264 << QStringList{"-c:a", "aac", "-shortest", main}));
  // A box that moves 37 pixels a frame along the strip the frame check reads.
  ASSERT_TRUE(ffmpeg(QStringList{"-f", "lavfi", "-i", "smptebars=size=1280x720:rate=30:duration=8", "-f", "lavfi", "-i",
                                 "color=c=white:size=60x90:rate=30", "-f", "lavfi", "-i",
                                 "sine=frequency=660:sample_rate=48000:duration=8", "-filter_complex",
                                 "[0][1]overlay=x='384+mod(n*37,840)':y=540:shortest=1[v]", "-map", "[v]", "-map", "2"}
                     << x264 << QStringList{"-c:a", "aac", "-shortest", broll}));
  ASSERT_TRUE(ffmpeg(QStringList{"-f", "lavfi", "-i", "testsrc2=size=360x640:rate=30:duration=6", "-f", "lavfi", "-i",
                                 "sine=frequency=550:sample_rate=48000:duration=6"}
                     << x264 << QStringList{"-c:a", "aac", "-shortest", vertical}));
  ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=800x600", "-frames:v", "1", photo}));
  // Ten seconds of red joined to ten of blue, so the colour changes at 10 s of a 20 s video.
  ASSERT_TRUE(ffmpeg(QStringList{"-f", "lavfi", "-i", "color=c=red:size=640x360:rate=30:duration=10", "-f", "lavfi", "-i",
                                 "color=c=blue:size=640x360:rate=30:duration=10", "-filter_complex",
                                 "[0][1]concat=n=2:v=1:a=0"}
                     << x264 << colour));

  const QString work = QStringLiteral(PELLAVO_BROLL_OUTPUT);
  // The window's speed budgets measure this machine while the test runs
  // beside others: the lab says them; every other check must pass.
  qputenv("PELLAVO_LAB_BUDGETS", "report");
  const ToolResult r = runTool(QStringLiteral(PELLAVO_BINARY), {"--brolllab", work, main, broll, vertical, photo, colour}, 540);
  // Taken back before any check, so that tests running later in this process don't pass the
  // setting on to the programs they start.
  qunsetenv("PELLAVO_LAB_BUDGETS");
  const QString text = QString::fromUtf8(r.out);
  // Written only after the run, because the lab clears this folder when it starts, and before the
  // checks, so that a failed run leaves its output to read.
  QFile log(work + "/cikti.txt");
  if (log.open(QIODevice::WriteOnly)) log.write(r.out);
  // Each failed check becomes a test failure of its own, carrying the lab's line, instead of one
  // failure with the whole output to search.
  for (const QString& line : text.split(u'\n'))
    if (line.startsWith(QStringLiteral("  ✗ "))) ADD_FAILURE() << line.toStdString();
  EXPECT_EQ(r.exitCode, 0) << r.out.constData() << r.err.constData();
  EXPECT_TRUE(text.endsWith("SONUÇ: hepsi geçti\n")) << r.out.constData();
  // With the budgets set to "report" these lines must start with "·" instead of a tick or a cross.
  // Finding them shows that the setting reached the lab and that the measures did run.
  for (const char* budget : {"  · sürüklerken ana iş parçacığı en çok ", "  · bırakınca oynatıcı ",
                             "  · kaydırıcı sürerken izleyici ara kareleri gösterdi ("})
    EXPECT_TRUE(text.contains(QString::fromUtf8(budget))) << budget << "\n" << r.out.constData();
  EXPECT_TRUE(text.contains("  ✓ dosyanın süresi ")) << r.out.constData();
  EXPECT_TRUE(QFileInfo::exists(work + "/cikti.mp4"));
  EXPECT_TRUE(QFileInfo::exists(work + "/kare-pip-baslik.png"));
}

}  // namespace
}  // namespace pellavo
