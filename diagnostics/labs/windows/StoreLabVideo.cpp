// The store lab's preview measurement: one real store window on the display,
// and lines saying how many previews exist, how many the registry counts as
// visible and playing, which ancestors clip the first one, and what scrolling,
// a sheet and minimising do to playback; with numbered window captures.

#include "diagnostics/labs/windows/LabWindowTools.h"
#include "diagnostics/labs/windows/StoreLab.h"
#include "diagnostics/labs/run/HeadlessLab.h"
#include "store/views/StoreFront.h"
#include "store/views/StoreWall.h"
#include "store/views/media/StoreLive.h"
#include "store/views/media/StoreLiveView.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/InWindowSheet.h"
#include "studio/widgets/Palette.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QDir>
#include <QEnterEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWindow>

#include <cstdio>

namespace pellavo::StoreLab {

namespace {

// Unset and unreadable both give nullopt, but 0 is a value: a hold of 0 still takes the hold path
// in measurePreviews(). Surrounding spaces are allowed.
std::optional<double> numberOf(const char* name) {
  if (!qEnvironmentVariableIsSet(name)) return std::nullopt;
  bool ok = false;
  const double value = qEnvironmentVariable(name).trimmed().toDouble(&ok);
  return ok ? std::optional<double>(value) : std::nullopt;
}

QString rectText(const QRectF& r) {
  const auto n = [](double v) { return QString::number(v, 'f', 1); };
  return QStringLiteral("(%1, %2, %3, %4)").arg(n(r.x()), n(r.y()), n(r.width()), n(r.height()));
}

QString boolText(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

// Cuts the namespace, so pellavo::StorePage prints as StorePage. Qt reports the nearest class that
// has Q_OBJECT, so a subclass without it appears under its base's name.
QString typeName(const QObject* o) {
  QString name = QString::fromLatin1(o->metaObject()->className());
  const qsizetype colon = name.lastIndexOf(QLatin1String("::"));
  return colon >= 0 ? name.mid(colon + 2) : name;
}

// The downcast relies on findViews() returning only widgets of the type it was asked for.
QList<StoreLiveView*> previews(QWidget* window) {
  QList<StoreLiveView*> out;
  for (QWidget* w : findViews<StoreLiveView>({window})) out.push_back(static_cast<StoreLiveView*>(w));
  return out;
}

// Asks the views themselves, while countsText() asks the registry, so the two numbers can be held
// against each other. Each view adds 1 only when it is both playing and shown.
int reallyPlaying(QWidget* window) {
  int n = 0;
  for (StoreLiveView* v : previews(window)) n += v->playing() && v->shown();
  return n;
}

QString countsText() {
  const StoreLive::Counts c = StoreLive::shared().counts();
  return QStringLiteral("görünen %1, oynayan %2").arg(c.visible).arg(c.playing);
}

// Without any preview only the closing count line is printed. Otherwise the ancestor chain comes
// first, from the direct parent up to the window.
void firstReport(QWidget* window) {
  const QList<StoreLiveView*> views = previews(window);
  if (!views.isEmpty()) {
    StoreLiveView* first = views.front();
    QStringList chain;
    for (QWidget* up = first->parentWidget(); up; up = up->parentWidget()) chain << typeName(up);
    printLine(QStringLiteral("ata zinciri: ") + chain.join(QStringLiteral(" < ")));
    const QWindow* handle = window->windowHandle();
    // The native handle can be null, which prints as not exposed.
    printLine(QStringLiteral("pencere görünür ") + boolText(window->isVisible()) + QStringLiteral(", örtü ") +
              boolText(handle && handle->isExposed()) + QStringLiteral(", gizli ") + boolText(!first->isVisible()) +
              QStringLiteral(", sınır ") + rectText(first->rect()));
    // The part of the preview still visible, in the coordinates of the ancestor reached so far. A
    // 200 by 120 preview at (150, 10) in a parent 300 wide and 400 high shrinks to (150, 10, 150,
    // 120), and only that remainder is carried up. The last line therefore tells what is left of
    // it in the window.
    QRectF carried = first->rect();
    const QWidget* previous = first;
    for (QWidget* up = first->parentWidget(); up; up = up->parentWidget()) {
      // mapTo() needs an ancestor as its target; `up` is the direct parent of `previous`, so the
      // rectangle moves one level at a time.
      carried = QRectF(previous->mapTo(up, carried.topLeft()), carried.size());
      // Every Qt widget clips its children to its own rectangle.
      carried = carried.intersected(QRectF(up->rect()));
      printLine(QStringLiteral("  ") + typeName(up) + QStringLiteral(" kırpar true sınır ") + rectText(up->rect()) +
                QStringLiteral(" → ") + rectText(carried));
      previous = up;
    }
  }
  printLine(QStringLiteral("canlı görsel %1, ").arg(views.size()) + countsText());
}

// The scroll bar clamps the value to its range, so a short page stops at its end. Without a scroll
// area nothing happens.
void scrollTo(QWidget* window, int y) {
  if (QAbstractScrollArea* area = tallestScrollView(window)) area->verticalScrollBar()->setValue(y);
}

QSize labSize() {
  // Split at every "x"; the first two parts that read as numbers are the size.
  QList<int> numbers;
  for (const QString& part : qEnvironmentVariable("PELLAVO_STORELAB_SIZE").split(QLatin1Char('x'), Qt::SkipEmptyParts)) {
    bool ok = false;
    const double v = part.trimmed().toDouble(&ok);
    // Fractions are cut off and values below 1 skipped: 1440.7x900 gives 1440 by 900, while 1440
    // alone leaves one number and so the default size.
    if (ok && v >= 1) numbers << int(v);
  }
  // An unreadable size is the default one.
  if (numbers.size() < 2) return {1240, 860};
  return {numbers[0], numbers[1]};
}

}  // namespace

int measurePreviews(StoreNavigation& nav, const QString& out) {
  // start() has set the registry to stills. Playback is wanted here, even when another window has
  // the focus.
  StoreLive::shared().setStillsOnly(false);
  StoreLive::shared().setPlayWhenInactive(true);
  const bool demo = qEnvironmentVariableIsSet("PELLAVO_STORELAB_DEMO");
  const bool dark = !qEnvironmentVariableIsSet("PELLAVO_STORELAB_LIGHT");
  const QSize size = labSize();

  auto* window = new QWidget(nullptr, demo ? Qt::Window | Qt::WindowStaysOnTopHint : Qt::Window);
  const Appearance a = dark ? Appearance::dark : Appearance::light;
  setWindowAppearance(window, a);
  QPalette palette = qtPalette(a);
  palette.setColor(QPalette::Window, Palette::window.in(a));
  window->setPalette(palette);
  window->setAutoFillBackground(true);
  window->setGeometry(40, 40, size.width(), size.height());
  auto* column = new QVBoxLayout(window);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(storeFront(nav, StoreRoute::discover(), std::nullopt));
  window->show();
  window->raise();
  window->activateWindow();
  // Gives the page time to lay out and the previews time to start before the first count.
  UpdateLab::pumpEvents(8);
  firstReport(window);

  // A hold replaces the whole measurement further down: optional scroll, two captures, the
  // window's details, then the window stays open for that many seconds.
  if (const std::optional<double> hold = numberOf("PELLAVO_STORELAB_HOLD")) {
    if (const std::optional<double> scroll = numberOf("PELLAVO_STORELAB_SCROLL")) scrollTo(window, int(*scroll));
    if (numberOf("PELLAVO_STORELAB_SCROLL")) UpdateLab::pumpEvents(4);
    // Taken before the captures, so the number describes the settled page; only the run without
    // the demo prints it.
    const int playing = reallyPlaying(window);
    // Two captures 0.7 seconds apart, so a preview that really plays can show a different frame in
    // each.
    for (int i = 0; i < 2; ++i) {
      UpdateLab::captureWindow(window, QDir(out).filePath(QStringLiteral("olcum-%1.png").arg(i)));
      UpdateLab::pumpEvents(0.7);
    }
    // The outer frame, title bar included, followed by the native window id.
    const QRect frame = window->frameGeometry();
    printLine(QStringLiteral("PENCERE %1 %2 %3 %4 %5")
                  .arg(frame.x())
                  .arg(frame.y())
                  .arg(frame.width())
                  .arg(frame.height())
                  .arg(quint64(window->winId())));
    if (demo) {
      printLine(QStringLiteral("ÖLÇÜM pid %1").arg(QCoreApplication::applicationPid()));
      // Output to a pipe is buffered, so without the flush the line could stay unseen until long
      // after the hold.
      std::fflush(stdout);
      UpdateLab::pumpEvents(4.5);
      UpdateLab::pumpEvents(1.5);
      if (QAbstractScrollArea* area = tallestScrollView(window)) {
        // No start value is set, so the glide begins wherever the page stands; after a scroll to
        // 900 it runs back up to 640. It advances only while events are pumped, so a hold shorter
        // than 1.4 seconds cuts it off.
        auto* move = new QPropertyAnimation(area->verticalScrollBar(), "value", window);
        move->setDuration(1400);
        move->setEasingCurve(QEasingCurve::InOutQuad);
        move->setEndValue(640);
        move->start(QAbstractAnimation::DeleteWhenStopped);
      }
    } else {
      printLine(QStringLiteral("ÖLÇÜM pid %1 ").arg(QCoreApplication::applicationPid()) + countsText() +
                QStringLiteral(", gerçekten oynayan %1").arg(playing));
      std::fflush(stdout);
    }
    UpdateLab::pumpEvents(*hold);
    delete window;
    return 0;
  }

  const QString frames = QDir(out).filePath(QStringLiteral("video"));
  (void)QDir().mkpath(frames);
  // 36 frames with 0.12 seconds of events after each, about 4.3 seconds plus the time the captures
  // take.
  for (int i = 0; i <= 35; ++i) {
    UpdateLab::captureFrame(i, window, frames);
    UpdateLab::pumpEvents(0.12);
  }
  // The first collection wall: the pointer comes in, lights the tile under it, goes.
  if (const QList<QWidget*> walls = findViews<StoreWallView>({window}); !walls.isEmpty()) {
    QWidget* wall = walls.front();
    // 60 to the right of the middle: on a wall of 600 by 200 this is (360, 100).
    const QPointF at(wall->width() / 2.0 + 60, wall->height() / 2.0);
    // The events go straight to the wall and the real pointer stays where it is. Enter, move and
    // leave follow the order a real visit would have.
    QEnterEvent enter(at, wall->mapTo(window, at), wall->mapToGlobal(at));
    QCoreApplication::sendEvent(wall, &enter);
    QMouseEvent move(QEvent::MouseMove, at, wall->mapToGlobal(at), Qt::NoButton, {}, {});
    QCoreApplication::sendEvent(wall, &move);
    UpdateLab::pumpEvents(0.4);
    // Numbered from 100 to stay clear of frames 0 to 35 above and 36 to 55 below.
    for (int i = 100; i <= 105; ++i) {
      UpdateLab::captureFrame(i, window, frames);
      UpdateLab::pumpEvents(0.3);
    }
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(wall, &leave);
    printLine(QStringLiteral("duvar: üstüne gelindi, çıkıldı"));
  }
  if (tallestScrollView(window)) {
    scrollTo(window, 900);
    // The counts are read only after the registry has had time to follow the jump.
    UpdateLab::pumpEvents(3);
    printLine(QStringLiteral("kaydırıldı: canlı görsel %1, ").arg(previews(window).size()) + countsText());
    for (int i = 36; i <= 55; ++i) {
      UpdateLab::captureFrame(i, window, frames);
      UpdateLab::pumpEvents(0.12);
    }
  }
  // An empty label is enough, since only the effect of an open sheet on playback is measured.
  auto* content = new QLabel;
  content->setFixedSize(400, 200);
  InWindowSheet* sheet = InWindowSheet::open(window, content);
  UpdateLab::pumpEvents(1);
  printLine(QStringLiteral("sayfa açıkken: ") + countsText());
  sheet->dismiss();
  UpdateLab::pumpEvents(1);
  printLine(QStringLiteral("sayfa kapanınca: oynayan %1").arg(StoreLive::shared().counts().playing));
  // Minimising comes last because the earlier steps need the window on the screen.
  window->showMinimized();
  UpdateLab::pumpEvents(2);
  printLine(QStringLiteral("küçültülünce: oynayan %1").arg(StoreLive::shared().counts().playing));
  delete window;
  return 0;
}

}  // namespace pellavo::StoreLab
