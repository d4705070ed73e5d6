#pragma once
// The page kit's preview sheet drawn by the page view itself: the page played
// on a scene of its own (synchronous, close-ups on) through its opening and
// each of its actions, around a placeholder program picture.

#include "kits/page/PageCheck.h"

namespace pellavo {

std::vector<CaptionedPicture> pageViewSheet(const PageItem& item, const PageSample& sample);

}  // namespace pellavo
