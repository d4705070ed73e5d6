#pragma once
// A button in the press style whose label a function paints, for the small
// one-off buttons of a panel (a swatch, a symbol, a chosen tile); and the
// full-width tile of a panel's actions built on it.

#include "studio/widgets/Appearance.h"
#include "studio/widgets/PressButton.h"

#include <QColor>
#include <QRectF>
#include <QSize>
#include <QString>

#include <functional>

namespace pellavo {

class PaintedButton final : public PressButton {
  Q_OBJECT
 public:
  // `paint` draws into the button's box; it reads the look from the button
  // (appearanceOf) so that it follows its window.
  using Paint = std::function<void(QPainter&, const QRectF&, const PaintedButton&)>;
  PaintedButton(Paint paint, QSize hint, QWidget* parent = nullptr);
  QSize sizeHint() const override { return hint_; }
  QSize minimumSizeHint() const override { return {8, hint_.height()}; }

 protected:
  void paintLabel(QPainter& painter, const QRectF& box) override;

 private:
  Paint paint_;
  QSize hint_;
};

// The ground of a panel's small controls (a tile, a picker, a symbol button)
// as the header button's plain face has it: the label tint with a faint edge,
// a little stronger as the pointer comes over (`hover` 0 to 1).
QColor controlTint(Appearance a, double hover = 0);
void paintControlFace(QPainter& painter, const QRectF& box, Appearance a, double hover = 0, double radius = 6);

// A full-width action, 26 high: its title on the control tint, in the live
// red (as far as the ground needs to read) when it removes or ends something.
PaintedButton* tileButton(const QString& title, bool destructive);

// A round button, 20 across, with a cross: takes away the row it ends.
PaintedButton* removeButton();

}  // namespace pellavo
