// Where a vertical window shows what a wide picture holds, for a picture
// without a face to follow.

#include "editor/model/ShortInfo.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace pellavo {

std::optional<double> ShortMaker::contentCenterX(const QImage& picture, double width) {
  if (picture.isNull() || !(width > 0) || width >= 1) return std::nullopt;
  // A small grey copy is enough to tell content from empty background.
  const QImage small = picture.scaled(192, 108, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                           .convertToFormat(QImage::Format_Grayscale8);
  const int w = small.width(), h = small.height();
  std::vector<uint8_t> lit(size_t(w * h), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) lit[size_t(y * w + x)] = small.constScanLine(y)[x] > 40 ? 1 : 0;
  std::vector<double> column(size_t(w), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) column[size_t(x)] += lit[size_t(y * w + x)];
  const int span = std::clamp(int(std::lround(width * w)), 1, w - 1);
  // The picture's elements (a name tag, a camera, a window): the columns of
  // each patch of lit pixels, and its size. One that fits the window must
  // not be halved by its edge.
  struct Element {
    int from, to;
    double size;
  };
  std::vector<Element> elements;
  std::vector<uint8_t> seen(lit.size(), 0);
  std::vector<int> stack;
  for (int start = 0; start < w * h; ++start) {
    if (!lit[size_t(start)] || seen[size_t(start)]) continue;
    Element e{w, -1, 0};
    stack.assign(1, start);
    seen[size_t(start)] = 1;
    while (!stack.empty()) {
      const int at = stack.back();
      stack.pop_back();
      const int x = at % w, y = at / w;
      e.from = std::min(e.from, x);
      e.to = std::max(e.to, x);
      e.size += 1;
      for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
        const int nx = x + dx, ny = y + dy;
        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
        const size_t n = size_t(ny * w + nx);
        if (lit[n] && !seen[n]) {
          seen[n] = 1;
          stack.push_back(int(n));
        }
      }
    }
    if (e.to - e.from + 1 <= span && e.size >= 4) elements.push_back(e);
  }
  double total = 0;
  for (double c : column) total += c;
  if (!(total > 0)) return std::nullopt;
  std::vector<double> prefix(size_t(w) + 1, 0);
  for (int x = 0; x < w; ++x) prefix[size_t(x) + 1] = prefix[size_t(x)] + column[size_t(x)];
  std::optional<std::pair<double, int>> best;
  for (int x0 = 0; x0 + span <= w; ++x0) {
    const int last = x0 + span - 1;
    double score = prefix[size_t(x0 + span)] - prefix[size_t(x0)];
    // An edge through an element, or flush against its far side, costs the
    // element twice over: better all of it or none.
    for (const Element& e : elements)
      if ((e.from < x0 && x0 <= e.to + 1) || (e.from - 1 <= last && last < e.to)) score -= 2 * e.size;
    // Of equal windows the one nearest the middle.
    const auto nearer = [&](int a, int b) { return std::abs(2 * a + span - w) < std::abs(2 * b + span - w); };
    if (!best || score > best->first + 1e-9 || (std::abs(score - best->first) <= 1e-9 && nearer(x0, best->second)))
      best = std::pair{score, x0};
  }
  return (best->second + span / 2.0) / w;
}

}  // namespace pellavo
