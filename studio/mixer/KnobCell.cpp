/*
 * Stacks a title, a knob supplied by the caller, a value line and an optional capsule button in
 * one column. The cell does not listen to the knob, so whoever handles its changes must also call
 * setValueText. Without an action button_ stays null, and actionButton() returns that.
 */
#include "studio/mixer/KnobCell.h"

#include "studio/widgets/PressButton.h"
#include "studio/mixer/MixerPaint.h"
#include "studio/mixer/MixerText.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QPainter>

namespace pellavo {

namespace {

class CapsuleAction : public PressButton {
 public:
  CapsuleAction(const QString& title, QWidget* parent) : PressButton(0.95, parent) {
    setText(title);
    const double w = QFontMetricsF(gfx::uiFont(10, gfx::UiWeight::semibold)).horizontalAdvance(title);
    // Measured in the font paintLabel uses, so both must change together. A title 31.2 wide gives
    // 32 + 18 = 50, about 9 points of room at each end.
    setFixedSize(int(std::ceil(w)) + 18, 18);
  }

 protected:
  void paintLabel(QPainter& p, const QRectF& box) override {
    const Appearance a = appearanceOf(this);
    look::fillRounded(p, box, box.height() / 2, Palette::primary(a, 0.08));
    p.setFont(gfx::uiFont(10, gfx::UiWeight::semibold));
    p.setPen(Palette::primary(a));
    p.drawText(box, Qt::AlignCenter, text());
  }
};

}  // namespace

KnobCell::KnobCell(const QString& title, const QString& value, const QString& help, std::optional<Action> action,
                   QWidget* knob, QWidget* parent)
    : QWidget(parent), knob_(knob) {
  setToolTip(help);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 10, 0, 0);
  column->setSpacing(5);
  auto* titleText = new MixerText(title, 10, gfx::UiWeight::medium, [](Appearance a) { return Palette::secondary(a); },
                                  this);
  titleText->setAlignment(Qt::AlignCenter);
  column->addWidget(titleText);
  // The knob must not be null; as a child it is deleted with the cell.
  knob->setParent(this);
  column->addWidget(knob, 0, Qt::AlignHCenter);
  value_ = new MixerText(value, 10.5, gfx::UiWeight::semibold, [](Appearance a) { return Palette::primary(a); }, this);
  value_->setAlignment(Qt::AlignCenter);
  value_->setDigits(true);
  value_->setMinScale(0.8);
  column->addWidget(value_);
  if (action) {
    button_ = new CapsuleAction(action->title, this);
    // run is copied because action ends with the constructor; an empty one makes the click do
    // nothing.
    connect(button_, &QAbstractButton::clicked, this, [run = action->run] {
      if (run) run();
    });
    column->addWidget(button_, 0, Qt::AlignHCenter);
  }
  // Takes up spare height below, keeping the rows together at the top.
  column->addStretch(1);
}

void KnobCell::setValueText(const QString& value) { value_->setText(value); }
QString KnobCell::valueText() const { return value_->text(); }

}  // namespace pellavo
