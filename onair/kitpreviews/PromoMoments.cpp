// A moment kit in the store media: fired over placeholder camera 1 by a
// quiet moment engine of its own, as the engine draws it on air.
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
#include <cmath>
#include <memory>
#include <mutex>

namespace pellavo {

namespace {

// The scene's name in a text setting left empty.
constexpr const char* kMomentSampleName = "Deniz";

// The clamp keeps times outside a fade at exactly 0 or 1, where the cubic alone would turn back.
double smoothstep(double x) {
  x = std::clamp(x, 0.0, 1.0);
  return x * x * (3 - 2 * x);
}

// A triangle wave that climbs to half the period and returns: with a period of 3.4, t = 1 gives 1
// and t = 3 gives 0.4. Very short periods give 0, which also avoids a division by zero in fmod.
double momentPingPong(double t, double period) {
  if (period <= 0.01) return 0;
  double r = std::fmod(t, period);
  if (r < 0) r += period;
  return std::min(r, period - r);
}

// What every frame of one moment's shot or clip draws with.
struct MomentRun {
  // Held by reference, so it must outlive the run, and with it the shot's closures that share the
  // run.
  const KitPreviews& previews;
  // A copy, because the closures draw after the caller's moment may be gone and each pose input
  // points at this one.
  Moment moment;
  // The lookup finds no moment; frame() hands the moment over in each pose input instead.
  MomentEngine::Engine engine{true, [](const QString&) { return std::optional<Moment>(); }};
  StudioScene scene = KitPreview::testScene();
  std::vector<float> values;
  std::optional<QString> stamp;
  std::optional<KitTextAtlas::Request> text;
  // Taken once per run, so successive frames are exactly one frame time apart for the renderer,
  // however long drawing takes.
  double base = MediaClock::now() + 90;

  // Unlike the sheet, store media ignore the trial settings: the empty object leaves the kit's
  // defaults.
  MomentRun(const KitPreviews& previews, const Moment& source) : previews(previews), moment(source) {
    const KitSet set = KitSetting::shaderValues(moment.settings, QJsonObject());
    values.assign(set.begin(), set.end());
    stamp = moment.stamp;
    text = engine.textValue(moment, QString::fromUtf8(kMomentSampleName));
    if (const auto value = KitSetting::textValue(moment.settings, QJsonObject())) {
      const QString resolved = value->resolvedText(QString::fromUtf8(kMomentSampleName));
      stamp = resolved;
      text = KitTextAtlas::Request{resolved, value->font, value->size};
    }
  }

  // Camera 1 at `cameraTime`, with the moment at `m` when `drawn`, fitted.
  std::optional<QImage> frame(double t, double cameraTime, double m, double strength, bool drawn, int width,
                              int height) {
    const QString camera = QStringLiteral("kit-cam-1");
    const RectF canvas{0, 0, 1920, 1080};
    SceneRenderer& renderer = previews.renderer();
    // Set from the frame's own time instead of the real clock, so the speed of drawing has no
    // effect on it.
    renderer.motionClock = 30 + t;
    if (PixelBufferRef picture = KitStandin::bindSources(previews, camera, cameraTime)) previews.frames().put(picture, camera);
    Picture picture = renderer.render(scene, true, 1920, 1080, base + t).cropped(canvas);
    // Outside the moment's span the engine is not called at all, so the lead and the tail are the
    // plain camera.
    if (drawn) {
      const std::optional<KitMore> tracked = KitPreview::standinTracking(previews, 1, cameraTime);
      MomentEngine::Face face{QPointF(0.5, 0.58), QSizeF(0.13, 0.27)};
      if (tracked && tracked->faceOn > 0)
        face = {QPointF(tracked->face.x, 1 - tracked->face.y), QSizeF(tracked->faceSize.x, tracked->faceSize.y)};
      MomentEngine::Engine::PoseInput input;
      // The strength comes already eased from momentLevel, so it is not eased a second time here.
      input.pose = moment.pose(m).scaled(strength);
      input.face = face;
      input.stamp = stamp;
      input.moment = &moment;
      input.t = m;
      input.seed = 1;
      input.strength = strength;
      input.values = values;
      if (moment.shader && moment.shader->extended()) input.more = tracked.value_or(KitMore{});
      input.text = text;
      picture = engine.renderPose(input, picture, 1920, 1080).cropped(canvas);
    }
    return KitPreview::fitPicture(picture, canvas, width, height);
  }
};

}  // namespace

std::vector<ClipFrame> KitChatPreview::momentShot(const KitPreviews& previews, const Moment& moment, int width,
                                                  int height, int fps) {
  std::vector<ClipFrame> out;
  if (fps <= 0 || width <= 0 || height <= 0) return out;
  std::lock_guard guard(previewLock());
  const auto run = std::make_shared<MomentRun>(previews, moment);
  const double span = moment.hold ? moment.hold->attack + 3.5 + moment.hold->release : moment.duration;
  // The 0.8 s are the lead and the tail of 0.4 s each: a 2 s moment at 24 fps gives round(67.2) =
  // 67 frames.
  const int count = int(std::lround(fps * (span + 0.8)));
  for (int i = 0; i < count; ++i)
    out.push_back([run, span, i, fps, width, height](double) {
      // The closures run after momentShot has returned and released its own lock, so each takes
      // the lock again.
      std::lock_guard frameGuard(previewLock());
      const double t = double(i) / fps;
      const double m = t - 0.4;
      const bool drawn = m >= 0 && m <= span;
      return run->frame(t, t, m, drawn ? KitChatPreview::momentLevel(run->moment, m, 3.5) : 0, drawn, width, height);
    });
  return out;
}

// With attack 0.3, release 0.5 and 3.5 s held, m = 0.15 is halfway up and gives 0.5, m = 3.8 is
// still 1, and m = 4.05 is halfway down. The lower bound of 0.001 keeps a zero attack or release
// from dividing by zero.
double KitChatPreview::momentLevel(const Moment& moment, double m, double held) {
  if (!moment.hold) return 1;
  const double a = moment.hold->attack, r = moment.hold->release;
  if (m < a) return smoothstep(m / std::max(a, 0.001));
  if (m <= a + held) return 1;
  return smoothstep(1 - (m - a - held) / std::max(r, 0.001));
}

KitChatPreview::MomentClipPlan KitChatPreview::momentClipPlan(const Moment& moment) {
  MomentClipPlan plan;
  if (moment.hold) {
    // The held time fills the span up to 2.75 s but never drops below 0.8 s. Attack and release of
    // 2 s each give a span of 4.8 s, which the 4 s cap then cuts off during the release.
    plan.held = std::max(2.75 - moment.hold->attack - moment.hold->release, 0.8);
    plan.span = moment.hold->attack + plan.held + moment.hold->release;
    plan.length = std::min(plan.span + 0.65, 4.0);
    return plan;
  }
  // A long moment plays faster so that it fits 4.95 s.
  plan.span = moment.duration;
  // A 6 s moment runs at 6 / 4.95, about 1.21 times its speed, in a clip of 4.95 + 0.65 = 5.6 s.
  // The two length formulas meet at a span of 3.35 s, where both give 4 s.
  plan.speed = std::max(plan.span / 4.95, 1.0);
  plan.length = plan.span > 3.35 ? plan.span / plan.speed + 0.65 : std::min(plan.span + 0.65, 4.0);
  return plan;
}

std::vector<QImage> KitChatPreview::momentClip(const KitPreviews& previews, const Moment& moment, int width,
                                              int height) {
  std::vector<QImage> out;
  if (width <= 0 || height <= 0) return out;
  std::lock_guard guard(previewLock());
  const MomentClipPlan plan = momentClipPlan(moment);
  MomentRun run(previews, moment);
  const int count = int(std::lround(30 * plan.length));
  for (int i = 0; i < count; ++i) {
    const double t = i / 30.0;
    // The moment starts 0.3 s into the clip, and the speed applies only to its own clock; the
    // camera keeps its pace.
    const double m = (t - 0.3) * plan.speed;
    const bool drawn = m >= 0 && m <= plan.span;
    if (auto picture = run.frame(t, momentPingPong(t, plan.length), m, drawn ? momentLevel(moment, m, plan.held) : 0, drawn, width,
                                 height))
      out.push_back(std::move(*picture));
  }
  // Only a hold moment that fills the clip ends away from its first frame.
  if (moment.hold && plan.length >= 4) return KitPreview::sealLoop(out, KitPreview::clipSeam(QStringLiteral("moment")));
  // The other clips end on the plain camera, which has run back to within about a frame of its
  // start, so they loop without a blend.
  return out;
}

}  // namespace pellavo
