// Building the report chart of a 10-hour broadcast (a sample every 10 s,
// three platforms): the series, the chart and its first paint, per figure.

#include "live/desk/ReportChart.h"
#include "bench/BenchFigures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <cmath>

using namespace pellavo;

// Feeds a made-up ten-hour report to ReportChart and times, 20 times per metric, first r.points()
// alone and then a new chart from construction to its paint into an image. The offscreen platform
// is set before QApplication is made, since Qt picks its platform plugin there. The chart is built
// anew in each round, so no round paints a chart that has been painted before.
int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  LiveReport r;
  r.id = QUuid::createUuid();
  r.title = QStringLiteral("Maraton");
  r.started = QDateTime::currentDateTimeUtc().addSecs(-36000);
  r.ended = r.started.addSecs(36000);
  // Running totals, not counts per sample: each sample holds the sum so far. YouTube gains 2 every
  // 20 s, 3602 by the end.
  LiveReport::Counts messages{{"youtube", 0}, {"twitch", 0}, {"kick", 0}};
  LiveReport::Counts follows = messages;
  // Both ends are included, so 36000 / 10 + 1 = 3601 samples.
  for (int64_t t = 0; t <= 36000; t += 10) {
    const double h = static_cast<double>(t) / 36000;
    messages["youtube"] += t % 20 == 0 ? 2 : 0;
    messages["twitch"] += t % 30 == 0 ? 1 : 0;
    follows["kick"] += t % 600 == 0 ? 1 : 0;
    r.samples.push_back({t,
                         {{"youtube", static_cast<int64_t>(200 + 150 * std::sin(6 * h))},
                          {"twitch", static_cast<int64_t>(80 + 40 * std::cos(9 * h))},
                          {"kick", static_cast<int64_t>(30 + 20 * h)}},
                         messages,
                         follows});
  }
  std::printf("report chart, 10 hours, %zu samples, 3 platforms:\n", r.samples.size());
  // Twice the chart's size with a pixel ratio of 2, so the 572 by 210 chart fills all 1144 by 420
  // pixels.
  QImage canvas(QSize(572, 210) * 2, QImage::Format_ARGB32_Premultiplied);
  canvas.setDevicePixelRatio(2);
  for (auto [metric, name] : {std::pair{LiveReport::Metric::viewers, "viewers (areas)"},
                              std::pair{LiveReport::Metric::messages, "messages (bars)"}}) {
    std::vector<double> series, built;
    QElapsedTimer t;
    for (int i = 0; i < 20; ++i) {
      t.start();
      const auto points = r.points(metric);
      series.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
      t.start();
      ReportChart chart(r);
      chart.setMetric(metric);
      chart.resize(572, 210);
      canvas.fill(Qt::transparent);
      chart.render(&canvas);
      built.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
      (void)points;
    }
    std::printf("  %s:\n", name);
    printFigures("    series", series);
    printFigures("    chart built and painted", built);
  }
  return 0;
}
