#pragma once
// A plain-text label whose colour is chosen when it is drawn, so it follows
// the window's appearance and the state the colour depends on.

#include "platform/gfx/UiFont.h"
#include "studio/widgets/Appearance.h"

#include <QLabel>

#include <functional>

namespace pellavo {

class TintLabel : public QLabel {
  Q_OBJECT
 public:
  using Colour = std::function<QColor(Appearance)>;
  TintLabel(const QString& text, double px, Colour colour, QWidget* parent = nullptr,
            gfx::UiWeight weight = gfx::UiWeight::regular);
  void setColour(Colour colour);

  static Colour primary();
  static Colour secondary();
  // The label colour without the primary tone's softening: titles over a panel.
  static Colour full();
  static Colour warning();
  static Colour live();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Colour colour_;
};

// A wrapped note in the secondary colour.
TintLabel* noteLabel(const QString& text, double px, QWidget* parent = nullptr);

// The secondary colour in the look `widget` is drawn in, for what follows the
// look as a hint label does: a mark, a pen, an icon, a style sheet.
QColor secondaryTone(const QWidget* widget, double opacity = 1.0);

}  // namespace pellavo
