// Drawing the moments: the fired moment (or the one it replaced, for older
// picture times), then every hold from the oldest up, each as one pose.
#include "onair/moments/engine/MomentEngine.h"

#include "kits/library/MomentMods.h"
#include "kits/shader/KitShader.h"
#include "vision/tracking/BodyTracker.h"
#include "vision/tracking/FrameHistory.h"
#include "vision/faces/FaceTracker.h"
#include "engine/frames/SharedCI.h"

#include <algorithm>
#include <cmath>

namespace pellavo::MomentEngine {

namespace {

// Lands in 0 up to 1 for negative input too: -0.25 gives 0.75. The shake relies on this, since a
// sine is often negative.
double frac(double x) { return x - std::floor(x); }

// Edge pixels are stretched outwards before the step, so a blur or a shifted picture finds colour
// beyond the border instead of transparency; the crop then brings back the finite frame.
Picture clampedStep(const Picture& picture, const RectF& full, const std::function<Picture(const Picture&)>& step) {
  return step(picture.clampedToExtent()).cropped(full);
}

PictureColorMatrix channelMatrix(double r, double g, double b) {
  PictureColorMatrix m;
  m.m = {{{r, 0, 0, 0}, {0, g, 0, 0}, {0, 0, b, 0}, {0, 0, 0, 1}}};
  return m;
}

}  // namespace

// The holds are copied under the lock and drawn from the copies, so drawing and the call to
// setHeld run with the lock free. Only the wide picture ends timed holds and erases fallen ones;
// the tall one just reads the state.
Picture Engine::process(const Picture& picture, bool tall, std::optional<Face> tallFace,
                        const std::optional<QString>& sceneName, int width, int height, double now) {
  Picture out = renderActive(picture, tall, tallFace, sceneName, width, height, now);
  std::vector<std::pair<QString, Sustained>> entries;
  {
    std::lock_guard guard(lock_);
    for (const auto& [id, s] : sustained_) entries.emplace_back(id, s);
  }
  // The map is ordered by id, so the copies are sorted by start time; holds with equal starts stay
  // in id order.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return a.second.start < b.second.start; });
  for (auto& [id, s] : entries) {
    // The planned end is passed on rather than `now`, which may already be later. `s` is a copy,
    // so this picture is still drawn with the holders it had before the call.
    if (!tall && s.until && now >= *s.until) setHeld(id, false, QStringLiteral("süreli"), std::nullopt, *s.until);
    // For a picture time before the press, a hold rising from nothing isn't drawn. One that had a
    // level left goes on, and the clamp below keeps it at `from`.
    if (s.from <= 0 && s.edge > now) continue;
    const double elapsed = std::max(now - s.edge, 0.0);
    // The level runs linearly from `from` since the last edge. Rising from 0 with attack 0.2, it
    // is 0.5 after 0.1 s; falling from 1 with release 0.4, it is 0.75 after 0.1 s. The 0.01 floor
    // prevents a division by zero.
    const double L = s.holders.empty() ? s.from - elapsed / std::max(s.hold.release, 0.01)
                                       : std::min(s.from + elapsed / std::max(s.hold.attack, 0.01), 1.0);
    if (s.holders.empty() && L <= 0) {
      if (!tall) {
        std::lock_guard guard(lock_);
        const auto it = sustained_.find(id);
        // The hold may have been pressed again since it was copied, so the stored entry must
        // itself have no holder and have fallen to zero before it is erased.
        if (it != sustained_.end() && it->second.holders.empty() &&
            it->second.from <= std::max(now - it->second.edge, 0.0) / std::max(it->second.hold.release, 0.01))
          sustained_.erase(it);
      }
      continue;
    }
    // Smoothstep eases both ends of the ramp: level 0.25 becomes about 0.156, while 0.5 stays 0.5.
    const double k = L * L * (3 - 2 * L);
    PoseInput input;
    input.pose = s.moment.pose(std::max(now - s.start, 0.0));
    if (k < 0.999) input.pose = input.pose.scaled(k);
    input.pose.freeze = false;
    if (!s.moment.stamp && s.stamp) input.pose.stampAlpha = k;
    input.stamp = s.stamp;
    input.moment = &s.moment;
    input.t = std::max(now - s.start, 0.0);
    input.seed = s.start;
    input.strength = k;
    input.values = settingValues(s.moment);
    input.more = shaderMore(s.moment.shader.get(), input.pose, tall, now, width, height);
    input.text = textValue(s.moment, sceneName);
    // Each hold draws onto the result of the one before, so the newest ends up on top.
    out = renderPose(input, out, width, height);
  }
  return out;
}

// Draws the fired moment for the picture time `now`, or returns the picture untouched when none
// covers it. Play state is copied under short locks, so each later write first checks by start
// time that the same moment is still active. The wide picture alone drops finished or replaced
// moments.
Picture Engine::renderActive(const Picture& picture, bool tall, std::optional<Face> tallFace,
                             const std::optional<QString>& sceneName, int width, int height, double now) {
  std::optional<Active> active;
  {
    std::lock_guard guard(lock_);
    active = active_;
  }
  if (!active) return picture;
  Active drawn;
  bool isReplaced = false;
  std::optional<Face> face;
  // Picture times can lag behind a trigger. If the new moment starts at 10.0, a picture for 9.9
  // still shows the replaced one, provided that had started by then.
  if (active->start > now) {
    std::optional<Replaced> replaced;
    {
      std::lock_guard guard(lock_);
      replaced = replaced_;
    }
    if (!replaced || replaced->a.start > now) return picture;
    drawn = replaced->a;
    isReplaced = true;
  } else {
    drawn = *active;
    if (!tall) {
      std::lock_guard guard(lock_);
      if (active_ && active_->start == drawn.start) replaced_.reset();
    }
  }
  const double d = now - drawn.start;
  // The end is exclusive: at exactly `duration` the moment is over. A replaced moment that has run
  // out clears nothing, because the active one is still to come.
  if (d >= drawn.moment.duration) {
    if (!tall && !isReplaced) {
      bool cleared = false;
      {
        std::lock_guard guard(lock_);
        if (active_ && active_->start == drawn.start) {
          active_.reset();
          held_.reset();
          heldTall_.reset();
          replaced_.reset();
          cleared = true;
        }
      }
      // The flag carries the decision out of the locked block, so the face tracker is called
      // without holding the lock.
      if (cleared && !quiet_) FaceTracker::shared().setPaused(false);
    }
    return picture;
  }
  PoseInput input;
  input.pose = drawn.moment.pose(d);
  if (!tall) {
    face = drawn.face;
  } else {
    std::lock_guard guard(lock_);
    if (!isReplaced) {
      // The first tall picture of a moment fixes its face, keyed by start time; later ones reuse
      // it even if they bring another face. A new start also discards the tall frame frozen for
      // the previous moment.
      if (tallFace_ && tallFace_->first == drawn.start) {
        face = tallFace_->second;
      } else {
        tallFace_ = std::make_pair(drawn.start, tallFace);
        heldTall_.reset();
        face = tallFace;
      }
    } else {
      // Once the stored tall face belongs to another start, the replaced moment falls back on the
      // face it was fired with.
      face = tallFace_ && tallFace_->first == drawn.start ? tallFace_->second : drawn.face;
    }
  }
  Picture source = picture;
  // The first picture that arrives while the pose freezes is kept and reused as the source from
  // then on, separately for wide and tall. If the replaced moment is already gone there is no
  // slot, and the current picture is used.
  if (input.pose.freeze) {
    std::lock_guard guard(lock_);
    std::optional<Picture>* slot = nullptr;
    if (!isReplaced) slot = tall ? &heldTall_ : &held_;
    else if (replaced_ && replaced_->a.start == drawn.start) slot = tall ? &replaced_->heldTall : &replaced_->held;
    if (slot) {
      if (!*slot) *slot = picture;
      source = **slot;
    }
  }
  if (!drawn.moment.stamp && drawn.stamp) {
    const double t = d, D = drawn.moment.duration;
    // The stamp stays invisible for 0.08 s and is full at 0.20 s. In a moment of 2 s it begins to
    // fade at 1.68 s and is gone at 1.90 s.
    const double fadeIn = t < 0.08 ? 0 : std::min((t - 0.08) / 0.12, 1.0);
    const double fadeOut = t < D - 0.32 ? 1 : 1 - std::min((t - (D - 0.32)) / 0.22, 1.0);
    input.pose.stampAlpha = fadeIn * fadeOut;
    // `p` runs from -1 to 0 over 0.24 s. The cubic takes the scale from 0.6 to slightly past full
    // size, about 1.03 near 0.23 s, and settles at 1 by 0.32 s.
    const double p = t < 0.08 ? -1 : std::min((t - 0.08) / 0.24, 1.0) - 1;
    input.pose.stampScale = 0.6 + 0.4 * (1 + 2.4 * p * p * p + 1.4 * p * p);
  }
  input.face = face;
  input.stamp = drawn.stamp;
  input.moment = &drawn.moment;
  input.t = d;
  input.seed = drawn.seed;
  input.strength = 1;
  input.values = settingValues(drawn.moment);
  input.more = shaderMore(drawn.moment.shader.get(), input.pose, tall, now, width, height);
  input.text = textValue(drawn.moment, sceneName);
  return renderPose(input, source, width, height);
}

std::optional<KitMore> Engine::shaderMore(const KitShader* shader, const Moment::Pose& pose, bool tall, double now,
                                          int width, int height) {
  if (!shader || !shader->extended()) return std::nullopt;
  KitMore more;
  if (tall) return more;
  BodyTracker* bodies = tracker;
  if (bodies) {
    if (shader->needsFace() || shader->needsHands())
      bodies->want(shader->needsFace() ? std::optional(now + 0.5) : std::nullopt,
                   shader->needsHands() ? std::optional(now + 0.5) : std::nullopt);
    more = bodies->current(now);
  }
  // Must come after the tracker's result, which replaces `more` as a whole. There are three slots
  // here even without a history; they then stay empty.
  more.past.assign(3, std::nullopt);
  if (shader->needsPast() && history) {
    const RectF rect(0, 0, width, height);
    for (int k = 0; k < 3; ++k) more.past[k] = history->frame(pose.past[k], now, rect);
  }
  return more;
}

std::optional<KitTextAtlas::Request> Engine::textValue(const Moment& moment,
                                                        const std::optional<QString>& sceneName) const {
  if (!moment.shader || !moment.shader->usesText()) return std::nullopt;
  std::optional<KitTextValue> value;
  {
    std::lock_guard guard(lock_);
    // A stored text for this moment's id goes first; if there is none, or it yields no value, the
    // moment's own settings supply the text.
    if (const auto it = texts_.find(moment.id); it != texts_.end()) value = kitTextValueFromJson(it->second);
  }
  if (!value) value = KitSetting::textValue(moment.settings, QJsonObject());
  if (!value) return std::nullopt;
  return KitTextAtlas::Request{value->resolvedText(sceneName), value->font, value->size};
}

// Applies the pose in a fixed order from the picture up: censoring, colour, movement, split, blur,
// shader, vignette, bars, overlay, flash and finally the stamp. Later steps cover or change what
// earlier ones drew, so reordering them changes the look.
Picture Engine::renderPose(const PoseInput& input, const Picture& incoming, int width, int height) const {
  const double W = width, H = height;
  // Pixel amounts are meant for a short side of 1080 and scale with it, so 1920×1080 and 1080×1920
  // both give 1, and 1280×720 gives about 0.67.
  const double s = std::min(W, H) / 1080.0;
  const RectF full{0, 0, W, H};
  Moment::Pose pose = input.pose;
  std::optional<StampStyle> style = input.moment ? input.moment->stampStyle : std::nullopt;
  const MomentMods* modsPtr = nullptr;
  std::optional<MomentMods> mods;
  if (input.moment) mods = MomentMods::make(input.moment->settings, input.values);
  if (mods) {
    modsPtr = &*mods;
    pose = pose.modded(*mods);
    if (mods->textColor || mods->textOutline) {
      if (!style) style = StampStyle{};
      if (mods->textColor) style->color = RGBA{(*mods->textColor)[0], (*mods->textColor)[1], (*mods->textColor)[2], 1};
      if (mods->textOutline)
        style->outline = RGBA{(*mods->textOutline)[0], (*mods->textOutline)[1], (*mods->textOutline)[2], 1};
    }
  }
  Picture picture = incoming;
  const std::optional<Face>& face = input.face;

  if (pose.censor) {
    const QPointF c = face ? face->center : QPointF(0.5, 0.55);
    const QSizeF z = face ? face->size : QSizeF(0.2, 0.36);
    // The box is widened around the face and cut to the frame. A face of 0.2 × 0.36 on 1920×1080
    // gives about 480 × 505 pixels, with blocks of 480 / 9, about 53 pixels.
    const double rw = z.width() * W * 1.25, rh = z.height() * H * 1.3;
    const double x0 = std::max(c.x() * W - rw / 2, 0.0), y0 = std::max(c.y() * H - rh / 2, 0.0);
    const double x1 = std::min(c.x() * W + rw / 2, W), y1 = std::min(c.y() * H + rh / 2, H);
    const RectF region{x0, y0, x1 - x0, y1 - y0};
    // A face outside the frame can leave a negative width or height after the cut, which this
    // skips.
    if (region.width() > 4 && region.height() > 0) {
      const Picture pix = picture.clampedToExtent().pixellated({x0, y0}, std::max(region.width() / 9, 8.0)).cropped(region);
      picture = pix.compositedOver(picture);
    }
  }
  if (pose.gray > 0.001) picture = picture.colorControls(1 - pose.gray, 0, 1);
  const double a = pose.tint[3];
  if (a > 0.001 || pose.dim > 0.001) {
    // Each channel moves from 1 towards its tint by `a`, then is dimmed. Tint 0.5 at strength 0.5
    // with dim 0.2 gives 0.75 × 0.8 = 0.6.
    const double m = 1 - pose.dim;
    picture = picture.colorMatrix(channelMatrix(((pose.tint[0] - 1) * a + 1) * m, ((pose.tint[1] - 1) * a + 1) * m,
                                                ((pose.tint[2] - 1) * a + 1) * m));
  }
  PointF centre{W / 2, H / 2};
  // Focus counts y from the top and is flipped here; a face already counts from the bottom. Focus
  // wins over the face, and the frame's middle serves when both are missing.
  if (pose.focus) centre = {pose.focus->x * W, (1 - pose.focus->y) * H};
  else if (face) centre = {face->center.x() * W, face->center.y() * H};
  double dx = 0, dy = 0;
  if (pose.shake > 0.01) {
    // The offset changes 30 times a second and depends only on seed and time, so the same moment
    // shakes the same way when drawn again. Each axis stays within `shake` scaled pixels either
    // way.
    const double n = std::floor(30 * input.t) * 127.1;
    dx = s * pose.shake * 2 * (frac(std::sin(input.seed * 311.7 + n) * 43758.5453) - 0.5);
    dy = s * pose.shake * 2 * (frac(std::sin((input.seed + 7.3) * 311.7 + n) * 43758.5453) - 0.5);
  }
  if (pose.zoom != 1 || pose.rotate != 0 || dx != 0 || dy != 0) {
    // Zoom and rotation turn around `centre` because it is moved to the origin first. The shake is
    // added on the way back, so zoom doesn't enlarge it.
    const AffineTransform t = AffineTransform::translation(-centre.x, -centre.y)
                                  .then(AffineTransform::scale(pose.zoom, pose.zoom))
                                  .then(AffineTransform::rotation(pose.rotate))
                                  .then(AffineTransform::translation(centre.x + dx, centre.y + dy));
    picture = clampedStep(picture, full, [&](const Picture& p) { return p.transformed(t); });
  }
  if (pose.split > 0.3) {
    // Red pulled right and blue left of the clamped picture, added onto green
    // in place: one pass instead of three single-channel copies and their sums.
    picture = picture.colorSplit(pose.split * s).cropped(full);
  }
  if (pose.blur > 0.3) {
    const double sigma = pose.blur * s;
    picture = clampedStep(picture, full, [&](const Picture& p) { return p.gaussianBlurred(sigma); });
  }
  if (input.moment && input.moment->shader && pose.fx > 0.002) {
    std::shared_ptr<PictureRenderer> renderer = shaderRenderer;
    if (!renderer) renderer = SharedCI::shared().context(SharedCI::Space::srgb);
    if (renderer) {
      const Picture out = input.moment->shader->apply(picture, input.more ? &*input.more : nullptr, input.values,
                                                      input.text, full, input.t, pose.fx, pose.fxP, audioLevel(),
                                                      *renderer);
      // A faint shader fades in over the picture instead of popping on.
      if (pose.fx < 0.08) {
        // At 0.04 the mix is half picture, half shader, reaching the full shader output at 0.08.
        const Picture dissolved = picture.dissolved(out, pose.fx / 0.08);
        picture = dissolved.isEmpty() ? out : dissolved.cropped(full);
      } else {
        picture = out;
      }
    }
  }
  if (pose.vignette > 0.001)
    picture = picture.vignetted(centre, std::max(W, H) * 0.85, pose.vignette, 0.7).cropped(full);
  if (pose.bars > 0.001) {
    // At full strength each bar takes 11.5% of the height, about 124 pixels of 1080.
    const double h = 0.115 * H * pose.bars;
    const Picture black = Picture::color(PictureColor::black());
    picture = black.cropped({0, 0, W, h}).compositedOver(picture);
    picture = black.cropped({0, H - h, W, h}).compositedOver(picture);
  }
  if (input.moment && input.moment->overlay)
    picture = input.moment->overlay->render(picture, modsPtr, full, input.t, input.strength);
  if (pose.flash > 0.004)
    picture = Picture::color(PictureColor{1, 1, 1, 1}).multipliedAlpha(std::min(pose.flash, 1.0)).cropped(full).compositedOver(picture);
  if (pose.stampAlpha > 0.004 && input.stamp && !input.stamp->isEmpty()) {
    // The width limit is whichever is smaller: 1700 of about 1766 on 1920×1080, but about 994 on
    // 1080×1920.
    const Picture image = stampImage(*input.stamp, style, s, std::min(0.92 * W, 1700 * s));
    if (!image.isEmpty()) {
      double y;
      if (style && style->place) {
        // A style's own place counts from the top and is flipped; the shared height is used as it
        // stands and read under the lock, since other threads may set it.
        y = 1 - *style->place;
      } else {
        std::lock_guard guard(lock_);
        y = stampY_;
      }
      const RectF e = image.extent();
      // The caption is centred on the origin before scaling, so it grows around its own middle and
      // not from a corner.
      Picture placed = image.transformed(AffineTransform::translation(-(e.x() + e.width() / 2), -(e.y() + e.height() / 2))
                                             .then(AffineTransform::scale(pose.stampScale, pose.stampScale))
                                             .then(AffineTransform::translation(W / 2, y * H)));
      if (pose.stampAlpha < 0.999) placed = placed.multipliedAlpha(pose.stampAlpha);
      picture = placed.compositedOver(picture).cropped(full);
      if (pictureTextsKept()) {
        PictureText run = stampLetters(*input.stamp, style, s);
        const RectF at = placed.extent().intersected(full);
        // The noted box is cut to the frame, and size and opacity take on the pose's scale and
        // fade, so the record matches the caption as drawn.
        run.box = QRectF(at.minX(), at.minY(), at.width(), at.height());
        run.size *= pose.stampScale;
        run.color.setAlphaF(float(run.color.alphaF() * std::min(pose.stampAlpha, 1.0)));
        if (run.ground) run.ground->setAlphaF(float(run.ground->alphaF() * std::min(pose.stampAlpha, 1.0)));
        notePictureText(std::move(run));
      }
    }
  }
  return picture.cropped(full);
}

}  // namespace pellavo::MomentEngine
