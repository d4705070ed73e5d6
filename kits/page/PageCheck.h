#pragma once
// The page kit's quality check: the page laid out and every part drawn on
// sample data in the wide and the tall output, timed, with its findings for
// the kit author; and the sample data the page previews share.

#include "kits/page/PageItem.h"

#include <utility>
#include <vector>

namespace pellavo {

struct PageSample {
  PageData data;
  std::vector<PageMessage> messages;  // ten
};
PageSample pageSample();

// Milliseconds past which the quality check warns: the still page, and each
// layer drawn again on every frame while it animates.
inline constexpr double kPageBaseWarnMs = 400;
inline constexpr double kPageAnimatedWarnMs = 14;

struct PageCheckTimes {
  double base = 0;      // milliseconds of base() in the wide output
  double animated = 0;  // the slowest animated layer, a quarter of the list counted too
};
// Every finding has the path "script".
PageCheckTimes pageQualityCheck(const PageItem& item, KitReport& report);

}  // namespace pellavo
