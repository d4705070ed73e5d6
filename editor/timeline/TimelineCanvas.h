#pragma once
// The timeline's lanes on one canvas, drawn into 512-point tiles (images at
// the screen's pixel ratio, as tall as the view) that are kept for the tiles
// within one tile of the visible range and redrawn only when invalid. The
// scroll view carries a horizontal bar only; the canvas paints its viewport:
// content x = scroll offset + widget x. A zoom gesture stretches the tiles
// and renders them sharp once it settles; the playhead is painted over the
// tiles and moved by a 16 ms tick that also follows it during playback.

#include "editor/timeline/TimelineColors.h"
#include "editor/timeline/TimelineDrag.h"
#include "editor/timeline/TimelineLanes.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUuid>
#include <QVariantAnimation>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace pellavo {

class EditorDocument;
class EditorEffects;
class EditorPlayer;
class EditorThumbs;
class TimelineDrops;
class TimelineViewport;
class TimelineScrollView;
struct EditorClip;

// Peaks by file name as the edit names it; compared by identity when handed over.
using TimelinePeaks = QHash<QString, std::shared_ptr<const std::vector<float>>>;

// Where the editing of the timeline (pointing, drags, drops, menus) plugs in:
// the scroll view hands it the viewport's events before its own handling, and
// it paints its feedback over the tiles and the playhead.
class TimelineInteraction {
 public:
  virtual ~TimelineInteraction() = default;
  // True when the event was handled.
  virtual bool viewportEvent(QEvent* event) = 0;
  virtual void paintFeedback(QPainter& painter) = 0;
  // What goes over the playhead (markers, snap line, ghost, readout, marquee).
  virtual void paintOverPlayhead(QPainter&) {}
};

class TimelineCanvas final : public QObject {
  Q_OBJECT
 public:
  TimelineCanvas(EditorDocument& doc, EditorPlayer* player, TimelineViewport& viewport, TimelineScrollView& view,
                 EditorEffects& effects);
  ~TimelineCanvas() override;


  void update(const std::vector<TimelineLane>& lanes, bool dark, std::shared_ptr<EditorThumbs> thumbs,
              const TimelinePeaks& peaks);
  void relayout();
  void ensureTiles();
  void invalidateRange(double x1, double x2);
  // A range for the next tick to redraw (drags mark what they touch).
  void markDirty(double x1, double x2);
  void setZoom(double zoom);
  void scrollTo(double x);
  void fit();
  void wheelZoom(double x, double steps);
  void pinchZoom(double x, double magnification);
  void frameTick();

  // Geometry.
  const std::vector<TimelineLane>& lanes() const { return lanes_; }
  std::vector<double> laneTops() const { return timeline::laneTops(lanes_); }
  double timeAt(double x) const;
  double xAt(double t) const;
  double visibleMinX() const;
  double visibleWidth() const;
  double contentWidth() const { return contentW_; }
  double thumbAspect() const;
  EditorThumbs* thumbsFor(const QUuid& media);

  // Diagnostics and tests.
  struct TileStats {
    int count = 0;
    double totalMs = 0, maxMs = 0;
  };
  const TileStats& tileStats() const { return tileStats_; }
  void labResetTileStats() { tileStats_ = {}; }
  void labZoomAtCentre(double factor);
  void labFit() { fit(); }
  // The tiles' drawn offset (0 unless stretched) and the playhead's x against its time's x.
  std::pair<double, double> labProbe() const;
  QList<int> tileIndexes() const { return tiles_.keys(); }
  const QHash<int, QSet<int64_t>>& waitingThumbs() const { return waitingThumbs_; }
  bool stretched() const { return stretched_; }
  const TimelineColors& colors() const { return colors_; }
  double renderScale() const;

  // Called by the scroll view.
  void paint(QPainter& painter);
  void viewResized();
  void viewScrolled();
  void setTicking(bool on);
  void setInteraction(TimelineInteraction* interaction) { interaction_ = interaction; }
  TimelineInteraction* interaction() const { return interaction_; }
  // Drops of files, effects, titles and pages from outside.
  TimelineDrops& drops() { return *drops_; }

  // The running drag, which the drawing and the hit test apply to the item it moves.
  using Drag = TimelineDrag;
  TimelineDragState& dragState() { return dragState_; }
  const TimelineDragState& dragState() const { return dragState_; }
  TimelineGeometry geometry() const { return {doc_, lanes_, dragState_}; }
  // Every tile drawn again (a drag ended, so items go back to where the edit has them).
  void redrawAll();
  double viewHeight() const;

  // The drawing of one tile, in canvas points (TimelineDraw.cpp, TimelineDrawEffects.cpp).
  void drawTile(QPainter& p, const QRectF& tile);

 private:
  friend struct TileDrawer;
  void renderTile(int index);
  void renderCrisp();
  void updatePlayhead(bool force);
  void syncViewport();
  void configureThumbs();
  void scheduleDocumentChange();
  void applyDocumentChange();
  QString drawnStateKey() const;
  void thumbnailArrived(int64_t key);
  void refreshArrivedThumbnails();
  void posterLoaded(const QUuid& id, const QImage& image);
  std::optional<QImage> photoPoster(const QUuid& id, const QString& path);
  double now() const;
  double computeContentWidth() const;

  EditorDocument& doc_;
  QPointer<EditorPlayer> player_;
  TimelineViewport& viewport_;
  TimelineScrollView& view_;
  TimelineInteraction* interaction_ = nullptr;
  std::unique_ptr<TimelineDrops> drops_;
  TimelineDragState dragState_;

  std::vector<TimelineLane> lanes_;
  TimelineColors colors_;
  std::shared_ptr<EditorThumbs> thumbs_;
  TimelinePeaks peaks_;
  double renderedZoom_ = 0, lastZoomChange_ = -1, lastCrisp_ = -1;
  bool stretched_ = false;
  QTimer settle_;
  QHash<int, QImage> tiles_;
  QSet<int> valid_;
  double appliedZoom_ = 0;
  int appliedRevision_ = -1;
  std::optional<std::pair<double, double>> anchor_;  // time, view x
  bool changePending_ = false;
  bool thumbRedrawPending_ = false;
  double lastPlayheadX_ = -1;
  double contentW_ = 0;
  double tilesScale_ = 0;
  TileStats tileStats_;
  QHash<QUuid, std::shared_ptr<EditorThumbs>> mediaThumbs_;
  QString drawnState_;
  std::optional<std::pair<double, double>> pendingDirty_;
  QSet<int64_t> missing_;
  QHash<int, QSet<int64_t>> waitingThumbs_;
  QSet<int64_t> arrived_;
  QHash<QUuid, QImage> photoPosters_;
  QSet<QUuid> photoLoading_;
  QTimer tick_;
  QElapsedTimer clock_;
  QVariantAnimation fade_;  // the 0.2 s cross-fade of a new lane set
  QPixmap fadeFrom_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class TimelineScrollView final : public QAbstractScrollArea {
  Q_OBJECT
 public:
  TimelineScrollView(EditorDocument& doc, EditorPlayer* player, TimelineViewport& viewport, EditorEffects& effects,
                     QWidget* parent = nullptr);
  ~TimelineScrollView() override;
  TimelineCanvas& canvas() { return *canvas_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void wheelEvent(QWheelEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  std::unique_ptr<TimelineCanvas> canvas_;
};

}  // namespace pellavo
