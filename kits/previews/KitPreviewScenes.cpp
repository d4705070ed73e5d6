// Scene stills, motion strips, shader previews and the tracked placeholders.
#include "kits/previews/KitPreview.h"

#include "kits/previews/KitStandin.h"
#include "kits/shader/KitShader.h"
#include "platform/MediaClock.h"
#include "platform/gfx/UiFont.h"
#include "platform/picture/PictureRenderer.h"
#include "engine/frames/FrameStore.h"
#include "engine/renderer/SceneRenderer.h"
#include "engine/vertical/VerticalLayout.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>

#include <chrono>
#include <cmath>

namespace pellavo {

namespace {

// Draws stills, motion strips and shader previews of scenes with placeholder cameras, and tracks
// those placeholders for lenses and moments. Each drawing puts placeholder frames into the
// previews' frame store, renders through their shared SceneRenderer, scales the picture down and
// encodes it. The still and the strip first ask sceneTimes() which moments to show, and set the
// renderer's motion clock before rendering. Tracking results live in one process-wide state.
// Methods that use the renderer or that state take previewLock() first.
struct TrackingState {
  QHash<QString, KitMore> tracking;
  // The key and the input it was made for, a cache of one entry; lensInput() replaces both
  // together.
  std::optional<QString> lensKey;
  std::optional<KitLensInput> lens;
  int lensRuns = 0;
};

// Process-wide: the stand-in frames as tracked, for every preview. Guarded by previewLock().
TrackingState& tracking() {
  static TrackingState s;
  return s;
}

// Runs before each render so that the store holds the pictures for time t. A source without a
// placeholder picture is skipped, and the store keeps what it had under that id.
void bindSourceLayers(const KitPreviews& previews, const StudioScene& scene, double t) {
  for (const Layer& layer : scene.layers) {
    const auto id = layer.sourceID();
    if (!layer.kind.is<LayerKind::Source>() || !id) continue;
    if (PixelBufferRef picture = KitStandin::bindSources(previews, *id, t)) previews.frames().put(picture, *id);
  }
}

// The render cut to the canvas, its edges held outward, Lanczos-scaled and cut
// to the output.
QImage scaledBitmap(const Picture& render, double w, double h, double scale, double outW, double outH) {
  // Without the held edges the Lanczos filter would mix the border pixels with the emptiness
  // around them. Holding them makes the picture endless, hence the second crop.
  const Picture scaled = render.cropped(RectF{0, 0, w, h}).clampedToExtent().lanczosScaled(scale, 1);
  return KitPreview::bitmap(scaled.cropped(RectF{0, 0, outW, outH}), RectF{0, 0, outW, outH});
}


}  // namespace

// The one layer fills the canvas with kit-cam-1, the id standinTracking() builds for n = 1, so a
// face tracked there fits what this scene shows at the same time.
StudioScene KitPreview::testScene() {
  StudioScene scene;
  scene.id = QUuid::createUuid();
  scene.name = QStringLiteral("önizleme");
  scene.layers.push_back(
      Layer::make(QStringLiteral("Kamera"), LayerKind::Source{QStringLiteral("kit-cam-1")}, NRect{0, 0, 1, 1}));
  return scene;
}

// Four times for the strip and one (hero) for the still, taken from the longest one-shot and the
// longest loop; none when nothing in the scene moves.
std::optional<KitSceneTimes> KitPreview::sceneTimes(const StudioScene& scene) {
  std::vector<double> oneShot, looping;
  for (const Layer& layer : scene.layers) {
    // A layer's entrance takes the place of its one-shot motion, but a looping motion counts
    // beside the entrance.
    if (layer.enter)
      oneShot.push_back(layer.enter->duration());
    else if (layer.motion && !layer.motion->loop)
      oneShot.push_back(layer.motion->duration());
    if (layer.motion && layer.motion->loop) looping.push_back(layer.motion->duration());
  }
  bool moving = scene.background.imagePath && isMovingImageName(*scene.background.imagePath);
  for (const Layer& layer : scene.layers)
    if (const auto* image = layer.kind.as<LayerKind::Image>(); image && isMovingImageName(image->path)) moving = true;
  if (oneShot.empty() && looping.empty() && !moving) return std::nullopt;

  // The length of the looping part: the longest loop, at most 20 s. Moving images have no length
  // here, so they ask for at least 2 s: a 1 s loop beside one gives 2.
  double a = 0;
  if (looping.empty()) {
    a = moving ? 2 : 0;
  } else {
    const double m = *std::max_element(looping.begin(), looping.end());
    if (moving)
      a = m <= 2 ? 2 : std::min(m, 20.0);
    else
      a = m <= 0 ? 0 : std::min(m, 20.0);
  }
  const double c = oneShot.empty() ? 0 : std::min(*std::max_element(oneShot.begin(), oneShot.end()), 20.0);
  KitSceneTimes times;
  if (c > 0 && a > 0) {
    // Two times in the entrance, two in the loop: c = 2 and a = 4 give 0, 1, 3 and 4.4, with the
    // still at 3.
    times.times = {0, c / 2, c + a / 4, c + 0.6 * a};
    times.hero = c + a / 4;
  } else if (c > 0) {
    // With one-shots alone, c = 3 gives 0, 1, 2 and 3; the still is taken at 4, a second after the
    // last one has ended.
    times.times = {0, c / 3, 2 * c / 3, c};
    times.hero = c + 1;
  } else {
    // Loops or moving images alone: a = 10 gives 0.3, 3.5, 6.7 and 9.7, the still at 3. If all
    // lengths are 0, all times are 0.
    times.times = {0.03 * a, 0.35 * a, 0.67 * a, 0.97 * a};
    times.hero = 0.3 * a;
  }
  return times;
}

std::optional<QByteArray> KitPreview::sceneStill(const KitPreviews& previews, const StudioScene& scene, bool portrait,
                                                 int width) {
  std::lock_guard guard(previewLock());
  if (width <= 0) return std::nullopt;
  SceneRenderer& shared = previews.renderer();
  const auto times = sceneTimes(scene);
  shared.motionClock = times ? times->hero : 1'000'000.0;
  const double now = MediaClock::now();
  // Sources are bound at 0 whatever the hero time is, and before the portrait layout, which is
  // handed the same frame store.
  bindSourceLayers(previews, scene, 0);
  const double w = portrait ? 1080 : 1920;
  const double h = portrait ? 1920 : 1080;
  const double t = now + 90;
  const StudioScene shown =
      portrait ? VerticalLayout::deriveForPreview(scene, VerticalLayout::Style::automatic, &KitPreview::fullFraming, t,
                                                  &previews.frames())
               : scene;
  const Picture render = shared.render(shown, true, w, h, t);
  // A landscape width of 640 gives a scale of 1/3 and a height of 360; a portrait width of 540
  // gives 1/2 and 960.
  const double s = width / w;
  const double outH = std::round(h * s);
  return encodeImage(scaledBitmap(render, w, h, s, width, outH), 0.86);
}

KitShaderPreview KitPreview::renderScene(const KitPreviews& previews, const KitShader& shader,
                                         const std::array<float, 4>& p, double time) {
  std::lock_guard guard(previewLock());
  KitShaderPreview out;
  const StudioScene scene = testScene();
  bindSourceLayers(previews, scene, 0);
  const Picture render =
      previews.renderer().render(scene, true, 1920, 1080, MediaClock::now()).cropped(RectF{0, 0, 1920, 1080});
  auto context = srgb();
  // Measured on the same render the shader is then applied to; a negative cost is reported as 0.
  out.cost = std::max(0.0, shader.measureCost(render, *context));
  const Picture applied =
      shader.apply(render, nullptr, {}, std::nullopt, RectF{0, 0, 1920, 1080}, time, 1, p, 0.5, *context);
  const QImage image = KitPreview::bitmap(
      applied.clampedToExtent().lanczosScaled(0.5, 1).cropped(RectF{0, 0, 960, 540}), RectF{0, 0, 960, 540});
  out.jpeg = encodeImage(image, 0.86);
  return out;
}

std::optional<QByteArray> KitPreview::motionStrip(const KitPreviews& previews, const StudioScene& scene) {
  std::lock_guard guard(previewLock());
  const auto times = sceneTimes(scene);
  if (!times) return std::nullopt;
  // Four 480 × 270 tiles side by side, with 30 pixels under them for the captions.
  QImage canvas(1920, 300, QImage::Format_RGBA8888_Premultiplied);
  if (canvas.isNull()) return std::nullopt;
  const int grey = static_cast<int>(std::lround(0.07 * 255));
  canvas.fill(QColor(grey, grey, grey));
  QPainter painter(&canvas);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const QFont font = gfx::uiFont(15, gfx::UiWeight::medium);
  painter.setFont(font);
  const QFontMetricsF metrics(font);
  const int level = static_cast<int>(std::lround(0.86 * 255));
  SceneRenderer& shared = previews.renderer();
  for (int i = 0; i < 4; ++i) {
    const double t = times->times[static_cast<size_t>(i)];
    // The motion clock and the placeholder pictures both move to t before the render, so layers
    // and cameras show the same moment.
    shared.motionClock = t;
    bindSourceLayers(previews, scene, t);
    const Picture render = shared.render(scene, true, 1920, 1080, renderTime());
    const QImage tile = scaledBitmap(render, 1920, 1080, 0.25, 480, 270);
    // A tile that fails stays grey and without a caption; the others keep their places.
    if (tile.isNull()) continue;
    painter.drawImage(QPointF(480 * i, 0), tile);
    painter.setPen(QColor(level, level, level));
    const QString caption = QString::asprintf("%d · t = %.2f s", i + 1, t);
    // Starting the text one ascent above 291 puts its baseline on 291. The 10-pixel inset plus 470
    // ends exactly at the next tile.
    gfx::drawDigitText(painter, QRectF(480 * i + 10, 291 - metrics.ascent(), 470, metrics.height()),
                       Qt::AlignLeft | Qt::AlignTop, caption);
  }
  // The painter has to let go of the canvas before it is encoded.
  painter.end();
  return encodeImage(canvas, 0.86);
}

std::optional<KitMore> KitPreview::standinTracking(const KitPreviews& previews, int n, double time) {
  std::lock_guard guard(previewLock());
  const QString id = QStringLiteral("kit-cam-") + QString::number(n);
  PixelBufferRef picture = KitStandin::bindSources(previews, id, time);
  if (!picture) return std::nullopt;
  auto clip = KitStandin::video(n);
  const std::vector<KitMore::Point> hands = previews.hands;
  // Keyed by clip frame rather than time, so all times within one frame share an entry; without a
  // clip the index is -1 for every time.
  const QString key =
      QString::number(n) + u'@' + QString::number(clip ? clip->frameIndex(time) : -1) + u'@' + handsText(hands);
  auto& s = tracking();
  if (auto hit = s.tracking.find(key); hit != s.tracking.end()) return *hit;
  KitMore more;
  // With no tracker, or no result from it, the default record is stored and returned too, so that
  // frame is not tried again while the entry lasts.
  if (const auto& track = previews.services.bodyMore)
    if (auto tracked = track(picture, hands)) more = *tracked;
  // The cache is emptied whole rather than entry by entry, and so holds at most 601 results.
  if (s.tracking.size() > 600) s.tracking.clear();
  s.tracking.insert(key, more);
  return more;
}

KitLensInput KitPreview::lensInput(const KitPreviews& previews, const LensTrack::Wants& wants, double time) {
  std::lock_guard guard(previewLock());
  auto& s = tracking();
  auto clip = KitStandin::video(1);
  // Frame, three flags and hands: frame 12 with face and body wanted starts "12|101|". Different
  // wants on the same frame therefore track again.
  const QString key = QString::number(clip ? clip->frameIndex(time) : -1) + u'|' +
                      QString::number(int(wants.face)) + QString::number(int(wants.hands)) +
                      QString::number(int(wants.body)) + u'|' + handsText(previews.hands);
  if (s.lensKey == key && s.lens) return *s.lens;
  KitLensInput input;
  input.camera = KitStandin::cameraFrames(previews, time).first;
  PixelBufferRef picture = KitStandin::bindSources(previews, QStringLiteral("kit-cam-1"), time);
  if (!picture) return input;  // the default record, the cache untouched
  const KitPreviewServices& services = previews.services;
  if (services.lensTrack) input.result = services.lensTrack(picture, wants, previews.hands);
  if (services.lensMask) input.mask = services.lensMask(*picture, RectF{0, 0, 1920, 1080});
  // Counts inputs built anew, not those answered from the cache, which is how lensTrackRuns()
  // shows whether the cache worked.
  ++s.lensRuns;
  s.lensKey = key;
  s.lens = input;
  return input;
}

int KitPreview::trackingCacheSize() {
  std::lock_guard guard(previewLock());
  return static_cast<int>(tracking().tracking.size());
}

int KitPreview::lensTrackRuns() {
  std::lock_guard guard(previewLock());
  return tracking().lensRuns;
}

// Also forgets the lens input and its run count. Fillers cannot match a real key, which starts
// with a number; with 601 of them, the next new result empties the cache.
void KitPreview::resetTrackingForTesting(int fill) {
  std::lock_guard guard(previewLock());
  tracking() = TrackingState{};
  for (int i = 0; i < fill; ++i) tracking().tracking.insert(QStringLiteral("filler-") + QString::number(i), KitMore{});
}

}  // namespace pellavo
