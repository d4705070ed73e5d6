/*
 * Averages the squared differences of the colour bytes and turns them into decibels.
 */
#include "app/crash/ReplayLab.h"

#include <cmath>
#include <limits>

namespace pellavo::ReplayLab {

double psnr(const QByteArray& a, const QByteArray& b) {
  if (a.size() < 4 || b.size() < 4 || a.size() != b.size()) return 0;
  double sum = 0;
  int64_t count = 0;
  for (qsizetype i = 0; i + 3 < a.size(); i += 4) {
    for (int c = 0; c < 3; ++c) {
      // The casts to uint8_t matter where char is signed: 0xff would otherwise count as -1 instead
      // of 255.
      const double d = static_cast<double>(static_cast<uint8_t>(a[i + c])) - static_cast<uint8_t>(b[i + c]);
      sum += d * d;
      ++count;
    }
  }
  if (count == 0 || sum == 0) return std::numeric_limits<double>::infinity();
  return 10.0 * std::log10(65025.0 / (sum / static_cast<double>(count)));
}

}  // namespace pellavo::ReplayLab
