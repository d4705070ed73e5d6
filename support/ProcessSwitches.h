#pragma once
// Process-wide switches that only demonstration routes set, and nothing
// clears before the process ends.

#include <atomic>

namespace pellavo {

// While on, settings are not written to the user defaults.
bool suppressSaves();
void setSuppressSaves();
// While on, every program frame is treated as low power.
bool forceLowPower();
void setForceLowPower();

}  // namespace pellavo
