#pragma once
// The measured look of a window, as the snapshot run checks it: the window is
// drawn once more into a device that keeps every text run (its words, font,
// pen, box and clip, and the widget that drew it), and each run is judged
// against the picture already rendered.
//  - contrast: the run's colour, blended by its opacity, against the colour
//    most of its box shows in the picture: 4.5:1, or 3:1 for large text
//    (24 px, or 18.7 px bold). Views that keep their drawing in a picture of
//    their own draw it afresh for the check, so their words are measured
//    where they are drawn;
//  - cut: a run that overflows its clip with no scroll bar to reach the rest,
//    or a studio text drawn shortened with "…";
//  - native: a stock control (button of any kind, combo box and its list,
//    slider, scroll bar, spin box, tab bar, menu, progress bar …) that
//    neither the studio's style nor a style sheet of its own drew;
//  - black: a view that was given a picture (a monitor, the editor's canvas)
//    but shows black where it lies.

#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace pellavo::gfx {

struct LookReport {
  // One line each: "<kind> · <detail> · «<text>» · <widget>".
  QStringList findings;
  // Every text run that shows, once each, as drawn.
  QStringList texts;
};

// The findings for `window` drawn as `picture` (device-pixel ratio 2).
LookReport lookReport(QWidget* window, const QImage& picture);
QStringList lookFindings(QWidget* window, const QImage& picture);

// Called by the studio's style for each widget it draws a part of, so the
// check can tell a control in the studio's shapes from a platform one.
void noteStudioDrawn(const QWidget* widget);

// True while the check draws a window: a view that keeps its drawing in a
// picture of its own draws straight onto the painter instead.
bool lookCheckDrawing();

// Marks a widget that shows a picture (engine frames, a canvas).
void markPictureView(QWidget* widget);
// A picture view says whether it has a picture to show; the check waits for
// them before it draws a window (waitForPictures).
void notePictureReady(QWidget* widget, bool ready);
// Lets events run until every shown picture view of `window` has a picture,
// at most `ms` milliseconds: a view that gets none is drawn as it is.
void waitForPictures(QWidget* window, int ms);

// Called by a picture view as the check draws it, with the places of the
// view (0 to 1 across and down) where the picture it was given is more than
// black. A view dark at all of them in the window's picture is named.
void notePictureShown(const QWidget* widget, const QList<QPointF>& lit);

// A text the engine drew into the picture a view shows (a title, a name
// tag, a caption), in the view's points: its colour is measured against the
// picture where it lies, as the studio's own texts are, or against the
// colour drawn right under its letters (an outline) over that picture.
struct DrawnText {
  QString text;
  QRectF box;
  QColor color;
  double pixelSize = 0;
  bool bold = false;
  std::optional<QColor> ground;
};
// Called by a picture view as the check draws it.
void noteDrawnTexts(const QWidget* view, const QList<DrawnText>& texts);

// The snapshot run's planted faults (PELLAVO_LOOK_PLANT: "contrast",
// "english" or "black", comma-separated), so that a test can show the check
// catches each: a faint label, an English word, a picture view drawn black.
// Adds the labels to `window` before it is drawn.
void plantFaults(QWidget* window);
// Blackens the picture views of `window` in `picture` when "black" is planted.
void plantBlackPictures(QWidget* window, QImage& picture);

}  // namespace pellavo::gfx
