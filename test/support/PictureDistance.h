#pragma once
// How far apart two pictures are, for tests that compare drawn frames.

#include <QImage>

#include <cstdlib>

namespace pellavo::test {

// Mean of |ΔR| + |ΔG| + |ΔB| over two pictures of one size, in levels; −1 when
// the sizes differ or the first is empty.
inline double colourDistance(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.isNull()) return -1;
  const QImage x = a.convertToFormat(QImage::Format_RGBA8888), y = b.convertToFormat(QImage::Format_RGBA8888);
  double sum = 0;
  for (int row = 0; row < x.height(); ++row) {
    const uchar* p = x.constScanLine(row);
    const uchar* q = y.constScanLine(row);
    for (int i = 0; i < x.width() * 4; i += 4)
      sum += std::abs(p[i] - q[i]) + std::abs(p[i + 1] - q[i + 1]) + std::abs(p[i + 2] - q[i + 2]);
  }
  return sum / (double(x.width()) * x.height());
}

}  // namespace pellavo::test
