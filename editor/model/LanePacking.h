#pragma once
// Rows for items on the upper tracks (moments, overlays, titles): items that
// overlap in time never share a row. Each item keeps its stored lane when it
// is free there, else moves up to the next free row; the rows in use are then
// numbered without gaps. Items the current change touched give way to those
// that stayed put.

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cstdint>
#include <map>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

namespace pellavo {

template <class Id>
struct LaneItem {
  Id id;
  std::optional<int64_t> lane;                   // stored preference
  std::vector<std::pair<double, double>> shows;  // story intervals (start, end); may be none
};

// Shows that touch or overlap by at most this much do not conflict.
inline constexpr double kLaneTolerance = 0.0001;

// A row for every item with at least one show. Pure. Instantiated for text
// ids (moments) and UUIDs (overlays and titles).
template <class Id>
QHash<Id, int64_t> packLanes(const std::vector<LaneItem<Id>>& items, const QSet<Id>& touched) {
  const auto rank = [&](const LaneItem<Id>& item) {
    if (!item.lane) return 2;
    return touched.contains(item.id) ? 1 : 0;
  };
  const auto earliest = [](const LaneItem<Id>& item) {
    if (item.shows.empty()) return 0.0;
    double s = item.shows.front().first;
    for (const auto& show : item.shows) s = std::min(s, show.first);
    return s;
  };
  std::vector<size_t> order(items.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t i, size_t j) {
    const int ri = rank(items[i]);
    const int rj = rank(items[j]);
    if (ri != rj) return ri < rj;
    const double si = earliest(items[i]);
    const double sj = earliest(items[j]);
    if (si < sj) return true;
    if (sj < si) return false;
    return i < j;
  });

  std::map<int64_t, std::vector<std::pair<double, double>>> rows;
  QHash<Id, int64_t> raw;
  for (size_t index : order) {
    const LaneItem<Id>& item = items[index];
    if (item.shows.empty()) continue;
    int64_t r = item.lane && *item.lane >= 1 ? *item.lane : 0;
    const auto conflicts = [&](int64_t row) {
      const auto it = rows.find(row);
      if (it == rows.end()) return false;
      for (const auto& [ps, pe] : it->second)
        for (const auto& [s, e] : item.shows)
          if (s < pe - kLaneTolerance && e - kLaneTolerance > ps) return true;
      return false;
    };
    while (conflicts(r)) ++r;
    auto& placed = rows[r];
    placed.insert(placed.end(), item.shows.begin(), item.shows.end());
    raw.insert(item.id, r);
  }

  std::vector<int64_t> used;
  for (auto it = raw.cbegin(); it != raw.cend(); ++it) used.push_back(it.value());
  std::sort(used.begin(), used.end());
  used.erase(std::unique(used.begin(), used.end()), used.end());
  QHash<Id, int64_t> result;
  for (auto it = raw.cbegin(); it != raw.cend(); ++it) {
    const auto at = std::lower_bound(used.begin(), used.end(), it.value());
    result.insert(it.key(), static_cast<int64_t>(at - used.begin()));
  }
  return result;
}

}  // namespace pellavo
