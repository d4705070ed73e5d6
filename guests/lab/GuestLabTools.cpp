/*
 * Measures sound levels and picture delay for the guest self-test. Sound goes into a Capture,
 * which drops old samples but counts positions from the first one appended, so toneStart can find
 * a tone and timeOf can turn that position into an arrival time. Picture delay goes through the
 * drawn time code: drawTestPicture paints it, readTimeCode recovers it and codeDelay compares it
 * with the arrival, so both times must come from the same clock.
 */
#include "guests/lab/GuestLabTools.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

namespace pellavo::guestlab {

double toneLevel(const float* x, size_t n, double f) {
  if (n < 101) return -120;
  const double c = 2 * std::cos(2 * std::numbers::pi * f / kRate);
  double s1 = 0, s2 = 0;
  for (size_t i = 0; i < n; ++i) {
    const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n - 1));
    const double s = x[i] * w + c * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
  // The Hann window halves the sum and a real sine gives half its amplitude to one frequency,
  // hence 4/n: a full-scale sine reads about 0 dB.
  const double amplitude = std::sqrt(std::max(power, 0.0)) * 4 / static_cast<double>(n);
  // The 1e-7 floor keeps log10 away from zero, so pure silence reads −140 dB.
  return 20 * std::log10(std::max(amplitude, 1e-7));
}

// The expected flags and names are indexed alongside the frequencies, so both need at least as
// many entries.
QString hearingRow(const QString& label, const std::vector<float>& samples, const std::vector<bool>& expected,
                   const std::vector<double>& frequencies, const QStringList& names) {
  QStringList columns;
  for (size_t i = 0; i < frequencies.size(); ++i) {
    const double level = toneLevel(samples.data(), samples.size(), frequencies[i]);
    const bool heard = level > -45;
    const QString mark = heard == expected[i] ? QStringLiteral("✓") : QStringLiteral("✗ HATA");
    columns.append(QStringLiteral("%1 %2 dB %3")
                       .arg(names[static_cast<qsizetype>(i)])
                       .arg(level, 6, 'f', 1)
                       .arg(mark));
  }
  return QStringLiteral("  ") + label + QStringLiteral(": ") + columns.join(QStringLiteral("  |  "));
}

void Capture::append(const float* samples, int64_t frames, int stride, double now) {
  // The mark takes the position of the block's first sample, so it must be stored before total
  // grows.
  marks.emplace_back(total, now);
  for (int64_t i = 0; i < frames; ++i) x.push_back(samples[i * stride]);
  total += frames;
  // Cutting from 6 s back to 4 s keeps the front erase rare. total is not reduced, so total −
  // x.size() remains the position of x[0].
  if (x.size() > 288000) x.erase(x.begin(), x.end() - 192000);
  if (marks.size() > 1000) marks.erase(marks.begin(), marks.begin() + 300);
  grew_.notify_all();
}

std::optional<int64_t> Capture::toneStart(int64_t& from, double frequency) const {
  constexpr int64_t kBlock = 480;
  const int64_t base = total - static_cast<int64_t>(x.size());
  from = std::max(from, base);
  // On a hit, from stays on that block, so asking again finds it again; a rest shorter than 480
  // samples waits for more sound.
  for (; from + kBlock <= total; from += kBlock)
    if (toneLevel(x.data() + (from - base), kBlock, frequency) > -40) return from;
  return std::nullopt;
}

std::optional<double> Capture::timeOf(int64_t position) const {
  // The mark of the block that holds the position.
  const auto after = std::upper_bound(marks.begin(), marks.end(), position,
                                      [](int64_t p, const std::pair<int64_t, double>& m) { return p < m.first; });
  if (after == marks.begin()) return std::nullopt;
  // With marks at 0 and 480, position 500 gets the time of the mark at 480.
  return std::prev(after)->second;
}

std::optional<double> Capture::onset(double after, double frequency) const {
  const int64_t base = total - static_cast<int64_t>(x.size());
  for (const auto& [index, time] : marks) {
    if (time < after) continue;
    const int64_t p = index - base;
    if (p < 0 || p + 480 > static_cast<int64_t>(x.size())) continue;
    if (toneLevel(x.data() + p, 480, frequency) > -40) return time;
  }
  return std::nullopt;
}

// The mutex is not recursive, so the caller must not hold it here.
std::vector<float> Capture::recent(double seconds) {
  std::lock_guard guard(lock);
  const size_t want = static_cast<size_t>(seconds * kRate);
  if (x.size() <= want) return x;
  return std::vector<float>(x.end() - static_cast<std::ptrdiff_t>(want), x.end());
}

void drawTestPicture(PixelBuffer& picture, int64_t frame, int k, double now) {
  const int w = picture.width();
  const int h = picture.height();
  for (int y = 0; y < h; ++y) std::fill_n(picture.row(y), static_cast<size_t>(w) * 4, uint8_t{60});
  for (int y = 200; y < std::min(520, h); ++y) {
    uint8_t* row = picture.row(y);
    for (int j = 0; j < 160; ++j) {
      const int x = static_cast<int>((8 * frame + j + 100 * k) % 1280);
      if (x >= w) continue;
      row[x * 4] = 200;
      row[x * 4 + 1] = static_cast<uint8_t>(y % 256);
    }
  }
  // 20 bits wrap after 1048576 ms, about 17 minutes; codeDelay undoes the wrap.
  const int64_t code = static_cast<int64_t>(now * 1000) % (1 << 20);
  for (int b = 0; b < 20; ++b) {
    const uint8_t v = (code >> b) & 1 ? 255 : 0;
    for (int y = 0; y < std::min(32, h); ++y)
      std::fill_n(picture.row(y) + 64 * b * 4, std::min(64, w - 64 * b) * 4, v);
  }
}

std::optional<int64_t> readTimeCode(const PixelBuffer& picture) {
  if (picture.format() != PixelFormat::bgra || picture.height() <= 16) return std::nullopt;
  const int w = picture.width();
  const uint8_t* row = picture.row(16);
  int64_t code = 0;
  for (int b = 0; b < 20; ++b) {
    // Samples the middle of each block, scaled to the width: at 640 pixels, bit 1 covers 32 to 63
    // and is read at 48.
    const int x = w * (32 + 64 * b) / 1280;
    if (x >= w) return std::nullopt;
    if (row[x * 4 + 1] >= 128) code |= int64_t{1} << b;
  }
  return code;
}

std::optional<int64_t> codeDelay(int64_t code, double arrival) {
  int64_t d = static_cast<int64_t>(arrival * 1000) % (1 << 20) - code;
  // Code 1048570 read when the clock has wrapped to 5 gives −1048565, which becomes 11 ms.
  if (d < 0) d += 1 << 20;
  if (d > 4999) return std::nullopt;
  return d;
}

}  // namespace pellavo::guestlab
