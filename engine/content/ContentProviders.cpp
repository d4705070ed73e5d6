// The content providers of the drawn layer kinds.

#include "engine/content/DrawnContent.h"
#include "engine/content/KitLooks.h"
#include "engine/content/SnapshotLiveData.h"
#include "engine/content/StudioPathPictures.h"
#include "engine/text/TextImages.h"
#include "platform/picture/PictureTexts.h"

#include <QDateTime>

namespace pellavo {

namespace {

// A text block's words, noted for the look check where they are drawn: the
// layer's frame, in the style's colour and size.
std::optional<Picture> noted(std::optional<Picture> picture, const QString& text, const TextStyle& style,
                             const RectF& rect, double scale) {
  // When no picture was made or texts are not being kept, the picture passes through and nothing
  // is noted.
  if (!picture || !pictureTextsKept()) return picture;
  // The picture's extent can spill past the layer's frame for the shadow, so the noted box is cut
  // back to the frame.
  DrawnContent::noteText(text, style, picture->extent().intersected(rect), scale);
  return picture;
}

// One stateless provider serves five layer kinds: it tests the layer's kind on each call and hands
// the work to the matching DrawnContent part.
class DrawnKinds : public LayerContentProvider {
 public:
  std::optional<Picture> content(SceneRenderer& r, const Layer& layer, const RectF& rect, double scale,
                                 double time) override {
    // Only text containing "{{" goes through the live data. The filled words, not the template,
    // are both drawn and noted, so the two agree.
    if (const auto* text = layer.kind.as<LayerKind::Text>()) {
      const QString filled = text->text.contains(QLatin1String("{{"))
                                 ? r.services.liveData->fillDataTemplate(text->text, QString(), 0)
                                 : text->text;
      return noted(DrawnContent::textPart(r, filled, text->style, rect, scale, time), filled, text->style, rect, scale);
    }
    if (const auto* ticker = layer.kind.as<LayerKind::Ticker>()) {
      return DrawnContent::tickerPart(r, ticker->content, rect, scale, time);
    }
    if (const auto* clock = layer.kind.as<LayerKind::Clock>()) {
      // A renderer with its own wall clock decides the time shown; the system time is used only
      // without one.
      const QDateTime now = r.wallClock ? r.wallClock() : QDateTime::currentDateTime();
      const QString shown = r.services.paths->clockText(clock->pattern, now);
      return noted(DrawnContent::textPart(r, shown, clock->style, rect, scale, time), shown, clock->style, rect, scale);
    }
    if (const auto* list = layer.kind.as<LayerKind::List>()) return DrawnContent::listPart(r, list->list, rect, scale, time);
    if (const auto* metric = layer.kind.as<LayerKind::Metric>()) {
      // Of the parts called here, only the metric's also takes the layer's id.
      return DrawnContent::metricPart(r, layer.id, metric->metric, rect, scale, time);
    }
    return std::nullopt;
  }
};

// Derives the slot from the variant itself, so the table filled in installRendererContent follows
// the order of LayerKind::Value if its cases are moved.
template <class Case>
constexpr size_t kindIndex() {
  return LayerKind::Value(std::in_place_type<Case>).index();
}

}  // namespace

void DrawnContent::noteText(const QString& text, const TextStyle& style, const RectF& box, double scale) {
  // Words whose box was clipped away entirely leave no note.
  if (box.isEmpty()) return;
  PictureText run;
  run.text = style.uppercase ? upperCasedForApp(text) : text;
  run.box = QRectF(box.minX(), box.minY(), box.width(), box.height());
  run.color = QColor::fromRgbF(float(style.color.r), float(style.color.g), float(style.color.b), float(style.color.a));
  // Style sizes are unscaled, the box is in output pixels: size 40 at scale 1.5 is noted as 60.
  run.size = style.size * scale;
  run.bold = style.weight >= TextStyle::Weight::bold;
  notePictureText(std::move(run));
}

void installRendererContent(RendererServices& services, std::shared_ptr<KitShaders> shaders,
                            std::shared_ptr<KitBackgroundItems> backgrounds, std::shared_ptr<LiveSnapshot> values) {
  // The defaults are made before anything captures the pointers, because StudioLayerLooks and
  // StudioKitBackgrounds call through them without a null check.
  if (!shaders) shaders = std::make_shared<KitShaders>();
  if (!backgrounds) backgrounds = std::make_shared<KitBackgroundItems>();
  // Wraps the looks already installed rather than replacing them, so a second call on the same
  // services would nest one wrapper in another.
  services.looks = std::make_shared<StudioLayerLooks>(services.looks ? services.looks : std::make_shared<LayerLooks>(),
                                                      shaders);
  // Each call makes a separate runtime, while the shaders and packages behind them stay shared.
  services.makeBackgrounds = [shaders, backgrounds] {
    return std::make_unique<StudioKitBackgrounds>(shaders, backgrounds);
  };
  for (size_t index : {kindIndex<LayerKind::Text>(), kindIndex<LayerKind::Ticker>(), kindIndex<LayerKind::Clock>(),
                       kindIndex<LayerKind::List>(), kindIndex<LayerKind::Metric>()}) {
    services.makeContent[index] = [] { return std::make_unique<DrawnKinds>(); };
  }
  services.paths = std::make_shared<StudioPathPictures>();
  services.liveData = std::make_shared<SnapshotLiveData>(values ? std::move(values) : std::make_shared<LiveSnapshot>());
}

}  // namespace pellavo
