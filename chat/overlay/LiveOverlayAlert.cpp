// The playing alert of the on-air overlay: its look's plan, resolved once per
// message, look and frame size, then a card moved in and out, or a box the
// look's script repaints at most 30 times a second.

#include "chat/overlay/LiveOverlay.h"
#include "kits/library/ItemSettings.h"
#include "kits/overlays/alerts/AlertLibrary.h"
#include "support/LogLine.h"

#include <algorithm>
#include <cmath>

namespace pellavo {

// Answers from a cache of one plan when the key matches, else asks the look's script and stores
// its answer. Nothing comes back without a look, a script or a scale above 0, or when the script
// gives no plan; none of these is stored, so the next call tries again. The result shares
// ownership of plan and look, so a caller can go on drawing with them after another alert takes
// the slot.
std::optional<LiveOverlay::Resolved> LiveOverlay::resolveAlertPlan(const Timed& alert, double scale, int width,
                                                                   int height) {
  std::shared_ptr<const AlertItem> look;
  {
    std::lock_guard guard(lock_);
    // The shared pointer is copied under the lock and keeps the look alive for the unlocked work
    // below.
    look = alertItem_;
  }
  if (!look) {
    auto current = alerts_ ? alerts_->currentLook() : std::nullopt;
    if (!current) return std::nullopt;
    look = std::make_shared<const AlertItem>(std::move(*current));
  }
  if (!look->script || !(scale > 0)) return std::nullopt;
  const QString key = alert.msg.id + QLatin1Char('|') + look->id + QLatin1Char('|') + QString::number(width) +
                      QLatin1Char('x') + QString::number(height);
  {
    std::lock_guard guard(lock_);
    if (alertPlan_ && alertPlan_->key == key) return alertPlan_->resolved;
  }
  // The script's own lock only: the overlay's lock is never held around a script call.
  const QVariantMap values = look->settingsObject(settings_ ? settings_->values(look->id) : QJsonObject());
  // The script plans in points, not pixels: a 1920-pixel width at scale 1.5 reaches it as 1280.
  auto plan = look->script->plan(alert.msg, values, width / scale, height / scale, scale);
  if (!plan) {
    if (auto error = look->script->takeError()) logLine(QStringLiteral("[uyarı] ") + look->title + QStringLiteral(": ") + *error);
    return std::nullopt;
  }
  Resolved resolved{std::make_shared<const AlertPlan>(std::move(*plan)), look};
  std::lock_guard guard(lock_);
  alertPlan_ = PlanSlot{key, resolved};
  // A kept frame is matched by elapsed time alone, so one painted for the previous plan has to go,
  // or the new alert could show it.
  freeFrame_.reset();
  return resolved;
}

LiveOverlay::AlertMotion LiveOverlay::alertMotion(const AlertPlan& plan, double e, double remaining, bool live) {
  AlertMotion m;
  // Cubic ease-out: halfway through the entrance p is already 1 - 0.5³ = 0.875. An entrance of
  // length 0 is complete at once, which also avoids dividing by 0.
  m.p = plan.enter > 0 ? 1 - std::pow(1 - std::min(std::max(e / plan.enter, 0.0), 1.0), 3) : 1;
  if (live) {
    if (e > plan.duration) {
      // With duration 5 and exit 0.5, e = 5.25 gives b = 0.5 and q = 0.875. The floor of 0.001
      // keeps the division defined for an exit of 0.
      const double b = std::clamp((e - plan.duration) / std::max(plan.exit, 0.001), 0.0, 1.0);
      m.q = 1 - std::pow(1 - b, 3);
    }
  } else if (remaining < plan.exit) {
    // Here time counts down: b is 0 when `remaining` equals the exit length and 1 when it reaches
    // 0.
    const double b = std::clamp(1 - remaining / std::max(plan.exit, 0.001), 0.0, 1.0);
    m.q = 1 - std::pow(1 - b, 3);
  }
  const double p = m.p, q = m.q, d = plan.distance, S0 = plan.startScale;
  m.scale = S0 + (1 - S0) * p;
  switch (plan.from) {
    case AlertPlan::From::top: m.dy = -(1 - p) * d; break;
    case AlertPlan::From::bottom: m.dy = (1 - p) * d; break;
    case AlertPlan::From::left: m.dx = -(1 - p) * d; break;
    case AlertPlan::From::right: m.dx = (1 - p) * d; break;
    case AlertPlan::From::none:
    case AlertPlan::From::fade: break;
    case AlertPlan::From::pop: {
      // An overshooting ease: above 1 on the way, exactly 1 at the end.
      const double c = e < 0 ? -1 : std::min(e / std::max(plan.enter, 0.001), 1.0) - 1;
      // c runs from -1 to 0, so the factor starts at 1 - 2.4 + 1.4 = 0 and ends at 1. At c = -0.5
      // it is 1.05, which takes a start scale of 0.5 to 1.025.
      m.scale = S0 + (1 - S0) * (1 + 2.4 * c * c * c + 1.4 * c * c);
      break;
    }
  }
  // The exit is added to whatever the entrance left, so an alert that leaves early moves on
  // without a jump. It travels three times the entrance distance.
  switch (plan.to) {
    case AlertPlan::To::fade: break;
    case AlertPlan::To::up: m.dy -= 3 * d * q; break;
    case AlertPlan::To::down: m.dy += 3 * d * q; break;
    case AlertPlan::To::left: m.dx -= 3 * d * q; break;
    case AlertPlan::To::right: m.dx += 3 * d * q; break;
    case AlertPlan::To::shrink: m.scale *= 1 - 0.4 * q; break;
  }
  m.opacity = (1 - q) * (plan.from == AlertPlan::From::none ? 1 : p);
  return m;
}

Picture LiveOverlay::drawAlert(const Picture& picture, const Timed& alert, double remaining, bool live, double scale,
                               int width, int height, double e) {
  const auto resolved = resolveAlertPlan(alert, scale, width, height);
  if (!resolved) return picture;
  const AlertPlan& plan = *resolved->plan;
  const double s = scale;

  const AlertMotion motion = alertMotion(plan, e, remaining, live);
  const double q = motion.q;
  // The eased exit reaches 0.999 at about nine tenths of its length, so the last tenth draws
  // nothing.
  if (q >= 0.999) return picture;

  if (const auto* free = std::get_if<AlertPlan::Free>(&plan.mode)) {
    std::optional<Picture> frame;
    std::vector<PictureText> texts;
    {
      std::lock_guard guard(lock_);
      // The absolute difference makes a step back in time repaint too, not only a step forward.
      if (freeFrame_ && std::fabs(freeFrame_->t - e) < 1.0 / 30) {
        frame = freeFrame_->image;
        texts = freeFrame_->texts;
      }
    }
    if (!frame) {
      const double t = std::min(plan.duration + plan.exit, e);
      AlertScript& script = *free->script;
      std::optional<CanvasImage> drawn;
      {
        // The script's lock is held until its words are copied, so they belong to this drawing.
        std::lock_guard guard(script.lock);
        // Drawn in frame points: the bitmap covers the box only.
        drawn = script.render(std::nullopt, false, free->box, s,
                              [&](CanvasScript&, double) { script.callDraw(free->draw->get(), t); });
        texts = script.drawnTexts;
      }
      if (!drawn) return picture;
      frame = Picture::fromImage(std::get<QImage>(*drawn));
      std::lock_guard guard(lock_);
      freeFrame_ = FreeFrame{e, *frame, texts};
    }
    const QRectF& B = free->box;
    // The box is measured down from the top, the picture up from the bottom: height 1080, scale
    // 1.5, box y 40 and height 100 give 1080 - 140 × 1.5 = 870.
    const double bx = B.x() * s, by = height - (B.y() + B.height()) * s;
    // Read by the look check until it begins to leave, not on its way out.
    if (q <= 0.001) notePictureTexts(texts, [bx, by](const RectF& b) { return b.offsetBy(bx, by); }, 1);
    // A painted box takes only the fade-out from the motion; its entrance is left to the script.
    return placeWithGlass(*frame, picture, plan.glass, false, bx, by, s, 1 - q);
  }

  const auto& card = std::get<AlertPlan::Card>(plan.mode);
  const double cw = card.size.width(), ch = card.size.height();
  const double S = motion.scale, dx = motion.dx, dy = motion.dy, opacity = motion.opacity;
  if (opacity <= 0.001) return picture;
  // Half of the width lost to scaling is added back, so the card grows around its centre: 600 wide
  // at S = 0.5 in a 1920 frame starts at 150 + 660 = 810 and ends at 1110.
  const double x = dx * s + (cw - S * cw) / 2 + (plan.x ? *plan.x * s : (width - cw) / 2);
  const double y = dy * s + (ch - S * ch) / 2 + plan.y * s;
  const Picture scaled = card.image.transformed(AffineTransform::scale(S, S));
  // y is the distance from the frame's top to the scaled card's top; this turns it into the card's
  // bottom edge in lower-left coordinates.
  const double by = height - y - S * ch;
  // Read by the look check while it stands at full strength, not while it fades in or out.
  if (opacity >= 0.999)
    notePictureTexts(card.texts, [S, x, by](const RectF& b) {
      return AffineTransform::scale(S, S).then(AffineTransform::translation(x, by)).mapRect(b);
    }, 1);
  return placeWithGlass(scaled, picture, plan.glass, true, x, by, s, opacity);
}

}  // namespace pellavo
