// Live metrics: a number from live data counting up to each new value, drawn
// as a number, a goal bar or a ring, with the last change marked for a while.

#include "studio/content/DrawnContent.h"

#include "studio/model/SceneHash.h"
#include "studio/model/values/DataFormat.h"
#include "studio/text/TextImages.h"
#include "support/Localized.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pellavo {

namespace {

// Measured in the units of the `now` given to metricPart; from this age on countUpValue returns
// the target itself.
constexpr double kCountUp = 1.4;
// Has to stay above kCountUp: metricPart caches pictures past this age, and a cached one must show
// the final number without a change mark.
constexpr double kSettled = 5;

// Booleans count as 1 and 0. Text counts when all of it, once trimmed, parses in the C locale: "
// 12.5 " gives 12.5, while "12,5" gives nothing and metricPart draws it as text.
std::optional<double> numberOf(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool() ? 1.0 : 0.0;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: return value.toDouble();
    case QMetaType::QString: {
      bool ok = false;
      const double d = value.toString().trimmed().toDouble(&ok);
      if (ok && std::isfinite(d)) return d;
      return std::nullopt;
    }
    default: return std::nullopt;
  }
}

bool isWhole(double v) { return std::fabs(v - std::round(v)) < 1e-9; }

QString plainNumber(double v) {
  if (isWhole(v)) return appLocale().toString(static_cast<qlonglong>(std::llround(v)));
  // With a point as separator, 3.001 becomes "3.00", loses its zeros and then the bare point,
  // leaving "3". The point also keeps the loop away from the zeros of a whole part such as 100.
  QString s = appLocale().toString(v, 'f', 2);
  while (s.endsWith(QLatin1Char('0'))) s.chop(1);
  if (s.endsWith(appLocale().decimalPoint())) s.chop(appLocale().decimalPoint().size());
  return s;
}

QString formatText(const QString& text, const QString& format) {
  const auto f = parseDataFormat(format).value_or(DataFormat::plain);
  if (f == DataFormat::upper) return appLocale().toUpper(text);
  if (f == DataFormat::lower) return appLocale().toLower(text);
  return text;
}

QColor qcolor(const RGBA& c) { return QColor::fromRgbF(float(c.r), float(c.g), float(c.b), float(c.a)); }

PixelBufferRef drawMetric(const Metric& metric, const QString& valueText, const QString& goalText,
                          const QString& changeText, double progress, double elapsed, double delta, double width,
                          double height, double scale) {
  const int w = std::max(1, int(std::ceil(width)));
  const int h = std::max(1, int(std::ceil(height)));
  PixelBufferRef buffer = PixelBuffer::make(w, h, PixelFormat::bgra);
  if (!buffer) return nullptr;
  buffer->clear();
  // The image borrows the buffer's memory, so the painter draws straight into the buffer that is
  // returned. The row length has to come from the buffer, since its rows need not be packed.
  QImage image(buffer->plane(0), w, h, buffer->bytesPerRow(0), QImage::Format_ARGB32_Premultiplied);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const TextAttributes value = textAttributes(valueText, metric.style, scale);
  TextStyle small = metric.style;
  small.size = metric.style.size * 0.38;
  small.weight = TextStyle::Weight::medium;
  const TextAttributes label = textAttributes(metric.label, small, scale);
  const QColor ink = qcolor(metric.style.color);

  auto drawText = [&](const TextAttributes& a, const QRectF& box, Qt::Alignment align) {
    p.setFont(a.font);
    p.setPen(a.color);
    p.drawText(box, int(align) | Qt::TextSingleLine, a.text);
  };
  const QRectF all(0, 0, w, h);
  switch (metric.display) {
    case Metric::Display::number: {
      if (!metric.label.isEmpty()) {
        drawText(label, QRectF(0, 0, w, h * 0.3), Qt::AlignHCenter | Qt::AlignBottom);
        drawText(value, QRectF(0, h * 0.3, w, h * 0.7), Qt::AlignHCenter | Qt::AlignTop);
      } else {
        drawText(value, all, Qt::AlignCenter);
      }
      break;
    }
    case Metric::Display::bar: {
      const double barH = std::max(4.0, h * 0.16);
      const QRectF track(0, h - barH, w, barH);
      p.setPen(Qt::NoPen);
      p.setBrush(qcolor(metric.track));
      p.drawRoundedRect(track, barH / 2, barH / 2);
      if (progress > 0) {
        p.setBrush(qcolor(metric.accent));
        // The fill is never narrower than the bar is high, so its rounded ends keep their shape:
        // with w 200, barH 16 and progress 0.02, the computed 4 is drawn as 16.
        p.drawRoundedRect(QRectF(0, h - barH, std::max(barH, w * progress), barH), barH / 2, barH / 2);
      }
      const QRectF top(0, 0, w, h - barH * 1.6);
      drawText(value, top, Qt::AlignLeft | Qt::AlignVCenter);
      TextAttributes goal = textAttributes(QStringLiteral("/ ") + goalText, small, scale);
      goal.color = ink;
      drawText(metric.label.isEmpty() ? goal : label, top, Qt::AlignRight | Qt::AlignVCenter);
      break;
    }
    case Metric::Display::ring: {
      const double side = std::min(w, h);
      const double thick = std::max(3.0, side * 0.09);
      // A pen is centred on its path, so the ring is inset by half its thickness to stay inside
      // the picture. For 200 × 100, side is 100 and thick 9, which puts a 91 × 91 ring at (54.5,
      // 4.5).
      const QRectF ring((w - side) / 2 + thick / 2, (h - side) / 2 + thick / 2, side - thick, side - thick);
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(qcolor(metric.track), thick, Qt::SolidLine, Qt::RoundCap));
      p.drawEllipse(ring);
      if (progress > 0) {
        p.setPen(QPen(qcolor(metric.accent), thick, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. The arc
        // starts at twelve, and the minus sign turns it clockwise: progress 0.25 spans -1440, a
        // quarter turn.
        p.drawArc(ring, 90 * 16, -int(std::lround(360 * 16 * progress)));
      }
      drawText(value, ring, Qt::AlignCenter);
      break;
    }
  }
  // The change mark fades out over the settling time.
  if (metric.bubble && delta != 0 && elapsed < kSettled) {
    // Opaque up to age 4, then a straight fade to nothing at 5; at 4.5 the opacity is 0.5.
    const double fade = std::clamp((kSettled - elapsed) / 1.0, 0.0, 1.0);
    TextAttributes change = textAttributes(changeText, small, scale);
    change.color = QColor(255, 255, 255);
    const double bw = typographicWidth(change) + 12 * scale;
    const double bh = small.size * scale * 1.5;
    const QRectF bubble(w - bw, 0, bw, bh);
    p.setOpacity(fade);
    p.setPen(Qt::NoPen);
    p.setBrush(delta > 0 ? qcolor(metric.accent) : QColor(255, 69, 58));
    p.drawRoundedRect(bubble, bh / 2, bh / 2);
    drawText(change, bubble, Qt::AlignCenter);
    p.setOpacity(1);
  }
  p.end();
  return buffer;
}

}  // namespace

// Eases out along a cubic, fast at first and slow near the target. From 0 to 100 at age 0.7,
// progress is 0.5, the eased share 0.875 and the number 87.5, shown as 88 because a whole target
// keeps the steps whole. An age below 0 gives `from`, and a NaN age gives the target.
double DrawnContent::countUpValue(double from, double to, double elapsed, bool countUp) {
  if (!countUp || !(elapsed < kCountUp)) return to;
  const double progress = std::max(elapsed, 0.0) / kCountUp;
  const double shown = from + (to - from) * (1 - std::pow(1 - progress, 3));
  return isWhole(to) ? std::round(shown) : shown;
}

QString DrawnContent::formatNumber(double value, const QString& format) {
  switch (parseDataFormat(format).value_or(DataFormat::plain)) {
    case DataFormat::integer: return appLocale().toString(static_cast<qlonglong>(std::llround(value)));
    case DataFormat::twoDecimals: return appLocale().toString(value, 'f', 2);
    // The magnitude picks the unit, so negative numbers are shortened too; one decimal is kept.
    // 1250000 divided by 1e5 is 12.5, rounds to 13 and reads 1.3M. Note that B marks billions in
    // general but thousands in Turkish.
    case DataFormat::compact: {
      const double a = std::fabs(value);
      const bool tr = appLocale().language() == QLocale::Turkish;
      if (a >= 1e9) return plainNumber(std::round(value / 1e8) / 10) + (tr ? QStringLiteral(" Mr") : QStringLiteral("B"));
      if (a >= 1e6) return plainNumber(std::round(value / 1e5) / 10) + (tr ? QStringLiteral(" Mn") : QStringLiteral("M"));
      if (a >= 1e3) return plainNumber(std::round(value / 1e2) / 10) + (tr ? QStringLiteral(" B") : QStringLiteral("K"));
      return plainNumber(value);
    }
    // The number is not multiplied by 100: 12.5 reads 12.5%, with the sign in front in Turkish.
    case DataFormat::percent: {
      const QString n = plainNumber(value);
      return appLocale().language() == QLocale::Turkish ? QLatin1Char('%') + n : n + QLatin1Char('%');
    }
    default: return plainNumber(value);
  }
}

// The sign is written here and the magnitude formatted apart, so a fall gets one true minus sign
// (U+2212). Zero counts as a rise. For percent metrics an empty format name is passed on instead.
QString DrawnContent::changeText(double delta, const QString& format) {
  const bool percent = parseDataFormat(format) == DataFormat::percent;
  return (delta >= 0 ? QStringLiteral("+") : QString(QChar(0x2212))) +
         formatNumber(std::fabs(delta), percent ? QString() : format);
}

// Keeps the result within 0…1, which the bar width and the arc span rely on: 150 of 100 gives 1,
// -5 of 100 gives 0. A goal that is zero, negative or NaN gives 0, as does a NaN number.
double DrawnContent::metricProgress(double shown, double goal) {
  if (!(goal > 0)) return 0;
  const double p = std::min(shown / goal, 1.0);
  return p >= 0 ? p : 0;
}

std::optional<Picture> DrawnContent::metricPart(SceneRenderer& r, const QUuid& layerID, const Metric& metric,
                                                const RectF& rect, double scale, double now) {
  const auto raw = r.services.liveData->value(metric.path);
  const auto number = raw ? numberOf(*raw) : std::nullopt;
  // Returns before the layer's state is touched, so after a gap in the data the next number still
  // counts up from the last one seen.
  if (!number) {
    if (raw) {
      return textPart(r, metric.prefix + formatText(raw->toString(), metric.format) + metric.suffix, metric.style,
                      rect, scale, now);
    }
    if (r.placeholders) return textPart(r, QStringLiteral("—"), metric.style, rect, scale, now);
    return std::nullopt;
  }
  const double value = *number;
  // A layer without state starts with both ends at the current value and a start time long past,
  // so its first number appears settled, without a count or a change mark.
  SceneRenderer::MState state = r.mstate.value(layerID, SceneRenderer::MState{value, value, -100, 0});
  // A bump wins over the comparison below and sets the start itself: value 120 with a bump of 20
  // counts from 100 to 120.
  if (const auto bump = r.services.liveData->takeBump(layerID)) {
    state.delta = *bump;
    state.from = value - *bump;
    state.at = now;
  } else if (value != state.to) {
    // Has to be read before from and at are overwritten. If a count from 0 to 100 shows 88 when
    // 200 arrives, the new count goes on from 88 without a jump, while delta is 100, measured from
    // the old target.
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
  const QString key = QStringLiteral("m|") + QString::number(strongHash(metric)) + QLatin1Char('|') + valueText +
                      QLatin1Char('|') + QString::number(int64_t(rect.width())) + QLatin1Char('x') +
                      QString::number(int64_t(rect.height())) + QLatin1Char('|') + SceneRenderer::keyNumber(scale);
  // The key holds neither age nor delta, yet both shape the picture until it settles. Looking up
  // or storing earlier could show a half-faded change mark later on.
  const bool settled = elapsed > kSettled;
  if (settled) {
    if (auto cached = r.textCache.find(key, now)) return cached->translated(rect.minX(), rect.minY());
  }
  PixelBufferRef bitmap = drawMetric(metric, valueText, goalText, changeText, progress, elapsed, state.delta,
                                     rect.width(), rect.height(), scale);
  if (!bitmap) return std::nullopt;
  // Taken before the move on the next statement, which leaves bitmap empty.
  const int64_t bytes = int64_t(bitmap->bytesPerRow(0)) * bitmap->height();
  const Picture picture = Picture::fromBuffer(std::move(bitmap));
  if (settled) r.textCache.insert(key, picture, bytes, now);
  // The picture is drawn and cached at the origin and moved only here, so one cache entry serves
  // the same metric at any position.
  return picture.translated(rect.minX(), rect.minY());
}

}  // namespace pellavo
