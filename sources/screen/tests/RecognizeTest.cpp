// Text recognition on drawn pictures: lines, boxes, regions and ranges.

#include "sources/screen/scanner/SecretScanner.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace pellavo {
namespace {

struct Drawn {
  PixelBufferRef buffer;
  std::vector<RectF> boxes;  // normalised, bottom-left origin, one per line
};

// Lines of monospaced text, light on dark like a terminal, 28 px apart.
Drawn drawLines(const QStringList& lines, int width = 1400, int height = 400, bool dark = true,
                const QString& family = QStringLiteral("DejaVu Sans Mono")) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(dark ? QColor(26, 26, 31) : QColor(250, 250, 250));
  QPainter p(&image);
  QFont font(family);
  font.setPixelSize(26);
  p.setFont(font);
  p.setPen(dark ? QColor(230, 230, 230) : QColor(30, 30, 30));
  const QFontMetrics m(font);
  Drawn drawn;
  for (int i = 0; i < lines.size(); ++i) {
    const int baseline = 60 + i * 40;
    p.drawText(40, baseline, lines[i]);
    const double top = baseline - m.ascent();
    drawn.boxes.push_back(RectF(40.0 / width, 1.0 - (baseline + m.descent()) / static_cast<double>(height),
                                m.horizontalAdvance(lines[i]) / static_cast<double>(width),
                                (baseline + m.descent() - top) / height));
  }
  p.end();
  drawn.buffer = PixelBuffer::make(width, height, PixelFormat::bgra);
  for (int y = 0; y < height; ++y) std::memcpy(drawn.buffer->row(y), image.constScanLine(y), static_cast<size_t>(width) * 4);
  return drawn;
}

class Recognize : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!SecretScanner::recognizerAvailable()) GTEST_SKIP() << "no text recogniser installed";
  }
};

TEST_F(Recognize, ReadsLinesWithTheirBoxesOnDarkAndLight) {
  const QString token = QStringLiteral("ghp_Ab3dEf6hIj9kLm2nOp5qRs8tUv1wXy4z0123");
  const QStringList lines{QStringLiteral("GITHUB_TOKEN=") + token, QStringLiteral("npm run dev")};
  for (bool dark : {true, false}) {
    const Drawn drawn = drawLines(lines, 1400, 200, dark);
    const std::vector<SecretScanner::Line> read = SecretScanner::recognize(drawn.buffer);
    ASSERT_EQ(read.size(), 2u) << dark;
    // Recognition may misread a letter of a random token; the words around it are read whole.
    EXPECT_TRUE(read[0].text.startsWith(QStringLiteral("GITHUB_TOKEN=ghp_"))) << read[0].text.toStdString();
    EXPECT_EQ(read[1].text, lines[1]) << dark;
    EXPECT_NEAR(read[0].box.midY(), drawn.boxes[0].midY(), 0.05);
    EXPECT_NEAR(read[0].box.minX(), drawn.boxes[0].minX(), 0.01);
    // The secret is found and its box lies on the token, after "GITHUB_TOKEN=".
    const std::vector<SecretScanner::Hit> hits = detectSecrets(read, true, {});
    ASSERT_EQ(hits.size(), 1u) << read[0].text.toStdString();
    const double cell = drawn.boxes[0].width() / lines[0].size();
    const double tokenLeft = drawn.boxes[0].minX() + 13 * cell;
    EXPECT_NEAR(hits[0].box.minX(), tokenLeft, 1.5 * cell);
    EXPECT_NEAR(hits[0].box.maxX(), drawn.boxes[0].maxX(), 1.5 * cell);
    EXPECT_TRUE(hits[0].openRight);
  }
}

TEST_F(Recognize, HyphensAndNarrowLettersDoNotSplitAToken) {
  const QString token = QStringLiteral("xoxb-627501101551-280594668796-MCGtfzadmLLLgkAhwwGtNueN");
  for (bool dark : {true, false}) {
    const Drawn drawn = drawLines({QStringLiteral("SLACK_BOT_TOKEN=") + token}, 1800, 120, dark);
    const std::vector<SecretScanner::Line> read = SecretScanner::recognize(drawn.buffer);
    ASSERT_EQ(read.size(), 1u) << dark;
    // The ink of a hyphen or an f is narrow; the gaps beside it are no spaces.
    EXPECT_FALSE(read[0].text.contains(QLatin1Char(' '))) << read[0].text.toStdString();
    const std::vector<SecretScanner::Hit> hits = detectSecrets(read, true, {});
    ASSERT_EQ(hits.size(), 1u) << read[0].text.toStdString();
    EXPECT_NEAR(hits[0].box.maxX(), drawn.boxes[0].maxX(), 0.01) << read[0].text.toStdString();
  }
}

TEST_F(Recognize, SpacesOfProportionalTextStay) {
  const QStringList lines{QStringLiteral("Gizli anahtar ve yayın anahtarı burada"),
                          QStringLiteral("client secret in a settings field")};
  const Drawn drawn = drawLines(lines, 1400, 200, false, QStringLiteral("DejaVu Sans"));
  const std::vector<SecretScanner::Line> read = SecretScanner::recognize(drawn.buffer);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].text.split(QLatin1Char(' ')).size(), 6) << read[0].text.toStdString();
  EXPECT_EQ(read[1].text, lines[1]);
}

TEST_F(Recognize, RegionLimitsAndMapsBack) {
  const Drawn drawn = drawLines({QStringLiteral("first line here"), QStringLiteral("second line here"),
                                 QStringLiteral("third line here")},
                                800, 200);
  // The middle line's band only.
  const RectF band(0, drawn.boxes[1].minY() - 0.03, 1, drawn.boxes[1].height() + 0.06);
  const std::vector<SecretScanner::Line> read = SecretScanner::recognize(drawn.buffer, band);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].text, QStringLiteral("second line here"));
  EXPECT_NEAR(read[0].box.midY(), drawn.boxes[1].midY(), 0.03);
  // Regions outside the picture or too thin are not read.
  EXPECT_TRUE(SecretScanner::recognize(drawn.buffer, RectF(1.2, 0, 0.5, 1)).empty());
  EXPECT_TRUE(SecretScanner::recognize(drawn.buffer, RectF(0.2, 0, 0.0005, 1)).empty());
  EXPECT_TRUE(SecretScanner::recognize(nullptr).empty());
}

// Each screen source recognises on a thread of its own, and Tesseract's
// OpenMP regions must stay on that thread whichever thread came first: one
// guard queue with every core's worker behind it took four cores.
TEST_F(Recognize, EveryRecognisingThreadKeepsTesseractToItself) {
  const Drawn drawn = drawLines({QStringLiteral("npm run dev")}, 400, 100);
  for (int i = 0; i < 2; ++i) {
    int threads = 0;
    std::thread([&] {
      (void)SecretScanner::recognize(drawn.buffer);
      threads = SecretScanner::recognitionThreads();
    }).join();
    EXPECT_EQ(threads, 1) << "thread " << i;
  }
}

}  // namespace
}  // namespace pellavo
