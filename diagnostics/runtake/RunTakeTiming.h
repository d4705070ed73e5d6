#pragma once
// The take run lab's second half: the recorded take opened in the editor,
// its logged chat, captions and runs counted, its drawing compared with the
// live program, and its preview playback, seek readiness, scrubbing and
// export timed.

#include "output/takes/TakeFormat.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <utility>
#include <vector>

namespace pellavo {
struct EditorLibraries;
}

namespace pellavo::RunTakeLab {

// "%04.1f": 4.6 gives "04.6", 9.0 "09.0", 13.4 "13.4".
QString timeText(double t);
// The runs counted by their op, each "op n", sorted and joined by ", ".
QString runSummary(const std::vector<std::pair<double, TakeFormat::Run>>& runs);
// Where the i-th step of the scrub drags the playhead in a document of
// `length` seconds: swinging around the middle, from 3 s.
double scrubTime(double length, int i);
// A scaled by s over B scaled by s and moved right by 960, cut to 1920 × 540.
QImage sideBySide(const QImage& a, const QImage& b, double s);

// PSNR of the red, green and blue of two pictures inside `box` (in the
// pixels of both); 0 when either does not cover it.
double boxPSNR(const QImage& a, const QImage& b, const QRect& box);

// 0 once every measure ran and the editor drew what the live program showed
// inside `interactionBox` (where the interaction is placed); 1 when the take
// or its edit cannot be opened, or the drawings differ there.
int timeInEditor(const QString& out, double seconds, const QRect& interactionBox, const EditorLibraries& libraries);

}  // namespace pellavo::RunTakeLab
