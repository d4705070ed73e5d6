#pragma once
// The main thread runs models and views; other threads hand work to it here.

#include <functional>

namespace pellavo {

// Posts `work` to the main thread's event loop (queued on the application object).
void onMain(std::function<void()> work);
bool isMainThread();

}  // namespace pellavo
