#pragma once
// An inline link: the underlined label in primary at 0.78, 0.5 while pressed;
// the whole label is the hit area.

#include <QAbstractButton>

namespace pellavo {

class TextLink : public QAbstractButton {
  Q_OBJECT
 public:
  TextLink(const QString& title, double px = 12, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  // The opacity of the primary colour the label is drawn in.
  double labelOpacity() const { return isDown() ? 0.5 : 0.78; }

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace pellavo
