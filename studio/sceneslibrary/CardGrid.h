#pragma once
// A grid of cards whose column count follows the width: as many columns as
// fit at the smallest width, each then stretched up to the largest.

#include <QWidget>

#include <vector>

namespace pellavo {

class CardGrid : public QWidget {
  Q_OBJECT

 public:
  CardGrid(double minColumn, double maxColumn, double columnSpacing, double rowSpacing, double sidePadding,
           QWidget* parent = nullptr);

  // The grid takes the cards as children, in this order.
  void setCards(std::vector<QWidget*> cards);
  const std::vector<QWidget*>& cards() const { return cards_; }

  // Columns and their width at a given grid width.
  int columnsFor(double width) const;
  double columnWidthFor(double width) const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place();

  double min_, max_, spacing_, rowSpacing_, padding_;
  std::vector<QWidget*> cards_;
};

}  // namespace pellavo
