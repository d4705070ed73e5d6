#pragma once
// Every ordering of the editor's lists in one place, so every caller sorts the
// same way. All sorts are stable: elements with equal keys keep the order they
// had (usually the order of the edit's lists). A key that is not a number
// sorts after every number, so the order stays well defined.

#include <QCollator>
#include <QMap>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace pellavo::EditorOrder {

inline bool numberLess(double a, double b) {
  if (std::isnan(a)) return false;
  if (std::isnan(b)) return true;
  return a < b;
}

// Plain text order: Unicode scalar values after canonical (NFC) normalisation, no locale.
bool textLess(const QString& a, const QString& b);

// Rows of the derived timeline, music items: `start` ascending.
template <class T>
void byStart(std::vector<T>& list) {
  std::stable_sort(list.begin(), list.end(), [](const T& x, const T& y) { return numberLess(x.start, y.start); });
}

// Moment events: `time` ascending.
template <class T>
void byTime(std::vector<T>& list) {
  std::stable_sort(list.begin(), list.end(), [](const T& x, const T& y) { return numberLess(x.time, y.time); });
}

// Motion keys and page acts: `t` ascending; a new element with an existing `t` ends after it.
template <class T>
void byT(std::vector<T>& list) {
  std::stable_sort(list.begin(), list.end(), [](const T& x, const T& y) { return numberLess(x.t, y.t); });
}

// Overlay and title shows of a snapshot: `row`, then `ds`.
template <class T>
void byRowThenStart(std::vector<T>& list) {
  std::stable_sort(list.begin(), list.end(), [](const T& x, const T& y) {
    if (x.row != y.row) return x.row < y.row;
    return numberLess(x.ds, y.ds);
  });
}

// Segments of a short: by their start.
void bySegmentStart(std::vector<std::pair<double, double>>& segments);

// Texts (moment ids of a render key): ascending by text order.
void byText(std::vector<QString>& texts);

// The entries of a map keyed by lane identifier, in text order of the keys.
template <class V>
std::vector<std::pair<QString, V>> entriesByKey(const QMap<QString, V>& map) {
  std::vector<std::pair<QString, V>> entries;
  entries.reserve(static_cast<size_t>(map.size()));
  for (auto it = map.begin(); it != map.end(); ++it) entries.emplace_back(it.key(), it.value());
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& x, const auto& y) { return textLess(x.first, y.first); });
  return entries;
}

}  // namespace pellavo::EditorOrder

namespace pellavo {

// Full paths in a file browser's order: letters without regard to case, runs
// of digits by value ("clip 2" before "clip 10").
void sortFilePaths(QStringList& paths);

}  // namespace pellavo
