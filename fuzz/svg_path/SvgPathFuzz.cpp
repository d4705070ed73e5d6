// SVG path data from kit scripts and platform marks: read it, turn it into a
// painter path, and check that every point is finite.

#include "engine/model/SvgPath.h"

#include <QPainterPath>

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const pellavo::VectorPath path =
      pellavo::parseSVGPath(QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  // Every element comes from at least one byte, and an arc gives at most four curves.
  if (path.elements.size() > size * 4 + 1) std::abort();
  for (const pellavo::PathElement& e : path.elements)
    for (const pellavo::PathPoint& p : {e.p1, e.p2, e.p3})
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) std::abort();
  const QPainterPath painter = pellavo::toPainterPath(path);
  (void)painter.elementCount();
  return 0;
}
