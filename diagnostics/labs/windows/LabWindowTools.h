#pragma once
// The tools the window-driving labs share: the two PNG writers with their
// report lines, searches through a widget tree, turning the event loop from
// straight-line lab code, and window captures, one at a time or as a timed
// series on a queue of their own. Main thread unless said otherwise.

#include <QColor>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QAbstractScrollArea;
class QImage;
class QTableView;
class QWidget;

namespace pellavo {

// Every widget of class T in `roots` and below them, depth first in child
// order; a match is not searched further.
QList<QWidget*> findViews(const std::function<bool(const QWidget*)>& matches, const QList<QWidget*>& roots);
template <class T>
QList<QWidget*> findViews(const QList<QWidget*>& roots) {
  return findViews([](const QWidget* w) { return qobject_cast<const T*>(w) != nullptr; }, roots);
}
// Every scroll view; one inside another is not reported separately.
QList<QAbstractScrollArea*> findScrollViews(const QList<QWidget*>& roots);
// The first table view in `root` or below it, or null.
QTableView* findTableView(QWidget* root);
// The highest of the scroll views under `window`; the first found wins a tie. Null when none.
QAbstractScrollArea* tallestScrollView(QWidget* window);

namespace UpdateLab {

// Every lab first: settings writes off, secrets in memory only, the studio's
// style and font, and report lines written as they come.
void prepareLabRun();

// "yazıldı: <name>.png (W×H)" in points, or "çizilemedi: <name>".
void printWritten(const QString& name, int width, int height);
void printNotDrawn(const QString& name);

// Draws `view` straight into a picture at scale 2, without turning the event
// loop, and writes <folder>/<name>.png. The caller owns the view.
bool renderPNG(const QString& name, QWidget* view, const QString& folder);
// Lays `window` out `passes` times (sized to its content, then `wait`
// seconds of events) and writes it; the window is deleted afterwards.
bool hostedPNG(const QString& name, QWidget* window, const QString& folder, int passes, double wait);
// Hosts `content` `width` points wide in an off-screen window on the window
// ground of the appearance, lets it lay out three times with 0.25 s of events
// after each, and writes the window. The content is deleted with the window.
bool windowPNG(const QString& name, QWidget* content, bool dark, const QString& folder, int width);

// Dispatches every event that arrives during `seconds`; returns at once for 0
// or less. `now` (seconds) stands in for the monotonic clock in tests.
void pumpEvents(double seconds, const std::function<double()>& now = {});

// One picture of a window: read from the display server under X11, which has
// the window's own pixels, else the widget drawn off screen. Null when none.
QImage grabWindow(QWidget* window);
// grabWindow written to `path`; false when nothing could be taken or written.
bool captureWindow(QWidget* window, const QString& path);
// "kare-%03d.png" in `folder`.
bool captureFrame(int index, QWidget* window, const QString& folder);

// "kare-%03d-%05d.png": the frame index and the whole milliseconds since the
// series began; neither is ever wrapped.
QString labFrameName(int index, qint64 milliseconds);

// Frames of `window` as fast as they can be taken, each grabbed on the main
// thread and written on the series' own queue, until stop() is called; stop()
// turns the main thread's events until the last frame is written.
class TimedFrames {
 public:
  TimedFrames(QWidget* window, QString folder);
  ~TimedFrames();
  TimedFrames(const TimedFrames&) = delete;
  TimedFrames& operator=(const TimedFrames&) = delete;
  // Frames written so far; after stop() all of them.
  int stop();

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace UpdateLab
}  // namespace pellavo
