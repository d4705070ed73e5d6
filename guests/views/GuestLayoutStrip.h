#pragma once
// The choice of the guest stage's arrangement: "Oto" first, then a miniature
// of every layout (the screen layout only while a screen is on stage or it is
// the chosen one). The choice is the guest centre's, which stores it.

#include "guests/stage/GuestLayout.h"

#include <QColor>
#include <QList>
#include <QWidget>

#include <optional>

class QPainter;

namespace pellavo {

class GuestCenter;
class PressButton;

// A miniature of `layout` drawn into `box` (not opaque).
void paintLayoutGlyph(QPainter& p, const QRectF& box, GuestLayout layout, int guests, const QColor& color);
// The values the strip offers now, in order; none is the automatic choice.
QList<std::optional<GuestLayout>> layoutChoices(const GuestCenter& gc);

class GuestLayoutStrip : public QWidget {
  Q_OBJECT
 public:
  GuestLayoutStrip(GuestCenter& gc, double height, QWidget* parent = nullptr);
  QList<PressButton*> buttons() const { return buttons_; }
  void rebuild();

 private:
  GuestCenter& gc_;
  double height_;
  QList<PressButton*> buttons_;
  QList<std::optional<GuestLayout>> shown_;
};

}  // namespace pellavo
