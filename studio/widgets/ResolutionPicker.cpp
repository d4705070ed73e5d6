/*
 * Builds a row of fixed resolution buttons and keeps exactly one index for them. A click on an
 * option goes to the picker's setSelection(), which stores the index, updates the flag in every
 * option and then emits the signal. The options paint themselves from their flag and hover state
 * and never select themselves.
 */
#include "studio/widgets/ResolutionPicker.h"

#include "platform/gfx/UiFont.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"

#include <QFontMetricsF>
#include <QHBoxLayout>

namespace pellavo {

ResolutionOption::ResolutionOption(QString title, int pixelWidth, int pixelHeight, QWidget* parent)
    : QAbstractButton(parent), title_(std::move(title)), pixelWidth_(pixelWidth), pixelHeight_(pixelHeight) {
  // The painting uses title_; the base class text serves accessibility tools as the button's name.
  setText(title_);
  setFixedHeight(46);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAttribute(Qt::WA_Hover);
}

QString ResolutionOption::sizeLine() const {
  return QString::number(pixelWidth_) + QStringLiteral(" × ") + QString::number(pixelHeight_);
}

void ResolutionOption::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  update();
}

void ResolutionOption::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  const QRectF box = rect();
  // Selection takes precedence, so hovering changes only the unselected look.
  if (selected_) {
    look::fillRounded(p, box, 9, Palette::ink.in(a, 0.12));
    look::strokeInside(p, box, 9, Palette::ink.in(a), 1.5);
  } else {
    look::fillRounded(p, box, 9, Palette::primary(a, hover_ ? 0.07 : 0.04));
    look::strokeInside(p, box, 9, Palette::primary(a, 0.08), 1);
  }
  const QFont titleFont = gfx::uiFont(13, gfx::UiWeight::semibold);
  const QFont lineFont = gfx::uiFont(10);
  const QFontMetricsF titleMetrics(titleFont), lineMetrics(lineFont);
  // Both lines are centred as one block. With line heights of 16 and 12 the block is 30 high, so
  // in the 46 pixel box the title starts at 8 and the size line at 26.
  const double total = titleMetrics.height() + 2 + lineMetrics.height();
  const double top = box.center().y() - total / 2;
  p.setFont(titleFont);
  p.setPen(Palette::primary(a));
  p.drawText(QRectF(box.left(), top, box.width(), titleMetrics.height()), Qt::AlignCenter, title_);
  p.setFont(lineFont);
  p.setPen(Palette::secondary(a));
  gfx::drawDigitText(p, QRectF(box.left(), top + titleMetrics.height() + 2, box.width(), lineMetrics.height()),
                     Qt::AlignHCenter | Qt::AlignVCenter, sizeLine());
}

void ResolutionOption::enterEvent(QEnterEvent* event) {
  hover_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void ResolutionOption::leaveEvent(QEvent* event) {
  hover_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

ResolutionPicker::ResolutionPicker(int selection, QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  struct Row { const char* title; int w, h; };
  // Shown as they stand: these are not looked up.
  for (const Row& r : {Row{"1080p", 1920, 1080}, Row{"2K", 2560, 1440}, Row{"4K", 3840, 2160}}) {
    auto* option = new ResolutionOption(QString::fromLatin1(r.title), r.w, r.h, this);
    // Taken before push_back, so it equals the position this option is about to get, and is
    // captured by value for the click.
    const int index = static_cast<int>(options_.size());
    connect(option, &QAbstractButton::clicked, this, [this, index] { setSelection(index); });
    row->addWidget(option, 1);
    options_.push_back(option);
  }
  // selection_ is still -1, so index 0 also counts as a change and gets marked. An index out of
  // range leaves no option selected. Nothing can be connected to the signal yet, so owners read
  // the initial value from selection().
  setSelection(selection);
}

void ResolutionPicker::setSelection(int index) {
  // Ignoring the current index also ends the loop when a listener sets the same value back.
  if (index < 0 || index >= static_cast<int>(options_.size()) || index == selection_) return;
  selection_ = index;
  for (size_t i = 0; i < options_.size(); ++i) options_[i]->setSelected(static_cast<int>(i) == index);
  emit selectionChanged(index);
}

}  // namespace pellavo
