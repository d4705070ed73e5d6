#include "diagnostics/labs/vertical/VerticalLab.h"


#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

namespace pellavo::VerticalLab {
namespace {

// The drawn face is the only yellow in the frames; the finder boxes it.
class YellowFinder : public FaceFinder {
 public:
  std::vector<VerticalLayout::Face> find(const PixelBuffer& picture) override {
    int left = picture.width(), right = -1, top = picture.height(), bottom = -1;
    for (int y = 0; y < picture.height(); y += 2) {
      const uint8_t* row = picture.row(y);
      for (int x = 0; x < picture.width(); x += 2) {
        const uint8_t b = row[x * 4], g = row[x * 4 + 1], r = row[x * 4 + 2];
        if (r > 200 && g > 200 && b < 80) {
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
      }
    }
    if (right < 0) return {};
    const double w = picture.width(), h = picture.height();
    return {{(left + right) / 2.0 / w, (top + bottom) / 2.0 / h, (right - left) / w, (bottom - top) / h}};
  }
};

// `count` 640 × 360 frames of a face moving right by 12 pixels a frame; the
// frame at `faceless` shows only the room.
void writeFrames(const QDir& folder, int count, int faceless = -1) {
  folder.mkpath(QStringLiteral("."));
  for (int i = 0; i < count; ++i) {
    QImage image(640, 360, QImage::Format_RGB32);
    image.fill(QColor(30, 40, 60));
    if (i != faceless) {
      QPainter p(&image);
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(250, 230, 20));
      p.drawEllipse(QPointF(200 + 12 * i, 150), 40, 52);
    }
    image.save(folder.filePath(QString::asprintf("%03d.png", i)), "png");
  }
}

struct VideoLabLines {
  QStringList said;
  Say say() {
    return [this](const QString& line) { said << line; };
  }
};

TEST(VerticalVideoLab, WritesTheCropAndTheReferenceFaceOfEveryFrame) {
  QTemporaryDir dir;
  const QDir root(dir.path());
  const QString frames = root.filePath(QStringLiteral("yuruyen"));
  writeFrames(QDir(frames), 12, 5);
  // Names that are not frames: an upper-case extension and "jpeg".
  QFile(QDir(frames).filePath(QStringLiteral("000.png"))).copy(QDir(frames).filePath(QStringLiteral("extra.JPG")));
  QFile(QDir(frames).filePath(QStringLiteral("000.png"))).copy(QDir(frames).filePath(QStringLiteral("extra.jpeg")));
  const QString out = root.filePath(QStringLiteral("sonuc"));
  VideoLabLines lines;
  runVideoLab(out, frames, lines.say(), std::make_shared<YellowFinder>());

  ASSERT_EQ(lines.said.size(), 1);
  EXPECT_TRUE(lines.said[0].startsWith(QStringLiteral("yuruyen: 12 kare · yüz görülen "))) << lines.said[0].toStdString();

  QFile csv(QDir(out).filePath(QStringLiteral("yuruyen.csv")));
  ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(csv.readAll());
  EXPECT_FALSE(text.endsWith(QLatin1Char('\n')));
  const QStringList rows = text.split(QLatin1Char('\n'));
  ASSERT_EQ(rows.size(), 13);
  EXPECT_EQ(rows[0], QStringLiteral("kare,kadraj,yuz,yuz_en"));
  double previousFace = 0;
  for (int k = 0; k < 12; ++k) {
    SCOPED_TRACE(k);
    const QStringList fields = rows[k + 1].split(QLatin1Char(','));
    ASSERT_EQ(fields.size(), 4);
    EXPECT_EQ(fields[0], QString::number(k));
    for (int f = 1; f < 4; ++f) {
      if (!fields[f].isEmpty()) {
        EXPECT_EQ(fields[f].size() - fields[f].indexOf(QLatin1Char('.')), 6) << fields[f].toStdString();
      }
    }
    const double cx = fields[1].toDouble();
    EXPECT_GE(cx, 0.158203125 - 1e-5);
    EXPECT_LE(cx, 1 - 0.158203125 + 1e-5);
    if (k == 5) {
      EXPECT_TRUE(rows[k + 1].endsWith(QStringLiteral(",,"))) << rows[k + 1].toStdString();
      continue;
    }
    // The face is where it was drawn: (200 + 12k) of 640 across, 80 wide.
    EXPECT_NEAR(fields[2].toDouble(), (200 + 12 * k) / 640.0, 0.01);
    EXPECT_NEAR(fields[3].toDouble(), 80 / 640.0, 0.01);
    EXPECT_GT(fields[2].toDouble(), previousFace);
    previousFace = fields[2].toDouble();
  }
  // The crop takes the face found on the first frame one frame late, then
  // follows it to the right.
  const auto cropAt = [&](int k) { return rows[k + 1].split(QLatin1Char(','))[1].toDouble(); };
  EXPECT_DOUBLE_EQ(cropAt(0), 0.5);
  EXPECT_NEAR(cropAt(1), 200 / 640.0, 0.01);
  EXPECT_GT(cropAt(11), cropAt(1) + 0.01);

  // Fewer than 24 frames: every frame is a thumbnail, one sheet row; the
  // seventh thumbnail (frame 6) is also written whole.
  const QImage sheet(QDir(out).filePath(QStringLiteral("yuruyen-sayfa.png")));
  EXPECT_EQ(sheet.size(), QSize(3240, 480));
  EXPECT_EQ(QImage(QDir(out).filePath(QStringLiteral("yuruyen-6.png"))).size(), QSize(1080, 1920));
  EXPECT_FALSE(QFile::exists(QDir(out).filePath(QStringLiteral("yuruyen-14.png"))));
}

TEST(VerticalVideoLab, TenFramesAreNotEnough) {
  QTemporaryDir dir;
  const QString frames = QDir(dir.path()).filePath(QStringLiteral("az"));
  writeFrames(QDir(frames), 10);
  VideoLabLines lines;
  runVideoLab(QDir(dir.path()).filePath(QStringLiteral("out")), frames, lines.say(), std::make_shared<YellowFinder>());
  EXPECT_EQ(lines.said, QStringList{QStringLiteral("video: kare yok (") + frames + QLatin1Char(')')});
  EXPECT_FALSE(QDir(QDir(dir.path()).filePath(QStringLiteral("out"))).exists());
}

}  // namespace
}  // namespace pellavo::VerticalLab
