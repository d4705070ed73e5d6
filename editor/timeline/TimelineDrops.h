#pragma once
// Drops from outside onto the timeline canvas: media files (from a file
// manager or the media shelf) and one line of text for an effect tile, a page
// or a title preset. While a drag hovers, the canvas shows where the drop
// would land (a marker line or box for files, hints for effects); on release
// it changes the edit through the document's operations, one undo step a drop.

#include "editor/document/EditorTimeline.h"
#include "editor/model/TitlePreset.h"
#include "editor/panels/EditorEffects.h"

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <utility>
#include <variant>
#include <vector>

class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QMimeData;
class QPainter;
class QWidget;

namespace pellavo {

class EditorDocument;
class TimelineCanvas;

// What an effect drag's text decodes to.
struct EffectDrop {
  struct Transition {
    EditorEffects::Tile tile;
    bool operator==(const Transition&) const = default;
  };
  struct Moment {
    EditorEffects::Tile tile;
    bool operator==(const Moment&) const = default;
  };
  // A look or a lens; the tile's kind tells which.
  struct Look {
    EditorEffects::Tile tile;
    bool operator==(const Look&) const = default;
  };
  struct Title {
    TitlePreset preset;
    bool operator==(const Title&) const = default;
  };
  struct Page {
    QString id;
    bool operator==(const Page&) const = default;
  };
  std::variant<Transition, Moment, Look, Title, Page> value;
  bool operator==(const EffectDrop&) const = default;
};

// "pellavo-title:" preset, "pellavo-page:" page id or "pellavo-fx:" kind ":"
// tile id (against `effects`' tiles); none for anything else.
std::optional<EffectDrop> readEffectDrop(const QMimeData& mime, const EditorEffects& effects);
// An existing folder unless it is a project folder; any other path whose
// extension names a movie, picture or sound.
bool acceptsDroppedFile(const QString& path);
// The local files of the drag that `acceptsDroppedFile` takes, in the drag's order.
QStringList readDroppedFiles(const QMimeData& mime);

class TimelineDrops final : public QObject {
  Q_OBJECT
 public:
  // `view` is the widget the canvas paints into.
  TimelineDrops(TimelineCanvas& canvas, EditorDocument& doc, QWidget& view, EditorEffects& effects);
  ~TimelineDrops() override;

  // The canvas's drag events, their positions in view coordinates.
  void dragEnter(QDragEnterEvent& event);
  void dragMove(QDragMoveEvent& event);
  void dragLeave();
  void drop(QDropEvent& event);

  // Points are in canvas coordinates. True when a drop at `p` would do something.
  bool updateDrop(const QMimeData& mime, QPointF p);
  void endDrop();
  // True when something was applied or started.
  bool performDrop(const QMimeData& mime, QPointF p);

  bool isOverlayDrop(const QStringList& files, QPointF p) const;
  std::optional<EditorClip> nearestCut(QPointF p) const;
  struct LookHost {
    EditorEffects::Target target;  // a clip or an overlay
    QRectF rect;
  };
  std::optional<LookHost> lookHostAt(QPointF p) const;
  // The point snap: onto the playhead, edges, in and out points within 8 points.
  double snapTime(double t) const;

  // What is shown.
  struct Hint {
    QRectF rect;
    QColor fill;
    double radius = 0;
    std::optional<QColor> border;  // drawn 2 points wide
    double opacity = 1;
    bool operator==(const Hint&) const = default;
  };
  struct Marker {
    QRectF rect;
    QColor fill, border;
    double borderWidth = 0, radius = 1;
    bool visible = false;
  };
  // The hints as they end up once their motion is over.
  std::vector<Hint> hints() const;
  const Marker& marker() const { return marker_; }
  // Paints the marker and the hints over the canvas, whose left edge is at `minX`.
  void paint(QPainter& painter, double minX) const;

 private:
  struct Slot {
    Hint from, to;
  };
  bool showDropHints(const EffectDrop& drop, QPointF p);
  void fadeDropHints();
  bool applyEffectDrop(const EffectDrop& drop, QPointF p);
  void applyTile(const EditorEffects::Tile& tile, const EditorEffects::Target& target);
  void hideMarker();
  void showMarker(const QStringList& files, QPointF p);
  void animateHints(double seconds);
  Hint shown(const Slot& slot) const;
  double timeUnder(double x) const;
  std::pair<double, double> band(std::optional<int> lane, double fallbackTop, double fallbackHeight) const;
  void repaint();

  TimelineCanvas& canvas_;
  EditorDocument& doc_;
  QWidget& view_;
  EditorEffects& effects_;
  Marker marker_;
  std::vector<Slot> slots_;
  double progress_ = 1;  // of the running motion from each slot's `from` to its `to`
};

}  // namespace pellavo
