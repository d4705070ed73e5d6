#pragma once
// A plain-text label whose colour is chosen when it is drawn, so it follows
// the window's appearance and the state the colour depends on.

#include "studio/widgets/Appearance.h"

#include <QLabel>

#include <functional>

namespace pellavo {

class TintLabel : public QLabel {
  Q_OBJECT
 public:
  using Colour = std::function<QColor(Appearance)>;
  TintLabel(const QString& text, double px, Colour colour, QWidget* parent = nullptr, bool semibold = false);
  void setColour(Colour colour);

  static Colour secondary();
  static Colour warning();
  static Colour live();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Colour colour_;
};

}  // namespace pellavo
