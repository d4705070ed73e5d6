/*
 * Shows a colour as a small chip and opens or closes a ColorPanel in a popover from it. The chip
 * has no state of its own: it paints from the field's binding, hover value and open state. Edits
 * in the panel pass through a wrapped binding that writes to the owner and then refreshes the
 * chip, while refresh carries outside changes the other way. popover_ is the open state, and the
 * popover's close callback clears it however the closing began.
 */
#include "studio/widgets/color/ColorField.h"

#include "platform/gfx/UiFont.h"
#include "studio/widgets/color/ColorChip.h"
#include "studio/widgets/color/RecentColors.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/Popover.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/widgets/TintLabel.h"
#include "engine/switcher/Switcher.h"
#include "support/Localized.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace pellavo {

namespace {

// The chip reads as a button whose value is the colour's "#" and six digits.
class ChipAccessible final : public QAccessibleWidget {
 public:
  ChipAccessible(QWidget* chip, ColorField* field) : QAccessibleWidget(chip, QAccessible::Button), field_(field) {}
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return QLatin1Char('#') + hex6(field_->color());
    return QAccessibleWidget::text(t);
  }

 private:
  ColorField* field_;
};

// Returning null leaves the object to Qt's other factories. The name test must match the class
// with its namespace, and the field is found as the chip's parent.
QAccessibleInterface* chipAccessible(const QString& className, QObject* object) {
  if (className != QLatin1String("pellavo::ColorFieldChip") || !object || !object->isWidgetType()) return nullptr;
  auto* chip = static_cast<QWidget*>(object);
  auto* field = qobject_cast<ColorField*>(chip->parentWidget());
  return field ? new ChipAccessible(chip, field) : nullptr;
}

}  // namespace

// Drawn and driven as a part of ColorField, whose private hover value it animates as a friend.
// Q_OBJECT gives it the class name that chipAccessible looks for.
class ColorFieldChip final : public QWidget {
  Q_OBJECT

 public:
  explicit ColorFieldChip(ColorField* field) : QWidget(field), field_(field) {
    // A static local is initialised once, so the factory is installed with the first chip and not
    // again for later ones.
    static const bool installed = [] {
      QAccessible::installFactory(chipAccessible);
      return true;
    }();
    (void)installed;
    setFixedSize(38, 22);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    paintColorChip(p, box, field_->color(), 6);
    look::strokeInside(p, box, 6, Palette::primary(appearanceOf(this), field_->borderOpacity()), field_->borderWidth());
  }
  void enterEvent(QEnterEvent*) override { hoverTo(1); }
  void leaveEvent(QEvent*) override { hoverTo(0); }
  // Accepting the press makes this widget receive the release, which is where the click counts.
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // Letting go outside the chip cancels the click.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) field_->setOpen(!field_->isOpen());
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return) field_->setOpen(!field_->isOpen());
    else QWidget::keyPressEvent(e);
  }

 private:
  // Starts from the present value, so a pointer that leaves halfway fades back from there without
  // a jump.
  void hoverTo(double target) {
    animate(this, "hover", field_->hover_, target, StudioMotion::quick, [this](const QVariant& v) {
      field_->hover_ = v.toDouble();
      update();
    });
  }
  ColorField* field_;
};

ColorField::ColorField(const QString& title, ColorBinding color, bool alpha, Switcher* sw, QWidget* parent)
    : QWidget(parent), title_(title), binding_(std::move(color)), alpha_(alpha), sw_(sw) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(7);
  chip_ = new ColorFieldChip(this);
  row->addWidget(chip_, 0, Qt::AlignVCenter);
  if (!title_.isEmpty()) {
    label_ = new TintLabel(title_, 11.5, TintLabel::secondary(), this);
    row->addWidget(label_, 0, Qt::AlignVCenter);
  }
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // Needs chip_, which carries the tooltip and the accessible name.
  updateTexts();
}

// The panel is detached before the dismissal because a panel being hidden still reads, and may
// write, its binding.
ColorField::~ColorField() {
  if (popover_) {
    // The binding may belong to what is being taken down with us.
    if (ColorPanel* p = panel()) p->detach();
    popover_->dismiss();
  }
}

bool ColorField::isOpen() const { return popover_ != nullptr; }

ColorPanel* ColorField::panel() const { return popover_ ? qobject_cast<ColorPanel*>(popover_->content()) : nullptr; }

// Hover moves between the two closed values: halfway, 0.5, gives 0.24. Open wins over hover.
double ColorField::borderOpacity() const {
  if (isOpen()) return 0.55;
  return 0.16 + (0.32 - 0.16) * hover_;
}

void ColorField::setOpen(bool open) {
  if (open == isOpen()) return;
  if (!open) {
    // popover_ and openChanged(false) are left to the close callback below, so closing from
    // elsewhere takes the same path.
    popover_->dismiss();
    return;
  }
  // Reading goes straight to the owner. Writing stores first and repaints after, because the chip
  // and its texts read the binding again.
  ColorBinding through{binding_.get, [this](const RGBA& c) {
                         binding_.set(c);
                         chip_->update();
                         updateTexts();
                       }};
  auto* panel = new ColorPanel(std::move(through), alpha_, sw_.data(), RecentColors::near(this));
  popover_ = Popover::open(chip_, panel, Popover::Side::leading, [this] {
    // Cleared first, so isOpen is already false when the chip repaints and listeners hear of the
    // change.
    popover_ = nullptr;
    chip_->update();
    emit openChanged(false);
  });
  chip_->update();
  emit openChanged(true);
}

void ColorField::refresh() {
  chip_->update();
  updateTexts();
  // A change made while open (undo, another control) reaches the panel too.
  if (ColorPanel* p = panel()) p->sync();
}

// The value is part of the tooltip, so this must run after each colour change. Without a title,
// generic texts take its place.
void ColorField::updateTexts() {
  const QString hex = hex6(binding_.get());
  chip_->setToolTip(title_.isEmpty() ? localized("Rengi seç (#%@)", hex) : title_ + QStringLiteral(": #") + hex);
  chip_->setAccessibleName(title_.isEmpty() ? localized("Renk") : title_);
}

}  // namespace pellavo

#include "ColorField.moc"
