/*
 * Paints a one-row button that shows the current font family in its own face, and opens a popup
 * with the picker panel beside it. open() builds a fresh frame and panel, and the panel's signals
 * lead back to setFamily(), which repaints and tells listeners when the value differs. A choice
 * also closes the popup, while adding or removing fonts leaves it open. popup_ decides whether the
 * picker counts as open, and family_ is handed to a new panel as its starting selection.
 */
#include "studio/widgets/fontpicker/FontPickerButton.h"

#include "studio/widgets/fontpicker/FontPickerPanel.h"
#include "engine/text/SymbolImages.h"
#include "platform/gfx/UiFont.h"
#include "support/DiagnosticOptions.h"
#include "support/Localized.h"

#include <QEnterEvent>
#include <QFrame>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace pellavo {

// A null library means the shared one. A library passed in is held by reference, so it has to
// outlive the button.
FontPickerButton::FontPickerButton(QWidget* parent, FontLibrary* library)
    : QWidget(parent), library_(library ? *library : FontLibrary::shared()) {
  setFixedHeight(32);
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::PointingHandCursor);
}

void FontPickerButton::setFamily(const std::optional<QString>& family) {
  // Stops repeated values here, so choosing the current family again closes the popup without
  // another familyChanged.
  if (family_ == family) return;
  family_ = family;
  update();
  emit familyChanged(family_);
}

QSize FontPickerButton::sizeHint() const { return QSize(240, 32); }

FontPickerPanel* FontPickerButton::panel() const {
  return popup_ ? popup_->findChild<FontPickerPanel*>() : nullptr;
}

void FontPickerButton::open() {
  if (popup_) return;
  auto* popup = new QFrame(this, Qt::Popup);
  // Closing the frame deletes it with its panel, also when Qt closes the popup itself after a
  // click outside. The QPointer then turns null, so a later open() builds a new panel.
  popup->setAttribute(Qt::WA_DeleteOnClose);
  popup->setFrameShape(QFrame::StyledPanel);
  auto* layout = new QVBoxLayout(popup);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* panel = new FontPickerPanel(library_, family_, popup);
  layout->addWidget(panel);
  // This runs while the panel is still emitting. Deletion on close is deferred to the event loop,
  // so the panel outlives its own signal.
  connect(panel, &FontPickerPanel::chosen, this, [this](std::optional<QString> family) {
    setFamily(family);
    close();
  });
  connect(panel, &FontPickerPanel::familyChanged, this, [this](std::optional<QString> family) { setFamily(family); });
  popup_ = popup;
  // Beside the button, its leading edge towards it.
  popup->move(mapToGlobal(QPoint(width() + 4, 0)));
  popup->show();
  update();
}

void FontPickerButton::close() {
  if (popup_) popup_->close();
  // The frame is deleted later, so the pointer is cleared by hand to make isOpen() false at once.
  popup_ = nullptr;
  update();
}

void FontPickerButton::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (uiSnapshotOptions().contains(QStringLiteral("fonts"))) {
    // With this as context, the timer is dropped if the button is destroyed first.
    QTimer::singleShot(1500, this, [this] { open(); });
  }
}

void FontPickerButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor fill = palette().color(QPalette::WindowText);
  fill.setAlphaF(hover_ ? 0.09f : 0.06f);
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);

  QColor secondary = palette().color(QPalette::WindowText);
  secondary.setAlphaF(0.6f);
  const QRect inner = rect().adjusted(10, 0, -10, 0);
  // The row's words at the size of the inspector's other rows; the family's name, in its own
  // face, a step larger to show it.
  p.setFont(gfx::uiFont(12, gfx::UiWeight::medium));
  p.setPen(secondary);
  const QString label = localized("Yazı Tipi");
  p.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, label);
  // Measured now, while the painter still has the label's font; the family's font set below would
  // give another width.
  const int labelWidth = p.fontMetrics().horizontalAdvance(label);

  const int chevron = 12;
  // The symbol is rendered at 24 pixels and drawn into 12, which keeps it sharp on a
  // double-density screen.
  if (auto image = symbolBitmap(QStringLiteral("chevron.up.chevron.down"), chevron * 2, secondary)) {
    p.drawImage(QRect(inner.right() - chevron, inner.center().y() - chevron / 2, chevron, chevron), *image);
  }
  p.setFont(pickerFont(family_, 13.5));
  p.setPen(palette().color(QPalette::WindowText));
  // The name gets what the label and chevron leave. At width 240 with a label of 60, inner is 10
  // to 229, so the name starts at 78 and is 132 wide, ending just before the chevron at 217.
  const QRect nameRect(inner.left() + labelWidth + 8, 0, inner.width() - labelWidth - 8 - chevron - 8, height());
  const QString name = family_.value_or(FontLibrary::systemFamily());
  p.drawText(nameRect, Qt::AlignRight | Qt::AlignVCenter,
             p.fontMetrics().elidedText(name, Qt::ElideRight, nameRect.width()));
}

void FontPickerButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) open();
}

void FontPickerButton::enterEvent(QEnterEvent*) {
  hover_ = true;
  update();
}

void FontPickerButton::leaveEvent(QEvent*) {
  hover_ = false;
  update();
}

}  // namespace pellavo
