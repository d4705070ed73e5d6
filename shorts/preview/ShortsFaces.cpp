#include "shorts/preview/ShortsFaces.h"

#include "platform/picture/ImageCover.h"
#include "platform/picture/PixelBuffer.h"
#include "shorts/finder/ShortAI.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace pellavo::shorts {

std::optional<ShortInfo::FaceKey> faceBox(const std::optional<QImage>& picture) {
  if (!picture || picture->isNull()) return std::nullopt;
  const PixelBufferRef buffer = PixelBuffer::make(picture->width(), picture->height(), PixelFormat::bgra);
  if (!buffer) return std::nullopt;
  drawImageCovering(*picture, *buffer);
  std::optional<ShortInfo::FaceKey> widest;
  for (const ShortGroup::Seen& s : ShortGroup::frameFaces(*buffer, 0))
    if (!widest || s.w > widest->w) widest = ShortInfo::FaceKey{0, s.x, s.y, s.w, s.h};
  return widest;
}

std::optional<double> faceCenterX(const std::optional<QImage>& picture) {
  if (const auto box = faceBox(picture)) return box->x;
  return std::nullopt;
}

std::optional<double> contentCenterX(const std::optional<QImage>& picture, double width) {
  if (!picture || picture->isNull() || !(width > 0) || width >= 1) return std::nullopt;
  // A small grey copy is enough to tell content from empty background.
  const QImage small = picture->scaled(192, 108, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                           .convertToFormat(QImage::Format_Grayscale8);
  const int w = small.width(), h = small.height();
  // A column's content: its pixels that stand out from black, and the
  // vertical detail (text, edges) along it.
  std::vector<double> column(size_t(w), 0);
  for (int y = 0; y < h; ++y) {
    const uchar* row = small.constScanLine(y);
    const uchar* below = small.constScanLine(std::min(y + 1, h - 1));
    for (int x = 0; x < w; ++x) {
      const double lit = row[x] > 40 ? 1.0 : 0.0;
      const double detail = std::min(1.0, std::abs(int(row[x]) - int(below[x])) / 48.0);
      column[size_t(x)] += (lit + detail) / h;
    }
  }
  const double total = [&] {
    double sum = 0;
    for (double c : column) sum += c;
    return sum;
  }();
  if (!(total > 0)) return std::nullopt;
  const int span = std::clamp(int(std::lround(width * w)), 1, w - 1);
  std::vector<double> prefix(size_t(w) + 1, 0);
  for (int x = 0; x < w; ++x) prefix[size_t(x) + 1] = prefix[size_t(x)] + column[size_t(x)];
  // A window edge through content cuts it: each edge column costs as much as
  // several columns inside gain, so a window stops beside a name tag, not on it.
  constexpr double kEdgeCost = 6;
  std::optional<std::pair<double, int>> best;
  for (int x0 = 0; x0 + span <= w; ++x0) {
    const double inside = prefix[size_t(x0 + span)] - prefix[size_t(x0)];
    const double left = x0 > 0 ? std::min(column[size_t(x0)], column[size_t(x0 - 1)]) : 0;
    const double right = x0 + span < w ? std::min(column[size_t(x0 + span - 1)], column[size_t(x0 + span)]) : 0;
    const double score = inside - kEdgeCost * (left + right);
    // Of equal windows the one nearest the middle.
    const auto nearer = [&](int a, int b) { return std::abs(2 * a + span - w) < std::abs(2 * b + span - w); };
    if (!best || score > best->first + 1e-9 || (std::abs(score - best->first) <= 1e-9 && nearer(x0, best->second)))
      best = std::pair{score, x0};
  }
  return (best->second + span / 2.0) / w;
}

}  // namespace pellavo::shorts
