#include "platform/gfx/Symbols.h"

#include "support/Paths.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QImage>
#include <QPainter>

using namespace pellavo::gfx;

namespace {

int inkedPixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) count += qAlpha(image.pixel(x, y)) > 0;
  return count;
}

}  // namespace

TEST(Symbols, EveryNameDrawsInItsColour) {
  ASSERT_FALSE(symbolNames().isEmpty());
  for (const QString& name : symbolNames()) {
    EXPECT_TRUE(QFile::exists(pellavo::Paths::resourcesDir() + QStringLiteral("/symbols/") + symbolFile(name))) << name.toStdString();
    QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    EXPECT_TRUE(drawSymbol(painter, QRectF(0, 0, 48, 48), name, QColor(255, 0, 0), UiWeight::bold));
    painter.end();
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
  const QRegularExpression use(QStringLiteral("\\bsymbol\\(\"([^\"]+)\"\\)"));
  int uses = 0;
  QDirIterator files(QStringLiteral(PELLAVO_SOURCE_DIR), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                     QDirIterator::Subdirectories);
  while (files.hasNext()) {
    const QString path = files.next();
    const QString relative = QDir(QStringLiteral(PELLAVO_SOURCE_DIR)).relativeFilePath(path);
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
