/*
 * Holds three stateless rules for the editor: the align commands with freshly localized labels,
 * the stored form of a rotation angle, and the split of the editor's width into columns. Each
 * result depends on the arguments and, for the labels, on the current language.
 */
#include "engine/sceneedits/EditorValues.h"

#include "support/Localized.h"

#include <algorithm>
#include <cmath>

namespace pellavo {

std::vector<AlignBar::Option> AlignBar::options() {
  using A = StudioScene::Align;
  return {{QStringLiteral("align.horizontal.left"), A::left, localized("Sola hizala")},
          {QStringLiteral("align.horizontal.center"), A::hCenter, localized("Yatayda ortala")},
          {QStringLiteral("align.horizontal.right"), A::right, localized("Sağa hizala")},
          {QStringLiteral("align.vertical.top"), A::top, localized("Üste hizala")},
          {QStringLiteral("align.vertical.center"), A::vCenter, localized("Dikeyde ortala")},
          {QStringLiteral("align.vertical.bottom"), A::bottom, localized("Alta hizala")}};
}

std::optional<double> snapRotationAngle(double a) {
  double snapped = std::round(a);  // halves away from zero
  for (double mark : {0.0, 90.0, -90.0, 180.0, -180.0}) {
    if (std::abs(a - mark) < 3) {
      snapped = mark;
      break;
    }
  }
  // fmod keeps the sign and leaves r strictly between −360 and 360, so one correction is enough:
  // 359 becomes −1, and −178.5 snaps to −180, then becomes 180.
  double r = std::fmod(snapped, 360.0);
  if (r > 180) r -= 360;
  if (r <= -180) r += 360;
  if (r == 0) return std::nullopt;
  return r;
}

EditorColumns editorColumnWidths(double width, double preferredInspector) {
  const double usable = width - 2;
  // The inspector gives way first, then the layers panel, to keep 500 for the canvas. Width 1000
  // with 400 preferred: usable 998, inspector 308, layers 190, canvas 500.
  const double inspector = std::max(270.0, std::min({460.0, preferredInspector, usable - 500 - 190}));
  const double layers = std::max(190.0, std::min(248.0, usable - 500 - inspector));
  const double canvas = std::max(120.0, usable - inspector - layers);
  return {layers, canvas, inspector};
}

}  // namespace pellavo
