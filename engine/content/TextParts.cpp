// Text blocks, ticker strips and clock texts.

#include "engine/content/DrawnContent.h"

#include "engine/model/SceneHash.h"
#include "engine/text/TextImages.h"
#include "platform/picture/PictureTexts.h"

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
  // Below the full size the text is set at the full size and then made
  // smaller: a font's widths do not shrink in proportion at small sizes, so
  // a text set small would break its lines elsewhere than the recording and
  // the export do, and a box fitted to its text would cut the last line.
  const double shrink = std::min(scale, 1.0);
  auto bitmap = textBlockImage(text, style, rect.width() / shrink, rect.height() / shrink, scale / shrink);
  if (!bitmap) return std::nullopt;
  int64_t bytes = bufferBytes(bitmap->buffer);
  Picture picture = Picture::fromBuffer(std::move(bitmap->buffer)).translated(-bitmap->pad, -bitmap->pad);
  if (shrink < 1) {
    const Picture smaller = picture.lanczosScaled(shrink);
    const RectF e = smaller.extent();
    const RectF bounds = RectF::fromEdges(std::floor(e.minX()), std::floor(e.minY()), std::ceil(e.maxX()), std::ceil(e.maxY()));
    PixelBufferRef buffer = r.context()->renderBuffer(smaller, bounds);
    if (!buffer) return std::nullopt;
    bytes = bufferBytes(buffer);
    picture = Picture::fromBuffer(std::move(buffer)).translated(bounds.minX(), bounds.minY());
  }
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
    const Picture placed = strip->translated(x, rect.minY());
    canvas = placed.compositedOver(canvas);
    // The look check reads each copy of the strip where it shows in the band.
    if (pictureTextsKept()) noteText(text, ticker.style, placed.extent().intersected(rect), scale);
  }
  return canvas.cropped(rect);
}

}  // namespace pellavo
