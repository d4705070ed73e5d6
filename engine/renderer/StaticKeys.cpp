// Static layer keys: a text that changes exactly when a layer's picture would
// change, for layers whose picture depends only on their own settings, their
// rectangle and a few slow inputs (fonts, live values shown, the minute).
// Source keys do the same for plain camera and screen layers, which change
// only when their source delivers a new picture.

#include "engine/renderer/SceneRenderer.h"

#include "engine/model/SceneHash.h"

namespace pellavo {

namespace {

constexpr int kLayerKeyLimit = 256;
constexpr size_t kStillKeyLimit = 256;

QString rectText(const RectF& r) {
  return SceneRenderer::keyNumber(r.minX()) + QLatin1Char(',') + SceneRenderer::keyNumber(r.minY()) +
         QLatin1Char(',') + SceneRenderer::keyNumber(r.width()) + QLatin1Char(',') +
         SceneRenderer::keyNumber(r.height());
}

}  // namespace

QString SceneRenderer::layerKeyBase(const Layer& layer, const RectF& rect, double scale) {
  // −0 and 0 are one slot, as they are one key.
  const LayerSlot slot{layer.id, rect.width() + 0.0, rect.height() + 0.0};
  auto it = layerKeys.find(slot);
  if (it != layerKeys.end() && it->second.rect == rect && it->second.scale == scale &&
      it->second.gen == fontGeneration && it->second.layer == layer) {
    return it->second.base;
  }
  const QString base = QString::number(strongHash(layer)) + QLatin1Char('|') + rectText(rect) + QLatin1Char('|') +
                       keyNumber(scale) + QLatin1Char('|') + QString::number(fontGeneration);
  if (layerKeys.size() > kLayerKeyLimit) layerKeys.clear();
  layerKeys.insert_or_assign(slot, LayerKeyEntry{layer, rect, scale, fontGeneration, base});
  return base;
}

std::optional<QString> SceneRenderer::staticKey(const Layer& layer, const RectF& rect, double scale) {
  if (layer.motion || layer.enter || layer.look || layer.shader) return std::nullopt;
  const bool keyed = layer.kind.is<LayerKind::Image>() || layer.kind.is<LayerKind::Shape>() ||
                     layer.kind.is<LayerKind::Text>() || layer.kind.is<LayerKind::Clock>();
  if (!keyed) return std::nullopt;
  const QString base = layerKeyBase(layer, rect, scale);

  if (const auto* image = layer.kind.as<LayerKind::Image>()) {
    if (auto path = stillPath(image->path)) return base + QLatin1Char('|') + *path;
    return std::nullopt;
  }
  if (layer.kind.is<LayerKind::Shape>()) return base;
  if (const auto* text = layer.kind.as<LayerKind::Text>()) {
    const QString shown =
        text->text.contains(u'{') ? services.liveData->fillDataTemplate(text->text, QString(), 0) : text->text;
    return base + QLatin1Char('|') + shown;
  }
  const auto* clock = layer.kind.as<LayerKind::Clock>();
  const QDateTime now = wallClock ? wallClock() : QDateTime::currentDateTime();
  return base + QLatin1Char('|') + services.paths->clockText(clock->pattern, now);
}

std::optional<QString> SceneRenderer::sourceKey(const Layer& layer, const RectF& rect, double scale) {
  const auto* source = layer.kind.as<LayerKind::Source>();
  if (!source || layer.motion || layer.enter || layer.look || layer.shader || layer.lens) return std::nullopt;
  const size_t kind = layer.kind.value.index();
  if (kind < content.size() && content[kind]) return std::nullopt;
  // A person matte follows masks that arrive apart from the pictures.
  const bool screen = source->id.startsWith(QLatin1String("screen:"));
  if (!screen && layer.backdrop.value_or(Layer::Backdrop::keep) != Layer::Backdrop::keep) return std::nullopt;
  // Pool buffers come back with new serials, so a serial names one delivered picture.
  const PixelBufferRef buffer = sourceBuffer(source->id);
  return layerKeyBase(layer, rect, scale) + QStringLiteral("|s") +
         (buffer ? QString::number(buffer->serial()) : QStringLiteral("-"));
}

size_t SceneRenderer::LayerSlotHash::operator()(const LayerSlot& s) const {
  size_t h = qHash(s.id);
  h ^= std::hash<double>()(s.width) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  h ^= std::hash<double>()(s.height) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  return h;
}

size_t SceneRenderer::StillSlotHash::operator()(const StillSlot& s) const {
  size_t h = qHash(s.id);
  auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
  mix(qHash(s.path));
  for (double v : {s.rect.minX(), s.rect.minY(), s.rect.width(), s.rect.height(), s.crop.x, s.crop.y, s.crop.w,
                   s.crop.h}) {
    mix(std::hash<double>()(v));
  }
  mix(static_cast<size_t>(s.fit));
  return h;
}

QString SceneRenderer::stillKey(const Layer& layer, const QString& path, const RectF& rect) {
  const StillSlot slot{layer.id, path, rect, layer.crop, layer.fit};
  if (auto it = stillKeys.find(slot); it != stillKeys.end()) return it->second;
  const QString key = QStringLiteral("i|") + path + QLatin1Char('|') + keyNumber(layer.crop.x) + QLatin1Char(',') +
                      keyNumber(layer.crop.y) + QLatin1Char(',') + keyNumber(layer.crop.w) + QLatin1Char(',') +
                      keyNumber(layer.crop.h) + QLatin1Char('|') + rectText(rect) + QLatin1Char('|') +
                      (layer.fit == Layer::Fit::fit ? QLatin1String("fit") : QLatin1String("fill"));
  if (stillKeys.size() >= kStillKeyLimit) stillKeys.clear();
  stillKeys.emplace(slot, key);
  return key;
}

}  // namespace pellavo
