#include "shorts/finder/FrameSource.h"

#include <algorithm>
#include <cmath>

namespace pellavo::shorts {

std::optional<std::pair<QString, double>> FrameSource::locate(double t) const {
  if (pieces.empty()) return std::nullopt;
  const Piece* piece = nullptr;
  for (const Piece& p : pieces)
    if (p.ds <= t && t < p.de) {
      piece = &p;
      break;
    }
  if (!piece) {
    // Only the starts are compared, also for times after a piece's end; the earlier piece wins ties.
    for (const Piece& p : pieces)
      if (!piece || std::abs(p.ds - t) < std::abs(piece->ds - t)) piece = &p;
  }
  const double c = std::min(std::max(t, piece->ds), piece->de - 0.05);
  double s = (c - piece->ds) * piece->rate + piece->a;
  if (!(s >= 0)) s = 0;  // also a NaN
  return std::pair<QString, double>{piece->url, s};
}

}  // namespace pellavo::shorts
