#pragma once
// The capsule button of a section header.

#include "studio/widgets/PressButton.h"

namespace pellavo {

class HeaderButton : public PressButton {
  Q_OBJECT
 public:
  HeaderButton(QString title, QString symbol = {}, bool prominent = false, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  const QString& title() const { return title_; }
  bool prominent() const { return prominent_; }

 protected:
  // Smaller capsules of the same drawing (a list's pill) give their own sizes.
  struct Metrics {
    double padding, height, spacing, symbolPx, titlePx;
  };
  HeaderButton(const Metrics& metrics, QString title, QString symbol, bool prominent, QWidget* parent);
  void paintLabel(QPainter& painter, const QRectF& box) override;

 private:
  Metrics metrics_;
  QString title_;
  QString symbol_;
  bool prominent_;
};

}  // namespace pellavo
