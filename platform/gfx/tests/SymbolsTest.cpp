/*
 * Checks symbol drawing by comparing and counting the pixels that drawSymbol leaves on small
 * transparent images. One test compares drawings made on the test's own thread with drawings made
 * on a new thread, so that reused images cannot differ from first ones. The others go through the
 * whole symbol table, scan the source tree for names used in code, and draw a name the table
 * lacks.
 */
#include "platform/gfx/Symbols.h"

#include "support/Paths.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QImage>
#include <QPainter>

#include <thread>

using namespace pellavo::gfx;

namespace {

// Counts by alpha alone, so a pixel of any colour that is not fully transparent adds one.
int inkedPixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) count += qAlpha(image.pixel(x, y)) > 0;
  return count;
}

QImage drawn(const QString& name, int side, const QColor& color, UiWeight weight) {
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  drawSymbol(painter, QRectF(0, 0, side, side), name, color, weight);
  painter.end();
  return image;
}

// As a thread that never drew a symbol draws it: nothing kept from before.
QImage drawnFresh(const QString& name, int side, const QColor& color, UiWeight weight) {
  QImage image;
  // Joining at once keeps the captured references valid and has the image filled before it is
  // returned.
  std::thread([&] { image = drawn(name, side, color, weight); }).join();
  return image;
}

}  // namespace

// A symbol drawn again reuses its tinted image: each variation must still get
// its own, exactly as a first drawing makes it.
TEST(Symbols, DrawnAgainLooksAsDrawnFirst) {
  const QString mark = QStringLiteral("xmark");
  (void)drawn(mark, 32, Qt::white, UiWeight::semibold);
  struct Case {
    const char* what;
    QString name;
    int side;
    QColor color;
    UiWeight weight;
  };
  // Each row after the first changes one property of the drawing made above. A reuse that
  // overlooked alpha, for instance, would give the opaque white 32-pixel mark where alpha 80 was
  // asked for.
  const Case cases[] = {
      {"the same again", mark, 32, Qt::white, UiWeight::semibold},
      {"another colour", mark, 32, QColor(255, 0, 0), UiWeight::semibold},
      {"another alpha", mark, 32, QColor(255, 255, 255, 80), UiWeight::semibold},
      {"another weight", mark, 32, Qt::white, UiWeight::regular},
      {"another size", mark, 20, Qt::white, UiWeight::semibold},
      {"another symbol", QStringLiteral("wifi"), 32, Qt::white, UiWeight::semibold},
  };
  for (const Case& c : cases) {
    const QImage again = drawn(c.name, c.side, c.color, c.weight);
    EXPECT_EQ(again, drawnFresh(c.name, c.side, c.color, c.weight)) << c.what;
  }
}

TEST(Symbols, EveryNameDrawsInItsColour) {
  // An empty table would let the loop below pass without checking anything.
  ASSERT_FALSE(symbolNames().isEmpty());
  for (const QString& name : symbolNames()) {
    EXPECT_TRUE(QFile::exists(pellavo::Paths::resourcesDir() + QStringLiteral("/symbols/") + symbolFile(name))) << name.toStdString();
    QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    EXPECT_TRUE(drawSymbol(painter, QRectF(0, 0, 48, 48), name, QColor(255, 0, 0), UiWeight::bold));
    painter.end();
    // Returning true is not enough: more than 20 of the 2304 pixels must carry ink.
    EXPECT_GT(inkedPixels(image), 20) << name.toStdString();
    // Tinted: no pixel carries any colour but red.
    bool onlyRed = true;
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 48; ++x) {
        const QRgb p = image.pixel(x, y);
        if (qAlpha(p) > 0 && (qGreen(p) != 0 || qBlue(p) != 0)) onlyRed = false;
      }
    EXPECT_TRUE(onlyRed) << name.toStdString();
  }
}

// Every name passed to symbol() anywhere in the sources has a row in the table.
TEST(Symbols, EveryNameUsedInTheCodeResolves) {
  // Matches only a literal name as the sole argument; a name held in a variable is not found.
  const QRegularExpression use(QStringLiteral("\\bsymbol\\(\"([^\"]+)\"\\)"));
  int uses = 0;
  QDirIterator files(QStringLiteral(PELLAVO_SOURCE_DIR), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                     QDirIterator::Subdirectories);
  while (files.hasNext()) {
    const QString path = files.next();
    const QString relative = QDir(QStringLiteral(PELLAVO_SOURCE_DIR)).relativeFilePath(path);
    // Tested on the path relative to the source root, so only top-level entries such as
    // build-debug/ or .git/ are skipped.
    if (relative.startsWith(QStringLiteral("build")) || relative.startsWith(QLatin1Char('.'))) continue;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QString text = QString::fromUtf8(file.readAll());
    for (auto match = use.globalMatch(text); match.hasNext();) {
      const QString name = match.next().captured(1);
      ++uses;
      EXPECT_FALSE(symbolFile(name).isEmpty()) << name.toStdString() << " in " << path.toStdString();
    }
  }
  // Guards against a scan that finds nothing, through a wrong directory or pattern, and so passes.
  EXPECT_GE(uses, 8);
}

TEST(Symbols, UnknownNameDrawsNothing) {
  EXPECT_TRUE(symbolFile(QStringLiteral("no.such.symbol")).isEmpty());
  QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  EXPECT_FALSE(drawSymbol(painter, QRectF(0, 0, 24, 24), QStringLiteral("no.such.symbol"), Qt::white));
  painter.end();
  EXPECT_EQ(inkedPixels(image), 0);
}
