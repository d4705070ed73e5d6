/*
 * Opens a movie once and then hands out upright, scaled pictures for chosen times. `open` sets up
 * a demuxer and a decoder for the best video stream and notes its rotation and start time; `grab`
 * seeks, decodes until a frame is close enough, and scales and turns it. Each grab moves the same
 * demuxer and decoder, so calls must not overlap.
 */
#include "shorts/passes/FrameGrabber.h"

#include "platform/media/Decoder.h"
#include "platform/media/Demuxer.h"
#include "platform/media/PictureScaler.h"
#include "platform/picture/PixelBuffer.h"

#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pellavo::shorts {

namespace {

// In seconds. It sets how far before the target to seek, how near a frame must be to end the
// search, and how far beyond it decoding may run.
constexpr double kTolerance = 0.25;

}  // namespace

FrameGrabber::FrameGrabber() : scaler_(std::make_unique<PictureScaler>()) {}
FrameGrabber::~FrameGrabber() = default;

std::unique_ptr<FrameGrabber> FrameGrabber::open(const QString& path) {
  Result<std::unique_ptr<Demuxer>> demuxer = Demuxer::open(path);
  if (!demuxer) return nullptr;
  const int stream = (*demuxer)->bestStream(MediaKind::video);
  if (stream < 0) return nullptr;
  const StreamInfo* info = nullptr;
  for (const StreamInfo& s : (*demuxer)->streams())
    if (s.index == stream) info = &s;
  if (!info) return nullptr;
  DecoderOptions options;
  options.pictureFormat = PixelFormat::bgra;
  Result<std::unique_ptr<Decoder>> decoder = Decoder::create(*info, options);
  if (!decoder) return nullptr;
  auto g = std::unique_ptr<FrameGrabber>(new FrameGrabber);
  g->demuxer_ = std::move(demuxer.value());
  g->decoder_ = std::move(decoder.value());
  g->stream_ = stream;
  g->rotation_ = info->rotation;
  g->start_ = info->start;
  return g;
}

std::optional<QImage> FrameGrabber::grab(double seconds, int width, int height) {
  // The track may not start at zero: with a start of 1.4, second 10 means 11.4 in the file.
  const double target = seconds + start_;
  if (!demuxer_->seek(std::max(0.0, target - kTolerance), stream_)) return std::nullopt;
  // Drops what the decoder still holds from the previous position.
  decoder_->reset();
  std::optional<VideoFrame> best;
  const auto consider = [&](DecodedOutput& out) {
    for (VideoFrame& f : out.video)
      if (f.picture && (!best || std::abs(f.time - target) < std::abs(best->time - target))) best = f;
    out.clear();
  };
  const auto within = [&] { return best && std::abs(best->time - target) <= kTolerance; };
  DecodedOutput out;
  bool past = false;
  for (int packets = 0; packets < 2000 && !past && !within(); ++packets) {
    Result<std::optional<DemuxedPacket>> read = demuxer_->read();
    // At the end of the file, or on a read error, a null packet drains the frames still held back.
    if (!read || !read.value()) {
      if (decoder_->decode(nullptr, out)) consider(out);
      break;
    }
    if (read.value()->stream != stream_) continue;
    if (!decoder_->decode(&read.value()->packet, out)) continue;
    // Must come before `consider`, which empties `out`.
    for (const VideoFrame& f : out.video)
      if (f.time > target + kTolerance) past = true;
    consider(out);
  }
  if (!best) return std::nullopt;

  const PixelBuffer& picture = *best->picture;
  const bool sideways = rotation_ == 90 || rotation_ == 270;
  const int uprightW = sideways ? picture.height() : picture.width();
  const int uprightH = sideways ? picture.width() : picture.height();
  if (uprightW <= 0 || uprightH <= 0) return std::nullopt;
  const double scale = std::min({double(width) / uprightW, double(height) / uprightH, 1.0});
  const int fitW = std::max(2, int(std::lround(uprightW * scale))), fitH = std::max(2, int(std::lround(uprightH * scale)));
  // Scaling happens before turning, so the sides are swapped: 1920×1080 at 90° in a 540×960 box is
  // scaled to 960×540, then turned.
  const int w = sideways ? fitH : fitW, h = sideways ? fitW : fitH;
  PixelBufferRef small = PixelBuffer::make(w, h, PixelFormat::bgra);
  if (!small || !scaler_->scale(picture, *small, PictureScaler::Fit::stretch)) return std::nullopt;
  QImage image(w, h, QImage::Format_RGB32);
  if (image.isNull()) return std::nullopt;
  // Copied row by row, since the two buffers may pad their rows differently.
  for (int y = 0; y < h; ++y) std::memcpy(image.scanLine(y), small->row(y), size_t(w) * 4);
  if (rotation_ != 0) image = image.transformed(QTransform().rotate(rotation_));
  return image;
}

}  // namespace pellavo::shorts
