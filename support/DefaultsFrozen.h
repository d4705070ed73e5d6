#pragma once
// Headless diagnostic modes set this: while it is set every write of the
// user defaults is skipped (and reported as done), so a lab run leaves the
// user's settings as they were. Kept out of Defaults.h so that setting it
// needs no rebuild of everything that reads settings.

#include <atomic>

namespace pellavo {

inline std::atomic<bool> defaultsFrozen{false};

}  // namespace pellavo
