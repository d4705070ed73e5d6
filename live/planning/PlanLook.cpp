/*
 * Decides whether a plan can be started at this moment and draws the buttons that offer it.
 * showPlanStart asks planStartProblem and turns the answer into the button's enabled state and
 * tooltip, so both come from one check. The two button classes take their size from buttonSize and
 * paint themselves from QAbstractButton's text, pressed state and enabled flag.
 */
#include "live/planning/PlanLook.h"

#include "live/golive/LiveCenter.h"
#include "platform/gfx/UiFont.h"
#include "platforms/feeds/StreamPlan.h"
#include "studio/widgets/LookPainting.h"
#include "support/Localized.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace pellavo {

namespace {

// Measures with the font and weight both paintEvent methods draw with, so a change there has to be
// made here too. The width is rounded up before the padding is added: text 70.2 wide gives 71 + 24
// = 95.
QSize buttonSize(const QString& text) {
  const double w = QFontMetricsF(gfx::uiFont(12.5, gfx::UiWeight::medium)).horizontalAdvance(text);
  return QSize(int(std::ceil(w)) + 24, 26);
}

}  // namespace

// The first obstacle wins: a running broadcast, then an empty target list, then the first target
// in plan order whose account is not ready.
std::optional<QString> planStartProblem(const StreamPlan& plan, const LiveCenter& lc) {
  if (!lc.broadcast().phase().isIdle()) return localized("Yayın sürerken başka bir plan başlatılamaz");
  const QList<Platform> targets = plan.targets();
  if (targets.isEmpty()) return localized("Bu planda hedef yok: Düzenle ile bir hedef seç");
  for (Platform p : targets)
    if (!lc.destinations().account(p).isReady())
      return localized("Bu planı başlatmak için %@ bağlantısını tamamla", displayName(p));
  return std::nullopt;
}

void showPlanStart(QWidget& button, const StreamPlan& plan, const LiveCenter& lc) {
  const auto problem = planStartProblem(plan, lc);
  button.setEnabled(!problem);
  QStringList names;
  for (Platform p : plan.targets()) names.append(displayName(p));
  // With no targets the joined names are empty, but then problem holds a text and that is shown
  // instead.
  button.setToolTip(problem.value_or(localized("Yayını bu planın hedeflerinde başlatır: %@", names.join(QStringLiteral(", ")))));
}

TintButton::TintButton(const QString& title, QColor tint, QWidget* parent) : QAbstractButton(parent), tint_(tint) {
  setText(title);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize TintButton::sizeHint() const { return buttonSize(text()); }

void TintButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setOpacity(!isEnabled() ? 0.4 : isDown() ? 0.8 : 1);
  look::fillRounded(p, QRectF(rect()), 7, tint_);
  p.setPen(Qt::white);
  p.setFont(gfx::uiFont(12.5, gfx::UiWeight::medium));
  p.drawText(rect(), Qt::AlignCenter, text());
}

PlainButton::PlainButton(const QString& title, QWidget* parent) : QAbstractButton(parent) {
  setText(title);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize PlainButton::sizeHint() const { return buttonSize(text()); }

void PlainButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  // Pressing is shown by the stronger fill below, so the opacity only tells disabled from enabled.
  p.setOpacity(!isEnabled() ? 0.4 : 1);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  look::fillRounded(p, r, 7, labelTone(a, isDown() ? 0.16 : 0.09));
  look::strokeInside(p, r, 7, labelTone(a, 0.1), 1);
  p.setPen(Palette::primary(a));
  p.setFont(gfx::uiFont(12.5, gfx::UiWeight::medium));
  p.drawText(rect(), Qt::AlignCenter, text());
}

}  // namespace pellavo
