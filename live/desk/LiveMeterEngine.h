#pragma once
// The live meter's view of the go-live engine: what it reads of each
// destination with a live status.

#include "live/desk/LiveMeter.h"

namespace pellavo {

class LiveCenter;

MeterReading meterReading(const LiveCenter& center);

// The engine starts, ticks and finishes the meter through its run hooks.
// Replaces those hooks' earlier owners.
void attachLiveMeter(LiveCenter& center, LiveMeter& meter);

}  // namespace pellavo
