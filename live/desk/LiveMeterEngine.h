#pragma once
// The live meter's view of the go-live engine: what it reads of each
// destination with a live status.

#include "live/desk/LiveMeter.h"

namespace pellavo {

class ChatHub;
class LiveCenter;

MeterReading meterReading(const LiveCenter& center);

// The engine starts, ticks and finishes the meter through its run hooks; the
// chat hub hands it every new message. Replaces those hooks' earlier owners.
void attachLiveMeter(LiveCenter& center, ChatHub& chat, LiveMeter& meter);

}  // namespace pellavo
