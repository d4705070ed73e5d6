#pragma once
// The monitor's dark capsule buttons ("Düzenle", the layers button): white on
// half-black whatever the window's appearance, since they sit on the picture.

#include "studio/widgets/PressButton.h"

#include <QImage>
#include <QString>

namespace pellavo {

class StageCapsule : public PressButton {
  Q_OBJECT
 public:
  StageCapsule(QString title, QString symbol, QWidget* parent = nullptr);
  QString title() const { return title_; }
  void setTitle(const QString& title);
  QSize sizeHint() const override;

 protected:
  void paintLabel(QPainter& painter, const QRectF& box) override;

 private:
  void drawTitle(QPainter& painter, const QRectF& box) const;

  QString title_;
  QString symbol_;
  // The symbol and title as last drawn, for the title and screen ratio they were drawn at.
  QImage label_;
  QString labelTitle_;
  double labelRatio_ = 0;
};

}  // namespace pellavo
