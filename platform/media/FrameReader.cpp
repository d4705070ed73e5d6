#include "platform/media/FrameReader.h"

#include "platform/media/Decoder.h"
#include "platform/media/Demuxer.h"
#include "platform/media/MediaError.h"
#include "platform/media/PictureScaler.h"
#include "support/Localized.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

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

struct FrameReader::Open {
  std::unique_ptr<Demuxer> demuxer;
  std::unique_ptr<Decoder> decoder;
  int index = -1;
  bool positioned = false;  // decoding from a seek on: `fed`, `waiting` and `current` hold
  bool ended = false;       // drained at the end of the file
  double asked = 0;         // the time of the last picture asked for
  double fed = 0;           // the latest time of a picture given to the decoder
  std::deque<VideoFrame> waiting;  // frames out of the decoder not yet looked at
  VideoFrame current;              // the last frame handed out
};

FrameReader::FrameReader(const QString& path, int decodeThreads) : path_(path), decodeThreads_(decodeThreads) {}
FrameReader::~FrameReader() = default;

Result<PixelBufferRef> FrameReader::at(double seconds, int maxSide) {
  if (!open_) {
    auto open = std::make_unique<Open>();
    auto demuxer = Demuxer::open(path_);
    if (!demuxer) return demuxer.failure();
    open->index = (*demuxer)->bestStream(MediaKind::video);
    if (open->index < 0) return media::failure(localized("Dosyada görüntü yok."), QStringLiteral("no video stream"));
    auto decoder = pictureDecoder(**demuxer, open->index, decodeThreads_);
    if (!decoder) return decoder.failure();
    open->demuxer = std::move(*demuxer);
    open->decoder = std::move(*decoder);
    open_ = std::move(open);
  }
  Open& o = *open_;
  const auto qualifies = [&](const VideoFrame& f) { return f.pending && f.time + kSlack >= seconds; };
  // Decoding on gives the same frames as a seek as long as the keyframe a
  // seek would land on is not past the frames decoded already.
  bool onward = o.positioned && seconds >= o.asked;
  if (onward && !o.ended) {
    const std::optional<double> key = o.demuxer->keyframeAtOrBefore(seconds, o.index);
    onward = key && *key <= o.fed;
  }
  if (!onward) {
    o.decoder->reset();
    o.waiting.clear();
    o.current = {};
    o.ended = false;
    o.fed = -std::numeric_limits<double>::infinity();
    if (seconds > 0) (void)o.demuxer->seek(seconds, o.index);
    o.positioned = true;
  }
  o.asked = seconds;
  if (qualifies(o.current)) return converted(o.current.pending, maxSide);
  DecodedOutput out;
  for (;;) {
    while (!o.waiting.empty()) {
      o.current = std::move(o.waiting.front());
      o.waiting.pop_front();
      if (qualifies(o.current)) return converted(o.current.pending, maxSide);
    }
    // Past the last frame: that frame, as `read` gives it.
    if (o.ended) return converted(o.current.pending, maxSide);
    auto next = o.demuxer->read();
    if (!next) {
      o.positioned = false;
      return next.failure();
    }
    const bool end = !next->has_value();
    if (!end && (*next)->stream != o.index) continue;
    if (!end) o.fed = std::max(o.fed, (*next)->packet.seconds());
    out.clear();
    if (auto r = o.decoder->decode(end ? nullptr : &(*next)->packet, out); !r) {
      o.positioned = false;
      return r.failure();
    }
    for (VideoFrame& frame : out.video) o.waiting.push_back(std::move(frame));
    if (end) o.ended = true;
  }
}

// A reader of its own, opened for the one picture: the same road as `at`.
Result<PixelBufferRef> FrameReader::read(const QString& path, double seconds, int maxSide, int decodeThreads) {
  return FrameReader(path, decodeThreads).at(seconds, maxSide);
}

}  // namespace pellavo
