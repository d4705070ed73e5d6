#include "studio/widgets/StudioMotion.h"

#include "studio/widgets/Appearance.h"

#include <QDateTime>
#include <QVariantAnimation>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <mutex>
#include <numbers>
#include <utility>

namespace pellavo {
namespace {

// Process-wide: a switch of the whole process, set once by the command line or a lab before anything reads it.
std::atomic<bool> g_instant{false};
std::optional<double> g_frozenClock;

// The last frame lands exactly on the end value, not within the tolerance.
qreal settled(const Motion& m, qreal x) { return x >= 1 ? 1.0 : m.springProgress(x * m.settleSeconds()); }

}  // namespace

double Motion::springProgress(double t) const {
  if (t <= 0) return 0;
  const double omega = 2 * std::numbers::pi / std::max(response, 1e-3);
  const double zeta = damping;
  if (zeta < 1) {
    const double wd = omega * std::sqrt(1 - zeta * zeta);
    const double decay = std::exp(-zeta * omega * t);
    return 1 - decay * (std::cos(wd * t) + (zeta * omega / wd) * std::sin(wd * t));
  }
  return 1 - std::exp(-omega * t) * (1 + omega * t);
}

double Motion::settleSeconds() const {
  if (kind != Kind::spring) return duration;
  // The deviation is at most e^(−ζωt) / √(1 − ζ²); it falls below 0.001 at:
  const double omega = 2 * std::numbers::pi / std::max(response, 1e-3);
  const double zeta = std::clamp(damping, 0.05, 0.99);
  return std::log(1000.0 / std::sqrt(1 - zeta * zeta)) / (zeta * omega);
}

// QEasingCurve takes a plain function pointer, so each spring gets a slot of
// its own; the studio uses a handful, chosen by their parameters.
namespace {
constexpr int kSpringSlots = 12;
// Process-wide: the motion library's pool of springs, shared by every view that moves.
std::array<Motion, kSpringSlots> g_springSlots;
int g_springsUsed = 0;
std::mutex g_springMutex;

template <int I>
qreal slotCurve(qreal x) {
  return settled(g_springSlots[I], x);
}

template <int... I>
constexpr std::array<QEasingCurve::EasingFunction, sizeof...(I)> slotCurves(std::integer_sequence<int, I...>) {
  return {&slotCurve<I>...};
}

constexpr auto kSlotCurves = slotCurves(std::make_integer_sequence<int, kSpringSlots>());

QEasingCurve::EasingFunction springCurve(const Motion& m) {
  std::lock_guard lock(g_springMutex);
  for (int i = 0; i < g_springsUsed; ++i)
    if (g_springSlots[i].response == m.response && g_springSlots[i].damping == m.damping) return kSlotCurves[i];
  // Past the last slot its spring stands in for any other; the studio never gets there.
  if (g_springsUsed == kSpringSlots) return kSlotCurves[kSpringSlots - 1];
  g_springSlots[g_springsUsed] = m;
  return kSlotCurves[g_springsUsed++];
}
}  // namespace

QEasingCurve Motion::easing() const {
  if (kind == Kind::easeOut) return QEasingCurve(QEasingCurve::OutCubic);
  if (kind == Kind::easeInOut) return QEasingCurve(QEasingCurve::InOutQuad);
  QEasingCurve curve;
  curve.setCustomType(springCurve(*this));
  return curve;
}

void StudioMotion::setInstant(bool instant) { g_instant = instant; }

double StudioMotion::clockSeconds() {
  if (g_frozenClock) return *g_frozenClock;
  return QDateTime::currentMSecsSinceEpoch() / 1000.0;
}

void StudioMotion::setFrozenClock(std::optional<double> seconds) { g_frozenClock = seconds; }

bool StudioMotion::instant() { return g_instant || StudioAppearance::shared().reduceMotion(); }

QVariantAnimation* animate(QObject* owner, const QByteArray& key, const QVariant& from, const QVariant& to,
                           const Motion& motion, std::function<void(const QVariant&)> step) {
  const QByteArray name = "pellavoMotion_" + key;
  if (auto* running = owner->findChild<QVariantAnimation*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly)) {
    running->stop();
    running->deleteLater();
    running->setObjectName(QString());
  }
  if (StudioMotion::instant()) {
    step(to);
    return nullptr;
  }
  auto* animation = new QVariantAnimation(owner);
  animation->setObjectName(QString::fromLatin1(name));
  animation->setStartValue(from);
  animation->setEndValue(to);
  animation->setDuration(std::max(1, static_cast<int>(std::lround(motion.settleSeconds() * 1000))));
  animation->setEasingCurve(motion.easing());
  QObject::connect(animation, &QVariantAnimation::valueChanged, owner, [step](const QVariant& v) { step(v); });
  animation->start(QAbstractAnimation::DeleteWhenStopped);
  // The first frame comes with the next timer tick; until then the view
  // already stands at the start, not at the end its state now names.
  step(from);
  return animation;
}

}  // namespace pellavo
