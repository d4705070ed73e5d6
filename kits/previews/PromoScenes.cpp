// A kit scene in the store media: its promotional shot over placeholder
// sources, its looping store clip, the seam each kind's clip gets, and the
// scene kind's entries in the preview table.
#include "kits/previews/KitPreview.h"

#include "kits/previews/KitStandin.h"
#include "kits/previews/TransitionSheets.h"
#include "kits/validation/KitReport.h"
#include "platform/MediaClock.h"
#include "engine/frames/FrameStore.h"
#include "engine/renderer/SceneRenderer.h"
#include "engine/vertical/VerticalLayout.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

namespace pellavo {

namespace {

// A triangle wave: with period 3, t = 1 and t = 2 both give 1, and t = 3 gives 0 again. Negative
// times wrap into the period first; a period near zero gives 0, since fmod by zero is not a
// number.
double pingPong(double t, double period) {
  if (period <= 0.01) return 0;
  double r = std::fmod(t, period);
  if (r < 0) r += period;
  return std::min(r, period - r);
}

// Puts a placeholder picture into the frame store under each source layer's id. It has to run
// before drawScene, with the very scene that is drawn, or the layers find no picture for this
// time.
void bindSources(const KitPreviews& previews, const StudioScene& scene, double t) {
  for (const Layer& layer : scene.layers) {
    const auto id = layer.sourceID();
    if (!layer.kind.is<LayerKind::Source>() || !id) continue;
    if (PixelBufferRef picture = KitStandin::bindSources(previews, *id, t)) previews.frames().put(picture, *id);
  }
}

// The scene drawn at w × h at `clock`, its edges held, Lanczos-scaled to the
// output width and cut to width × round(h · scale).
std::optional<QImage> drawScene(const KitPreviews& previews, const StudioScene& scene, double w, double h, double clock,
                                int width) {
  const Picture render = previews.renderer().render(scene, true, w, h, clock);
  // The output height follows the scene's ratio: 1920 × 1080 at width 640 scales by 1/3 to 360
  // rows, and 1080 × 1920 at width 360 gives 640.
  const double s = width / w;
  const double outH = std::round(h * s);
  // Lanczos reads pixels beyond the border; without the held edges it would mix in emptiness and
  // leave a soft rim. Holding them makes the picture endless, hence the second crop below.
  const Picture scaled = render.cropped(RectF{0, 0, w, h}).clampedToExtent().lanczosScaled(s, 1);
  QImage image = KitPreview::bitmap(scaled.cropped(RectF{0, 0, double(width), outH}), RectF{0, 0, double(width), outH});
  if (image.isNull()) return std::nullopt;
  return image;
}

// The lock is taken after the document is read and released on return, before the callers go on to
// draw. A scene that parsed but left an invalid report is refused too.
std::optional<StudioScene> readScene(const KitPreviews& previews, const KitManifest::Item& item, const QString& folder) {
  const auto document = kitItemDocument(item, folder);
  if (!document) return std::nullopt;
  std::lock_guard guard(previewLock());
  const auto report = std::make_shared<KitReport>();
  auto result = KitSceneResult::parse(*document, placeholderBinding(previews, folder), report);
  if (!result || !report->isValid()) return std::nullopt;
  return std::move(result->scene);
}

}  // namespace

KitClipSeam KitPreview::clipSeam(const QString& type) {
  using W = KitClipSeam::Way;
  // Kinds whose clip starts and ends on the same still camera need none;
  // those that build up (a chat column, a scene's motions) fold their tail
  // over the head; those that end in a different state fade back to the start.
  static const std::map<QString, KitClipSeam> seams{
      {QStringLiteral("scene"), {W::crossfade, 18}},      {QStringLiteral("background"), {W::crossfade, 18}},
      {QStringLiteral("chat"), {W::crossfade, 18}},       {QStringLiteral("moment"), {W::fade, 14}},
      {QStringLiteral("page"), {W::fade, 14}},            {QStringLiteral("interaction"), {W::fade, 14}},
      {QStringLiteral("transition"), {W::none, 0}},       {QStringLiteral("look"), {W::none, 0}},
      {QStringLiteral("lens"), {W::none, 0}},             {QStringLiteral("alert"), {W::none, 0}},
  };
  // A kind missing from the table gets the default seam rather than an error.
  const auto found = seams.find(type);
  return found == seams.end() ? KitClipSeam{} : found->second;
}

std::vector<QImage> KitPreview::sealLoop(const std::vector<QImage>& pictures, const KitClipSeam& seam) {
  switch (seam.way) {
    case KitClipSeam::Way::crossfade:
      return foldLoop(pictures, seam.frames);
    case KitClipSeam::Way::fade:
      return fadeToStart(pictures, seam.frames);
    case KitClipSeam::Way::none:
      break;
  }
  return pictures;
}

std::vector<ClipFrame> KitPreview::sceneShot(const KitPreviews& previews, const StudioScene& scene, bool several,
                                             int width, int height, int fps) {
  std::vector<ClipFrame> out;
  if (fps <= 0 || width <= 0 || height <= 0) return out;
  // The render clock starts 90 s ahead of the media clock, while the motion clock below counts
  // from 0; both advance by the same t.
  const double base = MediaClock::now() + 90;
  const int count = int(std::floor((several ? 3 : 5) * fps + 1e-9));
  // The frames are drawn after this method returns, so they share one copy of the scene instead of
  // the caller's reference. The previews are held by reference and must outlive the frames.
  const auto shared = std::make_shared<const StudioScene>(scene);
  for (int i = 0; i < count; ++i)
    out.push_back([=, &previews](double) -> std::optional<QImage> {
      std::lock_guard guard(previewLock());
      const double t = double(i) / fps;
      // The renderer is shared, so its motion clock is set for each frame under the lock; another
      // preview may have moved it since the last one.
      previews.renderer().motionClock = t;
      bindSources(previews, *shared, t);
      return drawScene(previews, *shared, 1920, 1080, base + t, width);
    });
  return out;
}

// How long to wait until the scene's one-off motions are over. An entrance takes precedence over a
// layer's other motion, and looping motions don't count as they have no end. With an entrance of
// 0.8 s and another layer's single motion of 1.2 s the result is 1.5.
double KitPreview::sceneLeadIn(const StudioScene& scene) {
  double longest = 0;
  for (const Layer& layer : scene.layers) {
    if (layer.enter)
      longest = std::max(longest, layer.enter->duration());
    else if (layer.motion && !layer.motion->loop)
      longest = std::max(longest, layer.motion->duration());
  }
  return longest > 0 ? longest + 0.3 : 0;
}

std::vector<QImage> KitPreview::sceneClip(const KitPreviews& previews, const StudioScene& scene, int width, int height) {
  std::vector<QImage> out;
  if (width <= 0 || height <= 0) return out;
  std::lock_guard guard(previewLock());
  // The height serves just to choose the layout here; a square counts as landscape.
  const bool portrait = height > width;
  const double w = portrait ? 1080 : 1920, h = portrait ? 1920 : 1080;
  const double base = MediaClock::now() + 90;
  const double lead = sceneLeadIn(scene);
  for (int i = 0; i < 108; ++i) {
    const double t = i / 30.0;
    const double clock = base + t + lead;
    // Shifted by the lead-in so that the first picture already shows the settled scene; otherwise
    // the loop would replay the entrances.
    previews.renderer().motionClock = t + lead;
    // The portrait layout follows the frame's time, as on air.
    const StudioScene shown =
        portrait
            ? VerticalLayout::deriveForPreview(scene, VerticalLayout::Style::automatic, &KitPreview::fullFraming, clock,
                                               &previews.frames())
            : scene;
    // The 108 pictures last 3.6 s and the sources repeat every 3 s, so the last 18 show the same
    // source times as the first 18, which the crossfade lays over each other.
    bindSources(previews, shown, pingPong(t, 3));
    if (auto picture = drawScene(previews, shown, w, h, clock, width)) out.push_back(std::move(*picture));
  }
  return sealLoop(out, clipSeam(QStringLiteral("scene")));
}

// The entries keep a reference to the previews, which must outlive the returned kind. The scene is
// read anew on each call; one that can't be read gives an empty list.
KitPreviewKind scenePreviews(const KitPreviews& previews) {
  KitPreviewKind kind;
  kind.promo = [&previews](const KitManifest::Item& item, const QString& folder, const QString&, bool several,
                           int width, int height, int fps) -> std::vector<ClipFrame> {
    const auto scene = readScene(previews, item, folder);
    return scene ? KitPreview::sceneShot(previews, *scene, several, width, height, fps) : std::vector<ClipFrame>{};
  };
  kind.frames = [&previews](const KitManifest::Item& item, const QString& folder, const QString&, int width,
                            int height) -> std::vector<QImage> {
    const auto scene = readScene(previews, item, folder);
    return scene ? KitPreview::sceneClip(previews, *scene, width, height) : std::vector<QImage>{};
  };
  return kind;
}

}  // namespace pellavo
