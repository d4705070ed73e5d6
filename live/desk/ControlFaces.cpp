/*
 * Builds and paints the buttons of the live controls: a face with symbol, title and optional
 * meter, followed in the split kinds by a divider and a chevron, all on one painted capsule. New
 * state enters through LiveControl::setSpec, which stores it and hands it on to the face and the
 * chevron. The face derives its fixed width from the state, so each change also resizes it and
 * places the meter again. Meter placement and label painting compute the same offsets separately
 * and have to be changed together.
 */
#include "live/desk/ControlFaces.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "studio/sidepanel/StageLevel.h"
#include "support/Localized.h"

#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace pellavo {

namespace {

// The chevron's size and LiveControl's fixed height repeat this 34 as a literal, so a new height
// has to be set there as well.
constexpr double kHeight = 34;
constexpr double kIcon = 16;
constexpr double kTitleMeterWidth = 46, kTitleMeterHeight = 2.5;
constexpr double kIconMeterHeight = 2;

QFont titleFont() { return gfx::uiFont(12, gfx::UiWeight::semibold); }

QColor foreground(bool alarm, Appearance a) { return alarm ? QColor(Qt::white) : Palette::primary(a); }

}  // namespace

// The stage's level bar, two points wide once it shows signal.
MeterBarLook controlMeterLook() { return StageLevel::lookFor(2); }

ControlFace::ControlFace(const ControlSpec& spec, bool withLevel, bool trailingInset, QWidget* parent)
    : PressButton(0.97, parent), spec_(spec), symbol_(this, spec.symbol), withLevel_(withLevel),
      extraTrailing_(trailingInset) {
  // The closure looks up spec_ on each call, so a later setSpec changes the level source without a
  // new meter. Without a source it reads -90.
  meter_ = new MeterBar([this] { return spec_.level ? spec_.level() : -90.0f; }, controlMeterLook(), this);
  setSpec(spec);
}

void ControlFace::setSpec(const ControlSpec& spec) {
  spec_ = spec;
  symbol_.set(spec.symbol);
  setToolTip(spec_.help);
  setAccessibleName(spec_.title);
  // Three conditions must hold: the control kind allows a meter, the spec supplies a level and
  // there is no alarm.
  meter_->setVisible(withLevel_ && spec_.level && !spec_.alarm);
  setFixedSize(sizeHint());
  // An unchanged size brings no resize event, so the meter is placed here and not left to
  // resizeEvent alone.
  placeMeter();
  update();
}

// A titled face with the extra inset ends in 10 + 2 = 12, equal to its leading space. Compact
// faces stay at 9 either way.
double ControlFace::trailing() const { return (spec_.compact ? 9 : 10) + (extraTrailing_ ? (spec_.compact ? 0 : 2) : 0); }

// A compact face is 11 + 16 + 9 = 36 wide. A titled one without the extra inset is 12 + 16 + 7 +
// 10 = 45 plus the title, rounded up so the text isn't cut.
QSize ControlFace::sizeHint() const {
  double w = leading() + kIcon;
  if (!spec_.compact) w += 7 + QFontMetricsF(titleFont()).horizontalAdvance(spec_.title);
  w += trailing();
  return {static_cast<int>(std::ceil(w)), static_cast<int>(kHeight)};
}

// Icon or title, a gap of 3 and the meter are centred as one block. With a text height of 15, the
// titled block is 20.5 high and starts at 6.75, which puts the meter at 24.75, rounded to 25.
void ControlFace::placeMeter() {
  const double iconX = leading();
  const double iconBox = gfx::symbolBoxForText(12.5);
  if (spec_.compact) {
    const double top = (kHeight - (iconBox + 3 + kIconMeterHeight)) / 2 + iconBox + 3;
    meter_->setGeometry(qRound(iconX), qRound(top), static_cast<int>(kIcon), qRound(kIconMeterHeight));
  } else {
    const double textHeight = QFontMetricsF(titleFont()).height();
    const double top = (kHeight - (textHeight + 3 + kTitleMeterHeight)) / 2 + textHeight + 3;
    meter_->setGeometry(qRound(iconX + kIcon + 7), qRound(top), static_cast<int>(kTitleMeterWidth), qRound(kTitleMeterHeight));
  }
}

void ControlFace::resizeEvent(QResizeEvent* event) {
  PressButton::resizeEvent(event);
  placeMeter();
}

void ControlFace::paintLabel(QPainter& p, const QRectF& box) {
  const Appearance a = appearanceOf(this);
  const QColor fg = foreground(spec_.alarm, a);
  // The meter is a child widget and paints itself; here the icon or the title merely moves up to
  // leave room for it.
  const bool meterShown = meter_->isVisible();
  const double iconBox = gfx::symbolBoxForText(12.5);
  double iconTop = (box.height() - iconBox) / 2;
  if (spec_.compact && meterShown) iconTop = (box.height() - (iconBox + 3 + kIconMeterHeight)) / 2;
  symbol_.draw(p, QRectF(leading() + (kIcon - iconBox) / 2, iconTop, iconBox, iconBox), fg, gfx::UiWeight::semibold);
  if (spec_.compact) return;
  const double textHeight = QFontMetricsF(titleFont()).height();
  double textTop = (box.height() - textHeight) / 2;
  if (meterShown) textTop = (box.height() - (textHeight + 3 + kTitleMeterHeight)) / 2;
  p.setFont(titleFont());
  p.setPen(fg);
  // The rectangle is wider than the space left, which does no harm: the text is left-aligned and
  // sizeHint has already made the face wide enough.
  p.drawText(QRectF(leading() + kIcon + 7, textTop, box.width(), textHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
             spec_.title);
}

ChevronPart::ChevronPart(QWidget* parent) : PressButton(0.9, parent) {
  setFixedSize(26, 34);
  setToolTip(localized("Ayrıntılar"));
}

void ChevronPart::setAlarm(bool alarm) {
  alarm_ = alarm;
  update();
}

void ChevronPart::paintLabel(QPainter& p, const QRectF& box) {
  const double s = gfx::symbolBoxForText(9);
  gfx::drawSymbol(p, QRectF(box.center() - QPointF(s / 2, s / 2), QSizeF(s, s)), QStringLiteral("chevron.up"),
                  alarm_ ? QColor(Qt::white) : Palette::primary(appearanceOf(this), 0.7), gfx::UiWeight::bold);
}

LiveControl::LiveControl(Kind kind, const ControlSpec& spec, std::function<void()> more, std::function<void(QMenu&)> items,
                         QWidget* parent)
    : QWidget(parent), kind_(kind), spec_(spec), more_(std::move(more)), items_(std::move(items)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // Only the split kind can show a meter, and only the plain kind gets the extra inset, as no
  // chevron follows it.
  face_ = new ControlFace(spec, kind == Kind::split, kind == Kind::plain, this);
  // Reads the action from spec_ at the time of the click, so an action replaced through setSpec
  // takes effect without reconnecting.
  connect(face_, &QAbstractButton::clicked, this, [this] {
    if (spec_.action) spec_.action();
  });
  row->addWidget(face_);
  if (kind != Kind::plain) {
    divider_ = new QWidget(this);
    divider_->setFixedSize(1, 18);
    row->addWidget(divider_, 0, Qt::AlignVCenter);
    chevron_ = new ChevronPart(this);
    if (kind == Kind::splitMenu) chevron_->setToolTip(localized("Kameralar tek tek"));
    connect(chevron_, &QAbstractButton::clicked, this, [this] {
      if (kind_ == Kind::split) {
        if (more_) more_();
        return;
      }
      QMenu menu(this);
      fillMenu(menu);
      // The menu opens above the chevron, raised by its own height. It must be filled before this,
      // because its size depends on its items. exec() blocks until the menu closes, so a local
      // object is enough.
      menu.exec(chevron_->mapToGlobal(QPoint(0, 0)) - QPoint(0, menu.sizeHint().height()));
    });
    row->addWidget(chevron_);
  }
  // Comes last because it passes the state on to the face and the chevron, which must exist by
  // then.
  setSpec(spec);
}

void LiveControl::setSpec(const ControlSpec& spec) {
  spec_ = spec;
  if (kind_ == Kind::plain) spec_.alarm = false;  // a plain control has no alarm
  // Passes the stored copy, not the argument, so that the alarm cleared for a plain control
  // doesn't reach the face.
  face_->setSpec(spec_);
  if (chevron_) {
    chevron_->setAlarm(spec_.alarm);
    chevron_->setAccessibleName(localized("%@ ayrıntıları", spec_.title));
  }
  setFixedHeight(34);
  update();
}

void LiveControl::fillMenu(QMenu& menu) const {
  if (items_) items_(menu);
}

QColor LiveControl::dividerColor() const {
  return spec_.alarm ? withOpacity(Qt::white, 0.3) : Palette::primary(appearanceOf(this), 0.12);
}

QColor LiveControl::fillColor() const { return spec_.alarm ? Palette::liveFill() : Palette::primary(appearanceOf(this), 0.07); }

void LiveControl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = rect();
  look::fillRounded(p, r, r.height() / 2, fillColor());
  if (!spec_.alarm) look::strokeInside(p, r, r.height() / 2, Palette::primary(appearanceOf(this), 0.1), 0.75);
  // The divider widget only reserves the place in the row; its line is painted here, over the
  // capsule's fill.
  if (divider_) p.fillRect(divider_->geometry(), dividerColor());
}

}  // namespace pellavo
