/*
 * Looks up a symbol's SVG by name and renders it in one colour; a failure at either step gives an
 * empty optional.
 */
#include "studio/text/SymbolImages.h"

#include "support/Paths.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

#include <utility>

namespace pellavo {

namespace {

// Symbol name → file in resources/symbols.
constexpr std::pair<const char*, const char*> kSymbols[] = {
    {"checkmark", "check.svg"},
    {"chevron.right", "chevron-right.svg"},
    {"chevron.up.chevron.down", "chevron-expand.svg"},
    {"magnifyingglass", "search.svg"},
    {"xmark.circle.fill", "x-circle-fill.svg"},
    {"exclamationmark.triangle.fill", "exclamation-triangle-fill.svg"},
    {"square.and.arrow.down", "download.svg"},
    {"video.slash.fill", "camera-video-off-fill.svg"},
    {"macwindow", "window.svg"},
};

}  // namespace

// The name must match a row exactly, case included. The path is put together without a check that
// the file exists; symbolBitmap() finds that out when it loads it.
std::optional<QString> symbolFile(const QString& name) {
  for (const auto& [symbol, file] : kSymbols) {
    if (name == QLatin1String(symbol)) {
      return QDir(Paths::resourcesDir()).filePath(QStringLiteral("symbols/") + QLatin1String(file));
    }
  }
  return std::nullopt;
}

std::optional<QImage> symbolBitmap(const QString& name, int side, const QColor& color) {
  if (side < 1) return std::nullopt;
  const auto file = symbolFile(name);
  if (!file) return std::nullopt;
  QSvgRenderer svg(*file);
  if (!svg.isValid()) return std::nullopt;
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, and the colouring below depends on the alpha around the
  // symbol being zero.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  svg.render(&painter, QRectF(0, 0, side, side));
  // Keep the symbol's shape and give it the colour.
  painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
  // SourceIn scales the colour by the alpha already there, so a half-covered edge pixel gets half
  // the colour and the edges stay smooth.
  painter.fillRect(image.rect(), color);
  painter.end();
  return image;
}

}  // namespace pellavo
