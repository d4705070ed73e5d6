#include "studio/stage/StageLayout.h"

#include "engine/model/StudioScene.h"
#include "support/Localized.h"

#include <algorithm>

namespace pellavo::stage {

MonitorSizes monitorSizes(OutputFormat format, QSizeF area) {
  MonitorSizes s;
  double aspect = 16.0 / 9.0;
  switch (format) {
    case OutputFormat::wide:
      s.wideShown = true;
      break;
    case OutputFormat::tall:
      aspect = 9.0 / 16.0;
      s.verticalShown = true;
      break;
    case OutputFormat::both:
      aspect = 16.0 / 9.0 + 9.0 / 16.0;
      s.gap = kMonitorGap;
      s.wideShown = s.verticalShown = true;
      break;
  }
  double h = std::min(area.height(), (area.width() - s.gap) / std::max(aspect, 0.1));
  h = std::max(h, kMonitorLowest);
  if (s.wideShown) s.wide = QSizeF(16.0 * h / 9.0, h);
  if (s.verticalShown) s.vertical = QSizeF(9.0 * h / 16.0, h);
  s.totalWidth = aspect * h + s.gap;
  return s;
}

double sideWidthShown(double stored) { return std::clamp(stored, kSideLowest, kSideHighest); }

bool canScrollBack(const StripMetrics& m) { return m.offset > 4; }
bool canScrollForward(const StripMetrics& m) { return m.content - m.view - 4 > m.offset; }

double stripScrollTarget(const StripMetrics& m, int direction, double cardWidth) {
  // 144 is a fixed margin, not the card width.
  const double step = std::max(cardWidth + kCardSpacing, (m.view - 144) * 0.8);
  double target = m.offset + direction * step;
  if (target < 0) target = 0;
  const double end = std::max(m.content - m.view, 0.0);
  if (target > end) target = end;
  return target;
}

int hiddenLayerCount(const StudioScene& scene) {
  int hidden = 0;
  for (const Layer& layer : scene.layers)
    if (!scene.isLayerShown(layer)) ++hidden;
  return hidden;
}

QString layersButtonText(int hidden) {
  if (hidden == 0) return localized("Öğeler");
  return localized("Öğeler · %lld gizli", static_cast<long long>(hidden));
}

}  // namespace pellavo::stage
