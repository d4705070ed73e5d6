/*
 * Turns the library's 3D items into a pickable column and supplies the store button that the layer
 * editor also uses. threeItems filters the library, and the picker makes one row per item it is
 * given, or an explanatory text when there are none, with the store button below. A click on a row
 * passes its item to the pick callback, and the picker itself keeps no selection. Rows and button
 * paint their own contents, while the picker recolours its plain labels as it is painted.
 */
#include "onair/three/views/ThreePicker.h"

#include "kits/interactions/InteractionLibrary.h"
#include "platform/gfx/Symbols.h"
#include "platform/gfx/UiFont.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"
#include "support/Localized.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace pellavo::three {

// Keeps the library's order. The editor's menu is filled from this too, so the filter decides what
// can be chosen there.
std::vector<interaction::InteractionItem> threeItems(const interaction::InteractionLibrary& library) {
  std::vector<interaction::InteractionItem> out;
  for (auto& item : library.items())
    if (item.three) out.push_back(std::move(item));
  return out;
}

ThreePickerRow::ThreePickerRow(interaction::InteractionItem item, QWidget* parent)
    : PressButton(0.95, parent), item_(std::move(item)) {
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // The taller row makes room for the second line that paintLabel draws only when there is a note.
  setFixedHeight(item_.note.isEmpty() ? 34 : 46);
  setAccessibleName(item_.title);
}

void ThreePickerRow::paintLabel(QPainter& p, const QRectF& box) {
  const Appearance a = appearanceOf(this);
  // At rest nothing is filled; the highlight then grows with the hover amount up to 0.06.
  if (hoverAmount() > 0) {
    QPainterPath path;
    path.addRoundedRect(box, 7, 7);
    p.fillPath(path, Palette::primary(a, 0.06 * hoverAmount()));
  }
  // The symbol's box is wider than it is high and the same for every row, so the titles line up
  // whatever the symbol.
  const QRectF symbolBox(box.left() + 8, box.center().y() - 8, 20, 16);
  if (!gfx::drawSymbol(p, symbolBox, item_.symbol, Palette::primary(a), gfx::UiWeight::medium))
    gfx::drawSymbol(p, symbolBox, gfx::symbol("cube"), Palette::primary(a), gfx::UiWeight::medium);
  const double left = symbolBox.right() + 8;
  const double width = box.right() - 8 - left;
  const QFont title = gfx::uiFont(12.5, gfx::UiWeight::medium);
  const QFont note = gfx::uiFont(10.5, gfx::UiWeight::regular);
  const double titleH = QFontMetricsF(title).height();
  const double noteH = item_.note.isEmpty() ? 0 : QFontMetricsF(note).height();
  // Centres title and note as one block, with a gap of 1 only when there is a note. With heights
  // 15 and 13 in a row 46 high, the block is 29 high and starts at 23 - 14.5 = 8.5; the note
  // follows at 24.5. Without a note the title alone is centred.
  const double top = box.center().y() - (titleH + (noteH > 0 ? 1 + noteH : 0)) / 2;
  p.setFont(title);
  p.setPen(Palette::primary(a));
  p.drawText(QRectF(left, top, width, titleH), Qt::AlignLeft | Qt::AlignVCenter,
             QFontMetricsF(title).elidedText(item_.title, Qt::ElideRight, width));
  if (noteH > 0) {
    p.setFont(note);
    p.setPen(Palette::secondary(a));
    p.drawText(QRectF(left, top + titleH + 1, width, noteH), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(note).elidedText(item_.note, Qt::ElideRight, width));
  }
}

ThreeStoreButton::ThreeStoreButton(std::function<void()> openStore, QWidget* parent) : PressButton(0.95, parent) {
  setCursor(Qt::PointingHandCursor);
  setFixedHeight(28);
  setToolTip(localized("Mağaza › Etkileşimler'i açar; 3D paketleri orada. Yapay zekanla kendi 3D'ni de yapabilirsin (Ürettiklerim)."));
  setAccessibleName(localized("Mağazadan 3D ekle"));
  // The callback is moved into the connection, so it lives as long as the button; an empty one
  // makes the click do nothing.
  connect(this, &QAbstractButton::clicked, this, [open = std::move(openStore)] {
    if (open) open();
  });
}

// Adds up the same parts that paintLabel lays out: margin 10, symbol 13, gap 6, the text and
// margin 10. Font and text must match the ones painted there, or the label is cut off or leaves a
// gap. Rounding up keeps a fraction of the text's width from being lost.
QSize ThreeStoreButton::sizeHint() const {
  const QFontMetricsF fm(gfx::uiFont(11.5, gfx::UiWeight::medium));
  return {int(std::ceil(10 + 13 + 6 + fm.horizontalAdvance(localized("Mağazadan 3D ekle")) + 10)), 28};
}

void ThreeStoreButton::paintLabel(QPainter& p, const QRectF& box) {
  const Appearance a = appearanceOf(this);
  QPainterPath path;
  path.addRoundedRect(box, 7, 7);
  p.fillPath(path, Palette::primary(a, 0.06 + 0.04 * hoverAmount()));
  const QColor ink = Palette::ink.in(a);
  gfx::drawSymbol(p, QRectF(box.left() + 10, box.center().y() - 6.5, 13, 13), gfx::symbol("bag"), ink,
                  gfx::UiWeight::semibold);
  p.setFont(gfx::uiFont(11.5, gfx::UiWeight::medium));
  p.setPen(Palette::primary(a));
  // 29 is margin, symbol and gap (10 + 13 + 6), and 39 adds the right margin of 10.
  p.drawText(QRectF(box.left() + 29, box.top(), box.width() - 39, box.height()), Qt::AlignLeft | Qt::AlignVCenter,
             localized("Mağazadan 3D ekle"));
}

ThreePicker::ThreePicker(std::vector<interaction::InteractionItem> items,
                         std::function<void(const interaction::InteractionItem&)> pick, const ThreeStoreLink& store,
                         QWidget* parent)
    : QWidget(parent) {
  // The width is fixed because the empty text's height is worked out from it below.
  setFixedWidth(300);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(8);
  auto* title = new QLabel(QStringLiteral("3D"), this);
  title->setFont(gfx::uiFont(12, gfx::UiWeight::semibold));
  title->setObjectName(QStringLiteral("threePickerTitle"));
  column->addWidget(title);
  for (auto& item : items) {
    // The item is moved out, but the vector keeps its length, so the empty check after the loop
    // still tells whether there were items.
    auto* row = new ThreePickerRow(std::move(item), this);
    // Each connection has its own copy of pick and reads the item from the row, since the loop's
    // item has been moved from.
    connect(row, &QAbstractButton::clicked, this, [row, pick] {
      if (pick) pick(row->item());
    });
    column->addWidget(row);
  }
  if (items.empty()) {
    auto* empty = new QLabel(localized("Henüz 3D paketi yok. Mağazadan ekleyebilir ya da yapay zekanla Ürettiklerim'de kendin yapabilirsin."), this);
    // Wrapping and font must be set before the height is asked for, as both decide it; 300 - 24 is
    // the picker's width less the margins of 12 on either side.
    empty->setWordWrap(true);
    empty->setFont(gfx::uiFont(11.5, gfx::UiWeight::regular));
    empty->setObjectName(QStringLiteral("threePickerEmpty"));
    // The text wraps to its full height inside the picker's width.
    empty->setMinimumHeight(empty->heightForWidth(300 - 24));
    column->addWidget(empty);
  }
  column->addWidget(new ThreeStoreButton(
                        [&store] {
                          if (store.open) store.open();
                        },
                        this),
                    0, Qt::AlignLeft);
}

QList<ThreePickerRow*> ThreePicker::rows() const { return findChildren<ThreePickerRow*>(); }

void ThreePicker::paintEvent(QPaintEvent*) {
  // The labels follow the appearance the popover is shown in.
  const Appearance a = appearanceOf(this);
  // Covers the title and, when present, the empty text, which are both created as labels of the
  // picker.
  for (QLabel* label : findChildren<QLabel*>()) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Palette::secondary(a));
    // Set only on a difference, because a new palette makes the label repaint and setting it on
    // every paint could keep the repaints going.
    if (label->palette() != palette) label->setPalette(palette);
  }
}

}  // namespace pellavo::three
