// Text blocks, ticker strips and clock texts.

#include "engine/content/DrawnContent.h"

#include "engine/model/SceneHash.h"
#include "engine/text/TextImages.h"

#include <cmath>

namespace pellavo {

namespace {

int64_t bufferBytes(const PixelBufferRef& buffer) {
  return buffer ? int64_t(buffer->bytesPerRow(0)) * buffer->height() : 0;
}

}  // namespace

std::optional<Picture> DrawnContent::textPart(SceneRenderer& r, const QString& text, const TextStyle& style,
                                              const RectF& rect, double scale, double now) {
  const QString key = QStringLiteral("t|") + text + QLatin1Char('|') + QString::number(strongHash(style)) +
                      QLatin1Char('|') + QString::number(int64_t(rect.width())) + QLatin1Char('x') +
                      QString::number(int64_t(rect.height())) + QLatin1Char('|') + SceneRenderer::keyNumber(scale);
  if (auto cached = r.textCache.find(key, now)) return cached->translated(rect.minX(), rect.minY());
  auto bitmap = textBlockImage(text, style, rect.width(), rect.height(), scale);
  if (!bitmap) return std::nullopt;
  const int64_t bytes = bufferBytes(bitmap->buffer);
  const Picture picture = Picture::fromBuffer(std::move(bitmap->buffer)).translated(-bitmap->pad, -bitmap->pad);
  r.textCache.insert(key, picture, bytes, now);
  return picture.translated(rect.minX(), rect.minY());
}

std::optional<Picture> DrawnContent::tickerPart(SceneRenderer& r, const TickerContent& ticker, const RectF& rect,
                                                double scale, double now) {
  QString text;
  for (const QString& item : ticker.items) {
    text += item.contains(QLatin1String("{{")) ? r.services.liveData->fillDataTemplate(item, QString(), 0) : item;
    text += ticker.separator;
  }
  if (ticker.items.empty()) text = ticker.separator;
  const QString key = QStringLiteral("k|") + text + QLatin1Char('|') + QString::number(strongHash(ticker.style)) +
                      QLatin1Char('|') + QString::number(int64_t(rect.height())) + QLatin1Char('|') +
                      SceneRenderer::keyNumber(scale);
  std::optional<Picture> strip = r.textCache.find(key, now);
  if (!strip) {
    const TextAttributes attributes = textAttributes(text, ticker.style, scale);
    const double width = std::ceil(typographicWidth(attributes)) + 2;
    PixelBufferRef buffer = textLineImage(attributes, width, rect.height());
    if (!buffer) return std::nullopt;
    const int64_t bytes = bufferBytes(buffer);
    strip = Picture::fromBuffer(std::move(buffer));
    r.textCache.insert(key, *strip, bytes, now);
  }
  const double stripWidth = strip->extent().width();
  if (!(stripWidth > 1)) return std::nullopt;
  const double offset = std::fmod(scale * now * ticker.speed, stripWidth);
  const RGBA& b = ticker.background;
  Picture canvas = Picture::color({b.r, b.g, b.b, b.a}).cropped(rect);
  for (double x = rect.minX() - (offset < 0 ? offset + stripWidth : offset); x < rect.maxX(); x += stripWidth) {
    canvas = strip->translated(x, rect.minY()).compositedOver(canvas);
  }
  return canvas.cropped(rect);
}

}  // namespace pellavo
