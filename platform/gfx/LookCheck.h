#pragma once
// The measured look of a window, as the snapshot run checks it: the window is
// drawn once more into a device that keeps every text run (its words, font,
// pen, box and clip, and the widget that drew it), and each run is judged
// against the picture already rendered.
//  - contrast: the run's colour, blended by its opacity, against the colour
//    most of its box shows in the picture: 4.5:1 under 18 px, 3:1 above;
//  - cut: a run that overflows its clip with no scroll bar to reach the rest,
//    or a studio text drawn shortened with "…";
//  - native: a stock scroll bar, menu, check box or push button that the
//    studio's style never drew.

#include <QImage>
#include <QString>
#include <QStringList>

class QWidget;

namespace pellavo::gfx {

// The findings for `window` drawn as `picture` (device-pixel ratio 2), one line
// each: "<kind> · <detail> · «<text>» · <widget>".
QStringList lookFindings(QWidget* window, const QImage& picture);

// Called by the studio's style for each widget it draws a part of, so the
// check can tell a control in the studio's shapes from a platform one.
void noteStudioDrawn(const QWidget* widget);

}  // namespace pellavo::gfx
