/*
 * Both functions treat an empty file name from the symbol table as an unknown name, so such a name
 * yields nothing before any painting starts.
 */
#include "engine/text/SymbolImages.h"

#include "platform/gfx/Symbols.h"
#include "support/Paths.h"

#include <QDir>
#include <QPainter>

namespace pellavo {

std::optional<QString> symbolFile(const QString& name) {
  const QString file = gfx::symbolFile(name);
  if (file.isEmpty()) return std::nullopt;
  return QDir(Paths::resourcesDir()).filePath(QStringLiteral("symbols/") + file);
}

std::optional<QImage> symbolBitmap(const QString& name, int side, const QColor& color) {
  if (side <= 0 || gfx::symbolFile(name).isEmpty()) return std::nullopt;
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  // Without this check a failed draw would come back as a plain transparent square.
  if (!gfx::drawSymbol(painter, QRectF(0, 0, side, side), name, color)) return std::nullopt;
  painter.end();
  return image;
}

}  // namespace pellavo
