#include "platform/media/FrameReader.h"

#include "platform/media/Decoder.h"
#include "platform/media/Demuxer.h"
#include "platform/media/MediaError.h"
#include "platform/media/PictureScaler.h"
#include "support/Localized.h"

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

PixelBufferRef fitted(const PixelBufferRef& picture, int maxSide) {
  const int longest = std::max(picture->width(), picture->height());
  if (maxSide <= 0 || longest <= maxSide) return picture;
  const double f = static_cast<double>(maxSide) / longest;
  const int w = std::max(2, static_cast<int>(std::lround(picture->width() * f)) & ~1);
  const int h = std::max(2, static_cast<int>(std::lround(picture->height() * f)) & ~1);
  PixelBufferRef small = PixelBuffer::make(w, h, PixelFormat::bgra, picture->tags());
  PictureScaler scaler;
  if (!small || !scaler.scale(*picture, *small, PictureScaler::Fit::stretch)) return picture;
  small->setOpaque(picture->isOpaque());
  return small;
}

// Half a millisecond of slack for times rounded by the container.
constexpr double kSlack = 0.0005;

Result<PixelBufferRef> converted(const std::shared_ptr<DecodedPicture>& frame, int maxSide) {
  PixelBufferRef picture = frame ? frame->picture() : nullptr;
  if (!picture) return media::failure(localized("Dosyada görüntü yok."), QStringLiteral("no picture decoded"));
  return fitted(picture, maxSide);
}

// Pictures are left in the codec's planes until one is kept: converting
// every frame from the keyframe on cost as much as decoding them.
Result<std::unique_ptr<Decoder>> pictureDecoder(const Demuxer& demuxer, int index, int decodeThreads) {
  DecoderOptions options;
  options.threads = std::max(0, decodeThreads);
  options.deferPictures = true;
  return Decoder::create(demuxer.streams()[index], options);
}

}  // namespace

Result<PixelBufferRef> FrameReader::read(const QString& path, double seconds, int maxSide, int decodeThreads) {
  auto demuxer = Demuxer::open(path);
  if (!demuxer) return demuxer.failure();
  const int index = (*demuxer)->bestStream(MediaKind::video);
  if (index < 0) return media::failure(localized("Dosyada görüntü yok."), QStringLiteral("no video stream"));
  auto decoder = pictureDecoder(**demuxer, index, decodeThreads);
  if (!decoder) return decoder.failure();
  if (seconds > 0) (void)(*demuxer)->seek(seconds, index);

  std::shared_ptr<DecodedPicture> last;
  DecodedOutput out;
  for (;;) {
    auto next = (*demuxer)->read();
    if (!next) return next.failure();
    const bool end = !next->has_value();
    if (!end && (*next)->stream != index) continue;
    out.clear();
    if (auto r = (*decoder)->decode(end ? nullptr : &(*next)->packet, out); !r) return r.failure();
    for (auto& frame : out.video) {
      last = frame.pending;
      if (frame.time + kSlack >= seconds) return converted(last, maxSide);
    }
    if (end) break;
  }
  return converted(last, maxSide);
}

}  // namespace pellavo
