#pragma once
// The 3D lookup tables a look kit may bring as .cube text files: reading
// the text into a complete, consistent cube (or the first problem, as one
// English sentence for the author) and trilinear sampling. A cube that was
// returned needs no further checks when it is sampled.

#include "vision/looks/Look.h"

#include <QByteArray>
#include <QString>

#include <variant>
#include <vector>

namespace pellavo {

struct KitLookCube {
  static constexpr int kMinSize = 2;
  static constexpr int kMaxSize = 65;

  int n = 0;                // edge length, kMinSize…kMaxSize
  std::vector<float> data;  // n³ rows of r, g, b; red index fastest, then green, then blue
  LookRGB lo{0, 0, 0};
  LookRGB hi{1, 1, 1};

  // Trilinear interpolation; inputs outside the domain are held at its edge.
  LookRGB sample(const LookRGB& c) const;

  // The cube, or the message of the first problem.
  static std::variant<KitLookCube, QString> read(const QByteArray& text);
};

}  // namespace pellavo
