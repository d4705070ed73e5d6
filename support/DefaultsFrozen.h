#pragma once
// Headless diagnostic modes set this: while it is set every write of the
// user defaults is skipped (and reported as done), so a lab run leaves the
// user's settings as they were. Kept out of Defaults.h so that setting it
// needs no rebuild of everything that reads settings.

#include <atomic>

namespace pellavo {

// Process-wide: a switch of the whole process, set once by the command line or a lab before anything reads it.
inline std::atomic<bool> defaultsFrozen{false};

}  // namespace pellavo
