#pragma once
// What the kit kinds' reading and checking of their documents share. Each
// kind's own reader and check sit with its tools (its row of the kit tools,
// agent/toolserver/kinds/…Tools.cpp); the checks run each item against the
// stand-in pictures and sample chat the previews draw on.

#include "kits/library/KitKindDocument.h"
#include "kits/previews/KitPreview.h"

namespace pellavo {

class KitReport;
struct Look;

// The readers that take their lookup by reference find nothing without one.
const KitAssetLookup& kitAssetsOrNone(const KitAssetLookup* assets);

// A check that draws the stand-ins with the previews it is given.
using KitDrawnCheck = KitKindItem (*)(const KitKindItem&, const KitCheckRequest&, const KitPreviews&, KitReport&);

// The check run with the previews its request hands it, or with previews of
// its own that track nothing and have no sample chat.
template <KitDrawnCheck check>
KitKindItem kitDrawnCheck(const KitKindItem& item, const KitCheckRequest& request, KitReport& report) {
  if (request.previews) return check(item, request, *request.previews, report);
  const KitPreviews own;
  return check(item, request, own, report);
}

// The documents of a kind whose reader finds asset names through a lookup it
// takes by reference (`Item::parse(document, id, lookup, report)`) and whose
// check draws the stand-ins.
template <class Item, KitDrawnCheck check>
KitKindDocument kitLookupDocuments() {
  return {[](const QJsonValue& d, const QString& id, const KitAssetLookup* a, const std::shared_ptr<KitReport>& r) {
            return KitKindItem::of(Item::parse(d, id, kitAssetsOrNone(a), r));
          },
          kitDrawnCheck<check>};
}

// A look on for the whole stream stutters past this many milliseconds a 1080p frame.
inline constexpr double kLookCostLimit = 25;
// Milliseconds of one 1080p frame of the look over the stand-in camera, drawn with `previews`.
double kitStandinLookCost(const KitPreviews& previews, const Look& look);

}  // namespace pellavo
