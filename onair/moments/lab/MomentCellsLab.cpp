/*
 * Builds a three-column grid of moment tiles and measures what it costs to leave it on screen. The
 * check shows the grid in a small dark window, turns the event loop for 3 s so that first layout
 * and painting are over, then reads processor time and media clock on both sides of a second turn.
 * The load is the ratio of the two differences.
 */
#include "onair/moments/lab/MomentCellsLab.h"

#include "onair/moments/center/MomentCenter.h"
#include "onair/moments/views/MomentCell.h"
#include "platform/MediaClock.h"
#include "studio/widgets/Palette.h"
#include "support/Localized.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QGridLayout>
#include <QTimer>
#include <QWidget>

#include <sys/resource.h>

namespace pellavo {

// Seconds and microseconds come apart for user and system time: 1 s and 250000 µs make 1.25. The
// sum counts from the start of the process and covers its threads together, so it is the
// difference of two readings that tells something.
double processorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1000000.0; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

QWidget* makeMomentCellsLab(MomentCenter& mc, QWidget* parent) {
  auto* lab = new QWidget(parent);
  auto* grid = new QGridLayout(lab);
  grid->setContentsMargins(10, 10, 10, 10);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(6);
  for (int c = 0; c < 3; ++c) grid->setColumnStretch(c, 1);
  const std::vector<Moment> fire = mc.fireMoments();
  for (size_t i = 0; i < fire.size(); ++i) {
    // The first nine tiles get the numbers 1 to 9, which the cell turns into a one-digit key; from
    // i = 9 on there is none.
    const std::optional<int> index = i < 9 ? std::optional<int>(static_cast<int>(i) + 1) : std::nullopt;
    grid->addWidget(new MomentCell(fire[i], index, mc.voice(), mc, lab), static_cast<int>(i / 3),
                    static_cast<int>(i % 3));
  }
  // The empty row below the tiles takes the spare height and keeps them packed at the top: 12
  // tiles fill rows 0 to 3, and (12 + 2) / 3 = 4.
  grid->setRowStretch(static_cast<int>((fire.size() + 2) / 3), 1);
  lab->setFixedWidth(340);
  return lab;
}

namespace {

void turnEventLoop(double seconds) {
  // A nested loop instead of a sleep, so paints, timers and animations go on while the time
  // passes.
  QEventLoop loop;
  QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace

int runMomentCellsLab(MomentCenter& mc, double seconds, const std::function<void(const QString&)>& out) {
  QWidget window(nullptr, Qt::Tool | Qt::WindowTitleHint);
  window.setWindowTitle(localized("An hücreleri"));
  window.setAutoFillBackground(true);
  QPalette palette = window.palette();
  palette.setColor(QPalette::Window, Palette::panel.in(Appearance::dark));
  window.setPalette(palette);
  QWidget* lab = makeMomentCellsLab(mc, &window);
  window.setGeometry(60, 60, 340, 320);
  lab->setGeometry(0, 0, 340, 320);
  window.show();
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) window.raise();
  out(QStringLiteral("an hücresi: ") + QString::number(mc.fireMoments().size()));
  turnEventLoop(3);
  const double cpu0 = processorSeconds(), clock0 = MediaClock::now();
  turnEventLoop(seconds);
  const double cpu1 = processorSeconds(), clock1 = MediaClock::now();
  // A clock that did not advance gives 0 instead of a division by zero. 0.05 s of processor time
  // over 2 s gives 2.5 %; several busy threads can push it past 100.
  const double load = clock1 > clock0 ? (cpu1 - cpu0) / (clock1 - clock0) * 100 : 0;
  out(QString::asprintf("an hücreleri: işlemci %.1f %% (tek çekirdek)", load));
  return 0;
}

}  // namespace pellavo
