/*
 * Finds widgets in a tree, turns the event loop from straight-line code and writes widgets as PNG
 * files. There are two ways to a picture: windowPNG wraps content in a window and hands it to
 * hostedPNG, which alternates layout with pumpEvents before Qt draws it, while captureFrame goes
 * through captureWindow to grabWindow, which prefers the pixels on screen. TimedFrames runs its
 * loop on a queue but sends each grab to the main thread, so it advances only while that thread
 * turns its events. Lines for the reader go to stdout and are flushed one by one.
 */
#include "diagnostics/labs/windows/LabWindowTools.h"

#include "diagnostics/labs/run/HeadlessLab.h"
#include "platform/MainThread.h"
#include "platform/SerialQueue.h"
#include "platform/gfx/UiFont.h"
#include "platform/gfx/WindowPng.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioStyle.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLayout>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <future>

namespace pellavo {

namespace {

void searchViews(const std::function<bool(const QWidget*)>& matches, QWidget* view, QList<QWidget*>& into) {
  if (matches(view)) {
    into.push_back(view);
    return;
  }
  // Direct children only, since the recursion goes deeper by itself. The default recursive search
  // would report deep widgets several times and reach below a match.
  for (QWidget* child : view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) searchViews(matches, child, into);
}

void printLabLine(const QString& line) {
  std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
  // Output to a pipe or file is buffered, so without the flush the last lines would be lost if the
  // run crashed.
  std::fflush(stdout);
}

// Turns the loop in slices of at most 50 ms, so a far deadline never holds
// an event back and a near one is not overrun.
void pumpSlice(int milliseconds) {
  QEventLoop loop;
  // The lower bound of 1 ms gives the loop a real turn even when the caller's remaining time has
  // rounded down to 0.
  QTimer::singleShot(std::clamp(milliseconds, 1, 50), &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace

QList<QWidget*> findViews(const std::function<bool(const QWidget*)>& matches, const QList<QWidget*>& roots) {
  QList<QWidget*> found;
  for (QWidget* root : roots)
    if (root) searchViews(matches, root, found);
  return found;
}

QList<QAbstractScrollArea*> findScrollViews(const QList<QWidget*>& roots) {
  QList<QAbstractScrollArea*> out;
  // The cast needs no check of its own: findViews<T> has kept only widgets that passed
  // qobject_cast to that type.
  for (QWidget* view : findViews<QAbstractScrollArea>(roots)) out.push_back(static_cast<QAbstractScrollArea*>(view));
  return out;
}

QTableView* findTableView(QWidget* root) {
  const QList<QWidget*> found = findViews<QTableView>({root});
  return found.isEmpty() ? nullptr : static_cast<QTableView*>(found.first());
}

QAbstractScrollArea* tallestScrollView(QWidget* window) {
  QAbstractScrollArea* tallest = nullptr;
  for (QAbstractScrollArea* view : findScrollViews({window}))
    if (!tallest || view->height() > tallest->height()) tallest = view;
  return tallest;
}

namespace UpdateLab {

void prepareLabRun() {
  prepareHeadlessLab();
  // A style already in place is kept, so preparing twice does not replace it. QApplication takes
  // ownership of the new one.
  if (!qobject_cast<StudioStyle*>(QApplication::style())) QApplication::setStyle(new StudioStyle);
  QApplication::setFont(gfx::uiFont(13));
}

void printWritten(const QString& name, int width, int height) {
  printLabLine(QStringLiteral("yazıldı: %1.png (%2×%3)").arg(name).arg(width).arg(height));
}

void printNotDrawn(const QString& name) { printLabLine(QStringLiteral("çizilemedi: ") + name); }

bool renderPNG(const QString& name, QWidget* view, const QString& folder) {
  // The view is in no layout that would size it, so it takes its own size hint before it is drawn.
  view->adjustSize();
  const auto written = gfx::writeWidgetPng(view, QDir(folder).filePath(name + QStringLiteral(".png")));
  if (!written) {
    printNotDrawn(name);
    return false;
  }
  printWritten(name, view->width(), view->height());
  return true;
}

// Takes ownership: the window must come from new, and it is deleted whether or not the picture was
// written.
bool hostedPNG(const QString& name, QWidget* window, const QString& folder, int passes, double wait) {
  // Lets show() polish and lay out the window as if visible without putting it on the screen. It
  // has to be set before the first show().
  window->setAttribute(Qt::WA_DontShowOnScreen);
  for (int pass = 0; pass < passes; ++pass) {
    if (QLayout* layout = window->layout()) layout->activate();
    QSize size = window->sizeHint().expandedTo(window->minimumSizeHint());
    // Wrapped text needs more height at a narrow width. The height for the chosen width can raise
    // the hint but never lower it.
    if (window->hasHeightForWidth()) size.setHeight(std::max(size.height(), window->heightForWidth(size.width())));
    window->resize(size);
    if (pass == 0) window->show();
    pumpEvents(wait);
  }
  const bool written = gfx::writeWidgetPng(window, QDir(folder).filePath(name + QStringLiteral(".png"))).ok();
  if (written) printWritten(name, window->width(), window->height());
  else printNotDrawn(name);
  delete window;
  return written;
}

bool windowPNG(const QString& name, QWidget* content, bool dark, const QString& folder, int width) {
  const Appearance a = dark ? Appearance::dark : Appearance::light;
  auto* window = new QWidget;
  QPalette palette = qtPalette(a);
  palette.setColor(QPalette::Window, dark ? Palette::window.in(a) : QColor::fromRgbF(0.96f, 0.96f, 0.96f));
  window->setPalette(palette);
  window->setAutoFillBackground(true);
  window->setGeometry(-4000, -4000, width, 900);
  auto* column = new QVBoxLayout(window);
  column->setContentsMargins(0, 0, 0, 0);
  // The layout holds the window at its size hint, so the height of 900 given above is just a
  // starting value.
  column->setSizeConstraint(QLayout::SetFixedSize);
  content->setFixedWidth(width);
  column->addWidget(content);
  return hostedPNG(name, window, folder, 3, 0.25);
}

void pumpEvents(double seconds, const std::function<double()>& now) {
  if (seconds <= 0) return;
  if (now) {
    const double end = now() + seconds;
    // The slices run in real time while the end is measured with now(), so a clock that stands
    // still never ends this loop. The added 1 rounds up: 10.4 ms left asks for 11.
    for (double left = seconds; left > 0; left = end - now()) pumpSlice(int(left * 1000) + 1);
    return;
  }
  // The time is cut to whole milliseconds: 0.25 s gives 250 ms, about five slices, and anything
  // under 1 ms turns no events.
  const QDeadlineTimer deadline(qint64(seconds * 1000), Qt::PreciseTimer);
  while (!deadline.hasExpired()) pumpSlice(int(deadline.remainingTime()));
}

QImage grabWindow(QWidget* window) {
  if (!window) return {};
  // Only the X server has what is really on screen (other windows over it
  // included); elsewhere the widget draws itself.
  if (QGuiApplication::platformName() == QLatin1String("xcb") && window->isVisible()) {
    if (QScreen* screen = window->screen()) {
      const QPixmap shot = screen->grabWindow(window->winId());
      if (!shot.isNull()) return shot.toImage();
    }
  }
  return window->grab().toImage();
}

bool captureWindow(QWidget* window, const QString& path) {
  const QImage image = grabWindow(window);
  return !image.isNull() && QImageWriter(path, "png").write(image);
}

bool captureFrame(int index, QWidget* window, const QString& folder) {
  return captureWindow(window, QDir(folder).filePath(QStringLiteral("kare-%1.png").arg(index, 3, 10, QLatin1Char('0'))));
}

QString labFrameName(int index, qint64 milliseconds) {
  return QStringLiteral("kare-%1-%2.png").arg(index, 3, 10, QLatin1Char('0')).arg(milliseconds, 5, 10, QLatin1Char('0'));
}

// Shared by the object and the task on its queue, hence the atomics. The window is a QPointer, so
// a widget deleted during the series reads as null and its grabs give empty pictures.
struct TimedFrames::Shared {
  QPointer<QWidget> window;
  QString folder;
  std::atomic<bool> stop{false};
  std::atomic<bool> finished{false};
  std::atomic<int> written{0};
  std::unique_ptr<SerialQueue> queue;
};

TimedFrames::TimedFrames(QWidget* window, QString folder) : shared_(std::make_shared<Shared>()) {
  shared_->window = window;
  shared_->folder = std::move(folder);
  shared_->queue = std::make_unique<SerialQueue>("lab-frames");
  shared_->queue->async([s = shared_] {
    QElapsedTimer clock;
    clock.start();
    for (int index = 0; !s->stop.load(); ++index) {
      // Qt grabs only on the main thread, which turns its events all along.
      auto grabbed = std::make_shared<std::promise<QImage>>();
      std::future<QImage> picture = grabbed->get_future();
      // Taken before the grab is handed over, so the time in the file name is when the frame was
      // asked for, not when the main thread got to it.
      const qint64 at = clock.elapsed();
      onMain([s, grabbed] { grabbed->set_value(grabWindow(s->window)); });
      // Blocks the queue until the main thread has run the grab. A failed frame still uses up its
      // index, so file numbers can have gaps.
      const QImage image = picture.get();
      if (!image.isNull() && QImageWriter(QDir(s->folder).filePath(labFrameName(index, at)), "png").write(image))
        s->written.fetch_add(1);
    }
    s->finished.store(true);
  });
}

TimedFrames::~TimedFrames() { stop(); }

// Waiting without turning events would deadlock, since the last frame may still need its grab on
// this thread. The queue is dropped only once the task has reported its end. A second call, as
// from the destructor, finds the work finished and returns the same count.
int TimedFrames::stop() {
  shared_->stop.store(true);
  while (!shared_->finished.load()) pumpSlice(2);
  shared_->queue.reset();
  return shared_->written.load();
}

}  // namespace UpdateLab
}  // namespace pellavo
