#pragma once
// The small rules of the guard's pass, kept apart so that they can be
// checked without pictures: changed bands, mask padding, cell sizes and the
// log line.

#include "platform/picture/Geometry.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <utility>
#include <vector>

namespace pellavo {

// One hidden area of a picture, in its pixels (origin bottom-left).
struct GuardMask {
  RectF rect;
  QString kind;
  uint64_t signature = 0;  // region signature of the pixels under `rect` when last confirmed
  bool operator==(const GuardMask&) const = default;
};

// Runs of tile rows (first, last) to recognise again. One clean row between
// dirty rows joins them; when the bands hold 55 % of the rows or more, one
// band of all rows replaces them.
std::vector<std::pair<int, int>> changedBands(const std::vector<bool>& dirtyRows);

// A finding's pixel rectangle padded, clipped to the picture and rounded outwards.
RectF paddedMask(const RectF& rect, int width, int height);

// Block size and corner radius of a mask over a finding, and the block size of
// a window area (also of the whole picture in blur-all mode).
double maskCell(const RectF& rect);
double maskRadius(const RectF& rect);
double windowCell(const RectF& rect);

QMap<QString, std::vector<GuardMask>> groupByKind(const std::vector<GuardMask>& masks);
// "kind count" per group, in the map's (ascending) order.
QStringList kindSummary(const QMap<QString, std::vector<GuardMask>>& groups);

// The guard's log line for a pass that hides `masks` and `windows` areas.
QString guardLogLine(const std::vector<GuardMask>& masks, int windows, double ms, int width, int height);

}  // namespace pellavo
