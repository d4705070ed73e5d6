#include "support/ProcessSwitches.h"

namespace pellavo {

namespace {
// Process-wide: a switch of the whole process, set once by the command line or a lab before anything reads it.
std::atomic<bool> gSuppressSaves{false};
std::atomic<bool> gForceLowPower{false};
}  // namespace

bool suppressSaves() { return gSuppressSaves.load(std::memory_order_relaxed); }
void setSuppressSaves() { gSuppressSaves.store(true, std::memory_order_relaxed); }
bool forceLowPower() { return gForceLowPower.load(std::memory_order_relaxed); }
void setForceLowPower() { gForceLowPower.store(true, std::memory_order_relaxed); }

}  // namespace pellavo
