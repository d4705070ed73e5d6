#pragma once
// The standard motions. A spring is a damped oscillator's progress (0 → 1)
// over time, given by its response (the undamped period) and damping fraction;
// it drives a QVariantAnimation through a custom easing curve.

#include <QByteArray>
#include <QEasingCurve>
#include <QVariant>

#include <functional>
#include <optional>

class QObject;
class QVariantAnimation;

namespace pellavo {

struct Motion {
  enum class Kind { spring, easeOut, easeInOut };
  Kind kind = Kind::spring;
  double response = 0.28;  // spring: seconds
  double damping = 0.86;   // spring: fraction of critical damping
  double duration = 0.14;  // ease-out and ease-in-out: seconds

  // The spring's progress at `t` seconds after the start (overshoots when underdamped).
  double springProgress(double t) const;
  // How long the animation runs: a spring until it stays within 0.1 % of its end.
  double settleSeconds() const;
  // Progress at a fraction 0…1 of settleSeconds().
  QEasingCurve easing() const;
};

struct StudioMotion {
  static constexpr Motion snappy{Motion::Kind::spring, 0.28, 0.86, 0};
  static constexpr Motion smooth{Motion::Kind::spring, 0.4, 0.88, 0};
  static constexpr Motion quick{Motion::Kind::easeOut, 0, 0, 0.14};
  static constexpr Motion press{Motion::Kind::spring, 0.2, 0.75, 0};

  // One switch for the process: every motion jumps to its end (tests, snapshots).
  static void setInstant(bool instant);
  static bool instant();

  // Wall-clock seconds that continuous animations (rings, waves, dots) draw
  // from; the same value on every view, so two rings turn in step. A frozen
  // clock makes their pictures repeatable.
  static double clockSeconds();
  static void setFrozenClock(std::optional<double> seconds);
};

// Runs `step` with values from `from` to `to` along `motion`, owned by `owner`
// (the previous run of the same key on the owner stops); `step(from)` runs at
// once. With motion off it calls `step(to)` once, at once, and returns nullptr.
QVariantAnimation* animate(QObject* owner, const QByteArray& key, const QVariant& from, const QVariant& to,
                           const Motion& motion, std::function<void(const QVariant&)> step);

}  // namespace pellavo
