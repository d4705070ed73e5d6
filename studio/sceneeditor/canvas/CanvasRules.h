#pragma once
// The editor canvas' rules as plain functions over the scene: where the canvas
// sits in its area, what a click picks, what a marquee catches, and how a drag
// moves or resizes layers with snapping. Every update of a drag is computed
// from the frames captured when it began plus the whole translation, never
// from the previous update, so the layers follow the pointer exactly.

#include "engine/model/StudioScene.h"

#include <QHash>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace pellavo {

// A snapping guide: a vertical line at x = pos, or a horizontal one at y = pos (canvas fractions).
struct CanvasGuide {
  bool vertical = false;
  double pos = 0;
  bool operator==(const CanvasGuide&) const = default;
};

// What a move or resize remembers between its updates.
struct CanvasDrag {
  static constexpr double kTolerance = 0.008;
  std::optional<QHash<QUuid, StudioScene::ScaleStart>> startFrames;
  std::optional<NRect> startBox;
  std::vector<CanvasGuide> guides;
  double tol = kTolerance;

  void end() {
    startFrames.reset();
    startBox.reset();
    guides.clear();
  }
};

namespace canvasrules {

// The canvas at zoom 1 inside an area of `area` points (margins 40 left and
// right, 62 on top, 86 below), never narrower than 160 points (tall: 90).
QSizeF fittedSize(QSizeF area, bool tall);
// The fitted canvas' centre in the area's coordinates.
QPointF fitCenter(QSizeF area);

// Snap lines: canvas edges, centre, the safe margins, then the edges and
// centres of every other shown layer in scene order.
std::vector<double> snapTargetsX(const StudioScene& scene, const QSet<QUuid>& excluded, bool tall);
std::vector<double> snapTargetsY(const StudioScene& scene, const QSet<QUuid>& excluded, bool tall);

// Moves the selection's unlocked layers as one box by (dx, dy) points on a
// canvas of `canvas` points. Returns whether the scene changed.
bool moveSelection(StudioScene& scene, const Selection& selection, CanvasDrag& drag, QPointF delta, QSizeF canvas,
                   bool tall);

// The rectangle after dragging handle (hx, hy) of `start` by `delta` points, with snapping.
NRect resizedRect(CanvasDrag& drag, const StudioScene& scene, int hx, int hy, bool keepAspect,
                  const QSet<QUuid>& excluded, const NRect& start, QPointF delta, QSizeF canvas, bool tall);

// One layer dragged by a handle of its own box. Returns whether the scene changed.
bool resizeLayer(StudioScene& scene, const QUuid& layerID, CanvasDrag& drag, int hx, int hy, bool shift,
                 QPointF delta, QSizeF canvas, bool tall);
// Several layers (the expanded selection, scene order) scaled together.
bool resizeSelection(StudioScene& scene, const std::vector<QUuid>& ids, CanvasDrag& drag, int hx, int hy,
                     QPointF delta, QSizeF canvas, bool tall);

// The frame a double click gives a picture layer: the full canvas or back to 60 %.
NRect fullFrameToggle(const Layer& layer);

// --- Selection.
// A layer's group when that group exists in the scene.
std::optional<QUuid> existingGroup(const StudioScene& scene, const Layer& layer);
bool sharesGroup(const StudioScene& scene, const QUuid& id, const QUuid& group);
// What a click on `layer` selects: the layer, or its group until the group was entered.
QUuid clickTarget(const StudioScene& scene, const Selection& selection, const Layer& layer, bool command,
                  bool doubleClick);
bool isSelected(const StudioScene& scene, const Selection& selection, const QUuid& id);
// The selection after a press on `layer` (with its target), before any double-click action.
Selection pressSelection(const StudioScene& scene, const Selection& selection, const Layer& layer, const QUuid& target,
                         bool shift);
// The box of the shown layers the ids stand for; none when none is shown.
std::optional<NRect> shownBounds(const StudioScene& scene, const Selection& ids);
// Layers a marquee over `r` (canvas fractions) catches: group ids for members.
Selection marqueeHits(const StudioScene& scene, const NRect& r);

// "64 pt": the text size without its fraction.
QString pointLabel(const TextStyle& style);
// "960 × 540" on the 1920 × 1080 grid (1080 × 1920 tall), whatever the output size.
QString pixelLabel(const NRect& frame, bool tall);

// Whether a shown layer kind needs no placeholder card (see EditorCanvas).
bool kindAlwaysHasContent(const Layer& layer);

}  // namespace canvasrules
}  // namespace pellavo
