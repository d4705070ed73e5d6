#pragma once
// What the guest self-test measures with: a bounded mono recording with one
// time mark per block, the tone level of a window (Hann-windowed Goertzel),
// the hearing row it prints, and the millisecond time code its simulated
// cameras draw and the host side reads back.

#include "platform/picture/PixelBuffer.h"

#include <QString>
#include <QStringList>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace pellavo::guestlab {

inline constexpr double kRate = 48000;

// Level in dB of the tone at `frequency` over the samples; −120 for fewer than 101.
double toneLevel(const float* samples, size_t count, double frequency);

// "  label: name  -6.0 dB ✓  |  …": heard above −45 dB, marked against the expectation.
QString hearingRow(const QString& label, const std::vector<float>& samples, const std::vector<bool>& expected,
                   const std::vector<double>& frequencies, const QStringList& names);

class Capture {
 public:
  std::mutex lock;
  // The caller holds `lock`.
  void append(const float* samples, int64_t frames, int stride, double now);
  std::optional<double> onset(double after, double frequency) const;
  // The caller holds `lock`. Where the first 10 ms block holding the tone
  // starts, looking from `from` on (a position of `total`'s count); `from`
  // moves past the blocks looked at, so a caller that asks again goes on
  // from there.
  std::optional<int64_t> toneStart(int64_t& from, double frequency) const;
  // When the sample at a position of `total`'s count came in; the caller holds `lock`.
  std::optional<double> timeOf(int64_t position) const;
  // Takes `lock` itself. Blocks until `ready(*this)` holds; it is asked
  // again after every append.
  template <class Ready>
  void waitUntil(Ready ready) {
    std::unique_lock guard(lock);
    grew_.wait(guard, [&] { return ready(*this); });
  }
  // Takes `lock` itself.
  std::vector<float> recent(double seconds);

  std::vector<float> x;
  std::vector<std::pair<int64_t, double>> marks;
  int64_t total = 0;

 private:
  std::condition_variable grew_;
};

struct Latency {
  std::mutex lock;
  double sum = 0;
  int64_t n = 0;
  double worst = 0;
};

// The test picture: grey field, a moving bar, and the time code T (20 bits of
// milliseconds) as blocks on rows 0…31.
void drawTestPicture(PixelBuffer& picture, int64_t frame, int k, double now);
// The time code read back from a received picture of any width.
std::optional<int64_t> readTimeCode(const PixelBuffer& picture);
// Milliseconds between the code and an arrival; none above 4999 ms.
std::optional<int64_t> codeDelay(int64_t code, double arrival);

}  // namespace pellavo::guestlab
