/*
 * Runs the look lab's command-line entry over a generated picture and three in-memory looks, then
 * reads back the PNG files it wrote. The fixture saves the picture in a temporary folder, since
 * the lab takes a path, and lowers the lab's series values for the run. TearDown sets them to 20
 * and 200 again, as they live outside the fixture.
 */
#include "vision/looks/Look.h"
#include "vision/looks/LookLab.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace pellavo {
namespace {

struct LabLooks : LookSource {
  std::vector<Look> looks;
  std::vector<Look> items() const override { return looks; }
  std::optional<Look> item(const QString& id) const override {
    for (const Look& l : looks)
      if (l.id == id) return l;
    return std::nullopt;
  }
};

Look labLook(const QString& id, const QString& title, std::function<LookRGB(LookRGB)> grade) {
  Look l;
  l.id = id;
  l.title = title;
  l.grade = std::move(grade);
  return l;
}

class LookLabRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    QImage picture(320, 180, QImage::Format_RGB32);
    for (int y = 0; y < 180; ++y)
      for (int x = 0; x < 320; ++x) picture.setPixel(x, y, qRgb(x * 255 / 320, 90 + y / 2, 255 - x * 255 / 320));
    picturePath = dir.filePath("resim.png");
    ASSERT_TRUE(picture.save(picturePath));
    source.looks = {
        labLook("kit:lab/sicak", QString::fromUtf8("Sıcak"), [](LookRGB c) { return LookRGB{c[0], c[1] * 0.85f, c[2] * 0.6f}; }),
        labLook("kit:lab/gri", QString::fromUtf8("Gümüş gri uzun ad"), [](LookRGB c) {
          const float y = lookLuma(c);
          return LookRGB{y, y, y};
        }),
        labLook("kit:lab/soguk", QString::fromUtf8("Soğuk"), [](LookRGB c) { return LookRGB{c[0] * 0.7f, c[1], std::min(c[2] * 1.3f, 1.0f)}; }),
    };
    // The looks carry different finishing fields, so one run covers vignette with grain, softening
    // and weave.
    source.looks[0].vignette = 0.7f;
    source.looks[0].grain = 0.06f;
    source.looks[1].soften = 1;
    source.looks[2].weave = 0.5f;
    forTesting::setLookLabSeries(1, 2);
  }
  void TearDown() override {
    forTesting::setLookLabSeries(20, 200);
  }

  QTemporaryDir dir;
  QString picturePath;
  LabLooks source;
};

TEST_F(LookLabRun, IdsThatMatchNothingGiveTheOriginalOnly) {
  const QString out = dir.filePath("bos");
  // Neither "abc" nor "kit:yok" is an id in the source, yet the result is still 0: a filter
  // without matches is no failure.
  EXPECT_EQ(lookLabFlags(CommandLine({"--looklab", out, picturePath, "abc", "kit:yok"}), source), 0);
  const QImage sheet(QDir(out).filePath("ozet.png"));
  EXPECT_EQ(sheet.size(), QSize(3840, 540));
  // 480 and 1440 are the centres of the first two 960-pixel quarters of the sheet; the original
  // fills the first and the second stays transparent.
  EXPECT_GT(qAlpha(sheet.pixel(480, 270)), 0);
  EXPECT_EQ(qAlpha(sheet.pixel(1440, 270)), 0);
  EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{"ozet.png"});
}

TEST_F(LookLabRun, EveryLookWrittenAndOnTheSheet) {
  const QString out = dir.filePath("hepsi");
  EXPECT_EQ(lookLabFlags(CommandLine({"--looklab", out, picturePath}), source), 0);
  // The file names are the ids with ':' and '/' turned into '_'.
  for (const char* name : {"kit_lab_sicak.png", "kit_lab_gri.png", "kit_lab_soguk.png"}) {
    const QImage image(QDir(out).filePath(name));
    EXPECT_EQ(image.size(), QSize(1920, 1080)) << name;
  }
  const QImage grey(QDir(out).filePath("kit_lab_gri.png"));
  // This grade gives three equal channels, so red and blue may differ just by what later steps
  // add.
  const QRgb p = grey.pixel(1500, 500);
  EXPECT_LE(std::abs(qRed(p) - qBlue(p)), 3);
  EXPECT_EQ(QImage(QDir(out).filePath("ozet.png")).size(), QSize(3840, 540));
  // QFile::copy does not overwrite, so an existing file at that path stays as it was.
  if (const char* keep = std::getenv("PELLAVO_LOOKLAB_OUT")) QFile::copy(QDir(out).filePath("ozet.png"), keep);
}

TEST_F(LookLabRun, MissingArgumentsAndBadPicture) {
  EXPECT_FALSE(lookLabFlags(CommandLine({"--looklab", dir.path()}), source));
  EXPECT_EQ(lookLabFlags(CommandLine({"--looklab", dir.filePath("x"), dir.filePath("yok.png")}), source), 1);
}

}  // namespace
}  // namespace pellavo
