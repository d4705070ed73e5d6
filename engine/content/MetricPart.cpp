// Live metrics: a number from live data counting up to each new value, drawn
// as a number, a goal bar or a ring, with the last change marked for a while.

#include "engine/content/DrawnContent.h"

#include "engine/content/MetricDrawing.h"
#include "engine/livedata/DataFormats.h"
#include "engine/livedata/LiveSnapshot.h"
#include "engine/model/SceneHash.h"
#include "engine/model/values/DataFormat.h"

#include <cmath>

namespace pellavo {

namespace {

// Seconds a number takes to reach its new value. It has to stay below kSettled, because a settled
// frame is cached and must not be one from the middle of the count.
constexpr double kCountUp = 1.4;
// After this long nothing moves any more (the arrow fades out last), so the
// frame is cached.
constexpr double kSettled = 5;

// The renderer's value in the live data's own cases.
std::optional<DataValue> dataValueOf(const QVariant& value) {
  // Integers of each listed width become a double, which is exact up to 2^53. A type not listed
  // gives nothing, and metricPart then shows the variant's own text.
  switch (value.typeId()) {
    case QMetaType::Bool: return DataValue(value.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: return DataValue(value.toDouble());
    case QMetaType::QString: return DataValue(value.toString());
    default: return std::nullopt;
  }
}

bool isWhole(double v) { return std::fabs(v - std::round(v)) < 1e-9; }

DataFormat formatOf(const QString& raw) { return parseDataFormat(raw).value_or(DataFormat::plain); }

}  // namespace

double DrawnContent::countUpValue(double from, double to, double elapsed, bool countUp) {
  // Written as a negated comparison so that a NaN time also ends at the target instead of
  // spreading into the shown number.
  if (!countUp || !(elapsed < kCountUp)) return to;
  // A clock that stepped back gives a negative time; it is held at 0, or the curve would start on
  // the far side of `from`.
  const double progress = std::max(elapsed, 0.0) / kCountUp;
  const double shown = from + (to - from) * (1 - std::pow(1 - progress, 3));
  // A whole target counts in whole steps. From 10 to 20 after 0.7 s, progress is 0.5, the eased
  // part 1 − 0.5³ = 0.875, the raw number 18.75 and the shown one 19.
  return isWhole(to) ? std::round(shown) : shown;
}

QString DrawnContent::formatNumber(double value, const QString& format) {
  return formatDataValue(value, formatOf(format));
}

QString DrawnContent::changeText(double delta, const QString& format) {
  const bool percent = formatOf(format) == DataFormat::percent;
  // The sign is written here, so the number is formatted without its own. A change of 0 counts as
  // a rise and gets "+".
  return (delta >= 0 ? QStringLiteral("+") : QString(QChar(0x2212))) +
         formatNumber(std::fabs(delta), percent ? QString() : format);
}

double DrawnContent::metricProgress(double shown, double goal) {
  if (!(goal > 0)) return 0;
  const double p = std::min(shown / goal, 1.0);
  // Negative and NaN ratios both fail this test and give 0; 150 of 100 was already cut to 1 above.
  return p >= 0 ? p : 0;
}

std::optional<Picture> DrawnContent::metricPart(SceneRenderer& r, const QUuid& layerID, const Metric& metric,
                                                const RectF& rect, double scale, double now) {
  const auto raw = r.services.liveData->value(metric.path);
  const auto data = raw ? dataValueOf(*raw) : std::nullopt;
  const auto number = data ? dataNumber(*data) : std::nullopt;
  if (!number) {
    // Values that are no numbers are shown as text.
    if (raw) {
      const QString text = data ? formatDataValue(*data, formatOf(metric.format)) : raw->toString();
      return textPart(r, metric.prefix + text + metric.suffix, metric.style, rect, scale, now);
    }
    if (r.placeholders) return textPart(r, QStringLiteral("—"), metric.style, rect, scale, now);
    return std::nullopt;
  }
  const double value = *number;
  // A layer seen for the first time starts at its value with no change, dated long ago, so it
  // appears without counting up.
  SceneRenderer::MState state = r.mstate.value(layerID, SceneRenderer::MState{value, value, -100, 0});
  // A bump goes before a real change and is replayed as one: value 20 with a bump of 5 counts from
  // 15 to 20.
  if (const auto bump = r.services.liveData->takeBump(layerID)) {
    state.delta = *bump;
    state.from = value - *bump;
    state.at = now;
  } else if (value != state.to) {
    // Must be worked out before the state is overwritten. If 30 arrives while a count from 10 to
    // 20 shows 19, the new count goes on from 19 without a jump, yet the change reads 10.
    const double shownNow = countUpValue(state.from, state.to, now - state.at, metric.countUp);
    state.delta = value - state.to;
    state.from = shownNow;
    state.at = now;
  }
  state.to = value;
  r.mstate.insert(layerID, state);

  const double elapsed = now - state.at;
  const double shown = countUpValue(state.from, value, elapsed, metric.countUp);
  const QString valueText = metric.prefix + formatNumber(shown, metric.format) + metric.suffix;
  const QString goalText = metric.prefix + formatNumber(metric.goal, metric.format) + metric.suffix;
  const QString changeText = DrawnContent::changeText(state.delta, metric.format);
  const double progress = metricProgress(shown, metric.goal);
  // The leading "m" keeps these keys apart from the text and ticker entries in the same cache. The
  // time is not part of the key, so frames still moving are neither looked up nor stored.
  const QString key = QStringLiteral("m|") + QString::number(strongHash(metric)) + QLatin1Char('|') + valueText +
                      QLatin1Char('|') + QString::number(int64_t(rect.width())) + QLatin1Char('x') +
                      QString::number(int64_t(rect.height())) + QLatin1Char('|') + SceneRenderer::keyNumber(scale);
  const bool settled = elapsed > kSettled;
  if (settled) {
    if (auto cached = r.textCache.find(key, now)) return cached->translated(rect.minX(), rect.minY());
  }
  PixelBufferRef bitmap = drawMetric(metric, MetricFrame{valueText, goalText, changeText, progress, elapsed, state.delta},
                                     rect.width(), rect.height(), scale);
  if (!bitmap) return std::nullopt;
  // Read before the bitmap is moved into the picture on the next line.
  const int64_t bytes = int64_t(bitmap->bytesPerRow(0)) * bitmap->height();
  const Picture picture = Picture::fromBuffer(std::move(bitmap));
  if (settled) r.textCache.insert(key, picture, bytes, now);
  // The cache holds the picture at the origin; the layer's place is added on the way out, so
  // moving a layer needs no new drawing.
  return picture.translated(rect.minX(), rect.minY());
}

}  // namespace pellavo
