#pragma once
// The studio's own drawing as the counterpart of the web engine: the quiz
// replay composited into one 1920×1080 picture buffer at a paced 30 frames
// a second, and a plain 1080p copy into a picture buffer at the same pace.
// Both run on the main thread and keep its events flowing between frames;
// the pace is kept to absolute deadlines on the media clock.

#include "diagnostics/labs/weblab/LabReport.h"

#include <QString>

#include <functional>
#include <future>

namespace pellavo::WebLayerLab {

// Runs `work` on a thread of its own; the caller collects the result with
// awaitBeside, which keeps the main thread's events flowing meanwhile.
std::future<QString> startBeside(std::function<QString()> work);
QString awaitBeside(std::future<QString>& result);

// Dispatches events until the media clock reaches `deadline`, sleeping to
// it rather than spinning.
void waitForDeadline(double deadline);

// "4. Yerel motor (…)" and, with `withLoad`, the process load beside it;
// with `withLoad` the replay starts 4 seconds in. False when the quiz did
// not load or its picture could not be had: nothing was measured.
bool nativeTest(LabReport& report, bool withLoad, double seconds);

// "Kopya (…)" on standard output only; false when nothing was measured.
bool copyTest(double seconds);

}  // namespace pellavo::WebLayerLab
