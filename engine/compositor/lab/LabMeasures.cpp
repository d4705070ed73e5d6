/*
 * Measures how far two pixel buffers differ, as byte statistics per plane or as PSNR, and prepares
 * material for such comparisons: a buffer saved as PNG, or a picture passed through an H.264
 * encoder and decoder. The comparisons give no value when the shapes differ, and no state is kept
 * between calls.
 */
#include "engine/compositor/lab/LabMeasures.h"

#include "platform/media/Decoder.h"
#include "platform/media/Encoder.h"
#include "support/Localized.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace pellavo::lab {

namespace {

// Row strides are left out on purpose: the loops step through each buffer by its own stride, but
// take their bounds from the first buffer alone.
bool sameShape(const PixelBuffer& a, const PixelBuffer& b) {
  return a.width() == b.width() && a.height() == b.height() && a.format() == b.format();
}

}  // namespace

void writeLabPng(const PixelBuffer& buffer, const QString& path) {
  // The image borrows the buffer's memory without copying it; the conversion below makes its own
  // copy, with straight alpha.
  QImage image(buffer.plane(0), buffer.width(), buffer.height(), buffer.bytesPerRow(0),
               QImage::Format_ARGB32_Premultiplied);
  image.convertToFormat(QImage::Format_RGBA8888).save(path);
}

std::optional<ByteDifference> comparePlane(const PixelBuffer& a, const PixelBuffer& b, int plane) {
  if (!sameShape(a, b) || plane < 0 || plane >= a.planeCount()) return std::nullopt;
  // Only the bytes in use are compared, so padding at the end of a row can't count as a
  // difference.
  const int rows = a.planeHeight(plane), used = a.planeRowBytes(plane);
  if (rows <= 0 || used <= 0) return std::nullopt;
  ByteDifference d;
  int64_t sum = 0, over2 = 0, over8 = 0;
  for (int y = 0; y < rows; ++y) {
    const uint8_t* pa = a.plane(plane) + static_cast<ptrdiff_t>(y) * a.bytesPerRow(plane);
    const uint8_t* pb = b.plane(plane) + static_cast<ptrdiff_t>(y) * b.bytesPerRow(plane);
    for (int x = 0; x < used; ++x) {
      const int diff = std::abs(int(pa[x]) - int(pb[x]));
      d.largest = std::max(d.largest, diff);
      sum += diff;
      // Both limits are strict: differences of 0, 2, 3 and 9 give a largest of 9, a mean of 3.5,
      // 50 % over 2 and 25 % over 8.
      over2 += diff > 2;
      over8 += diff > 8;
    }
  }
  d.bytes = int64_t(rows) * used;
  d.mean = double(sum) / double(d.bytes);
  d.over2 = 100.0 * double(over2) / double(d.bytes);
  d.over8 = 100.0 * double(over8) / double(d.bytes);
  return d;
}

std::optional<ByteDifference> compareBytes(const PixelBuffer& a, const PixelBuffer& b) {
  // Checking one format is enough, since comparePlane refuses a pair whose formats differ. Alpha
  // bytes count here, unlike in psnr.
  if (a.format() != PixelFormat::bgra) return std::nullopt;
  return comparePlane(a, b, 0);
}

std::optional<Psnr> psnr(const PixelBuffer& a, const PixelBuffer& b) {
  if (!sameShape(a, b) || a.format() != PixelFormat::bgra || a.width() <= 0 || a.height() <= 0) return std::nullopt;
  double squares = 0, sum = 0;
  int64_t count = 0;
  for (int y = 0; y < a.height(); ++y) {
    const uint8_t* pa = a.row(y);
    const uint8_t* pb = b.row(y);
    for (int x = 0; x < a.width(); ++x)
      for (int c = 0; c < 3; ++c) {
        // c stops at 2, which leaves out alpha, the fourth byte of each pixel.
        const double d = double(pa[4 * x + c]) - double(pb[4 * x + c]);
        squares += d * d;
        sum += std::abs(d);
        ++count;
      }
  }
  // The floor keeps identical pictures from dividing by zero: they come out at about 138.13 dB.
  // 65025 is 255 squared.
  const double mse = std::max(squares / double(count), 1e-9);
  return Psnr{10 * std::log10(65025.0 / mse), sum / double(count)};
}

QString psnrLine(const PixelBuffer& a, const PixelBuffer& b) {
  if (const auto p = psnr(a, b)) return QString::asprintf("PSNR %.2f dB, ortalama fark %.2f", p->decibels, p->meanDifference);
  return localized("boyut farklı: %d×%d ile %d×%d", int64_t(a.width()), int64_t(a.height()), int64_t(b.width()),
                   int64_t(b.height()));
}

Result<PixelBufferRef> h264RoundTrip(const PixelBufferRef& picture) {
  if (!picture) return makeFailure(localized("karşılaştırılacak resim yok"));
  VideoEncoderConfig config;
  config.width = picture->width();
  config.height = picture->height();
  config.kbps = 6000;
  config.maxKbps = 6000;
  config.bufferKbits = 6000;
  config.globalHeader = true;
  auto encoder = VideoEncoder::create(config);
  if (!encoder) return encoder.failure();
  std::vector<EncodedPacket> packets;
  if (auto r = (*encoder)->encode(picture, 0, true, packets); !r) return r.failure();
  if (auto r = (*encoder)->flush(packets); !r) return r.failure();
  // Checked only after the flush, as an encoder may hold a frame back until then.
  if (packets.empty()) return makeFailure(localized("kodlayıcı kare vermedi"));

  StreamInfo stream;
  stream.kind = MediaKind::video;
  stream.codec = QStringLiteral("h264");
  stream.width = config.width;
  stream.height = config.height;
  stream.extradata = (*encoder)->extradata();
  stream.colors = config.colors;
  auto decoder = Decoder::create(stream);
  if (!decoder) return decoder.failure();
  DecodedOutput out;
  for (const EncodedPacket& p : packets)
    if (auto r = (*decoder)->decode(&p, out); !r) return r.failure();
  // The null packet drains the decoder, which may still be holding the only frame.
  if (auto r = (*decoder)->decode(nullptr, out); !r) return r.failure();
  if (out.video.empty() || !out.video.front().picture) return makeFailure(localized("çözücü kare vermedi"));
  return out.video.front().picture;
}

}  // namespace pellavo::lab
