#pragma once
// The b-roll lab's judgements that are more than one comparison: the pitch
// of a stretch of sound, the even drawing size of an output shape, the value
// that moves a kit setting off its default, and the editor's interactive
// budgets for drags, sliders and the playing mix. Kept apart from the checks
// so they can be tried on figures made up for the purpose.

#include "editor/model/EditorEdit.h"

#include <QJsonValue>
#include <QSize>

#include <optional>
#include <vector>

namespace pellavo {

struct KitSetting;

namespace BrollLab {

// Zero crossings of 48 kHz mono samples between from and to seconds (clamped
// to the samples), halved and divided by the span; 0 when the window holds
// 1,000 samples or fewer.
double pitchHz(const std::vector<float>& samples, double from, double to);

// A drawing of `width` × `height` at even sizes (half, rounded, times two).
QSize fittedSize(double width, double height);

// A value of the setting that is not its default: a slider's end farther from
// it, the next choice, "LAB", the other of two greens and pinks, the other
// toggle state.
QJsonValue offDefaultValue(const KitSetting& setting);

// The 90-step box drag, measured.
struct DragFigures {
  double stallMs = 0;   // longest main-thread gap
  int tiles = 0;        // timeline tiles drawn (−1: no canvas)
  int viewerFrames = 0; // new pictures in the viewer
  double settleMs = 0;  // from release until the player shows live frames
  bool showsStill = false;
};
struct DragVerdicts {
  bool noTiles = false, noStall = false, enoughFrames = false, settled = false;
};
DragVerdicts judgeDrag(const DragFigures& figures);

// The drag with the same video below and above.
struct FollowFigures {
  int newFrames = 0;   // pictures of the edit's new state during part 2
  int largestLag = 0;  // edits the shown picture stood behind
  int decoded = 0;     // media frames decoded again during part 1
  int viewerFrames = 0;
};
bool followsBox(const FollowFigures& figures);
bool reusesFrames(const FollowFigures& figures);

// One undo took back the whole drag: the frame after it is the frame before
// the drag, and the frame before the undo (when it could be read) had moved.
bool undoTookBack(const NRect& beforeDrag, const std::optional<NRect>& beforeUndo,
                  const std::optional<NRect>& afterUndo);

// The start volume that stands for music at −12 dB among the mix's inputs: the
// last within 0.01 of 0.25118864, else −1.
double twelveDecibelVolume(const std::vector<float>& startVolumes);

// Whether a settle time counts as settled within the release budget.
bool settledInTime(double settleMs, bool showsStill);

}  // namespace BrollLab
}  // namespace pellavo
