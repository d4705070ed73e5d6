/*
 * Helpers for the data views: one presents a view as a sheet and ties its done signal to the
 * dismissal, the others make a symbol icon and a themed label.
 */
#include "studio/dataviews/SheetView.h"

#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/InWindowSheet.h"
#include "studio/widgets/Palette.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>

namespace pellavo {

InWindowSheet* presentSheet(QWidget* host, SheetView* view, std::function<void()> closed) {
  InWindowSheet* sheet = InWindowSheet::open(host, view, std::move(closed));
  QPointer<InWindowSheet> guard(sheet);
  // The sheet is the context object, so the connection ends with it.
  QObject::connect(view, &SheetView::done, sheet, [guard] {
    if (guard) guard->dismiss();
  });
  // The view takes the keys, so Return reaches its default action; Escape
  // still climbs to the sheet.
  if (!view->focusWidget()) view->setFocus();
  else view->focusWidget()->setFocus();
  return sheet;
}

QIcon symbolIcon(const QString& symbol, const QColor& color, int side) {
  // Twice the pixels with a ratio of 2 keep the icon sharp on dense screens: a side of 16 makes 32
  // by 32 pixels, still drawn in 16-unit coordinates.
  QPixmap pm(QSize(side, side) * 2);
  pm.setDevicePixelRatio(2);
  // A new pixmap has undefined contents, so it must be cleared before painting.
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  gfx::drawSymbol(p, QRectF(0, 0, side, side), symbol, color, gfx::UiWeight::semibold);
  // Painting has to finish before the pixmap is copied into the icon.
  p.end();
  return QIcon(pm);
}

// Role 0 is primary, 1 secondary and anything else tertiary. The colour is taken from the parent's
// appearance once, at creation.
QLabel* viewLabel(const QString& text, double px, gfx::UiWeight weight, int role, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setFont(gfx::uiFont(px, weight));
  QPalette palette = label->palette();
  const Appearance a = appearanceOf(parent);
  palette.setColor(QPalette::WindowText,
                   role == 0 ? Palette::primary(a) : role == 1 ? Palette::secondary(a) : Palette::tertiary(a));
  label->setPalette(palette);
  return label;
}

}  // namespace pellavo
