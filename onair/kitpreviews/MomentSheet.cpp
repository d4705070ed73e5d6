// A moment kit shown as eight frames over placeholder camera 1: the course
// of a one-shot moment, or the fade-in, the held state and the release of a
// hold moment, each drawn by the shared moment engine as it draws on air.
#include "onair/kitpreviews/KitChatPreview.h"

#include "onair/moments/engine/MomentEngine.h"
#include "kits/moments/Moment.h"
#include "kits/previews/KitStandin.h"
#include "kits/shader/KitShader.h"
#include "platform/MediaClock.h"
#include "engine/frames/FrameStore.h"
#include "engine/renderer/SceneRenderer.h"

#include <QJsonObject>

#include <algorithm>

namespace pellavo {

namespace {

// The scene's name in a text setting left empty.
constexpr const char* kSampleName = "Deniz";

}  // namespace

// A one-shot moment is sampled at fixed fractions of its duration, closer together at the start:
// with 2 s, 0.02 gives t = 0.04 s and 0.95 gives 1.9 s. Both branches must return eight frames, as
// the sheet is laid out four by two.
std::vector<KitChatPreview::MomentFrame> KitChatPreview::momentFrames(const Moment& moment) {
  std::vector<MomentFrame> out;
  auto at = [](double t) { return QString::asprintf("t = %.2f s", t); };
  if (!moment.hold) {
    for (const double f : {0.02, 0.1, 0.2, 0.35, 0.5, 0.65, 0.8, 0.95}) {
      const double t = f * moment.duration;
      out.push_back({t, 1, at(t)});
    }
    return out;
  }
  const double a = moment.hold->attack, r = moment.hold->release;
  // The held stretch lasts 3 s, or one whole overlay loop when that is longer, so the six held
  // frames span the loop. A 5 s loop puts them 1 s apart, the default 0.6 s.
  const double d = moment.overlay ? std::max(moment.overlay->loop, 3.0) : 3.0;
  out.push_back({a / 2, 0.5, at(a / 2) + QStringLiteral(" · fading in")});
  for (int k = 0; k <= 5; ++k) {
    const double t = a + k * d / 5;
    out.push_back({t, 1, at(t) + QStringLiteral(" · held")});
  }
  out.push_back({a + d + r / 2, 0.5, QStringLiteral("released · fading out")});
  return out;
}

// Each frame goes through the same steps: camera picture, rendered scene, tracked face, then the
// moment drawn over the scene by `engine`. Settings and texts are resolved once before the loop,
// since they are the same for all eight tiles.
std::optional<QByteArray> KitChatPreview::momentSheet(const KitPreviews& previews, const Moment& moment,
                                                     MomentEngine::Engine& engine) {
  std::lock_guard guard(previewLock());
  const QString camera = QStringLiteral("kit-cam-1");
  const StudioScene scene = KitPreview::testScene();
  SceneRenderer& renderer = previews.renderer();

  // The tool server's trial values, when it set any, over the defaults.
  const QJsonObject& trial = previews.settings;
  const KitSet set = KitSetting::shaderValues(moment.settings, trial);
  const std::vector<float> values(set.begin(), set.end());
  std::optional<QString> stamp = moment.stamp;
  std::optional<KitTextAtlas::Request> text = engine.textValue(moment, QString::fromUtf8(kSampleName));
  // A text setting replaces both the moment's own stamp and the engine's text, so the two show the
  // same resolved string.
  if (const auto value = KitSetting::textValue(moment.settings, trial)) {
    const QString resolved = value->resolvedText(QString::fromUtf8(kSampleName));
    stamp = resolved;
    text = KitTextAtlas::Request{resolved, value->font, value->size};
  }
  const bool extended = moment.shader && moment.shader->extended();

  std::vector<std::pair<QString, QImage>> tiles;
  const std::vector<MomentFrame> frames = momentFrames(moment);
  for (size_t j = 0; j < frames.size(); ++j) {
    const MomentFrame& frame = frames[j];
    // The camera picture must be in the frame store before the scene is rendered, or the tile
    // would show an earlier camera time.
    if (PixelBufferRef picture = KitStandin::bindSources(previews, camera, frame.t)) previews.frames().put(picture, camera);
    const Picture rendered = renderer.render(scene, true, 1920, 1080, MediaClock::now());

    const std::optional<KitMore> tracked = KitPreview::standinTracking(previews, 1, frame.t);
    // This face stands in when tracking finds none. A tracked y is flipped, so 0.4 becomes 0.6.
    MomentEngine::Face face{QPointF(0.5, 0.58), QSizeF(0.13, 0.27)};
    if (tracked && tracked->faceOn > 0)
      face = {QPointF(tracked->face.x, 1 - tracked->face.y), QSizeF(tracked->faceSize.x, tracked->faceSize.y)};

    const double y = frame.level;
    // Smoothstep easing leaves both levels in use as they are: 1 stays 1, and 0.5 gives 0.25 · 2 =
    // 0.5. Pose and strength take the same value, so they fade together.
    const double e = y * y * (3 - 2 * y);
    MomentEngine::Engine::PoseInput input;
    input.pose = moment.pose(frame.t).scaled(e);
    input.face = face;
    input.stamp = stamp;
    input.moment = &moment;
    input.t = frame.t;
    input.seed = 1;
    input.strength = e;
    input.values = values;
    if (extended) input.more = tracked.value_or(KitMore{});
    input.text = text;
    const Picture drawn = engine.renderPose(input, rendered, 1920, 1080);
    const QImage tile = KitPreview::stripTile(drawn);
    tiles.emplace_back(QString::number(j + 1) + QStringLiteral(" · ") + frame.caption, tile);
  }
  return KitPreview::stripSheet(tiles);
}

}  // namespace pellavo
