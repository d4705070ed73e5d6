#pragma once
// The live desk's and the reports' parts of the go-live window: the report
// sheet, the pending report, the desk, the live controls, the header figures,
// the destinations button and the history panel.

#include "live/desk/LiveDesk.h"
#include "live/window/StudioLiveWindow.h"

namespace pellavo {

class AudioCenter;
class LiveMeter;

// `audio`: the mix the live controls and the muted-talk callout read;
// `meter`: the broadcast reports the sheets, the figures and the history show;
// `guestDeck`: the desk's guest strip (none: the desk has none).
void addDeskParts(LiveCenterView::Parts& parts, LiveCenter& lc, AudioCenter& audio, LiveMeter& meter, Switcher* sw,
                  std::function<LiveCenterView*()> view, LiveDesk::GuestDeckMaker guestDeck = {});

}  // namespace pellavo
