#pragma once
// What the tile drawers share: the item-box look (corner radius, label,
// hairline, selection outline, edge grips) and the visible clips of a range.
// Internal to the timeline's drawing files.

#include "editor/document/EditorItem.h"
#include "editor/document/EditorTimeline.h"
#include "editor/model/EditorEdit.h"
#include "editor/timeline/TimelineCanvas.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRectF>

#include <vector>

namespace pellavo {

class EditorDocument;
struct EditorLibraries;
struct EditorClip;

struct TileDrawer {
  TimelineCanvas& c;
  QPainter& p;
  QRectF tile;
  const EditorDocument& doc;
  const TimelineColors& k;
  double zoom;

  double x(double t) const { return t * zoom + timeline::kPad; }
  // Items at their live place under a running drag.
  TimelineGeometry geo() const { return c.geometry(); }
  static QRectF rect(const timeline::Box& b) { return {b.x, b.y, b.w, b.h}; }
  bool meets(const QRectF& r) const { return r.right() >= tile.left() && r.left() <= tile.right() && r.width() > 0; }

  static double radius(double w, double h, double cap);
  void fillBody(const QRectF& box, const QColor& fill);  // clips to the rounded box; caller restores
  void label(const QRectF& r, const QString& text, const QFont& font, const QColor& color);
  void hairline(const QRectF& box, const QColor& color);
  void selectionOutline(const QRectF& box);
  void edgeGrips(const QRectF& box);
  void symbol(const QString& name, const QColor& color, double size, QPointF topLeft);
  std::optional<QImage> symbolImage(const QString& name, const QColor& color, double size);
  bool selected(const EditorItem& item) const;
  // The clips that can touch [x0, x1] widened by 40 points, plus a neighbour on each side (indexes).
  std::pair<size_t, size_t> clipsIn(double x0, double x1) const;
  // A waveform of `peaks` (20 a second) over a box.
  void fadeRamps(const QRectF& box, double fadeIn, double fadeOut, bool handles);
  void gainLine(const QRectF& box, double gain, bool selected);

  void ruler();
  void scenes(double y, double h);
  void transitions(double y, double h);
  void overlays(double y, double h);
  void audioLane(const QString& id, double y, double h);
  void music(double y);
  void moments(double y);
  void titles(double y, double h);
  void captions(double y, double h);
  void lookTags();
  void blackScreen(const std::vector<double>& tops);
  void anchors(const std::vector<double>& tops);
  void motionKeys(const std::vector<double>& tops);
  void photoStrip(const QUuid& media, const QString& path, const QRectF& box);
};

// The layout of one look or lens tag on its host box; the hit test lays them out by the same rule.
struct LookTag {
  EditorLookClip look;
  QRectF pill;  // null when the host has no room for it
  QRectF line;
  bool compact = false;
};
std::vector<LookTag> lookTags(const EditorDocument& doc, const std::vector<TimelineLane>& lanes, const QFont& tagFont,
                              double zoom, double lo, double hi);

std::optional<QRectF> transitionRect(const EditorClip& clip, double top, double height, double zoom);
QRectF musicRect(const EditorDocument& doc, const EditorEdit::MusicItem& item, double top, double zoom);
QRectF titleRect(const EditorDocument& doc, const EditorAttached& row, double top, double height, double zoom);
double gainLevelY(double gain, const QRectF& box);
// The bars of a waveform in one call, without antialiasing: hundreds of thin
// rectangles a tile, which the rasteriser's edge smoothing would make the
// dearest part of the tile.
void fillBars(QPainter& p, const std::vector<QRectF>& bars, const QColor& color);
// The label of a title item on the titles lane, its filter or page named by `libraries`.
QString titleLabel(const EditorEdit::TitleItem& item, const EditorLibraries& libraries);

}  // namespace pellavo
