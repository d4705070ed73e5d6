#pragma once
// Helpers shared by the CPU evaluator's filter files.

#include "platform/picture/BandWorkers.h"
#include "platform/picture/cpu/Raster.h"

#include <opencv2/core.hpp>

#include <atomic>
#include <cstring>

namespace pellavo::cpu::filters {

constexpr int kBand = 32;

inline int cvType(RasterFormat f) { return f == RasterFormat::bgra8 ? CV_8UC4 : CV_32FC4; }

inline cv::Mat matOf(const RasterView& v) {
  return cv::Mat(v.rect.height(), v.rect.width(), cvType(v.format), v.data, static_cast<size_t>(v.stride));
}

inline int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
inline int ceilDiv(int a, int b) { return -floorDiv(-a, b); }

// Runs bands on the workers; OpenCV throws on failures (allocation), and an
// exception must not leave a worker thread. False when any band failed.
template <class Fn>
bool runBands(BandWorkers& workers, int count, int band, Fn&& fn) {
  std::atomic<bool> failed{false};
  workers.run(count, band, [&](int begin, int end) {
    try {
      fn(begin, end);
    } catch (...) {
      failed = true;
    }
  });
  return !failed;
}

// The pixels of `region`, with zeros where the input has none.
cv::Mat paddedCopy(const RasterView& input, const IRect& region, BandWorkers& workers);

}  // namespace pellavo::cpu::filters
