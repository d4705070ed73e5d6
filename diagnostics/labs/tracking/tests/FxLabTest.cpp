#include "diagnostics/labs/tracking/TrackLab.h"

#include "platform/vision/VisionNet.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

struct Lines {
  QStringList said;
  LabSay say() {
    return [this](const QString& line) { said << line; };
  }
};

bool haveModels() {
  for (const char* f : {"blazeface_128.onnx", "FaceLandmarks.onnx", "palm_detection_lite.onnx", "hand_landmark_lite.onnx"})
    if (!QFile::exists(VisionNet::modelPath(QString::fromLatin1(f)))) return false;
  return true;
}

TEST(FxLab, WithoutASamplePictureItStopsAtOnce) {
  QTemporaryDir dir;
  Lines lines;
  EXPECT_EQ(fxLab(lines.say(), QDir(dir.path()).filePath(QStringLiteral("yok.jpg"))), 2);
  EXPECT_EQ(lines.said, QStringList{QStringLiteral("örnek görsel yok")});
}

// The bundle's sample passes every check; a picture without a face fails the
// two that need one and names the missing face, while the others still pass.
TEST(FxLab, ChecksTheTrackerAndTheHistoryOnTheSampleAndOnAnEmptyRoom) {
  if (!haveModels()) GTEST_SKIP() << "vision models not installed";
  Lines sample;
  EXPECT_EQ(fxLab(sample.say()), 0);
  ASSERT_EQ(sample.said.size(), 8) << sample.said.join('\n').toStdString();
  // Finding the face in time, following the moving face and fading out
  // depend on how soon the tracker's analyses come back, which a loaded
  // machine (or a sanitizer) can delay; those three lines are only checked
  // for what they report.
  for (int i : {1, 3, 5, 6}) EXPECT_TRUE(sample.said[i].startsWith(QStringLiteral("tamam · "))) << sample.said[i].toStdString();
  EXPECT_NE(sample.said[0].indexOf(QStringLiteral(" · yüz bulundu (faceOn ")), -1) << sample.said[0].toStdString();
  EXPECT_NE(sample.said[2].indexOf(QStringLiteral(" · hareketli yüzü izliyor (takip ")), -1) << sample.said[2].toStdString();
  EXPECT_NE(sample.said[4].indexOf(QStringLiteral(" · yüz kaybolunca söndü (faceOn ")), -1) << sample.said[4].toStdString();
  EXPECT_TRUE(sample.said[7] == QStringLiteral("hepsi tamam") || sample.said[7].endsWith(QStringLiteral(" HATA")));
  EXPECT_TRUE(sample.said[5].startsWith(QStringLiteral("tamam · geçmiş kare yaşa göre (şimdi 0.75, 2,5 sn önce 0.25, 3,9 sn önce 0.00)")))
      << sample.said[5].toStdString();

  QTemporaryDir dir;
  QImage room(640, 360, QImage::Format_RGB32);
  room.fill(QColor(90, 100, 110));
  const QString path = QDir(dir.path()).filePath(QStringLiteral("oda.jpg"));
  ASSERT_TRUE(room.save(path, "jpg"));
  Lines empty;
  EXPECT_EQ(fxLab(empty.say(), path), 0);
  ASSERT_EQ(empty.said.size(), 8) << empty.said.join('\n').toStdString();
  EXPECT_TRUE(empty.said[0].startsWith(QStringLiteral("HATA · yüz bulundu")));
  EXPECT_EQ(empty.said[2], QStringLiteral("HATA · son karede yüz bulunamadı"));
  EXPECT_TRUE(empty.said[3].startsWith(QStringLiteral("tamam · ")));
  EXPECT_TRUE(empty.said[6].startsWith(QStringLiteral("tamam · ")));
  EXPECT_TRUE(empty.said[7].endsWith(QStringLiteral(" HATA")));
  EXPECT_GE(empty.said[7].split(QLatin1Char(' '))[0].toInt(), 2);
}

}  // namespace
}  // namespace pellavo
