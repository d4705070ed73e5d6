#pragma once
// The live desk's and the reports' parts of the go-live window: the report
// sheet, the pending report, the desk, the live controls, the header figures,
// the destinations button and the history panel.

#include "live/window/StudioLiveWindow.h"

namespace pellavo {

void addDeskParts(LiveCenterView::Parts& parts, LiveCenter& lc, Switcher* sw, std::function<LiveCenterView*()> view);

}  // namespace pellavo
