#pragma once
// Where an interaction's box sits on a picture: a position word and three
// fractions, independent of the picture's size. One rule turns it into pixels
// for every canvas, wide or tall; it lives below the areas that draw
// interactions so that the editor places a 3D item where it will be drawn.

#include <QRect>
#include <QString>

namespace pellavo {

struct InteractionPlace {
  // Read case-insensitively: a beginning "top" or "bottom" picks the edge, a
  // contained "left" or "right" the side; anything else centres.
  QString at;
  double w = 0;       // of the canvas width (wide canvases only)
  double h = 0;       // of the canvas height
  double margin = 0;  // of the canvas's shorter side

  // The smallest whole-pixel rectangle holding the box on a `width` × `height`
  // canvas. A tall canvas gets a band across it; a square one counts as wide.
  QRect rect(double width, double height) const;

  bool operator==(const InteractionPlace&) const = default;
};

}  // namespace pellavo
