#pragma once
// Content records of the ticker, list and metric layers.

#include "engine/model/EnumText.h"
#include "engine/model/Geometry.h"
#include "engine/model/TextStyle.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace pellavo {

// The style the ticker and list contents start from.
inline TextStyle bandTextStyle() {
  TextStyle s;
  s.size = 40;
  s.shadow = false;
  return s;
}

struct TickerContent {
  std::vector<QString> items;  // may hold live-data tokens "{{…}}"
  QString separator = QStringLiteral("   \u2022   ");
  double speed = 120;  // design-canvas pixels per second, right to left
  TextStyle style = bandTextStyle();
  RGBA background{11.0 / 255, 11.0 / 255, 16.0 / 255, 0.85};

  bool operator==(const TickerContent&) const = default;
};

struct DataList {
  enum class Layout { vertical, horizontal, grid, rotate, ticker };

  QString source;        // live-data path of the list
  QString templateText;  // stored as "template"; "{{field}}", "{{field|format}}", "{{#}}"
  std::optional<QString> imageField;
  Layout layout = Layout::vertical;
  int64_t limit = 8;
  int64_t columns = 2;
  double spacing = 14;
  TextStyle style = bandTextStyle();
  std::optional<RGBA> rowBackground = RGBA{0, 0, 0, 0.5};
  double interval = 4;  // seconds per row in the rotate layout
  double speed = 110;   // design-canvas pixels per second in the ticker layout

  bool operator==(const DataList&) const = default;
};

inline TextStyle metricTextStyle() {
  TextStyle s;
  s.size = 96;
  s.weight = TextStyle::Weight::bold;
  s.align = TextStyle::Align::center;
  return s;
}

struct Metric {
  enum class Display { number, bar, ring };

  QString path;    // live-data path of the number
  QString format;  // a DataFormat raw value; empty is the plain value
  QString label;
  QString prefix;
  QString suffix;
  Display display = Display::number;
  double goal = 1000;
  bool countUp = true;
  bool pulse = true;
  bool arrow = false;
  bool bubble = true;
  TextStyle style = metricTextStyle();
  RGBA accent{48.0 / 255, 209.0 / 255, 88.0 / 255, 1};
  RGBA track{1, 1, 1, 0.16};

  bool operator==(const Metric&) const = default;
};

template <>
struct EnumText<DataList::Layout> {
  static constexpr const char* typeName = "Layout";
  static constexpr std::array<const char*, 5> names = {"vertical", "horizontal", "grid", "rotate", "ticker"};
};
template <>
struct EnumText<Metric::Display> {
  static constexpr const char* typeName = "Display";
  static constexpr std::array<const char*, 3> names = {"number", "bar", "ring"};
};

// Titles under which the editors offer the choices, in the user's language.
QString title(DataList::Layout layout);
QString title(Metric::Display display);

}  // namespace pellavo
