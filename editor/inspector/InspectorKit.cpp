/*
 * Paints the inspector's pieces by hand from an `EditorPalette` each one copies when it is built,
 * so a palette change needs new widgets. The colours come from one helper that lays translucent
 * white or black over whatever is behind. Buttons hand their label to a paint function or paint it
 * themselves, and the picker only reports a pick through its signal, leaving its own choice as it
 * was.
 */
#include "editor/inspector/InspectorKit.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioMotion.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pellavo::inspector {

// Only one of the two strengths is used, by `p.dark`: `chip` gives white at 0.085 on dark and
// black at 0.06 on light.
QColor over(const EditorPalette& p, double dark, double light) {
  QColor c = p.dark ? QColor(Qt::white) : QColor(Qt::black);
  c.setAlphaF(float(p.dark ? dark : light));
  return c;
}

QColor accent() { return Palette::live(); }

QLabel* text(const QString& s, double px, const QColor& color, bool wrap, bool semibold) {
  auto* l = new QLabel(s);
  l->setFont(gfx::uiFont(px, semibold ? gfx::UiWeight::semibold : gfx::UiWeight::regular));
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, color);
  l->setPalette(pal);
  l->setWordWrap(wrap);
  // Titles can be the user's own text; without this QLabel would guess the format and could render
  // markup in them.
  l->setTextFormat(Qt::PlainText);
  return l;
}

FoldCard::FoldCard(EditorPalette p, QWidget* parent) : QWidget(parent), p_(p) {}

void FoldCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), 10, 10);
  painter.fillPath(path, cardFill(p_));
}

// The chevron starts at its resting angle, so a header that wasn't just toggled shows no turn.
FoldHeader::FoldHeader(const QString& title, bool open, EditorPalette p, QWidget* parent)
    : QAbstractButton(parent), open_(open), angle_(open ? 90 : 0), p_(p) {
  setText(title);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAccessibleName(title);
}

QSize FoldHeader::sizeHint() const {
  const QFontMetricsF fm(gfx::uiFont(11.5, gfx::UiWeight::semibold));
  // The 20 on top of the text covers the 16 that `paintEvent` keeps free for the chevron and
  // leaves 4 to spare.
  return {int(fm.horizontalAdvance(text())) + 20, int(std::ceil(fm.height()))};
}

void FoldHeader::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setFont(gfx::uiFont(11.5, gfx::UiWeight::semibold));
  painter.setPen(p_.text());
  const QRectF r = rect();
  painter.drawText(r.adjusted(0, 0, -16, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
  painter.save();
  // The origin moves to the chevron's centre first, so the rotation turns it in place. Its 8-wide
  // box then ends 1 short of the right edge and starts 9 from it, inside the 16 the title leaves
  // free.
  painter.translate(r.right() - 5, r.center().y());
  painter.rotate(angle_);
  gfx::drawSymbol(painter, QRectF(-4, -4, 8, 8), gfx::symbol("chevron.right"), hint(p_), gfx::UiWeight::bold);
  painter.restore();
}

// Expects a header already built with the new state, and runs from the opposite angle to its own:
// 0 to 90 when open, 90 to 0 when shut.
void FoldHeader::turnFromOtherSide() {
  const double to = open_ ? 90 : 0;
  animate(this, "chevron", 90 - to, to, Motion{Motion::Kind::easeOut, 0, 0, 0.16}, [this](const QVariant& v) {
    angle_ = v.toDouble();
    update();
  });
}

PaintedButton::PaintedButton(Paint paint, QSize hint, QWidget* parent)
    : PressButton(0.95, parent), paint_(std::move(paint)), hint_(hint) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
}

// The button passes itself along, so the paint function can read its state without capturing a
// pointer to it.
void PaintedButton::paintLabel(QPainter& painter, const QRectF& box) { paint_(painter, box, *this); }

PaintedButton* choiceButton(const QString& title, bool removing, EditorPalette p) {
  auto* b = new PaintedButton(
      [title, removing, p](QPainter& painter, const QRectF& box, const PaintedButton&) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(chip(p));
        painter.drawRoundedRect(box, 6, 6);
        painter.setFont(gfx::uiFont(12, gfx::UiWeight::medium));
        painter.setPen(removing ? accent() : primary(p));
        painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, title);
      },
      QSize(120, 26));
  // The tile draws the title captured above, so a later `setText` would not change what is shown.
  b->setText(title);
  b->setObjectName(title);
  b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  return b;
}

MenuPicker::MenuPicker(std::vector<Option> options, QString current, EditorPalette p, QWidget* parent)
    : PressButton(0.98, parent), options_(std::move(options)), current_(std::move(current)), p_(p),
      menu_(new QMenu(this)) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
  for (const Option& o : options_) {
    QAction* a = menu_->addAction(o.text);
    a->setCheckable(true);
    a->setChecked(o.tag == current_);
    // Copied for the lambda, which runs long after the loop's reference `o` is gone.
    const QString tag = o.tag;
    connect(a, &QAction::triggered, this, [this, tag] { choose(tag); });
  }
  // A `current` that matches no option leaves the picker's text empty and no menu entry checked.
  for (const Option& o : options_)
    if (o.tag == current_) setText(o.text);
  connect(this, &QAbstractButton::clicked, this, [this] { menu_->popup(mapToGlobal(QPoint(0, height() + 2))); });
}

// Picking the current option again emits nothing. Otherwise `current_` and the shown text stay as
// they are, so whoever listens to `chosen` has to apply the choice and show it.
void MenuPicker::choose(const QString& tag) {
  if (tag == current_) return;
  emit chosen(tag);
}

void MenuPicker::paintLabel(QPainter& painter, const QRectF& box) {
  painter.setPen(Qt::NoPen);
  // Without hover this is the same fill as `chip`; at a hover amount of 1 the dark strength
  // reaches 0.125 and the light one 0.09.
  painter.setBrush(over(p_, 0.085 + 0.04 * hoverAmount(), 0.06 + 0.03 * hoverAmount()));
  painter.drawRoundedRect(box, 6, 6);
  const QFont font = gfx::uiFont(12, gfx::UiWeight::medium);
  painter.setFont(font);
  painter.setPen(primary(p_));
  // The chevron's box lies 10 to 18 from the right edge, so ending the text at 26 keeps a gap of 8
  // before it.
  const QRectF t = box.adjusted(10, 0, -26, 0);
  painter.drawText(t, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(font).elidedText(text(), Qt::ElideRight, t.width()));
  painter.save();
  painter.translate(box.right() - 14, box.center().y());
  painter.rotate(90);
  gfx::drawSymbol(painter, QRectF(-4, -4, 8, 8), gfx::symbol("chevron.right"), secondary(p_), gfx::UiWeight::bold);
  painter.restore();
}

InfoRow::InfoRow(const QString& label, const QString& value, EditorPalette p, QWidget* parent)
    : QWidget(parent), label_(label), value_(value), p_(p) {
  setObjectName(label);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void InfoRow::setValue(const QString& value) {
  if (value == value_) return;
  value_ = value;
  update();
}

QSize InfoRow::sizeHint() const {
  return {160, int(std::ceil(QFontMetricsF(gfx::uiFont(12)).height())) + 2};
}

void InfoRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const QFont font = gfx::uiFont(12);
  painter.setFont(font);
  const QRectF r = rect();
  // The value is measured first and the label gets what is left, less a gap of 8: in a row 200
  // wide a value of 60 leaves the label 132. A long label is therefore elided, while the value is
  // never shortened.
  const double valueW = gfx::digitTextWidth(font, value_);
  painter.setPen(secondary(p_));
  const QRectF labelBox = r.adjusted(0, 0, -valueW - 8, 0);
  painter.drawText(labelBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   QFontMetricsF(font).elidedText(label_, Qt::ElideRight, labelBox.width()));
  painter.setPen(p_.text());
  gfx::drawDigitText(painter, r, Qt::AlignRight | Qt::AlignVCenter, value_);
}

}  // namespace pellavo::inspector
