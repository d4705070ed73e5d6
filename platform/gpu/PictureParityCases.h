#pragma once
// Pictures that exercise every operation and built-in filter of the picture
// graph, for comparing the GL evaluator with the CPU one (the parity tests
// and `--perflab parity`).

#include "platform/picture/Picture.h"

#include <QString>

#include <vector>

namespace pellavo {

struct PictureParityCase {
  QString name;
  Picture picture;
  RectF bounds;  // the region drawn
};

// Cases at `width` × `height` (small sizes for tests; the same graphs scale).
std::vector<PictureParityCase> pictureParityCases(int width, int height);
// The case of that name among them (the empty picture when there is none).
PictureParityCase pictureParityCase(const QString& name, int width, int height);

// Largest per-channel difference between two BGRA buffers of the same size
// (256 when the sizes differ).
int maxChannelDifference(const PixelBuffer& a, const PixelBuffer& b);

}  // namespace pellavo
