#pragma once
// Shows the first of its variants (widest first) whose natural width fits the
// width it is given, else the last one. Only the width is considered.

#include <QWidget>

#include <vector>

namespace pellavo {

class FirstFitting : public QWidget {
  Q_OBJECT
 public:
  explicit FirstFitting(QWidget* parent = nullptr);
  // Takes ownership; variants are tried in the order they were added.
  void addVariant(QWidget* variant);
  void clearVariants();
  // The index of the variant shown at the current width.
  int shownIndex() const;
  static int choose(const std::vector<int>& naturalWidths, int width);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void relayout();

  std::vector<QWidget*> variants_;
};

}  // namespace pellavo
