#pragma once
// Small helpers of views that move between two states: the colour between
// the two, and stopping a motion where it stands.

#include <QByteArray>
#include <QColor>
#include <QObject>
#include <QVariantAnimation>

namespace pellavo {

// The colour a fraction `t` of the way from `from` to `to`, mixed as
// premultiplied colour, so a faint tint turning into a solid one passes no
// brighter or darker colour than either. `t` outside 0…1 is clamped; the
// ends are the two colours exactly.
inline QColor mixed(const QColor& from, const QColor& to, double t) {
  const float u = static_cast<float>(t < 0 ? 0 : t > 1 ? 1 : t);
  if (u <= 0) return from;
  if (u >= 1) return to;
  const float fa = from.alphaF(), ta = to.alphaF();
  const float a = fa + (ta - fa) * u;
  if (a <= 0) return QColor::fromRgbF(0, 0, 0, 0);
  const auto channel = [&](float f, float v) { return (f * fa + (v * ta - f * fa) * u) / a; };
  return QColor::fromRgbF(channel(from.redF(), to.redF()), channel(from.greenF(), to.greenF()),
                          channel(from.blueF(), to.blueF()), a);
}

// Stops the run of `key` that animate() started on `owner`; its step is not
// called again.
inline void stopMotion(QObject* owner, const QByteArray& key) {
  const QString name = QString::fromLatin1("pellavoMotion_" + key);
  if (auto* running = owner->findChild<QVariantAnimation*>(name, Qt::FindDirectChildrenOnly)) {
    running->stop();
    running->setObjectName(QString());
  }
}

}  // namespace pellavo
