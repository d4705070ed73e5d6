/*
 * Draws a studio scene bottom layer first and, when asked, also describes the frame as a plan of
 * quads. Neighbouring layers that do not change are gathered into a run under one key; a layer
 * that does change ends the run. While a plan holds, layers with quads of their own can be put
 * off, and the canvas is then built only if lastMaterialize is called, which must happen before
 * the next render. Alongside, a key for the whole scene is carried upward and survives only while
 * everything drawn so far can be named by it. The switches at the top are shared by the process
 * and guarded by one lock.
 */
#include "engine/renderer/SceneRenderer.h"

#include "platform/MediaClock.h"
#include "engine/compositor/QuadRenderer.h"
#include "engine/model/CaptionPlace.h"
#include "engine/frames/SharedCI.h"
#include "support/LogLine.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace pellavo {

namespace {

// None means the variable is not set; a variable set to nothing still gives a value, which
// planDebug relies on.
std::optional<std::string_view> environment(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::optional<std::string_view>(v) : std::nullopt;
}

// Process-wide: a lock over process-wide state named on its own line of this list.
std::mutex& switchLock() {
  static std::mutex lock;
  return lock;
}
// Process-wide: a diagnostic switch of the renderer read from the command line.
std::optional<SceneRenderer::ResidentMode>& residentOverride() {
  static std::optional<SceneRenderer::ResidentMode> mode;
  return mode;
}
// Process-wide: for the same reason as above.
std::optional<bool>& planDebugOverride() {
  static std::optional<bool> on;
  return on;
}
// Process-wide: for the same reason as above.
std::optional<bool>& lazyOverride() {
  static std::optional<bool> on;
  return on;
}

// The age of a scene with no start to count from, large enough that it counts as long on show.
constexpr double kLongAgo = 1'000'000;
// In seconds: a scene not drawn for longer than this counts as newly shown when it returns.
constexpr double kShowingGap = 0.6;
constexpr size_t kMaxPlanQuads = 14;

}  // namespace

// The first field is pieces, the second bitmaps. An unset or unknown value leaves both on.
SceneRenderer::ResidentMode SceneRenderer::residentModeFor(std::optional<std::string_view> value) {
  if (!value) return {true, true};
  if (*value == "off") return {false, false};
  if (*value == "bitmaps") return {false, true};
  if (*value == "pieces") return {true, false};
  return {true, true};
}

// The environment is read once, at the first call, so later changes to it are not seen; an
// override set for testing wins until it is set back to none.
SceneRenderer::ResidentMode SceneRenderer::residentMode() {
  static const ResidentMode fromEnvironment = residentModeFor(environment("PELLAVO_RESIDENT"));
  std::lock_guard guard(switchLock());
  return residentOverride().value_or(fromEnvironment);
}

void SceneRenderer::setResidentModeForTesting(std::optional<ResidentMode> mode) {
  std::lock_guard guard(switchLock());
  residentOverride() = mode;
}

bool SceneRenderer::lazyEnabled() {
  static const bool fromEnvironment = environment("PELLAVO_LAZYCI") != std::optional<std::string_view>("off");
  std::lock_guard guard(switchLock());
  return lazyOverride().value_or(fromEnvironment);
}

void SceneRenderer::setLazyEnabledForTesting(std::optional<bool> on) {
  std::lock_guard guard(switchLock());
  lazyOverride() = on;
}

// Being set is enough to switch this on, whatever the value.
bool SceneRenderer::planDebug() {
  static const bool fromEnvironment = environment("PELLAVO_PLANDEBUG").has_value();
  std::lock_guard guard(switchLock());
  return planDebugOverride().value_or(fromEnvironment);
}

void SceneRenderer::setPlanDebugForTesting(std::optional<bool> on) {
  std::lock_guard guard(switchLock());
  planDebugOverride() = on;
}

const Picture& SceneRenderer::emptyImage() {
  static const Picture empty;
  return empty;
}

// Empty services are filled before the makers are called, since calling an empty std::function
// throws. `frames` and the content slots are taken as given: an empty slot leaves a null provider.
SceneRenderer::SceneRenderer(RendererServices s) : services(std::move(s)) {
  const RendererServices defaults = RendererServices::defaults();
  auto fill = [](auto& slot, const auto& fallback) {
    if (!slot) slot = fallback;
  };
  fill(services.makeChat, defaults.makeChat);
  fill(services.makeCaption, defaults.makeCaption);
  fill(services.makeBackgrounds, defaults.makeBackgrounds);
  fill(services.three, defaults.three);
  fill(services.personMatte, defaults.personMatte);
  fill(services.plates, defaults.plates);
  fill(services.matteEdge, defaults.matteEdge);
  fill(services.lenses, defaults.lenses);
  fill(services.looks, defaults.looks);
  fill(services.liveData, defaults.liveData);
  fill(services.paths, defaults.paths);
  chat = services.makeChat();
  caption = services.makeCaption();
  backgrounds = services.makeBackgrounds();
  for (size_t i = 0; i < content.size(); ++i) {
    if (services.makeContent[i]) content[i] = services.makeContent[i]();
  }
  deferredOps = std::make_shared<DeferredOps>();
}

SceneRenderer::~SceneRenderer() = default;

std::shared_ptr<PictureRenderer> SceneRenderer::context() const {
  if (ownContext) return ownContext;
  return SharedCI::shared().context(SharedCI::Space::srgb);
}

// Writes the shortest text that reads back as the same double, whatever the locale, so equal
// values give equal keys. 1920 becomes "1920.0" and 0.5 stays "0.5"; 100000 comes out as "1e+05"
// and gets no ".0" because of its exponent.
QString SceneRenderer::keyNumber(double value) {
  if (value == 0) value = 0;  // −0 and 0 give one key
  char text[32];
  auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  if (ec != std::errc()) return QStringLiteral("nan");
  QString s = QString::fromLatin1(text, static_cast<int>(end - text));
  if (std::isfinite(value) && std::floor(value) == value && !s.contains(u'e')) s += QLatin1String(".0");
  return s;
}

void SceneRenderer::endFrame() {
  if (backgrounds) backgrounds->sweep();
  lastPlan.reset();
}

void SceneRenderer::planMiss(const QString& reason) {
  if (!planDebug()) return;
  const double now = MediaClock::now();
  auto it = planDebugSeen.find(reason);
  // The same reason is logged again only after more than 5 s, since a miss can recur on every
  // frame.
  if (it != planDebugSeen.end() && now - *it <= 5) return;
  planDebugSeen.insert(reason, now);
  logLine(QStringLiteral("[plan] yok: ") + reason);
}

// Draws the put-off layers into the canvas in the order they were added, bottom first. The lazy
// flag is cleared before they run, so a further call returns at once and nothing is drawn twice.
void SceneRenderer::runDeferred(Frame& frame) {
  if (!frame.lazy) return;
  frame.lazy = false;
  std::vector<std::function<void()>> list = std::move(frame.ops->list);
  frame.ops->list.clear();
  // The put-off layers lie below the run gathered since: drawn now, each would
  // flush that run under itself (a name tag under the camera that fills the
  // canvas) and drop the scene key the layers after them decided on.
  std::vector<Part> runEntries = std::exchange(frame.runEntries, {});
  QString runKey = std::exchange(frame.runKey, {});
  const int runCount = std::exchange(frame.runCount, 0);
  const auto solid = std::exchange(frame.solid, std::nullopt);
  std::optional<Picture> piecePicture = std::exchange(frame.piecePicture, std::nullopt);
  const std::optional<QString> sceneKey = frame.sceneKey;
  for (auto& op : list) op();
  frame.runEntries = std::move(runEntries);
  frame.runKey = std::move(runKey);
  frame.runCount = runCount;
  frame.solid = solid;
  frame.piecePicture = std::move(piecePicture);
  frame.sceneKey = sceneKey;
}

// Gives up the quads for this frame. Without them the canvas has to hold the full picture, so what
// was put off is drawn now and later layers are drawn directly.
void SceneRenderer::dropPlan(Frame& frame) {
  frame.plan.reset();
  runDeferred(frame);
}

Picture SceneRenderer::render(const StudioScene& scene, bool withPlaceholders, double width, double height,
                              double time) {
  // 1–2: clocks and fonts.
  pieceClock = MediaClock::now();
  placeholders = withPlaceholders;
  workSize = QString::number(std::lround(width)) + QChar(0xD7) + QString::number(std::lround(height));
  const int64_t fonts = services.paths->fontGeneration();
  if (fonts != fontGeneration) {
    fontGeneration = fonts;
    textCache.clear();
  }

  // 3: scene age.
  double age = kLongAgo;
  // The fixed clocks come first. Otherwise age runs from the first drawing of an unbroken showing:
  // drawn at 5.0 and 5.5 s the scene is 0.5 s old, but a next drawing at 6.2 follows a gap of 0.7
  // and starts again at 0. Placeholder and still drawings keep the long age and leave `seen`
  // untouched.
  if (motionClock) {
    age = *motionClock;
    mediaTime = *motionClock;
  } else if (playSince) {
    age = *playSince;
    mediaTime = time;
  } else {
    mediaTime = time;
    if (!placeholders && !still) {
      Seen s = seen.value(scene.id, Seen{time, time});
      if (time - s.last > kShowingGap) s.first = time;
      s.last = time;
      seen.insert(scene.id, s);
      age = time - s.first;
    }
  }

  // 4: plan, generation, deferred operations.
  auto frame = std::make_shared<Frame>();
  if (wantsPlan && QuadRenderer::enabled()) frame->plan.emplace();
  lastPlan.reset();
  lastMaterialize = nullptr;
  retiredMaterialize_ = nullptr;
  // Makes every earlier materialize call out of date; it compares this number before drawing.
  generation += 1;
  if (deferredOps) deferredOps->list.clear();
  deferredOps = std::make_shared<DeferredOps>();
  frame->ops = deferredOps;
  // Putting layers off needs a plan, because their quads are then all that shows them.
  frame->lazy = lazyCI && frame->plan.has_value() && lazyEnabled();

  // 5–7.
  const RectF whole(0, 0, width, height);
  frame->canvas = backgroundImage(scene.background, whole, time);
  matted.clear();
  staticSceneKey.reset();
  const double scale = std::min(width, height) / 1080;

  // 8: the background opens the first run.
  if (auto key = backgroundKey(scene.background, whole)) {
    // The background moves from the canvas into the run, so that it can be baked together with the
    // unchanging layers above it. An empty scene key means everything so far can be named; none
    // means something cannot.
    frame->piecePicture = frame->canvas;
    frame->runKey = *key;
    frame->runCount = 1;
    frame->canvas = Picture();
    frame->sceneKey = QString();
    if (scene.background.kind == Background::Kind::color) {
      const RGBA& c = scene.background.color;
      // Premultiplied: full red at alpha 0.5 becomes 0.5, 0, 0, 0.5.
      frame->solid = std::array<float, 4>{float(c.r * c.a), float(c.g * c.a), float(c.b * c.a), float(c.a)};
    }
  } else if (frame->plan) {
    const auto encoded = backgrounds ? backgrounds->encoded() : std::nullopt;
    QuadTextureRef texture = encoded ? QuadTexture::make(encoded->texturePixels) : nullptr;
    // The id check makes sure that the encoded frame is the one just put on the canvas and not one
    // left from another drawing.
    if (encoded && texture && encoded->picture.id() == frame->canvas.id()) {
      Quad ground;
      ground.source = Quad::Solid{encoded->ground};
      ground.clip = encoded->rect;
      // The plan is listed bottom first, so the ground colour goes in before the kit picture that
      // covers it.
      frame->plan->push_back(ground);
      Quad kit;
      kit.source = Quad::Resident{texture};
      kit.width = texture->width();
      kit.height = texture->height();
      kit.place = AffineTransform::scale(encoded->rect.width() / texture->width(),
                                         encoded->rect.height() / texture->height())
                      .then(AffineTransform::translation(encoded->rect.minX(), encoded->rect.minY()));
      kit.clip = encoded->rect;
      frame->plan->push_back(kit);
    } else {
      planMiss(QStringLiteral("arka plan Metal dokusu değil"));
      dropPlan(*frame);
    }
  }

  // 9: layers, bottom first.
  for (const Layer& layer : scene.layers) {
    if (!layer.visible) continue;
    if (const LayerGroup* group = scene.groupWithID(layer.group); group && !group->visible) continue;
    // Written as a negation so that a NaN opacity skips the layer as well.
    if (!(layer.opacity > 0.001)) continue;
    // Captions rise clear of the scene's texts, whichever was placed or added last.
    const NRect f = layer.kind.is<LayerKind::Caption>() ? captionClearFrame(layer.frame, scene) : layer.frame;
    // Layer frames count y from the top, the canvas from the bottom: y 0.1 with height 0.2 on 1080
    // lines gives a lower edge at 0.7 × 1080 = 756.
    const RectF rect(f.x * width, (1 - f.y - f.h) * height, f.w * width, f.h * height);
    if (auto key = staticKey(layer, rect, scale)) {
      // A layer under one pixel adds nothing to the run or its key, and does not break the run
      // either.
      if (rect.width() >= 1 && rect.height() >= 1) {
        frame->runEntries.push_back(LayerPart{layer, rect});
        frame->runCount += 1;
        frame->runKey += QLatin1Char('|') + *key;
      }
      continue;
    }
    // A camera or screen whose source sent nothing new draws what it drew
    // last time, so it keeps the whole-scene key, placed where it is drawn.
    std::optional<QString> keptSceneKey;
    if (frame->sceneKey) {
      if (auto key = sourceKey(layer, rect, scale))
        keptSceneKey = *frame->sceneKey + frame->runKey + QStringLiteral("|") + *key + QLatin1Char('#');
    }
    const bool isChat = layer.kind.is<LayerKind::Chat>();
    const bool settledChat = isChat && !layer.motion && !layer.enter && chat && chat->settledKey();
    // Standing caption words keep the whole-scene key too. Their picture
    // changes with every word, so the caption stays a live layer instead of
    // joining the run: a baked piece of the run per word would fill the pieces.
    std::optional<QString> belowCaption;
    if (frame->sceneKey && layer.kind.is<LayerKind::Caption>() && !layer.motion && !layer.enter)
      belowCaption = *frame->sceneKey + frame->runKey;
    if (frame->lazy && frame->plan && rect.width() >= 1 && rect.height() >= 1) {
      if (auto quads = mediaQuads(layer, rect, scale, age, width, height, time)) {
        // The run lies below this layer, so it must go out before the layer's quads are added.
        // Flushing can also cost the frame its plan or its laziness, hence both are asked again
        // below.
        flushRun(*frame, scale, width, height);
        frame->sceneKey.reset();
        if (frame->plan) frame->plan->insert(frame->plan->end(), quads->begin(), quads->end());
        if (frame->lazy) {
          // A raw pointer: the frame owns its operations, and they only run through it.
          frame->ops->list.push_back([this, layer, rect, scale, time, age, width, height, f = frame.get()] {
            drawLayer(layer, false, rect, scale, time, age, width, height, *f);
          });
        } else {
          // Passed false, as when put off, because the layer's quads are already in the plan; the
          // drawing here is for the canvas alone.
          drawLayer(layer, false, rect, scale, time, age, width, height, *frame);
        }
        if (keptSceneKey) frame->sceneKey = keptSceneKey;
        continue;
      }
    }
    // Chat and captions draw their quads without reading the scene below, so
    // the put-off layers under them stay put off: drawn now, they would be
    // drawn twice a frame, as pictures here and as quads by the frame engine.
    const bool readsNothingBelow = isChat || layer.kind.is<LayerKind::Caption>();
    if (!(frame->lazy && frame->plan && readsNothingBelow)) runDeferred(*frame);
    drawLayer(layer, frame->plan.has_value(), rect, scale, time, age, width, height, *frame);
    // A changing layer ends the whole-scene key, unless one of the cases below can name what it
    // drew.
    if (!settledChat) frame->sceneKey.reset();
    if (keptSceneKey) frame->sceneKey = keptSceneKey;
    if (belowCaption && caption) {
      // Asked after the drawing: this frame's words decide whether they stand.
      if (auto key = caption->settledKey())
        frame->sceneKey = *belowCaption + QStringLiteral("|c") + layerKeyBase(layer, rect, scale) + QLatin1Char('|') +
                          *key + QLatin1Char('#');
    }
  }

  // 10: the last run.
  std::optional<QString> wholeScene;
  // Read before the flush, while the run's key still stands for the layers gathered last.
  if (frame->sceneKey) wholeScene = *frame->sceneKey + frame->runKey;
  flushRun(*frame, scale, width, height);

  // 11–12.
  if (frame->plan && frame->plan->size() > kMaxPlanQuads) {
    // Counted after the last flush, which may itself add to the plan. 14 quads still pass; with 15
    // the frame is drawn as a picture instead.
    planMiss(QString::number(frame->plan->size()) + QStringLiteral(" dörtgen"));
    dropPlan(*frame);
  }
  if (frame->plan) lastPlan = QuadPlan{*frame->plan};
  if (wholeScene) {
    // Size and placeholder mode are part of the key, as the same layers give another picture when
    // either differs: "1920.0x1080.0|false|" and then the scene.
    staticSceneKey = keyNumber(width) + QLatin1Char('x') + keyNumber(height) + QLatin1Char('|') +
                     (placeholders ? QLatin1String("true") : QLatin1String("false")) + QLatin1Char('|') +
                     *wholeScene;
  }

  // 13.
  frameCount += 1;
  if (frameCount % 300 == 0) housekeep(time);

  // 14–15.
  Picture result;
  if (frame->lazy) {
    // The frame's settings are copied because the owner may change them before the closure runs,
    // and `placeholders` is cleared at the end of this very call. The closure shares ownership of
    // the frame, which keeps the put-off operations and their raw pointer to it valid.
    const int64_t gen = generation;
    const bool framePlaceholders = placeholders;
    const double frameMediaTime = mediaTime;
    const bool frameStill = still;
    const auto framePlaySince = playSince;
    const auto frameMotionClock = motionClock;
    lastMaterialize = [this, gen, framePlaceholders, frameMediaTime, frameStill, framePlaySince, frameMotionClock,
                       frame, whole] {
      return materialize(gen, framePlaceholders, frameMediaTime, frameStill, framePlaySince, frameMotionClock, frame,
                         whole);
    };
    result = emptyImage();
  } else {
    result = frame->canvas.cropped(whole);
  }
  placeholders = false;
  return result;
}

// Builds the canvas of a lazy frame from its put-off layers, under the clocks and modes it was
// rendered with. Once another render has begun, it logs and answers an empty picture. A repeated
// call for the same frame finds nothing left to draw and crops the canvas again.
Picture SceneRenderer::materialize(int64_t gen, bool framePlaceholders, double frameMediaTime, bool frameStill,
                                   std::optional<double> framePlaySince, std::optional<double> frameMotionClock,
                                   std::shared_ptr<Frame> frame, const RectF& rect) {
  if (generation != gen) {
    logLine("[plan] eski çizim kurulamaz");
    return Picture();
  }
  const double savedMediaTime = mediaTime;
  const bool savedStill = still;
  const auto savedPlaySince = playSince;
  const auto savedMotionClock = motionClock;
  mediaTime = frameMediaTime;
  placeholders = framePlaceholders;
  still = frameStill;
  playSince = framePlaySince;
  motionClock = frameMotionClock;
  runDeferred(*frame);
  mediaTime = savedMediaTime;
  still = savedStill;
  playSince = savedPlaySince;
  motionClock = savedMotionClock;
  // This call usually runs from inside lastMaterialize, so destroying that closure here would free
  // what it is still using. It is set aside instead, and the next render lets it go.
  retiredMaterialize_ = std::exchange(lastMaterialize, nullptr);
  return frame->canvas.cropped(rect);
}

}  // namespace pellavo
