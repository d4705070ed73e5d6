#include "editor/model/CaptionPhrases.h"
#include "editor/model/EditorUtilities.h"
#include "editor/model/TitlePreset.h"
#include "support/Localized.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

using namespace pellavo;

TEST(EditorUtilities, FrameRatesSnapToTheFiveProjectRates) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double rate;
    double fps;
  };
  for (const Case c : {Case{29.97, 30}, Case{23.976, 24}, Case{59.94, 60}, Case{48, 50}, Case{120, 60}, Case{1, 30},
                       Case{0, 30}, Case{-5, 30}, Case{inf, 30}, Case{nan, 30}, Case{24.5, 24}, Case{27.5, 25},
                       Case{40, 30}, Case{55, 50}, Case{1.01, 24}}) {
    SCOPED_TRACE(c.rate);
    EXPECT_EQ(normalizedFPS(c.rate), c.fps);
  }
}

TEST(EditorUtilities, TimecodesCountWholeFramesAndShowZeroForTimesThatCannotBeCounted) {
  struct Case {
    double t, fps;
    const char* text;
  };
  for (const Case& c : {Case{3661.5, 30, "01:01:01:15"}, Case{10.5, 25, "00:00:10:12"}, Case{10.5, 30, "00:00:10:15"},
                        Case{2.5, 0.5, "00:00:02:00"}, Case{-1, 30, "00:00:00:00"}, Case{NAN, 30, "00:00:00:00"},
                        Case{INFINITY, 30, "00:00:00:00"}, Case{1e300, 30, "00:00:00:00"}}) {
    SCOPED_TRACE(c.t);
    EXPECT_EQ(editorTimecode(c.t, c.fps), QString::fromLatin1(c.text));
  }
}

TEST(EditorUtilities, RenderSizesAreEvenAndAtMost3840Long) {
  struct Case {
    int64_t w, h;
    RenderSize size;
  };
  const Case cases[] = {{3840, 2160, {3840, 2160}}, {7680, 4320, {3840, 2160}}, {4096, 2160, {3840, 2026}},
                        {1080, 1920, {1080, 1920}}, {0, 0, {1920, 1080}},       {1001, 0, {1002, 1080}},
                        {0, 500, {1920, 500}},      {1919, 1081, {1920, 1082}}, {-4, -4, {1920, 1080}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    EXPECT_EQ(exportRenderSize(c.w, c.h), c.size);
  }
}

TEST(EditorUtilities, MediaIsKnownByItsExtension) {
  EXPECT_EQ(mediaKind("/x/a.mp4"), MediaFileKind::movie);
  EXPECT_EQ(mediaKind("/x/a.MOV"), MediaFileKind::movie);
  EXPECT_EQ(mediaKind("/x/a.mkv"), MediaFileKind::movie);
  EXPECT_EQ(mediaKind("/x/a.png"), MediaFileKind::image);
  EXPECT_EQ(mediaKind("/x/a.jpeg"), MediaFileKind::image);
  EXPECT_EQ(mediaKind("/x/a.mp3"), MediaFileKind::audio);
  EXPECT_EQ(mediaKind("/x/a.wav"), MediaFileKind::audio);
  EXPECT_FALSE(mediaKind("/x/a.txt"));
  EXPECT_FALSE(mediaKind("/x/a"));
  EXPECT_FALSE(mediaKind("/x/a.qqqzz"));
  EXPECT_FALSE(mediaKind("/x/Proje.pellavo"));
}

namespace {

void touch(const QString& path) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

}  // namespace

TEST(EditorUtilities, DroppedFoldersGiveTheirMediaInBrowserOrderUpTo500) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString root = dir.path() + "/drop";
  for (int i = 1; i <= 600; ++i) touch(QStringLiteral("%1/kare %2.png").arg(root).arg(i));
  touch(root + "/.gizli.mp4");
  touch(root + "/.gizli/icerde.mp4");
  touch(root + "/Eski.pellavo/klip.mp4");
  touch(root + "/notlar.txt");
  touch(root + "/uzantisiz");
  const QStringList files = mediaFiles({root, dir.path() + "/yok.mp4"});
  ASSERT_EQ(files.size(), 500);
  EXPECT_EQ(files.front(), root + "/kare 1.png");
  EXPECT_EQ(files.at(1), root + "/kare 2.png");
  EXPECT_EQ(files.at(9), root + "/kare 10.png");
  EXPECT_EQ(files.back(), root + "/kare 500.png");

  // Mixed kinds in one folder, subfolders searched; a full list takes nothing more.
  const QString mixed = dir.path() + "/karisik";
  touch(mixed + "/b.mp3");
  touch(mixed + "/A.mov");
  touch(mixed + "/clip 10.jpg");
  touch(mixed + "/clip 2.jpg");
  touch(mixed + "/alt/z.wav");
  touch(mixed + "/.DS_Store");
  EXPECT_EQ(mediaFiles({mixed}), (QStringList{mixed + "/A.mov", mixed + "/alt/z.wav", mixed + "/b.mp3",
                                              mixed + "/clip 2.jpg", mixed + "/clip 10.jpg"}));
  EXPECT_EQ(mediaFiles({root, mixed}).size(), 500);

  // A project folder is not searched; a file given twice is taken twice.
  EXPECT_TRUE(mediaFiles({root + "/Eski.pellavo"}).isEmpty());
  EXPECT_EQ(mediaFiles({mixed + "/b.mp3", mixed + "/b.mp3"}).size(), 2);
  EXPECT_TRUE(mediaFiles({mixed + "/../karisik/.DS_Store", root + "/notlar.txt", root + "/uzantisiz"}).isEmpty());
}

// A link back up the tree is listed but not entered, so the search ends.
TEST(EditorUtilities, ALinkedFolderIsNotEntered) {
  QTemporaryDir dir;
  const QString root = dir.path() + "/kok";
  touch(root + "/a.mp4");
  ASSERT_TRUE(QFile::link(root, root + "/geri"));
  ASSERT_TRUE(QFile::link(root + "/a.mp4", root + "/b.mp4"));
  EXPECT_EQ(mediaFiles({root}), (QStringList{root + "/a.mp4", root + "/b.mp4"}));
}

// Paths typed relative to the working folder, or with steps up in them,
// come back whole, so that the project finds them from any folder.
TEST(EditorUtilities, GivenFilesComeBackAsAbsolutePaths) {
  QTemporaryDir dir;
  touch(dir.path() + "/alt/a.mp4");
  touch(dir.path() + "/b.mp3");
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(dir.path() + "/alt"));
  const QStringList files = mediaFiles({"a.mp4", "./a.mp4", "../b.mp3", dir.path() + "/alt/../b.mp3"});
  QDir::setCurrent(before);
  const QString root = QDir(dir.path()).canonicalPath();  // the working folder as the system names it
  EXPECT_EQ(files, (QStringList{root + "/alt/a.mp4", root + "/alt/a.mp4", root + "/b.mp3", dir.path() + "/b.mp3"}));
}

TEST(CaptionPhrases, WordsGroupIntoShortLines) {
  using Span = SilenceCut::Span;
  const auto w = [](double start, double end, const char* text, std::optional<bool> brk = {},
                    std::optional<bool> glue = {}) {
    return Span{start, end, text ? std::optional<QString>(QString::fromUtf8(text)) : std::nullopt, brk, glue};
  };
  struct Case {
    const char* name;
    std::vector<Span> words;
    std::vector<std::vector<size_t>> lines;
  };
  const std::vector<Case> cases = {
      {"three words at most", {w(0, .1, "a"), w(.1, .2, "b"), w(.2, .3, "c"), w(.3, .4, "d")}, {{0, 1, 2}, {3}}},
      {"a pause over 0.25 s", {w(0, .1, "a"), w(.36, .4, "b")}, {{0}, {1}}},
      {"a pause of 0.25 s", {w(0, .1, "a"), w(.35, .4, "b")}, {{0, 1}}},
      {"19 characters break", {w(0, .1, "abcdefghi"), w(.1, .2, "abcdefghi")}, {{0}, {1}}},
      {"18 characters stay", {w(0, .1, "abcdefgh"), w(.1, .2, "abcdefghi")}, {{0, 1}}},
      {"two words over 1.2 s", {w(0, .5, "a"), w(.6, 1, "b"), w(1.1, 1.3, "c")}, {{0, 1}, {2}}},
      {"marked break", {w(0, .1, "a"), w(.1, .2, "b", true)}, {{0}, {1}}},
      {"glue keeps a fourth word", {w(0, .1, "a"), w(.1, .2, "b"), w(.2, .3, "c"), w(2, 2.1, "d", {}, true)},
       {{0, 1, 2, 3}}},
      {"words without text", {w(0, .1, nullptr), w(0, .1, ""), w(.1, .2, "a")}, {{2}}},
      {"nothing", {}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(captionPhrases(c.words), c.lines) << c.name;
}

TEST(TitlePresets, EveryPresetMakesItsTitle) {
  forTesting::setRunningLanguage(QStringLiteral("tr"));
  struct Case {
    TitlePreset preset;
    const char* name;
    const char* text;
    double length, size, x, y, width, portrait;
    bool background;
    const char* motion;
  };
  const Case cases[] = {
      {TitlePreset::title, "title", "Başlık", 4, 110, 0.5, 0.5, 0.86, 0.92, false, "fade"},
      {TitlePreset::lowerThird, "lowerThird", "Ad Soyad", 5, 46, 0.06, 0.82, 0.62, 0.74, true, "left"},
      {TitlePreset::subtitle, "subtitle", "Altyazı metni", 3, 40, 0.5, 0.88, 0.8, 0.92, true, "fade"},
      {TitlePreset::statement, "statement", "Büyük yazı", 3, 170, 0.5, 0.5, 0.9, 0.92, false, "grow"},
      {TitlePreset::tag, "tag", "Etiket", 4, 34, 0.05, 0.09, 0.42, 0.54, true, "down"},
  };
  const QUuid clip = QUuid::createUuid();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(titlePresetFromString(c.name), c.preset);
    const EditorEdit::TitleItem t = makeTitle(c.preset, clip, 7, QSize(1920, 1080));
    EXPECT_EQ(t.preset, c.name);
    EXPECT_EQ(t.text, QString::fromUtf8(c.text));
    EXPECT_EQ(t.length, c.length);
    EXPECT_EQ(t.style.size, c.size);
    EXPECT_EQ(std::pair(t.x, t.y), std::pair(c.x, c.y));
    EXPECT_EQ(t.width, c.width);
    EXPECT_EQ(t.background.has_value(), c.background);
    EXPECT_EQ(t.motion, c.motion);
    EXPECT_EQ(t.anchor, clip);
    EXPECT_EQ(t.at, 7);
    EXPECT_FALSE(t.clip || t.lane || t.page || t.card || t.adjust);
    EXPECT_EQ(makeTitle(c.preset, std::nullopt, 0, QSize(1080, 1920)).width, c.portrait);
  }
  EXPECT_EQ(makeTitle(TitlePreset::statement, std::nullopt, 0, QSize(1920, 1080)).style.uppercase, true);
  EXPECT_EQ(titlePresetFromString("Title"), std::nullopt);
}
