#pragma once
// Text and clock layers have no size of their own: their box follows their
// text as the renderer lays it out, on the 1920 × 1080 reference canvas.
// Measurements and clock formatters are cached process-wide behind one lock,
// so any thread may fit.

#include "engine/model/Layer.h"
#include "engine/model/StudioScene.h"
#include "engine/model/TextStyle.h"

#include <QDateTime>
#include <QString>

#include <cstddef>
#include <functional>
#include <optional>

namespace pellavo::TextFit {

struct Metrics {
  double width = 0;      // of the widest line within the limit
  double lineSpan = 0;   // first baseline minus last baseline
  double capHeight = 0;
  double descent = 0;    // made positive
  bool operator==(const Metrics&) const = default;
};

// Fits every text and clock layer's frame; whether any frame moved by more than 0.0005.
bool fitScene(StudioScene& scene);
// The fitted frame of one layer; none for a layer that is neither text nor clock.
std::optional<NRect> fittedFrame(const Layer& layer);
// The metrics of `text` in `style` wrapped at `wrap` reference pixels, cached.
Metrics measure(const QString& text, const TextStyle& style, double wrap);

namespace forTesting {
// Counts the layouts actually made (cache misses).
std::size_t measurements();
std::size_t cacheSize();
std::size_t formatterCount();
// Formats a clock pattern through the formatter cache, at `moment`.
QString formatClock(const QString& pattern, const QDateTime& moment);
void setNow(std::function<QDateTime()> now);
void setSeconds(std::function<double()> seconds);
void reset();
}  // namespace forTesting

}  // namespace pellavo::TextFit
