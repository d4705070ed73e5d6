#pragma once
// The stage screen's arithmetic: monitor sizes for the output format, the
// side panel's width, the strip's scroll steps and the on-air layer count.
// Kept apart from the widgets so that each rule can be checked on its own.

#include "output/settings/OutputSettings.h"

#include <QSizeF>
#include <QString>

namespace pellavo {

struct StudioScene;

namespace stage {

constexpr double kSideNormal = 266;
constexpr double kSideLowest = 236;
constexpr double kSideHighest = 386;
constexpr double kSideStep = 3;
constexpr double kHeaderHeight = 46;
constexpr double kMonitorPadding = 30;
constexpr double kMonitorGap = 18;
constexpr double kMonitorLowest = 120;
constexpr double kCardWidth = 144;
constexpr double kStripInset = 34;
constexpr double kCardSpacing = 14;

struct MonitorSizes {
  bool wideShown = false;
  bool verticalShown = false;
  QSizeF wide{0, 0};      // 16:9, 0 × 0 when hidden
  QSizeF vertical{0, 0};  // 9:16, 0 × 0 when hidden
  double totalWidth = 0;
  double gap = 0;
};

// The monitors' sizes in an area of `area` points for the format.
MonitorSizes monitorSizes(OutputFormat format, QSizeF area);

// The width the side panel shows for a stored width (any value may be stored).
double sideWidthShown(double stored);

// The row's scroll geometry.
struct StripMetrics {
  double offset = 0;
  double content = 0;
  double view = 0;
  bool operator==(const StripMetrics&) const = default;
};
bool canScrollBack(const StripMetrics& m);
bool canScrollForward(const StripMetrics& m);
// The offset one arrow step (direction −1 or +1) leads to, within the content.
double stripScrollTarget(const StripMetrics& m, int direction, double cardWidth);

// Layers of the scene that do not show (own visibility or a hidden group).
int hiddenLayerCount(const StudioScene& scene);
// The layers button's label for that count.
QString layersButtonText(int hidden);

}  // namespace stage
}  // namespace pellavo
