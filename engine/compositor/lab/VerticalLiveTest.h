#pragma once
// The dual-orientation run of the live pipeline self-test: a real scene, whose
// camera layer shows still pictures from a folder, drawn in landscape and in
// its tall layout and sent through the shared live output the way the frame
// engine feeds it in the studio, to one destination per orientation.

#include "output/livetest/LiveTest.h"
#include "engine/model/StudioScene.h"

#include <QStringList>

namespace pellavo {

// The run's exit status: 0 when both destinations ended live with frames
// encoded; 1 otherwise, with the reason printed. The destinations read their
// settings from `defaults`.
int runVerticalLiveTest(const LiveTestVertical& run, const LinePrinter& out, const Defaults& defaults);

// The pictures the run shows, in the order it shows them: the names ending in
// ".jpg" or ".png" (case as written), in plain string order. An unreadable
// folder has none.
QStringList verticalLiveTestPictures(const QString& folder);

// The run's scene: the camera "lab-cam" over the whole frame, a clock and a caption.
StudioScene verticalLiveTestScene();

}  // namespace pellavo
