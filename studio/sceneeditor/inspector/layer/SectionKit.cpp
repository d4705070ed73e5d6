/*
 * Supplies the base class of the layer sections and the small widgets they are put together from.
 * A section's refresh() reads the layer and compares its shape key with the one last built for: if
 * equal, the stored updates run; if not, the body is replaced and build() registers new updates
 * through onRefresh(). The buttons and tiles draw themselves in paintLabel(), looking up colours
 * at paint time, so a new appearance needs no more than a repaint.
 */
#include "studio/sceneeditor/inspector/layer/SectionKit.h"

#include "platform/gfx/Symbols.h"
#include "studio/widgets/inspector/InspectorBlocks.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioSlider.h"
#include "studio/widgets/SwitchRow.h"
#include "studio/widgets/TintLabel.h"

#include <QFontMetricsF>
#include <QGridLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo {

// Does not call refresh(): shapeKey() and build() are pure virtual here and cannot be reached
// until the derived constructor runs. A derived section calls refresh() itself, after its members
// are set.
LayerSectionView::LayerSectionView(ValueBinding<Layer> layer, QWidget* parent)
    : QWidget(parent), layer_(std::move(layer)) {
  column_ = plainColumn(this, 0);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void LayerSectionView::refresh() {
  // Read once, so the key, the build and the updates work from the same state of the layer.
  const Layer now = layer_.get();
  const QString key = shapeKey(now);
  // built_ covers the first call, when key_ has not been set from a layer yet.
  if (built_ && key == key_) {
    for (const auto& update : updates_) update(now);
    return;
  }
  built_ = true;
  key_ = key;
  // The old updates hold pointers to the controls being replaced, so they must go before build()
  // adds new ones.
  updates_.clear();
  if (body_) {
    // Hidden at once because deletion waits for the event loop. Deleting directly would be wrong:
    // refresh() can be running inside a signal sent by one of these controls.
    body_->hide();
    body_->deleteLater();
  }
  body_ = new QWidget(this);
  auto* column = plainColumn(body_, 0);
  build(column, now);
  column_->addWidget(body_);
  // build() may leave values unset; its updates fill them in here, from the same layer.
  for (const auto& update : updates_) update(now);
}

ChipButton::ChipButton(QString symbol, const QString& title, QWidget* parent)
    : PressButton(0.95, parent), symbol_(std::move(symbol)) {
  setText(title);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
}

QSize ChipButton::sizeHint() const {
  const QFontMetricsF m(gfx::uiFont(12));
  // Margins, symbol, gap and title: a title 50 wide gives 89. The symbol counts as 15 though it is
  // drawn 14 wide, which leaves a point spare before the title is elided.
  return {int(std::ceil(9 + 15 + 6 + m.horizontalAdvance(text()) + 9)), 30};
}

void ChipButton::paintLabel(QPainter& p, const QRectF& box) {
  const Appearance a = appearanceOf(this);
  p.setPen(Qt::NoPen);
  p.setBrush(Palette::primary(a, (0.05 + 0.04 * hoverAmount()) / 0.85));
  p.drawRoundedRect(box, 8, 8);
  const double side = 14;
  gfx::drawSymbol(p, QRectF(box.left() + 9, box.center().y() - side / 2, side, side), symbol_, Palette::ink.in(a),
                  gfx::UiWeight::semibold);
  const QFont font = gfx::uiFont(12);
  p.setFont(font);
  p.setPen(Palette::primary(a));
  // The fixed parts take 38 points; the max() keeps a narrower chip from getting a text area of
  // negative width.
  const QRectF text(box.left() + 9 + side + 6, box.top(), std::max(0.0, box.width() - 9 - side - 6 - 9), box.height());
  p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, QFontMetricsF(font).elidedText(this->text(), Qt::ElideRight, text.width()));
}

MenuButton::MenuButton(QWidget* parent) : PressButton(0.98, parent), menu_(new QMenu(this)) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
  // popup() returns at once instead of blocking until a choice is made. The menu opens two points
  // below the button's lower left corner and is filled by the owner through menu().
  connect(this, &QAbstractButton::clicked, this, [this] { menu_->popup(mapToGlobal(QPoint(0, height() + 2))); });
}

QSize MenuButton::sizeHint() const { return {120, 28}; }

void MenuButton::paintLabel(QPainter& p, const QRectF& box) {
  const Appearance a = appearanceOf(this);
  p.setPen(QPen(Palette::primary(a, 0.1 / 0.85), 1));
  p.setBrush(Palette::primary(a, (0.05 + 0.04 * hoverAmount()) / 0.85));
  // Half a point in on each side, so the 1-point outline lies wholly within the box.
  p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
  const QFont font = gfx::uiFont(12, gfx::UiWeight::semibold);
  p.setFont(font);
  p.setPen(Palette::primary(a));
  // The 28 points on the right keep the title clear of the chevron, which lies between 11.5 and
  // 20.5 points from that edge.
  const QRectF text = box.adjusted(10, 0, -28, 0);
  p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, QFontMetricsF(font).elidedText(this->text(), Qt::ElideRight, text.width()));
  p.save();
  p.translate(box.right() - 16, box.center().y());
  // Turning about the symbol's own centre makes the right chevron point down; the restore() below
  // undoes both the shift and the turn.
  p.rotate(90);
  gfx::drawSymbol(p, QRectF(-4.5, -4.5, 9, 9), gfx::symbol("chevron.right"), Palette::secondary(a), gfx::UiWeight::bold);
  p.restore();
}

// `picture` is called at each paint, so whatever it captures has to live as long as the tile.
PresetTile::PresetTile(const QString& title, Picture picture, double pictureHeight, int height, QWidget* parent)
    : PressButton(0.95, parent), picture_(std::move(picture)), pictureHeight_(pictureHeight), height_(height) {
  setText(title);
  setAccessibleName(title);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
}

void PresetTile::setOn(bool on) {
  // A refresh can set this on a whole row of tiles; those that do not change are not repainted.
  if (on_ == on) return;
  on_ = on;
  update();
}

QSize PresetTile::sizeHint() const { return {60, height_}; }

void PresetTile::paintLabel(QPainter& p, const QRectF& box) {
  const Appearance a = appearanceOf(this);
  const QColor ink = Palette::ink.in(a);
  // Inset by half the 1.5 pen of the highlighted state, and used in both states so the tile keeps
  // its outline when switched.
  const QRectF inner = box.adjusted(0.75, 0.75, -0.75, -0.75);
  if (on_) {
    p.setBrush(withOpacity(ink, 0.24));
    p.setPen(QPen(ink, 1.5));
  } else {
    p.setBrush(Palette::primary(a, (0.04 + 0.03 * hoverAmount()) / 0.85));
    p.setPen(QPen(Palette::primary(a, 0.06 / 0.85), 1));
  }
  p.drawRoundedRect(inner, 8, 8);
  const QFont font = gfx::uiFont(10, gfx::UiWeight::medium);
  const QFontMetricsF m(font);
  const double picH = pictureHeight_ > 0 ? pictureHeight_ : 14;
  const double total = picH + 4 + m.height();
  // Picture, a 4-point gap and the title are centred as one block. In a box 59 high, a picture of
  // 26 and a title line of 12 make 42, so the block starts 8.5 below the top.
  const double top = box.center().y() - total / 2;
  // The picture may change pen, brush and font, since what the title needs is set again below. A
  // transform or clip it must undo itself.
  picture_(p, QRectF(box.left() + 4, top, box.width() - 8, picH), on_);
  p.setFont(font);
  p.setPen(on_ ? Palette::primary(a) : Palette::secondary(a));
  const QRectF text(box.left() + 3, top + picH + 4, box.width() - 6, m.height());
  p.drawText(text, Qt::AlignHCenter | Qt::AlignVCenter, m.elidedText(this->text(), Qt::ElideRight, text.width()));
}

QLabel* warningNote(const QString& text) {
  auto* label = new TintLabel(text, 11, TintLabel::warning());
  label->setObjectName(QStringLiteral("warningNote"));
  label->setWordWrap(true);
  return label;
}

// Takes `row` into the holder, which becomes its parent. The holder itself has none until the
// caller places it.
QWidget* switchWithNote(SwitchRow* row, const QString& note) {
  auto* holder = new QWidget;
  auto* column = plainColumn(holder, 2);
  column->addWidget(row);
  column->addWidget(noteLabel(note, 10.5));
  return holder;
}

QVBoxLayout* plainColumn(QWidget* owner, int spacing) {
  // Passing `owner` installs the layout on it, so the widget must not have a layout already.
  auto* column = new QVBoxLayout(owner);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(spacing);
  return column;
}

QWidget* tileGrid(const std::vector<QWidget*>& tiles, int columns, int hspace, int vspace) {
  auto* grid = new QWidget;
  auto* layout = new QGridLayout(grid);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setHorizontalSpacing(hspace);
  layout->setVerticalSpacing(vspace);
  for (int c = 0; c < columns; ++c) layout->setColumnStretch(c, 1);
  // Filled row by row: with 2 columns, index 3 lands in row 1, column 1. `columns` must be at
  // least 1, as it is the divisor.
  for (size_t i = 0; i < tiles.size(); ++i) layout->addWidget(tiles[i], int(i) / columns, int(i) % columns);
  return grid;
}

}  // namespace pellavo
