#pragma once
// A small circular progress indicator: a faint track and, above it, an arc
// from the top running clockwise to the fraction (at least a sliver). Changes
// of the fraction move linearly over 0.15 s.

#include <QVariantAnimation>
#include <QWidget>

namespace pellavo::updater {

class ProgressRing : public QWidget {
  Q_OBJECT
 public:
  explicit ProgressRing(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {11, 11}; }

  void setFraction(double fraction);
  double shownFraction() const { return shown_; }

  // The ring at `fraction` in `box`; the arc never draws less than 0.02.
  static void paint(QPainter& painter, const QRectF& box, double fraction, const QColor& color);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double shown_ = 0;
  QVariantAnimation motion_;
};

}  // namespace pellavo::updater
