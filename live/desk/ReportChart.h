#pragma once
// One figure of a finished broadcast over its time: viewers as stacked areas,
// chat messages or new followers as stacked bars, one colour per platform. A
// picker chooses the figure; the legend becomes a read-out of the values at
// the time under the pointer, marked in the chart by a vertical rule.

#include "live/desk/LiveReport.h"
#include "studio/widgets/Appearance.h"

#include <QDateTime>
#include <QPointF>
#include <QWidget>

#include <optional>
#include <vector>

class QChart;
class QChartView;
class QGraphicsLineItem;
class QHBoxLayout;
class QStackedBarSeries;
class QValueAxis;

namespace pellavo {

class DeskLabel;
class SegmentedPicker;

// The arithmetic of the chart, apart from drawing.
namespace reportchart {

// 60, 300, 900 or 3600 seconds: the bars' bucket for a broadcast of `seconds`.
int64_t barBucket(double seconds);
// The bar width in points: 500 ÷ (buckets, at least 1) × 0.7, kept within 2…22.
double barWidth(double seconds);
// The top of the y scale: the larger of 1.2 and 1.12 × the largest stacked sum.
double yTop(const std::vector<LiveReport::Point>& points);
// The end of the x scale: at least a minute after the start.
QDateTime xEnd(const LiveReport& report);
// The time of the point nearest `at`; on a tie the earlier in the list.
std::optional<QDateTime> snappedTime(const std::vector<LiveReport::Point>& points, const std::optional<QDateTime>& at);
// "dakikada", "5 dakikada", "15 dakikada", "saatte".
QString rateLabel(int64_t bucket);
QString emptyText(LiveReport::Metric metric, const LiveReport& report);
// Platforms, in order, with a point above 0.
std::vector<Platform> shownPlatforms(const std::vector<LiveReport::Point>& points);
QColor platformColor(Platform platform, Appearance appearance);
// Whole-number marks from 0 to `top`, about four of them.
std::vector<double> yMarks(double top);
// A monotone cubic (Fritsch–Carlson) through the knots, `steps` points per
// segment: it never overshoots the knots.
std::vector<QPointF> monotoneCurve(const std::vector<QPointF>& knots, int steps);

}  // namespace reportchart

class ReportChart : public QWidget {
  Q_OBJECT
 public:
  explicit ReportChart(LiveReport report, QWidget* parent = nullptr);
  ~ReportChart() override;

  LiveReport::Metric metric() const { return metric_; }
  void setMetric(LiveReport::Metric metric);
  // The time selected with the pointer (none clears it).
  void setPointerTime(const std::optional<QDateTime>& at);
  const std::optional<QDateTime>& pointerTime() const { return at_; }
  std::optional<QDateTime> snappedTime() const;

  // What the legend shows now: the time text (empty when none) and one text per platform.
  QString legendTime() const;
  QStringList legendTexts() const;
  bool showsChart() const;
  QString shownEmptyText() const;
  // Series in the chart: areas for viewers, bar sets for the others.
  int seriesCount() const;
  double barWidthFraction() const;
  double shownYTop() const;
  QDateTime shownXEnd() const;
  bool ruleShown() const;
  QChart* chart() const { return chart_; }

 protected:
  // The paint device's metric(PaintDeviceMetric) stays reachable beside the chart's metric().
  using QWidget::metric;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void rebuild();
  void refreshLegend();
  void placeRule();
  void fitBars();
  void applyColours();

  LiveReport report_;
  LiveReport::Metric metric_ = LiveReport::Metric::viewers;
  std::optional<QDateTime> at_;
  std::vector<LiveReport::Point> points_;
  std::vector<Platform> shown_;
  int64_t bucket_ = 60;

  SegmentedPicker* picker_ = nullptr;
  QHBoxLayout* legend_ = nullptr;
  QWidget* empty_ = nullptr;
  DeskLabel* emptyLabel_ = nullptr;
  QChartView* view_ = nullptr;
  QChart* chart_ = nullptr;
  QStackedBarSeries* bars_ = nullptr;
  QValueAxis* barAxis_ = nullptr;
  QGraphicsLineItem* rule_ = nullptr;
  std::optional<Appearance> painted_;
};

}  // namespace pellavo
