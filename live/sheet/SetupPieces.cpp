/*
 * Builds the shared widgets of the set-up sections on two painting classes and three free
 * functions. The painted classes keep only plain numbers and a colour function and ask for the
 * appearance inside paintEvent, so a repaint picks up the current light or dark look. warningLine
 * combines a SetupSymbol with a wrapping label, while addLabelled takes a field made elsewhere,
 * such as one from boundField.
 */
#include "live/sheet/SetupPieces.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/LookPainting.h"
#include "studio/widgets/Palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace pellavo {

SetupCard::SetupCard(double fill, double border, double radius, int padding, QWidget* parent)
    : QWidget(parent), fill_(fill), border_(border), radius_(radius), column_(new QVBoxLayout(this)) {
  column_->setContentsMargins(padding, padding, padding, padding);
  column_->setSpacing(8);
}

void SetupCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const Appearance a = appearanceOf(this);
  // The stored strength is divided by 0.85 before it reaches the palette: the standard card's
  // 0.045 becomes about 0.053.
  look::fillRounded(p, QRectF(rect()), radius_, Palette::primary(a, fill_ / 0.85));
  if (border_ > 0) look::strokeInside(p, QRectF(rect()), radius_, Palette::primary(a, border_ / 0.85), 1);
}

SetupSymbol::SetupSymbol(QString name, double px, TintLabel::Colour colour, QWidget* parent, double boxWidth)
    : QWidget(parent), name_(std::move(name)), px_(px), colour_(std::move(colour)) {
  const double side = gfx::symbolBoxForText(px);
  // boxWidth can only widen the box. A side of 16 with boxWidth 20 gives 20 × 16, and paintEvent
  // leaves 2 free on each side.
  setFixedSize(int(std::max(side, boxWidth)), int(side));
}

void SetupSymbol::setName(QString name) {
  name_ = std::move(name);
  update();
}

void SetupSymbol::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double side = gfx::symbolBoxForText(px_);
  gfx::drawSymbol(p, QRectF((width() - side) / 2, (height() - side) / 2, side, side), name_, colour_(appearanceOf(this)),
                  gfx::UiWeight::medium);
}

void addLabelled(QVBoxLayout* column, const QString& caption, QWidget* field) {
  auto* label = new TintLabel(caption, 11.5, TintLabel::secondary());
  label->setFont(gfx::uiFont(11.5, gfx::UiWeight::medium));
  column->addWidget(label);
  column->addWidget(field);
}

QLineEdit* boundField(const QString& name, const QString& text, const QString& placeholder, bool secret,
                      std::function<void(QString)> write, QWidget* parent) {
  auto* field = new QLineEdit(text, parent);
  field->setObjectName(name);
  field->setPlaceholderText(placeholder);
  if (secret) field->setEchoMode(QLineEdit::Password);
  // textEdited fires for the user's typing and not for setText, so filling the field from code
  // does not write back.
  QObject::connect(field, &QLineEdit::textEdited, field, [write = std::move(write)](const QString& t) { write(t); });
  return field;
}

QWidget* warningLine(const QString& text, TintLabel::Colour colour, bool selectable, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  layout->addWidget(new SetupSymbol(QStringLiteral("exclamationmark.triangle.fill"), 12, colour), 0, Qt::AlignTop);
  auto* label = new TintLabel(text, 12, colour);
  label->setWordWrap(true);
  if (selectable) label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // The stretch gives the label all remaining width to wrap in; the symbol stays at the first
  // line.
  layout->addWidget(label, 1);
  return row;
}

}  // namespace pellavo
