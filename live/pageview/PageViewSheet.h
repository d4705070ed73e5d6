#pragma once
// The page kit's preview sheet drawn by the page view itself: the page played
// on a scene of its own (synchronous, close-ups on) through its opening and
// each of its actions, around a placeholder program picture.

#include "kits/page/PageCheck.h"

namespace pellavo {

class PageViewSheet : public PageSheetScene {
 public:
  std::vector<CaptionedPicture> sheet(const PageItem& item, const PageSample& sample) override;
};

}  // namespace pellavo
