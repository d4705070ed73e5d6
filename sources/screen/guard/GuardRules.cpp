/*
 * Plain calculations for an analysing pass, with no lock and no stored state. Dirty flags per tile
 * row go in and inclusive (first, last) bands come out. A finding's rectangle is padded first, and
 * the height of the result then sets its block size and corner radius. The log text groups the
 * masks by kind, turns the groups into counts and joins them.
 */
#include "sources/screen/guard/GuardRules.h"

#include <algorithm>

namespace pellavo {

std::vector<std::pair<int, int>> changedBands(const std::vector<bool>& dirty) {
  const int rows = static_cast<int>(dirty.size());
  std::vector<std::pair<int, int>> bands;
  int counted = 0;
  for (int r = 0; r < rows;) {
    if (!dirty[static_cast<size_t>(r)]) {
      ++r;
      continue;
    }
    int last = r;
    for (;;) {
      // Looks one row ahead, then two. Dirty rows 2 and 4 give one band {2, 4}; dirty rows 2 and 5
      // stay two bands.
      if (last + 1 < rows && dirty[static_cast<size_t>(last + 1)]) {
        last += 1;
      } else if (last + 2 < rows && dirty[static_cast<size_t>(last + 2)]) {
        last += 2;
      } else {
        break;
      }
    }
    bands.push_back({r, last});
    counted += last - r + 1;
    r = last + 1;
  }
  // Joined clean rows count as well. Of 12 rows, 7 counted give 700 >= 660 and all are read; 6
  // give 600 and the bands stay. Without the empty check, an input of no rows would yield {0, -1}.
  if (!bands.empty() && counted * 100 >= rows * 55) return {{0, rows - 1}};
  return bands;
}

RectF paddedMask(const RectF& rect, int width, int height) {
  const double h = rect.height();
  // A finding 20 high gets 7 at each side and the minimum of 3 above and below.
  const double dx = std::max(0.35 * h, 6.0);
  const double dy = std::max(0.1 * h, 3.0);
  const RectF grown = RectF::fromEdges(rect.minX() - dx, rect.minY() - dy, rect.maxX() + dx, rect.maxY() + dy);
  // Clipped to whole-number bounds first, so rounding outwards cannot leave the picture.
  return grown.intersected(RectF(0, 0, width, height)).integral();
}

double maskCell(const RectF& rect) { return std::max(0.85 * rect.height(), 16.0); }
double maskRadius(const RectF& rect) { return std::min(0.28 * rect.height(), 14.0); }
// A 1920 × 1080 area gets blocks of about 41.5; below a short side of 728 the minimum of 28 holds.
double windowCell(const RectF& rect) { return std::max(std::min(rect.width(), rect.height()) / 26, 28.0); }

QMap<QString, std::vector<GuardMask>> groupByKind(const std::vector<GuardMask>& masks) {
  QMap<QString, std::vector<GuardMask>> groups;
  for (const GuardMask& m : masks) groups[m.kind].push_back(m);
  return groups;
}

QStringList kindSummary(const QMap<QString, std::vector<GuardMask>>& groups) {
  QStringList items;
  for (auto it = groups.begin(); it != groups.end(); ++it)
    items << it.key() + QLatin1Char(' ') + QString::number(it.value().size());
  return items;
}

QString guardLogLine(const std::vector<GuardMask>& masks, int windows, double ms, int width, int height) {
  const int n = static_cast<int>(masks.size()) + windows;
  QString line = QStringLiteral("[koruma] %1 gizli bilgi maskeleniyor").arg(n);
  if (!masks.empty()) {
    QStringList summary = kindSummary(groupByKind(masks));
    summary.sort();
    line += QStringLiteral(" (") + summary.join(QStringLiteral(", ")) + QLatin1Char(')');
  }
  if (windows > 0) line += QStringLiteral(" · %1 pencere").arg(windows);
  line += QStringLiteral(" · %1 ms · %2×%3").arg(QString::number(ms, 'f', 0)).arg(width).arg(height);
  return line;
}

}  // namespace pellavo
