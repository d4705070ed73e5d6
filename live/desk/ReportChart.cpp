/*
 * Turns a report's points into a chart with a legend that follows the pointer. rebuild() is the
 * centre: it fetches the points of the current metric, throws away the old series and axes, and
 * builds areas or bars anew, after which applyColours(), fitBars() and placeRule() finish what
 * depends on appearance and plot size. Mouse moves go through eventFilter() to setPointerTime(),
 * which touches just the legend and the rule. points_, shown_ and bucket_ are the state these
 * steps share, so they are renewed before anything is drawn from them.
 */
#include "live/desk/ReportChart.h"

#include "live/desk/DeskViews.h"
#include "studio/widgets/SegmentedPicker.h"
#include "studio/widgets/LookPainting.h"
#include "support/Localized.h"

#include <QAreaSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QEvent>
#include <QGraphicsLayout>
#include <QGraphicsLineItem>
#include <QHBoxLayout>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedBarSeries>
#include <QTimeZone>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <map>

namespace pellavo {

namespace reportchart {

// Messages and follows share one set of bucket lengths, so asking for messages serves both: 5400 s
// is 90 buckets of 60 s, and anything longer goes to 300 s.
int64_t barBucket(double seconds) { return LiveReport::bucketLength(LiveReport::Metric::messages, seconds); }

double barWidth(double seconds) {
  // An hour gives 60 buckets and a width of about 5.8; ten minutes would give 35 and is held at
  // 22. The lower bound of 1 keeps a zero-length broadcast from dividing by zero.
  const double n = std::max(1.0, seconds / static_cast<double>(barBucket(seconds)));
  return std::clamp(500.0 / n * 0.7, 2.0, 22.0);
}

double yTop(const std::vector<LiveReport::Point>& points) {
  // Points of different platforms at the same time are stacked, so they are summed by time first:
  // 30 and 20 together make 50 and a top of 56.
  std::map<qint64, int64_t> sums;
  for (const auto& p : points) sums[p.time.toMSecsSinceEpoch()] += p.value;
  int64_t most = 0;
  for (const auto& [time, sum] : sums) most = std::max(most, sum);
  return std::max(1.2, 1.12 * static_cast<double>(most));
}

QDateTime xEnd(const LiveReport& report) { return std::max(report.ended, report.started.addSecs(60)); }

std::optional<QDateTime> snappedTime(const std::vector<LiveReport::Point>& points, const std::optional<QDateTime>& at) {
  if (!at || points.empty()) return std::nullopt;
  const LiveReport::Point* best = nullptr;
  qint64 bestDistance = 0;
  for (const auto& p : points) {
    const qint64 d = std::abs(p.time.msecsTo(*at));
    if (!best || d < bestDistance) {
      best = &p;
      bestDistance = d;
    }
  }
  return best->time;
}

QString rateLabel(int64_t bucket) {
  if (bucket == 60) return localized("dakikada");
  if (bucket == 300) return localized("%lld dakikada", int64_t(5));
  if (bucket == 900) return localized("%lld dakikada", int64_t(15));
  return localized("saatte");
}

QString emptyText(LiveReport::Metric metric, const LiveReport& report) {
  switch (metric) {
    case LiveReport::Metric::viewers:
      return report.viewerTotals().empty() ? localized("Platformlar izleyici sayısı vermedi")
                                           : localized("Bu yayında izleyen olmadı");
    case LiveReport::Metric::messages: return localized("Bu yayında mesaj yazılmadı");
    case LiveReport::Metric::follows: return localized("Bu yayında yeni takipçi olmadı");
  }
  return {};
}

std::vector<Platform> shownPlatforms(const std::vector<LiveReport::Point>& points) {
  // The order of kAllPlatforms carries through to the stacking and the legend. A platform whose
  // points are all 0 is left out, and an empty result means there is no chart to show.
  std::vector<Platform> shown;
  for (Platform p : kAllPlatforms)
    if (std::any_of(points.begin(), points.end(), [p](const auto& point) { return point.platform == p && point.value > 0; }))
      shown.push_back(p);
  return shown;
}

QColor platformColor(Platform platform, Appearance appearance) {
  if (platform == Platform::x) return Palette::primary(appearance, 0.75);
  return QColor(brandColour(platform));
}

std::vector<double> yMarks(double top) {
  // A step of 1, 2 or 5 × 10ⁿ giving about four marks, as chart axes choose.
  const double raw = top / 4;
  // The top must be above 0 for the logarithm; yTop() gives at least 1.2. A top of 56 gives raw 14
  // and magnitude 10, so the step becomes 20 and the marks 0, 20 and 40.
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  double step = magnitude;
  for (double m : {1.0, 2.0, 5.0, 10.0}) {
    step = m * magnitude;
    if (step >= raw) break;
  }
  std::vector<double> marks;
  // The small tolerance keeps a mark that equals the top despite rounding. Fractions are dropped:
  // a top of 1.2 has step 0.5, of which just 0 and 1 remain.
  for (double v = 0; v <= top + 1e-9; v += step)
    if (std::fabs(v - std::round(v)) < 1e-9) marks.push_back(std::round(v));
  return marks;
}

std::vector<QPointF> monotoneCurve(const std::vector<QPointF>& knots, int steps) {
  const size_t n = knots.size();
  if (n < 3) return knots;
  std::vector<double> d(n - 1), m(n);
  // The slope of each segment. The x values must rise strictly, or this divides by zero.
  for (size_t i = 0; i + 1 < n; ++i) d[i] = (knots[i + 1].y() - knots[i].y()) / (knots[i + 1].x() - knots[i].x());
  m[0] = d[0];
  m[n - 1] = d[n - 2];
  // Where the slope changes sign or is flat on one side, the tangent is 0, so a peak or a valley
  // stays at its knot: slopes 10 and −6 give 0, slopes 10 and 6 give 8.
  for (size_t i = 1; i + 1 < n; ++i) m[i] = d[i - 1] * d[i] <= 0 ? 0 : (d[i - 1] + d[i]) / 2;
  for (size_t i = 0; i + 1 < n; ++i) {
    // A flat segment needs both tangents at 0 to stay flat, and skipping it avoids the divisions
    // by d[i] below.
    if (d[i] == 0) {
      m[i] = m[i + 1] = 0;
      continue;
    }
    const double a = m[i] / d[i];
    const double b = m[i + 1] / d[i];
    const double s = a * a + b * b;
    // Tangents too steep for the segment are scaled back until the squares of their ratios add up
    // to 9. Ratios 4 and 3 give s = 25 and t = 0.6, hence 2.4 and 1.8. The changed m[i + 1] is
    // also what the next segment starts from.
    if (s > 9) {
      const double t = 3 / std::sqrt(s);
      m[i] = t * a * d[i];
      m[i + 1] = t * b * d[i];
    }
  }
  std::vector<QPointF> out;
  out.reserve((n - 1) * steps + 1);
  for (size_t i = 0; i + 1 < n; ++i) {
    const double h = knots[i + 1].x() - knots[i].x();
    // k stops short of `steps`, because a segment's end is the next one's start; the last knot is
    // added after the loop. Four knots with 8 steps give 25 points.
    for (int k = 0; k < steps; ++k) {
      const double t = static_cast<double>(k) / steps;
      const double t2 = t * t, t3 = t2 * t;
      // Cubic Hermite form; h converts the tangents from slope per x to slope per t.
      const double y = (2 * t3 - 3 * t2 + 1) * knots[i].y() + (t3 - 2 * t2 + t) * h * m[i] +
                       (-2 * t3 + 3 * t2) * knots[i + 1].y() + (t3 - t2) * h * m[i + 1];
      out.emplace_back(knots[i].x() + t * h, y);
    }
  }
  out.push_back(knots.back());
  return out;
}

}  // namespace reportchart

using namespace reportchart;

namespace {

constexpr double kChartHeight = 170;
constexpr int kCurveSteps = 8;

QString platformName(Platform p) { return reportPlatformLabel(p); }

// A 7-point dot and a text: one legend entry.
QWidget* legendItem(const QColor& colour, const QString& text, bool primary, QWidget* parent) {
  auto* item = new QWidget(parent);
  auto* row = new QHBoxLayout(item);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(5);
  auto* dot = new Surface(3.5, fixedTone(colour), item);
  dot->setFixedSize(7, 7);
  row->addWidget(dot);
  row->addWidget(new DeskLabel(text, 11, gfx::UiWeight::regular, primary ? primaryTone() : secondaryTone(), item));
  return item;
}

}  // namespace

ReportChart::ReportChart(LiveReport report, QWidget* parent) : QWidget(parent), report_(std::move(report)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  auto* header = new QHBoxLayout;
  header->setSpacing(12);
  picker_ = new SegmentedPicker({localized("İzleyen"), localized("Mesaj"), localized("Takipçi")}, this);
  // The index is cast straight to the metric, so the picker's texts must stay in the order of the
  // enum's values.
  connect(picker_, &SegmentedPicker::picked, this, [this](int i) { setMetric(static_cast<LiveReport::Metric>(i)); });
  header->addWidget(picker_);
  header->addStretch(1);
  legend_ = new QHBoxLayout;
  legend_->setSpacing(12);
  header->addLayout(legend_);
  column->addLayout(header);

  empty_ = new Surface(10, primaryTone(0.03), this);
  empty_->setFixedHeight(static_cast<int>(kChartHeight));
  auto* emptyRow = new QHBoxLayout(empty_);
  emptyLabel_ = new DeskLabel({}, 12, gfx::UiWeight::regular, secondaryTone(), empty_);
  emptyLabel_->setAlignment(Qt::AlignCenter);
  emptyRow->addWidget(emptyLabel_);
  column->addWidget(empty_);

  chart_ = new QChart;
  chart_->setAnimationOptions(QChart::NoAnimation);
  chart_->legend()->hide();
  chart_->setBackgroundVisible(false);
  chart_->setPlotAreaBackgroundVisible(false);
  chart_->setMargins(QMargins(0, 4, 4, 0));
  chart_->layout()->setContentsMargins(0, 0, 0, 0);
  chart_->setBackgroundRoundness(0);
  chart_->setLocale(appLocale());
  chart_->setLocalizeNumbers(true);
  view_ = new QChartView(chart_, this);
  view_->setRenderHint(QPainter::Antialiasing);
  view_->setFixedHeight(static_cast<int>(kChartHeight));
  view_->setFrameShape(QFrame::NoFrame);
  view_->setBackgroundBrush(Qt::NoBrush);
  view_->setStyleSheet(QStringLiteral("background: transparent"));
  // Without tracking, moves would arrive only while a button is held. The filter sits on the
  // viewport because that is the widget which receives the view's mouse events.
  view_->setMouseTracking(true);
  view_->viewport()->installEventFilter(this);
  view_->setAccessibleName(localized("Yayın grafiği"));
  column->addWidget(view_);
  // As a child of the chart the rule uses the chart's coordinates, the same as plotArea(), and it
  // survives the removal of the series.
  rule_ = new QGraphicsLineItem(chart_);
  rule_->setZValue(10);
  rule_->hide();
  // Bar width and rule position are worked out from the plot area's size, which can change without
  // a resize of this widget, for example when axis labels get wider.
  connect(chart_, &QChart::plotAreaChanged, this, [this] {
    fitBars();
    placeRule();
  });
  connect(&StudioAppearance::shared(), &StudioAppearance::appearanceChanged, this, [this] { applyColours(); });
  rebuild();
}

ReportChart::~ReportChart() = default;

void ReportChart::setMetric(LiveReport::Metric metric) {
  if (metric == metric_) return;
  metric_ = metric;
  // metric_ is already set, so if the picker reports this selection back, the nested call ends at
  // the check above.
  picker_->setSelection(static_cast<int>(metric));
  // The old pointer time would otherwise snap to a point of the new metric during rebuild().
  at_.reset();
  rebuild();
}

void ReportChart::setPointerTime(const std::optional<QDateTime>& at) {
  if (at == at_) return;
  // The exact time is always stored, but legend and rule are redone just when the nearest point
  // changes, not for each mouse move.
  const auto before = snappedTime();
  at_ = at;
  if (snappedTime() == before) return;
  refreshLegend();
  placeRule();
}

std::optional<QDateTime> ReportChart::snappedTime() const { return reportchart::snappedTime(points_, at_); }

bool ReportChart::showsChart() const { return !shown_.empty(); }
QString ReportChart::shownEmptyText() const { return showsChart() ? QString() : emptyLabel_->text(); }
int ReportChart::seriesCount() const {
  // Bars are one stacked series, so its sets are counted. Viewers have one area per unbroken run,
  // so a platform with one gap counts twice.
  if (bars_) return static_cast<int>(bars_->count());
  return static_cast<int>(chart_->series().size());
}
double ReportChart::barWidthFraction() const { return bars_ ? bars_->barWidth() : 0; }
bool ReportChart::ruleShown() const { return rule_->isVisible(); }

double ReportChart::shownYTop() const {
  const auto axes = chart_->axes(Qt::Vertical);
  return axes.isEmpty() ? 0 : qobject_cast<QValueAxis*>(axes.first()) ? qobject_cast<QValueAxis*>(axes.first())->max()
                                                                         : static_cast<QCategoryAxis*>(axes.first())->max();
}

QDateTime ReportChart::shownXEnd() const {
  // A bar chart has a second, hidden horizontal axis of bucket numbers; the cast picks the one
  // with dates.
  for (QAbstractAxis* axis : chart_->axes(Qt::Horizontal))
    if (auto* dates = qobject_cast<QDateTimeAxis*>(axis)) return dates->max().toUTC();
  return {};
}

QString ReportChart::legendTime() const {
  const auto snapped = snappedTime();
  return snapped ? appLocale().toString(snapped->toLocalTime().time(), QLocale::ShortFormat) : QString();
}

QStringList ReportChart::legendTexts() const {
  QStringList texts;
  const auto snapped = snappedTime();
  for (Platform p : shown_) {
    if (!snapped) {
      texts << platformName(p);
      continue;
    }
    // A platform without a point at the snapped time reads 0.
    int64_t value = 0;
    for (const auto& point : points_)
      if (point.platform == p && point.time == *snapped) value = point.value;
    texts << platformName(p) + QLatin1Char(' ') + QString::number(value);
  }
  return texts;
}

void ReportChart::refreshLegend() {
  // takeAt() gives up the layout item but leaves its widget with the parent, so both are deleted.
  while (QLayoutItem* item = legend_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  const Appearance a = appearanceOf(this);
  if (const auto snapped = snappedTime()) {
    legend_->addWidget(new DeskLabel(legendTime(), 11, gfx::UiWeight::semibold, primaryTone(), this));
  } else if (metric_ != LiveReport::Metric::viewers) {
    legend_->addWidget(new DeskLabel(rateLabel(bucket_), 11, gfx::UiWeight::regular, secondaryTone(), this));
  }
  const QStringList texts = legendTexts();
  for (size_t i = 0; i < shown_.size(); ++i)
    legend_->addWidget(legendItem(platformColor(shown_[i], a), texts.at(static_cast<int>(i)), snappedTime().has_value(), this));
}

void ReportChart::rebuild() {
  // Points and shown platforms come first: the legend, the empty text and the visibility below all
  // read them.
  points_ = report_.points(metric_);
  shown_ = shownPlatforms(points_);
  const double d = report_.durationSeconds();
  bucket_ = barBucket(d);
  // This deletes the series, bars_ included, so the pointers are cleared below before fitBars() or
  // seriesCount() can use them. Axes are handed back by removeAxis() and have to be deleted by
  // hand.
  chart_->removeAllSeries();
  for (QAbstractAxis* axis : chart_->axes()) {
    chart_->removeAxis(axis);
    delete axis;
  }
  bars_ = nullptr;
  barAxis_ = nullptr;
  rule_->hide();
  emptyLabel_->setText(emptyText(metric_, report_));
  empty_->setVisible(!showsChart());
  view_->setVisible(showsChart());
  refreshLegend();
  if (!showsChart()) return;

  const QDateTime start = report_.started;
  const QDateTime end = xEnd(report_);
  auto* xAxis = new QDateTimeAxis;
  xAxis->setRange(start.toLocalTime(), end.toLocalTime());
  xAxis->setTickCount(6);
  xAxis->setFormat(appLocale().timeFormat(QLocale::ShortFormat));
  chart_->addAxis(xAxis, Qt::AlignBottom);
  const double top = yTop(points_);
  auto* yAxis = new QCategoryAxis;
  yAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  yAxis->setRange(0, top);
  // A category reaches from the previous end to its own value; starting just below 0 leaves the
  // mark at 0 a span of its own.
  yAxis->setStartValue(-1e-6);
  for (double mark : yMarks(top)) yAxis->append(QString::number(static_cast<int64_t>(mark)), std::max(mark, 0.0));
  chart_->addAxis(yAxis, Qt::AlignLeft);

  if (metric_ == LiveReport::Metric::viewers) {
    // Not bucket_, which is the bars' length: viewers of a broadcast under 30 minutes come in
    // steps of 10 s.
    const int64_t length = LiveReport::bucketLength(metric_, d);
    // Value of each shown platform per bucket index; a missing one is a gap.
    std::map<int64_t, std::map<Platform, int64_t>> table;
    for (const auto& p : points_) table[start.secsTo(p.time) / length][p.platform] = p.value;
    for (size_t k = 0; k < shown_.size(); ++k) {
      const Platform platform = shown_[k];
      // Sum of the first `upTo` shown platforms. Area k runs from the sum of k platforms to that
      // of k + 1: with 30 and 20 viewers, the first covers 0 to 30 and the second 30 to 50.
      auto cumulative = [&](const std::map<Platform, int64_t>& row, size_t upTo) {
        int64_t sum = 0;
        for (size_t i = 0; i < upTo; ++i) {
          const auto it = row.find(shown_[i]);
          if (it != row.end()) sum += it->second;
        }
        return static_cast<double>(sum);
      };
      std::vector<QPointF> upper, lower;
      // Closes the current run as one area and starts afresh. With nothing gathered it does
      // nothing, so it can be called at any possible break and once more at the end.
      auto flush = [&] {
        if (upper.empty()) return;
        auto* up = new QLineSeries;
        auto* down = new QLineSeries;
        for (const QPointF& q : monotoneCurve(upper, kCurveSteps)) up->append(q);
        for (const QPointF& q : monotoneCurve(lower, kCurveSteps)) down->append(q);
        auto* area = new QAreaSeries(up, down);
        // The name is how applyColours() later finds the platform of this area.
        area->setName(toString(platform));
        // The area does not own its two lines; as its children they are deleted along with it.
        up->setParent(area);
        down->setParent(area);
        // A series must be in the chart before axes can be attached to it.
        chart_->addSeries(area);
        area->attachAxis(xAxis);
        area->attachAxis(yAxis);
        upper.clear();
        lower.clear();
      };
      int64_t previous = -2;
      for (const auto& [index, row] : table) {
        if (!row.contains(platform)) {
          flush();
          continue;
        }
        // A bucket in which no platform has a point is absent from the table, so a jump in the
        // index, such as 3 to 5, is a gap as well.
        if (index != previous + 1) flush();
        previous = index;
        const double x = static_cast<double>(start.addSecs(index * length).toMSecsSinceEpoch());
        upper.emplace_back(x, cumulative(row, k + 1));
        lower.emplace_back(x, cumulative(row, k));
      }
      flush();
    }
  } else {
    bars_ = new QStackedBarSeries;
    // The points are in rising time, so the last one gives the count: at 540 s with 60 s buckets
    // there are 10. Each set gets this length, since bars are stacked by index.
    const int64_t buckets = points_.empty() ? 0 : start.secsTo(points_.back().time) / bucket_ + 1;
    for (Platform platform : shown_) {
      auto* set = new QBarSet(toString(platform));
      std::vector<double> values(static_cast<size_t>(buckets), 0.0);
      for (const auto& p : points_)
        if (p.platform == platform) values[static_cast<size_t>(start.secsTo(p.time) / bucket_)] = static_cast<double>(p.value);
      for (double v : values) set->append(v);
      bars_->append(set);
    }
    chart_->addSeries(bars_);
    // Bar j sits at value j on a hidden axis laid over the dates: its middle
    // is the middle of its bucket.
    barAxis_ = new QValueAxis;
    // Ten minutes in 60 s buckets give −0.5 to 9.5, so bar 0 is centred 30 s after the start.
    barAxis_->setRange(-0.5, static_cast<double>(start.secsTo(end)) / static_cast<double>(bucket_) - 0.5);
    barAxis_->setVisible(false);
    chart_->addAxis(barAxis_, Qt::AlignBottom);
    bars_->attachAxis(barAxis_);
    bars_->attachAxis(yAxis);
  }
  applyColours();
  fitBars();
  placeRule();
}

void ReportChart::applyColours() {
  const Appearance a = appearanceOf(this);
  // Remembered so that changeEvent() can tell whether a new parent brings another appearance.
  painted_ = a;
  const QFont axisFont = gfx::uiFont(10);
  for (QAbstractAxis* axis : chart_->axes()) {
    axis->setLabelsFont(axisFont);
    axis->setLabelsColor(Palette::secondary(a));
    axis->setLinePen(Qt::NoPen);
    axis->setGridLineColor(Palette::primary(a, axis->orientation() == Qt::Horizontal ? 0.06 : 0.08));
    axis->setMinorGridLineVisible(false);
  }
  for (QAbstractSeries* series : chart_->series()) {
    if (auto* area = qobject_cast<QAreaSeries*>(series)) {
      const auto platform = platformFromString(area->name());
      const QColor colour = withOpacity(platformColor(platform.value_or(Platform::custom), a), 0.55);
      area->setBrush(colour);
      area->setPen(Qt::NoPen);
    }
  }
  if (bars_) {
    for (QBarSet* set : bars_->barSets()) {
      const auto platform = platformFromString(set->label());
      set->setBrush(withOpacity(platformColor(platform.value_or(Platform::custom), a), 0.85));
      set->setPen(Qt::NoPen);
    }
  }
  rule_->setPen(QPen(Palette::primary(a, 0.35), 1));
  // The legend's dots are made with a fixed colour, so they have to be created again.
  refreshLegend();
}

void ReportChart::fitBars() {
  if (!bars_ || !barAxis_) return;
  // The span is in buckets: on a plot 400 wide with 10 buckets, each has 40, and a bar of 22
  // becomes 0.55. The cap at 1 keeps neighbours from overlapping.
  const double span = barAxis_->max() - barAxis_->min();
  const double width = chart_->plotArea().width();
  // Before the first layout the plot has no width; a later resize or plot area change calls this
  // again.
  if (span <= 0 || width <= 0) return;
  // The bar width is given in points; the series wants a fraction of one bucket.
  bars_->setBarWidth(std::min(1.0, barWidth(report_.durationSeconds()) / (width / span)));
}

void ReportChart::placeRule() {
  const auto snapped = snappedTime();
  if (!snapped || chart_->series().isEmpty()) {
    rule_->hide();
    return;
  }
  const QRectF plot = chart_->plotArea();
  const double seconds = static_cast<double>(report_.started.msecsTo(*snapped)) / 1000.0;
  const double span = static_cast<double>(report_.started.msecsTo(xEnd(report_))) / 1000.0;
  double offset = seconds;
  // A bar's point carries the start of its bucket while the bar stands at the middle. In a 600 s
  // chart with 60 s buckets, the point at 120 s puts the rule at 150 s, a quarter of the way
  // across.
  if (metric_ != LiveReport::Metric::viewers) offset += static_cast<double>(bucket_) / 2;
  const double x = plot.left() + plot.width() * (span > 0 ? offset / span : 0);
  rule_->setLine(x, plot.top(), x, plot.bottom());
  rule_->show();
}

void ReportChart::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fitBars();
  placeRule();
}

void ReportChart::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ParentChange && painted_ != appearanceOf(this)) applyColours();
}

bool ReportChart::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_->viewport()) {
    if (event->type() == QEvent::MouseMove) {
      const QPointF scene = view_->mapToScene(static_cast<QMouseEvent*>(event)->position().toPoint());
      const QPointF inChart = chart_->mapFromScene(scene);
      if (!chart_->plotArea().contains(inChart) || chart_->series().isEmpty()) {
        setPointerTime(std::nullopt);
      } else {
        // For bars, x is a bucket number on the hidden axis, which begins at −0.5: x = 2 with 60 s
        // buckets is 150 s after the start. For areas, x is already milliseconds since the epoch.
        const QPointF value = chart_->mapToValue(inChart, chart_->series().first());
        const QDateTime time =
            bars_ ? report_.started.addMSecs(static_cast<qint64>((value.x() + 0.5) * static_cast<double>(bucket_) * 1000))
                  : QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(value.x()), QTimeZone::utc());
        setPointerTime(time);
      }
    } else if (event->type() == QEvent::Leave) {
      // No move event follows once the pointer is outside, so the read-out is cleared here.
      setPointerTime(std::nullopt);
    }
  }
  // The events are only observed; the base class result lets the view handle them as usual.
  return QWidget::eventFilter(watched, event);
}

}  // namespace pellavo
