/*
 * Ties nine buttons to nine fixed title positions through one index, counted row by row. The cell
 * function turns that index into an anchor and alignment, which both the mark test and the click
 * use, so the two cannot drift apart. Each button asks for its mark while painting and keeps no
 * copy of it. A click writes position and alignment together in a single history change.
 */
#include "editor/window/TitlePlacementGrid.h"

#include "editor/document/EditorDocument.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/PressButton.h"

#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <functional>

namespace pellavo {
namespace {

QColor tone(const PanelTones& p, double dark, double light) {
  QColor c = p.dark() ? QColor(Qt::white) : QColor(Qt::black);
  c.setAlphaF(float(p.dark() ? dark : light));
  return c;
}

class TitleCellButton final : public PressButton {
 public:
  using Marked = std::function<bool()>;
  TitleCellButton(Marked marked, PanelTones p, QWidget* parent)
      : PressButton(0.95, parent), marked_(std::move(marked)), p_(p) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  QSize sizeHint() const override { return {60, 22}; }
  QSize minimumSizeHint() const override { return {12, 22}; }

 protected:
  // The mark is fetched once per paint so that tile, dot colour and dot size agree. An unmarked
  // dot is smaller and fainter: on a dark palette its opacity is 0.66 × 0.55, about 0.36.
  void paintLabel(QPainter& painter, const QRectF& box) override {
    painter.setRenderHint(QPainter::Antialiasing);
    const bool marked = marked_();
    QPainterPath tile;
    tile.addRoundedRect(box, 5, 5);
    painter.fillPath(tile, marked ? (p_.dark() ? tone(p_, 0.17, 0) : QColor(Qt::white)) : tone(p_, 0.085, 0.06));
    QColor dot = marked ? tone(p_, 0.96, 0.9) : tone(p_, 0.66, 0.62);
    if (!marked) dot.setAlphaF(dot.alphaF() * 0.55f);
    const double side = marked ? 8 : 6;
    painter.setPen(Qt::NoPen);
    painter.setBrush(dot);
    painter.drawEllipse(QRectF(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side)));
  }

 private:
  Marked marked_;
  PanelTones p_;
};

}  // namespace

TitlePlacementGrid::Cell TitlePlacementGrid::cell(int index) {
  static const double xs[] = {0.06, 0.5, 0.94};
  static const TextStyle::Align aligns[] = {TextStyle::Align::leading, TextStyle::Align::center,
                                            TextStyle::Align::trailing};
  static const double ys[] = {0.12, 0.5, 0.86};
  // The remainder picks the column and the quotient the row: index 5 gives x 0.94, y 0.5 and
  // trailing alignment. The index must be 0 to 8, as nothing checks it here.
  return {xs[index % 3], ys[index / 3], aligns[index % 3]};
}

TitlePlacementGrid::TitlePlacementGrid(EditorDocument& doc, PanelTones p, const QUuid& id, QWidget* parent)
    : QWidget(parent), doc_(&doc), p_(p), id_(id) {
  setObjectName(QStringLiteral("titlePlacementGrid"));
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(4);
  for (int i = 0; i < 9; ++i) {
    auto* b = new TitleCellButton([this, i] { return isMarked(i); }, p_, this);
    b->setObjectName(QStringLiteral("titleCell%1").arg(i));
    connect(b, &QAbstractButton::clicked, this, [this, i] { choose(i); });
    // The same division as in cell, so a button's place in the grid matches the place it sets.
    grid->addWidget(b, i / 3, i % 3);
    buttons_.push_back(b);
  }
}

bool TitlePlacementGrid::isMarked(int index) const {
  const auto title = doc_ ? doc_->titleItem(id_) : std::nullopt;
  if (!title) return false;
  const Cell c = cell(index);
  // Neighbouring cells lie at least 0.36 apart, so a tolerance of 0.02 can mark one at most.
  // Alignment must match as well: a centred title at x 0.06 marks nothing.
  return std::abs(title->x - c.x) < 0.02 && std::abs(title->y - c.y) < 0.02 && title->style.align == c.align;
}

void TitlePlacementGrid::choose(int index) {
  if (!doc_) return;
  const Cell c = cell(index);
  const QUuid id = id_;
  doc_->history().change([&](EditorEdit& e) {
    // The title is looked up by id inside the edit; if it is gone, no title is altered.
    for (EditorEdit::TitleItem& t : e.titles)
      if (t.id == id) {
        t.x = c.x;
        t.y = c.y;
        t.style.align = c.align;
        break;
      }
  });
}

}  // namespace pellavo
