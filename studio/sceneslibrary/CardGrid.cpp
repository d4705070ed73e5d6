/*
 * Arranges cards in equal columns, row by row, with the tallest card setting the height of its
 * row. The column count and width come from the grid's width alone, and both the reported height
 * and the actual placement are computed from them. heightForWidth() and place() repeat the same
 * row arithmetic and must stay in step, or the parent layout reserves the wrong height.
 */
#include "studio/sceneslibrary/CardGrid.h"

#include <algorithm>
#include <cmath>

namespace pellavo {

CardGrid::CardGrid(double minColumn, double maxColumn, double columnSpacing, double rowSpacing, double sidePadding,
                   QWidget* parent)
    : QWidget(parent), min_(minColumn), max_(maxColumn), spacing_(columnSpacing), rowSpacing_(rowSpacing),
      padding_(sidePadding) {
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void CardGrid::setCards(std::vector<QWidget*> cards) {
  cards_ = std::move(cards);
  for (QWidget* card : cards_) {
    card->setParent(this);
    // setParent() hides a widget, so the card has to be shown again.
    card->show();
  }
  place();
  updateGeometry();
}

int CardGrid::columnsFor(double width) const {
  const double inner = width - 2 * padding_;
  // n columns need n * min + (n - 1) * spacing. With min 200, spacing 10 and 660 inside the
  // padding, 670 / 210 gives 3 columns; a grid too narrow for one still gets one.
  return std::max(1, int(std::floor((inner + spacing_) / (min_ + spacing_))));
}

double CardGrid::columnWidthFor(double width) const {
  const int n = columnsFor(width);
  const double inner = width - 2 * padding_;
  // The lower bound drops to the inner width when even one minimum column does not fit, so a lone
  // card shrinks instead of overflowing.
  return std::clamp((inner - (n - 1) * spacing_) / n, std::min(min_, inner), max_);
}

int CardGrid::heightForWidth(int width) const {
  if (cards_.empty()) return 0;
  const int n = columnsFor(width);
  const int column = int(std::floor(columnWidthFor(width)));
  // Division rounded up: 7 cards in 3 columns make 3 rows.
  const int rows = (int(cards_.size()) + n - 1) / n;
  double height = 0;
  for (int r = 0; r < rows; ++r) {
    int rowHeight = 0;
    for (int c = 0; c < n && r * n + c < int(cards_.size()); ++c)
      rowHeight = std::max(rowHeight, cards_[size_t(r * n + c)]->heightForWidth(column));
    height += rowHeight + (r > 0 ? rowSpacing_ : 0);
  }
  return int(std::ceil(height));
}

QSize CardGrid::sizeHint() const {
  const int width = int(2 * padding_ + 3 * min_ + 2 * spacing_);
  return {width, heightForWidth(width)};
}

QSize CardGrid::minimumSizeHint() const { return {int(2 * padding_ + min_), 0}; }

void CardGrid::resizeEvent(QResizeEvent*) { place(); }

void CardGrid::place() {
  if (cards_.empty()) return;
  const int n = columnsFor(width());
  const int column = int(std::floor(columnWidthFor(width())));
  double y = 0;
  for (size_t start = 0; start < cards_.size(); start += size_t(n)) {
    int rowHeight = 0;
    for (size_t i = start; i < std::min(cards_.size(), start + size_t(n)); ++i)
      rowHeight = std::max(rowHeight, cards_[i]->heightForWidth(column));
    for (size_t i = start; i < std::min(cards_.size(), start + size_t(n)); ++i) {
      const double x = padding_ + double(i - start) * (column + spacing_);
      cards_[i]->setGeometry(int(std::round(x)), int(std::round(y)), column, rowHeight);
    }
    y += rowHeight + rowSpacing_;
  }
}

}  // namespace pellavo
