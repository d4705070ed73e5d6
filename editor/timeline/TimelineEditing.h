#pragma once
// Editing on the timeline canvas with the pointer: the press, the hover box,
// cursor, tooltips and skimming, the drags with their snapping and feedback,
// the commit of a finished gesture as one edit (one undo step), clicks and
// the blade, the marquee and the context menu. Our own press, drag and
// release on the canvas's viewport: no drag-and-drop machinery inside it.
// Main thread only.

#include "editor/timeline/TimelineCanvas.h"
#include "editor/timeline/TimelineHit.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class QMenu;
class QWidget;

namespace pellavo {

class EditorDocument;
class EditorPlayer;

// One feedback layer painted over the tiles, in canvas points.
struct FeedbackLayer {
  bool shown = false;
  QRectF frame;
  QColor fill, border, textColor;
  double borderWidth = 0, radius = 0;
  QString text;
};

// The layers a drag or hover shows, in their stacking order: skim line,
// hover box, dimmer (under the playhead), then drop marker, snap line, gain
// line and bubble, ghost with its label, readout and marquee (over it).
struct TimelineFeedback {
  FeedbackLayer skimLine, hover, dimmer, dropMarker, snapLine, gainLine, gainBubble, ghost, ghostLabel, readout, marquee;
  QImage ghostImage;
  bool ghostLifted = false;  // aspect-filled in the raised strip; stretched over the lane otherwise
  std::optional<QUuid> ghostClip;
  QRectF ghostPart;
};

class TimelineEditing final : public QObject, public TimelineInteraction {
  Q_OBJECT
 public:
  TimelineEditing(EditorDocument& doc, EditorPlayer* player, TimelineCanvas& canvas, QWidget& viewport,
                  QObject* parent = nullptr);
  ~TimelineEditing() override;
  // The editing installed on a canvas (diagnostic runs reach it through the canvas); none without.
  static TimelineEditing* of(TimelineCanvas& canvas) { return dynamic_cast<TimelineEditing*>(canvas.interaction()); }

  bool viewportEvent(QEvent* event) override;
  void paintFeedback(QPainter& painter) override;
  void paintOverPlayhead(QPainter& painter) override;

  // The running press: what it hit, where, and the modifiers it began with.
  struct Press {
    TimelineHit hit;
    QPointF start;
    bool dragging = false;
    bool shift = false, command = false;
    bool modified() const { return shift || command; }
  };

  // The pointer's steps, in canvas points (x includes the scroll offset).
  void mouseDown(QPointF p, Qt::KeyboardModifiers modifiers);
  void mouseDragged(QPointF p, Qt::KeyboardModifiers modifiers);
  void mouseUp(QPointF p);
  void pointerMoved(QPointF p);
  void pointerLeft();
  void skim(double x, double y);
  // The menu for a secondary click at `p`; none on the ruler. The caller shows it.
  QMenu* menuAt(QPointF p, QWidget* parent);

  TimelineHit hitAt(QPointF p) const;
  std::optional<QRectF> rectOfHit(const TimelineHit& hit) const;
  QString transitionTitle(const EditorEdit::Transition& transition) const;

  // Diagnostic runs drive the feedback without a mouse.
  void labReorderClip(int i, int j);
  void labLiftClip(int i, double t);
  std::optional<double> labMoveTitle(const QUuid& id, double dx);
  void labSkim(double t, bool end);
  void cancelDrag();

  const std::optional<Press>& press() const { return press_; }
  const TimelineFeedback& feedback() const { return fb_; }
  const QSet<EditorItem>& marqueeBase() const { return marqueeBase_; }
  const std::optional<QString>& tooltip() const { return tooltip_; }

 private:
  TimelineGeometry geo() const { return canvas_.geometry(); }
  TimelineDragState& st() { return canvas_.dragState(); }
  double zoom() const;
  QString timecode(double t) const;
  void select(const EditorItem& item, bool shift, bool command);
  void handleDrag(QPointF p, double dx, double dy, bool alt);
  double snapOffset(const std::vector<double>& edges, const std::optional<EditorItem>& excluded, double dx, bool alt);
  std::pair<double, double> dragExtent() const;
  void updateClipMove(const EditorClip& clip, double dx, QPointF p);
  void overlayRows(const EditorAttached& row, bool overlay, double dy);
  void overlaySink(QPointF p, double liveStart);
  void showReadout(const std::optional<QString>& text, QPointF p);
  void showGainLine(double gain, const QRectF& box, double px);
  void updateMarquee(const QRectF& rect);
  void updateHoverBox(const TimelineHit& hit);
  void clearDragFeedback();
  void commitDrag(const TimelineDrag& drag, const TimelineDragState& side);
  void click(const Press& press, QPointF p);
  QImage clipGhostImage(const QRectF& box, double top, double height) const;
  void autoscroll(QPointF p);
  void repaint();
  void paintLayer(QPainter& p, const FeedbackLayer& layer, const QFont* font = nullptr) const;

  EditorDocument& doc_;
  QPointer<EditorPlayer> player_;
  TimelineCanvas& canvas_;
  QWidget& viewport_;
  QPointer<TimelineCanvas> watched_;
  std::optional<Press> press_;
  QSet<EditorItem> marqueeBase_;
  TimelineFeedback fb_;
  std::optional<QString> tooltip_;
};

// Reports a call off the main thread, naming the caller.
void checkMainThread(const char* where);

// A menu command: a closure that holds its canvas weakly, carried by the menu item.
class TimelineMenuAction final : public QObject {
  Q_OBJECT
 public:
  TimelineMenuAction(QObject* canvas, std::function<void()> f, QObject* parent);
  void run();

 private:
  QPointer<QObject> canvas_;
  std::function<void()> f_;
};

}  // namespace pellavo
