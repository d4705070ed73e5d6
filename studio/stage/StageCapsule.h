#pragma once
// The monitor's dark capsule buttons ("Düzenle", the layers button): white on
// half-black whatever the window's appearance, since they sit on the picture.

#include "studio/widgets/PressButton.h"

#include <QFont>
#include <QStaticText>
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
  void drawTitle(QPainter& painter, const QRectF& box);

  QString title_;
  QString symbol_;
  // The title as last shaped, in the font it was shaped in.
  QStaticText shapedTitle_;
  QFont shapedFont_;
};

}  // namespace pellavo
