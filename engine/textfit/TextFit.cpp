/*
 * Computes the frame that a text or clock layer needs for its content and writes it back into a
 * scene. fitScene asks fittedFrame for each layer; that takes the text, formatting a clock's
 * pattern at the current moment, chooses a wrap width, calls measure and turns reference pixels
 * into fractions of the canvas. measure answers from a cache whose key includes the font
 * generation and lays the text out only on a miss. One mutex guards the caches and the replaceable
 * clocks, and the layout itself runs outside it.
 */
#include "engine/textfit/TextFit.h"

#include "engine/text/FontLibrary.h"
#include "engine/text/TextImages.h"
#include "support/Localized.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QTextLayout>

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>

namespace pellavo::TextFit {
namespace {

constexpr double kCanvasWidth = 1920;
constexpr double kCanvasHeight = 1080;
// The wrap limit for text without a fixed width: nine tenths of the canvas width.
constexpr double kFreeWrap = 1728;
// Keeps the limit positive for very narrow boxes. One pixel wide at size 40 would give 1 - 4.8 =
// -3.8.
constexpr double kMinimumWrap = 8;
// Compared with the sum of the changes in x, y, w and h, all fractions of the canvas. In width
// alone it is just under one reference pixel (0.96).
constexpr double kChangeThreshold = 0.0005;
// Tested with "greater than" before an insert, so the cache can reach 513 entries before it is
// emptied. The formatter limit works the same way and peaks at 33.
constexpr int kMaxEntries = 512;
constexpr double kFlushSeconds = 30;
constexpr int kMaxFormatters = 32;

// A steady clock, so setting the system time neither ages the cache nor keeps it alive.
double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The mutex covers all the other members, including the two clock functions, which tests may
// replace.
struct State {
  std::mutex lock;
  QHash<QByteArray, Metrics> metrics;
  // Empty until the first measurement, which starts the 30 seconds. The age is that of the whole
  // cache, not of an entry.
  std::optional<double> flushedAt;
  // A null pointer is a valid entry: it marks a pattern that ICU rejected.
  QHash<QString, std::shared_ptr<icu::SimpleDateFormat>> formatters;
  std::optional<icu::Locale> clockLocale;
  std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
  std::function<double()> seconds = steadySeconds;
};

// Process-wide: a cache of measured text sizes and clock formatters, filled once per text and then only read by whichever renderer or scene edit fits a layer.
State& state() {
  static State s;
  return s;
}

// Process-wide: a count of the library's own work, which benches and tests read.
std::atomic<std::size_t> gMeasurements{0};

// The whole identity of one measurement: the text, every field of the style,
// the limit and the font library's generation.
QByteArray keyOf(const QString& text, const TextStyle& st, double wrap, int64_t fonts) {
  // Values go in as raw bytes, so two keys match only on identical bits. Values that differ in the
  // slightest cost one more layout but cannot return the wrong metrics.
  QByteArray key;
  key.reserve(96 + text.size() * 2);
  const auto raw = [&key](const auto& value) { key.append(reinterpret_cast<const char*>(&value), sizeof(value)); };
  raw(st.size);
  raw(st.color.r);
  raw(st.color.g);
  raw(st.color.b);
  raw(st.color.a);
  raw(wrap);
  raw(fonts);
  // An absent fixedWidth gets its own value, 2, beside 0 and 1. The last flag tells whether a font
  // name follows.
  const char flags[] = {char(st.weight), char(st.align), char(st.vertical), char(st.shadow), char(st.uppercase),
                        char(st.fixedWidth ? (*st.fixedWidth ? 1 : 0) : 2), char(st.font ? 1 : 0)};
  key.append(flags, sizeof(flags));
  const auto utf16 = [&key, &raw](const QString& s) {
    // The length goes in front of the characters; otherwise font "ab" with text "c" and font "a"
    // with text "bc" would give the same key.
    raw(qsizetype(s.size()));
    key.append(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
  };
  if (st.font) utf16(*st.font);
  utf16(text);
  return key;
}

// Caller holds the lock.
icu::SimpleDateFormat* formatterFor(State& s, const QString& pattern) {
  // Also returns the null of a pattern rejected earlier, so a bad pattern is not compiled again on
  // every fit.
  if (auto found = s.formatters.find(pattern); found != s.formatters.end()) return found->get();
  if (!s.clockLocale) s.clockLocale = icu::Locale(appLocale().name().toUtf8().constData());
  // Emptying the map destroys the formatters in it, so a pointer returned earlier must not be used
  // after another call.
  if (s.formatters.size() > kMaxFormatters) s.formatters.clear();
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString icuPattern(reinterpret_cast<const UChar*>(pattern.utf16()), int32_t(pattern.size()));
  auto formatter = std::make_shared<icu::SimpleDateFormat>(icuPattern, *s.clockLocale, status);
  if (U_FAILURE(status)) formatter.reset();
  s.formatters.insert(pattern, formatter);
  return formatter.get();
}

// Caller holds the lock.
QString formatLocked(State& s, const QString& pattern, const QDateTime& moment) {
  icu::SimpleDateFormat* formatter = formatterFor(s, pattern);
  // A pattern ICU cannot read is shown as it was typed, so the layer keeps a visible text and a
  // size.
  if (!formatter) return pattern;
  icu::UnicodeString out;
  // Both sides count milliseconds since the epoch. Only the instant is passed on, and the
  // formatter applies its own time zone.
  formatter->format(static_cast<UDate>(moment.toMSecsSinceEpoch()), out);
  return QString(reinterpret_cast<const QChar*>(out.getBuffer()), out.length());
}

// Runs without the lock and counts itself in gMeasurements, which is how tests tell a cache miss
// from a hit.
Metrics layOut(const QString& text, const TextStyle& style, double wrap) {
  static const QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
  QImage* measuringDevice = const_cast<QImage*>(&device);
  const TextBlockLayout block = layoutTextBlock(text, style, wrap, 1, measuringDevice);
  Metrics m;
  m.width = block.naturalWidth;
  // Only the distance between the first and last baseline is kept, so where the block sits in the
  // height passed here does not matter. One line gives 0.
  const auto origins = lineOrigins(*block.layout, std::ceil(block.height) + 4);
  if (!origins.empty()) m.lineSpan = origins.front().y() - origins.back().y();
  const QFontMetricsF metrics(block.attributes.font, measuringDevice);
  m.capHeight = metrics.capHeight();
  m.descent = std::abs(metrics.descent());
  ++gMeasurements;
  return m;
}

struct Texts {
  QString text;
  // Points into the layer that was passed to textOf, so the result must not outlive that layer.
  const TextStyle* style = nullptr;
};

std::optional<Texts> textOf(const Layer& layer) {
  if (const auto* t = std::get_if<LayerKind::Text>(&layer.kind.value)) return Texts{t->text, &t->style};
  if (const auto* c = std::get_if<LayerKind::Clock>(&layer.kind.value)) {
    State& s = state();
    std::lock_guard guard(s.lock);
    // now() runs while the lock is held. A replacement must not call back into this module,
    // because the mutex is not recursive.
    return Texts{formatLocked(s, c->pattern, s.now()), &c->style};
  }
  return std::nullopt;
}

}  // namespace

Metrics measure(const QString& text, const TextStyle& style, double wrap) {
  // The font library's generation is read under its own lock, never under ours.
  const int64_t fonts = FontLibrary::generation();
  const QByteArray key = keyOf(text, style, wrap, fonts);
  State& s = state();
  {
    std::lock_guard guard(s.lock);
    const double now = s.seconds();
    if (!s.flushedAt) s.flushedAt = now;
    // The cache is emptied whole instead of dropping single entries, which also clears out old
    // clock texts and entries of earlier font generations.
    if (s.metrics.size() > kMaxEntries || now - *s.flushedAt > kFlushSeconds) {
      s.metrics.clear();
      s.flushedAt = now;
    }
    if (auto found = s.metrics.constFind(key); found != s.metrics.constEnd()) return *found;
  }
  // Laid out with the lock released, so other threads are not held up. Two threads may measure the
  // same text at once; the second insert then replaces the first under the same key.
  const Metrics m = layOut(text, style, wrap);
  std::lock_guard guard(s.lock);
  s.metrics.insert(key, m);
  return m;
}

std::optional<NRect> fittedFrame(const Layer& layer) {
  const std::optional<Texts> texts = textOf(layer);
  if (!texts) return std::nullopt;
  const TextStyle& style = *texts->style;
  const NRect old = layer.frame;
  const bool fixed = style.fixedWidth.value_or(false);
  // The side padding follows the font size: 3.84 reference pixels on each side at size 64.
  const double pad = style.size * 0.06;
  // The padding is taken off before wrapping: a box of 0.3 at size 40 has 576 - 4.8 = 571.2 pixels
  // for its text.
  const double wrap = fixed ? std::max(kMinimumWrap, old.w * kCanvasWidth - 2 * pad) : kFreeWrap;
  const Metrics m = measure(texts->text, style, wrap);
  NRect frame = old;
  frame.w = fixed ? old.w : (2 * pad + std::ceil(m.width) + 2) / kCanvasWidth;
  // From the cap top of the first line to the last baseline, with a descent added above and below.
  // An empty text still gets the height of one line.
  frame.h = std::ceil(m.lineSpan + m.capHeight + 2 * m.descent) / kCanvasHeight;
  // Keeps the edge or centre that the text is aligned to; y is not touched. If a box at 0.2
  // shrinks from 0.4 to 0.1 wide, centring moves x to 0.35 and the middle stays at 0.4, while
  // trailing moves it to 0.5 and the right edge stays at 0.6.
  switch (style.align) {
    case TextStyle::Align::leading: break;
    case TextStyle::Align::center: frame.x = old.x + (old.w / 2 - frame.w / 2); break;
    case TextStyle::Align::trailing: frame.x = old.x + (old.w - frame.w); break;
  }
  return frame;
}

bool fitScene(StudioScene& scene) {
  bool changed = false;
  for (Layer& layer : scene.layers) {
    const std::optional<NRect> fitted = fittedFrame(layer);
    if (!fitted) continue;
    const NRect& f = layer.frame;
    const double delta = std::abs(fitted->x - f.x) + std::abs(fitted->y - f.y) + std::abs(fitted->w - f.w) +
                         std::abs(fitted->h - f.h);
    // A smaller difference is not written, so fitting a scene again does not report a change
    // because of rounding.
    if (delta > kChangeThreshold) {
      layer.frame = *fitted;
      changed = true;
    }
  }
  return changed;
}

namespace forTesting {

std::size_t measurements() { return gMeasurements.load(); }

std::size_t cacheSize() {
  std::lock_guard guard(state().lock);
  return static_cast<std::size_t>(state().metrics.size());
}

// Patterns that ICU rejected are counted as well, since they are kept as null entries.
std::size_t formatterCount() {
  std::lock_guard guard(state().lock);
  return static_cast<std::size_t>(state().formatters.size());
}

QString formatClock(const QString& pattern, const QDateTime& moment) {
  std::lock_guard guard(state().lock);
  return formatLocked(state(), pattern, moment);
}

void setNow(std::function<QDateTime()> now) {
  std::lock_guard guard(state().lock);
  // An empty function brings the real clock back, so a test can undo its replacement by passing
  // nullptr.
  state().now = now ? std::move(now) : [] { return QDateTime::currentDateTime(); };
}

void setSeconds(std::function<double()> seconds) {
  std::lock_guard guard(state().lock);
  state().seconds = seconds ? std::move(seconds) : steadySeconds;
}

// Empties both caches and restarts the flush period. The measurement count, the clock locale and
// replaced clock functions stay as they are.
void reset() {
  std::lock_guard guard(state().lock);
  state().metrics.clear();
  state().formatters.clear();
  state().flushedAt.reset();
}

}  // namespace forTesting
}  // namespace pellavo::TextFit
