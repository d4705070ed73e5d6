/*
 * Checks the lab from its smallest part upwards: the choice of samples and segment, the flag's
 * answers, then two full runs whose report and pictures are read back. The recorded run goes
 * through matteLabFlags as a command line would. The synthetic run calls matteLabSynthetic and
 * matteLabCompare itself, so that the sequence can be examined before it is compared. That run
 * also changes the shared RVMatte, so the test network has to be set and ready first and is taken
 * out again at the end.
 */
#include "vision/matte/lab/MatteLab.h"

#include "vision/matte/PersonMatte.h"
#include "vision/matte/tests/TestModel.h"
#include "test/support/LogCapture.h"
#include "test/support/WaitUntil.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellavo::matte {
namespace {

TEST(MatteLabTest, FolderSamplesAndSegment) {
  struct Case {
    int frames;
    std::vector<int> samples;
    // The segment's end is half-open: ten frames give 1 to 10, so frames 1 through 9. With no
    // frames, 1 to 1 is an empty stretch, not a reversed one.
    int to;
  } cases[] = {{3, {0, 1, 2}, 3}, {10, {2, 4, 6, 8}, 10}, {0, {}, 1}};
  for (const auto& c : cases) {
    MatteLabSequence s;
    // Default-made entries are enough, since the shape depends on the number of frames and not on
    // their pixels.
    s.frames.resize(static_cast<size_t>(c.frames));
    matteLabFolderShape(s);
    EXPECT_EQ(s.samples, c.samples) << c.frames;
    ASSERT_EQ(s.segments.size(), 1u);
    EXPECT_EQ(s.segments[0].name, QStringLiteral("tüm dizi"));
    EXPECT_EQ(s.segments[0].from, 1);
    EXPECT_EQ(s.segments[0].to, c.to);
  }
}

TEST(MatteLabTest, FewerThanThreeArgumentsLeaveStartUpAlone) {
  // This tests that the optional is empty; an exit status of 0 would count as a value and fail.
  EXPECT_FALSE(matteLabFlags(CommandLine({QStringLiteral("--mattelab"), QStringLiteral("a"), QStringLiteral("b")})));
  EXPECT_FALSE(matteLabFlags(CommandLine({QStringLiteral("--other")})));
}

TEST(MatteLabTest, EmptyFolderAndStillWithoutModelSayNoSequence) {
  QTemporaryDir in, out;
  // Files of other kinds are not frames.
  QFile other(in.path() + QStringLiteral("/notes.txt"));
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  other.write("x");
  other.close();
  EXPECT_EQ(matteLabFlags(CommandLine({QStringLiteral("--mattelab"), QStringLiteral("folder"), in.path(), out.path()})),
            1);
  EXPECT_EQ(matteLabFlags(CommandLine({QStringLiteral("--mattelab"), QStringLiteral("synth"),
                                       in.path() + QStringLiteral("/missing.png"), out.path()})),
            1);
}

TEST(MatteLabTest, TenRecordedFramesOfAPerson) {
  QTemporaryDir in, out;
  const QImage portrait(QStringLiteral(PELLAVO_VISION_TEST_DATA "/portrait.jpg"));
  ASSERT_FALSE(portrait.isNull());
  for (int k = 0; k < 10; ++k) {
    QImage frame(320, 180, QImage::Format_RGB32);
    frame.fill(QColor(70, 90, 110));
    QPainter p(&frame);
    // The portrait moves 3 pixels a frame, from x = 70 to 97, and its right edge stops at 277,
    // inside the 320-pixel frame.
    p.drawImage(QRect(70 + 3 * k, 0, 180, 180), portrait);
    p.end();
    // Upper-case extensions count too; zero-padded names keep the order.
    ASSERT_TRUE(frame.save(in.path() + QStringLiteral("/kare%1.PNG").arg(k, 3, 10, QLatin1Char('0'))));
  }
  const auto status =
      matteLabFlags(CommandLine({QStringLiteral("--mattelab"), QStringLiteral("kayit"), in.path(), out.path()}));
  ASSERT_EQ(status, 0);
  QFile report(out.path() + QStringLiteral("/rapor.txt"));
  ASSERT_TRUE(report.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(report.readAll()).split(QLatin1Char('\n'));
  EXPECT_EQ(lines[0], QStringLiteral("motor | ms ort/p95 | tüm dizi"));
  EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Vision hızlı | ")));
  EXPECT_TRUE(lines[4].startsWith(QStringLiteral("RVM + kırpma | ")));
  EXPECT_EQ(lines[5], QString());
  EXPECT_TRUE(lines[7].endsWith(QStringLiteral("sütunlar: kare 2, 4, 6, 8")));
  const QImage sheet(out.path() + QStringLiteral("/sayfa.png"));
  ASSERT_FALSE(sheet.isNull());
  // This is 2578 pixels: four sample columns of 640 with three gaps of 6 between them.
  EXPECT_EQ(sheet.width(), 4 * 646 - 6);
  EXPECT_FALSE(QFile::exists(out.path() + QStringLiteral("/bas.png")));
  // QFile::copy does not replace an existing file, so an older snapshot has to be removed first.
  if (qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS"))
    QFile::copy(out.path() + QStringLiteral("/sayfa.png"), qEnvironmentVariable("PELLAVO_SNAPSHOTS") + QStringLiteral("/mattelab-sayfa.png"));
}

TEST(MatteLabTest, SyntheticSequenceFromAStill) {
  TestModel made;
  ASSERT_TRUE(made.made) << "python3-onnx makes the test network";
  QTemporaryDir dir, out;
  const QImage portrait(QStringLiteral(PELLAVO_VISION_TEST_DATA "/portrait.jpg"));
  QImage still(192, 108, QImage::Format_RGB32);
  still.fill(QColor(40, 60, 80));
  QPainter p(&still);
  p.drawImage(QRect(60, 0, 108, 108), portrait);
  p.end();
  const QString path = dir.path() + QStringLiteral("/still.png");
  ASSERT_TRUE(still.save(path));
  RVMatte::shared().setModelFileForTests(made.file);
  // The model may become ready only after the setter returns, and the synthetic sequence cannot be
  // made without it.
  ASSERT_TRUE(test::waitUntil([] { return RVMatte::shared().readyModel() != nullptr; }));
  const auto seq = matteLabSynthetic(path, false);
  ASSERT_TRUE(seq);
  EXPECT_EQ(seq->frames.size(), 100u);
  EXPECT_EQ(seq->frames[0]->width(), 192);
  EXPECT_EQ(seq->samples, (std::vector<int>{12, 35, 53, 59}));
  ASSERT_EQ(seq->segments.size(), 4u);
  EXPECT_EQ(seq->segments[2].name, QStringLiteral("hızlı"));
  EXPECT_TRUE(seq->plate.has_value());
  // Still for the first stretch, moving in the fast one.
  EXPECT_EQ((*seq->motion)[10], (std::pair<double, double>{0, 0}));
  EXPECT_NE((*seq->motion)[52].first, 0);
  EXPECT_TRUE(RVMatte::shared().roiEnabled());

  const QString report = matteLabCompare(*seq, out.path());
  const QStringList lines = report.split(QLatin1Char('\n'));
  // The sequence carries the truth, so an edge error column follows the four segments.
  EXPECT_EQ(lines[0], QStringLiteral("motor | ms ort/p95 | durağan | yavaş | hızlı | durunca | kenar hatası (durağan/hızlı)"));
  EXPECT_TRUE(lines[5].startsWith(QStringLiteral("RVM + kırpma + referans | ")));
  EXPECT_TRUE(lines[6].startsWith(QStringLiteral("Vision dengeli + referans | ")));
  EXPECT_TRUE(QFile::exists(out.path() + QStringLiteral("/bas.png")));
  // The shared object outlives this test, so later tests would otherwise go on with this network.
  RVMatte::shared().setModelFileForTests(QString());
}

}  // namespace
}  // namespace pellavo::matte
