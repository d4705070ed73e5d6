/*
 * Compares two pictures by region, imports a file and waits for its ids, and picks the look to
 * apply; a missing picture, import or look gives −1, an empty list or nothing instead of an error,
 * so the checks that call these decide what it means.
 */
#include "diagnostics/editor/BrollLabTools.h"

#include "diagnostics/editor/BrollLab.h"
#include "diagnostics/measures/FrameMeasures.h"
#include "editor/document/EditorDocument.h"

#include <memory>

namespace pellavo::BrollLab {

double labPSNR(const LabFrame& a, const LabFrame& b, double x, double y, double w, double h) {
  if (!a || !b || a->isNull() || b->isNull()) return -1;
  return ReplayLab::psnr(labRegionPixels(*a, x, y, w, h), labRegionPixels(*b, x, y, w, h));
}

double labFramePSNR(const LabFrame& a, const LabFrame& b) { return labPSNR(a, b, 0, 0, 1, 1); }

std::vector<QUuid> importAndWait(EditorDocument& doc, const QString& path) {
  // The box outlives this wait: an import that answers late writes into it unseen.
  auto box = std::make_shared<std::optional<std::vector<QUuid>>>();
  doc.operations().importMedia({path}).then([box](const std::vector<QUuid>& ids) { *box = ids; });
  (void)labWaitFor([&] { return box->has_value(); }, 10, 0.05);
  return box->value_or(std::vector<QUuid>{});
}

std::optional<Look> lookPick(const std::vector<Look>& looks) {
  for (const Look& look : looks)
    if (look.title == QLatin1String("Noir")) return look;
  // The empty list has to be caught before front().
  if (looks.empty()) return std::nullopt;
  return looks.front();
}

}  // namespace pellavo::BrollLab
