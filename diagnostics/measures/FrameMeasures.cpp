/*
 * Reduces frames to values that can be compared between a live and a replayed run. fingerprint()
 * pairs a digest, for exact equality, with a small thumbnail; psnr() puts a number on the distance
 * between two thumbnails, and comparisonImage() draws them side by side with their difference. The
 * thumbnail layout ties these together: RGBA, kThumbWidth pixels to a row, kThumbBytes in all.
 */
#include "diagnostics/measures/FrameMeasures.h"

#include "platform/media/PictureScaler.h"
#include "platform/picture/BandWorkers.h"
#include "support/HexDigest.h"


#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace pellavo::ReplayLab {

WorkingSpace labSRGB() { return WorkingSpace::srgb; }

std::shared_ptr<PictureRenderer> makeContext() { return std::make_shared<PictureRenderer>(labSRGB()); }

Fingerprint fingerprint(const PixelBuffer& picture) {
  Fingerprint print;
  const int w = picture.width(), h = picture.height();
  // Only the visible bytes of each row: a pool's padding is not the picture.
  const qsizetype rowBytes = qsizetype(w) * 4;
  // Stays empty for another pixel format or an empty picture, so the digest is then that of no
  // bytes.
  QByteArray rows;
  if (picture.format() == PixelFormat::bgra && w > 0 && h > 0) {
    if (picture.bytesPerRow(0) == rowBytes) {
      // Wraps the picture's memory without copying, which holds because the hash is taken before
      // this function returns. A picture 100 wide comes here with 400 bytes per row; with 448 it
      // is copied row by row and gives the same digest.
      rows = QByteArray::fromRawData(reinterpret_cast<const char*>(picture.row(0)), rowBytes * h);
    } else {
      rows.reserve(rowBytes * h);
      for (int y = 0; y < h; ++y) rows.append(reinterpret_cast<const char*>(picture.row(y)), rowBytes);
    }
  }
  print.sha = hexDigest(sha256(rows));
  print.small = thumbnail(picture);
  return print;
}

QByteArray thumbnail(const PixelBuffer& picture) {
  // Zero-filled at full size, so every early return still hands back a buffer of the expected
  // length.
  QByteArray small(kThumbBytes, '\0');
  const int w = picture.width(), h = picture.height();
  if (w <= 0 || h <= 0) return small;
  // Keeps the aspect ratio. A result taller than kThumbHeight loses its lower rows in the copy; a
  // shorter one leaves zeros below.
  const int scaledHeight = std::max(1, int(std::lround(double(h) * kThumbWidth / w)));
  PixelBufferRef reduced = PixelBuffer::make(kThumbWidth, scaledHeight, PixelFormat::bgra);
  if (!reduced) return small;
  // One scaler per thread: the frame subscriber fingerprints on the engine's queue.
  thread_local PictureScaler scaler(&BandWorkers::forThreads(0));
  if (!scaler.scale(picture, *reduced, PictureScaler::Fit::stretch)) return small;
  auto* out = reinterpret_cast<uint8_t*>(small.data());
  for (int y = 0; y < std::min(scaledHeight, kThumbHeight); ++y) {
    const uint8_t* src = reduced->row(y);
    uint8_t* dst = out + size_t(y) * kThumbWidth * 4;
    for (int x = 0; x < kThumbWidth; ++x) {
      // Swaps blue and red, from BGRA to RGBA.
      dst[4 * x] = src[4 * x + 2];
      dst[4 * x + 1] = src[4 * x + 1];
      dst[4 * x + 2] = src[4 * x];
      dst[4 * x + 3] = src[4 * x + 3];
    }
  }
  return small;
}

// In decibels over the colour bytes, without alpha. If every byte differs by 5, the mean square is
// 25 and the result 10 * log10(2601), about 34.15. Identical input gives infinity; unequal sizes
// or less than one pixel give 0.
double psnr(const QByteArray& a, const QByteArray& b) {
  if (a.size() < 4 || a.size() != b.size()) return 0;
  double sum = 0;
  int64_t count = 0;
  for (qsizetype i = 0; i + 3 < a.size(); i += 4) {
    for (int c = 0; c < 3; ++c) {
      const double d = static_cast<double>(static_cast<uint8_t>(a[i + c])) - static_cast<uint8_t>(b[i + c]);
      sum += d * d;
      ++count;
    }
  }
  if (sum == 0) return std::numeric_limits<double>::infinity();
  return 10.0 * std::log10(65025.0 / (sum / static_cast<double>(count)));
}

QImage comparisonImage(const QByteArray& live, const QByteArray& replayed) {
  if (live.size() < kThumbBytes || replayed.size() < kThumbBytes) return {};
  QImage out(kThumbWidth * 3, kThumbHeight, QImage::Format_RGBA8888);
  if (out.isNull()) return {};
  const auto* a = reinterpret_cast<const uint8_t*>(live.constData());
  const auto* b = reinterpret_cast<const uint8_t*>(replayed.constData());
  for (int y = 0; y < kThumbHeight; ++y) {
    uint8_t* row = out.scanLine(y);
    for (int x = 0; x < kThumbWidth; ++x) {
      const size_t at = (size_t(y) * kThumbWidth + size_t(x)) * 4;
      for (int c = 0; c < 3; ++c) {
        row[4 * x + c] = a[at + size_t(c)];
        row[4 * (kThumbWidth + x) + c] = b[at + size_t(c)];
        // Eight times the difference, capped: 100 against 110 shows as 80, and from 32 upwards it
        // is full 255.
        row[4 * (2 * kThumbWidth + x) + c] = uint8_t(std::min(255, 8 * std::abs(int(a[at + size_t(c)]) - int(b[at + size_t(c)]))));
      }
      row[4 * x + 3] = row[4 * (kThumbWidth + x) + 3] = row[4 * (2 * kThumbWidth + x) + 3] = 255;
    }
  }
  return out;
}

void writeComparisonPNG(const QByteArray& live, const QByteArray& replayed, const QString& path) {
  const QImage image = comparisonImage(live, replayed);
  if (!image.isNull()) (void)image.save(path, "PNG");
}

}  // namespace pellavo::ReplayLab
