/*
 * Opens a video, decodes it in time order and serves its pictures in two ways. VideoSource holds
 * what is known of the stream, and VideoPass is one run of demuxer and decoder over it. LiveVideo
 * follows the caller's clock: frame() shows what is due and queues fill(), which decodes ahead on
 * the video's own queue and loops without end. ExactVideo decodes in the caller's thread until it
 * reaches the asked time, and has no lock. In LiveVideo, lock_ guards what frame() and fill()
 * share, while pass_ is touched on the queue alone.
 */
#include "engine/animated/AnimatedVideo.h"

#include "platform/media/Decoder.h"
#include "platform/media/Demuxer.h"
#include "support/WorkCounters.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace pellavo {

namespace {

// On unless the variable is exactly "off"; unset or any other value counts as on.
bool switchOn(const char* name) {
  const char* value = std::getenv(name);
  return !value || std::strcmp(value, "off") != 0;
}

// Process-wide: the lock of this file's own cache.
std::mutex switchLock;
// Process-wide: a switch of the whole process, set once by the command line or a lab before anything reads it.
std::optional<VideoSwitches> switchOverride;

}  // namespace

// The environment is read once, at the first call; an override wins for as long as it is set.
VideoSwitches VideoSwitches::current() {
  static const VideoSwitches fromEnvironment{switchOn("PELLAVO_VIDEOYUV"), switchOn("PELLAVO_VTDECODE")};
  std::lock_guard guard(switchLock);
  return switchOverride.value_or(fromEnvironment);
}

void VideoSwitches::setForTesting(std::optional<VideoSwitches> switches) {
  std::lock_guard guard(switchLock);
  switchOverride = switches;
}

// Gives nothing for a file without a video stream, with unusable sides, or whose duration is not
// above `minimum`.
std::optional<VideoSource> VideoSource::open(const QString& path, double minimum) {
  auto demuxer = Demuxer::open(path);
  if (!demuxer) return std::nullopt;
  const int index = (*demuxer)->bestStream(MediaKind::video);
  if (index < 0) return std::nullopt;
  VideoSource source;
  source.stream = (*demuxer)->streams()[static_cast<size_t>(index)];
  // A declared size this large would be decoded into gigabytes.
  if (source.stream.width <= 0 || source.stream.height <= 0 || source.stream.width > PixelBuffer::kMaxSide ||
      source.stream.height > PixelBuffer::kMaxSide) {
    return std::nullopt;
  }
  double duration = source.stream.duration;
  // The negated test also catches NaN; the container's duration then stands in for the stream's.
  if (!(duration > 0)) duration = (*demuxer)->duration();
  if (!std::isfinite(duration) || duration <= minimum) return std::nullopt;
  source.duration = duration;
  source.start = std::max(0.0, source.stream.start);
  source.rotation = source.stream.rotation;
  const QString& codec = source.stream.codec;
  const QString& format = source.stream.pixelFormat;
  source.plain = (codec == QLatin1String("h264") || codec == QLatin1String("hevc")) &&
                 (format == QLatin1String("yuv420p") || format == QLatin1String("yuvj420p"));
  return source;
}

PixelFormat VideoSource::pictureFormat() const {
  const VideoSwitches switches = VideoSwitches::current();
  // Turned pictures are turned as BGRA.
  if (plain && rotation == 0 && switches.yuv && switches.direct) return PixelFormat::nv12Video;
  return PixelFormat::bgra;
}

// 1920 × 1080 gets one thread, 3840 × 2160 two.
int VideoSource::liveDecoderThreads() const {
  return int64_t(stream.width) * stream.height <= 1920 * 1088 ? 1 : 2;
}

std::unique_ptr<VideoPass> VideoPass::open(const QString& path, const VideoSource& source, int threads,
                                           double from, bool tellsChanges) {
  auto demuxer = Demuxer::open(path);
  if (!demuxer) return nullptr;
  const int index = (*demuxer)->bestStream(MediaKind::video);
  if (index < 0) return nullptr;
  // A pass that cannot seek reads from the start; frames before `from` are only skipped later.
  if (from > 0 && !(*demuxer)->seek(source.start + from, index)) {
    demuxer = Demuxer::open(path);
    if (!demuxer) return nullptr;
  }
  DecoderOptions options;
  options.pictureFormat = source.pictureFormat();
  options.threads = threads;
  options.tellsChanges = tellsChanges;
  auto decoder = Decoder::create((*demuxer)->streams()[static_cast<size_t>(index)], options);
  if (!decoder) return nullptr;
  std::unique_ptr<VideoPass> pass(new VideoPass());
  pass->demuxer_ = std::move(*demuxer);
  pass->decoder_ = std::move(*decoder);
  pass->stream_ = index;
  return pass;
}

VideoPass::~VideoPass() = default;

// Lets a pass run again with the decoder it has. On false the caller has to drop the pass and open
// another.
bool VideoPass::restart(const VideoSource& source, double from) {
  if (!demuxer_->seek(source.start + from, stream_)) return false;
  decoder_->reset();
  // After a full run drained_ is set, and next() would report the end at once; pictures left in
  // pending_ would come out ahead of those from the new place.
  drained_ = false;
  pending_.clear();
  return true;
}

// Reads packets until at least one picture is waiting, then hands out the earliest. One packet may
// give none or several, so the rest stay in pending_ for later calls.
VideoPass::Step VideoPass::next(VideoFrame& frame) {
  static work::Part& decoding = work::part(QStringLiteral("clip decoding"));
  const work::Timed timed(decoding);
  DecodedOutput out;
  while (pending_.empty()) {
    if (drained_) return Step::end;
    auto packet = demuxer_->read();
    if (!packet) return Step::failed;
    if (!*packet) {
      // An empty packet is the end of the file: decoding null makes the decoder give up the
      // pictures it still holds, and once those are handed out the next call reports the end.
      drained_ = true;
      if (!decoder_->decode(nullptr, out)) return Step::failed;
    } else if ((*packet)->stream == stream_) {
      // A packet that fails to decode is skipped.
      out.clear();
      if (!decoder_->decode(&(*packet)->packet, out)) out.clear();
    }
    for (VideoFrame& f : out.video) {
      // Keeps pending_ sorted by time; a picture with the same time as another goes behind it.
      auto at = std::find_if(pending_.begin(), pending_.end(), [&](const VideoFrame& p) { return p.time > f.time; });
      pending_.insert(at, std::move(f));
    }
    out.clear();
  }
  frame = std::move(pending_.front());
  pending_.pop_front();
  return Step::frame;
}

// Turns clockwise into a new buffer. At 90 degrees a 3 × 2 picture becomes 2 × 3 and its top left
// pixel (0, 0) lands at (1, 0), top right. Other angles and formats get the same buffer back; null
// means there was no input or no memory for the output.
PixelBufferRef turnedBuffer(const PixelBufferRef& buffer, int degrees) {
  if (!buffer || buffer->format() != PixelFormat::bgra || (degrees != 90 && degrees != 180 && degrees != 270)) {
    return buffer;
  }
  const int w = buffer->width(), h = buffer->height();
  const bool swap = degrees != 180;
  PixelBufferRef out = PixelBuffer::make(swap ? h : w, swap ? w : h, PixelFormat::bgra, buffer->tags());
  if (!out) return nullptr;
  out->setOpaque(buffer->isOpaque());
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(buffer->row(y));
    for (int x = 0; x < w; ++x) {
      int tx, ty;
      if (degrees == 90) {
        tx = h - 1 - y;
        ty = x;
      } else if (degrees == 180) {
        tx = w - 1 - x;
        ty = h - 1 - y;
      } else {
        tx = y;
        ty = w - 1 - x;
      }
      reinterpret_cast<uint32_t*>(out->row(ty))[tx] = row[x];
    }
  }
  return out;
}

namespace {

Picture pictureOf(const VideoFrame& frame, int rotation) {
  return Picture::fromBuffer(turnedBuffer(frame.picture, rotation));
}

}  // namespace

LiveVideo::LiveVideo(QString path) : path_(std::move(path)), queue_("pellavo.animated-video") {}

LiveVideo::~LiveVideo() = default;

// Maps the caller's clock to clip time through origin_. On the first call, after a step back or
// after a gap above half a second, origin_ is set so that the clip goes on from the shown picture:
// with one of time 3.0 on show and now at 110, origin_ becomes 107 and t is 3.0.
std::optional<Picture> LiveVideo::frame(double now, double* position) {
  std::lock_guard guard(lock_);
  if (!origin_ || now < last_ || now - last_ > 0.5) origin_ = now - (shown_ ? shown_->time : 0.0);
  last_ = now;
  const double t = now - *origin_;
  bool waiting = false;
  while (!ready_.empty()) {
    // The first picture is taken whatever its time. Later ones are due up to about half a frame
    // early, so that small jitter in the clock does not hold them back.
    if (!shown_ || ready_.front().time <= t + half_) {
      shown_ = std::move(ready_.front());
      ready_.pop_front();
    } else {
      // With two or more pictures still to come there is no need to decode now.
      waiting = ready_.size() > 1;
      break;
    }
  }
  // A stalled decoder holds its last picture rather than skipping ahead later.
  if (ready_.empty() && shown_ && shown_->time < t - 0.5) origin_ = now - shown_->time;
  if (!filling_ && !failed_ && !closed_ && !waiting) {
    // Set before queueing and cleared at the end of fill(), so one fill at most is under way. The
    // job owns a reference, which keeps the object alive until it has run.
    filling_ = true;
    queue_.async([self = shared_from_this()] { self->fill(); });
  }
  if (!shown_) return std::nullopt;
  if (position) *position = shown_->time;
  return shown_->picture;
}

// Tops ready_ up to kAhead pictures. The lock is released around opening, decoding and turning, so
// frame() does not wait for them.
void LiveVideo::fill() {
  std::unique_lock guard(lock_);
  if (ready_.size() <= kAhead - 1) {
    while (ready_.size() < kAhead) {
      if (failed_ || closed_) break;
      guard.unlock();
      bool opened = true;
      if (!pass_) {
        if (!source_) source_ = VideoSource::open(path_);
        if (source_) pass_ = VideoPass::open(path_, *source_, source_->liveDecoderThreads(), 0, true);
        opened = pass_ != nullptr;
        if (opened) {
          const double rate = source_->stream.frameRate.toDouble();
          if (rate > 1) {
            guard.lock();
            // At 30 frames a second this is 0.0167 s; at 240 the lower bound of 0.004 applies.
            // frame() reads half_, hence the lock.
            half_ = std::clamp(0.5 / rate, 0.004, 0.02);
            guard.unlock();
          }
        }
      }
      VideoFrame decoded;
      const VideoPass::Step step = opened ? pass_->next(decoded) : VideoPass::Step::failed;
      std::optional<Timed> timed;
      // Pictures before the stream's start are dropped, with a millisecond allowed for rounding.
      // They still set got_ below.
      if (step == VideoPass::Step::frame && decoded.time - source_->start >= -0.001) {
        timed = Timed{std::max(0.0, decoded.time - source_->start) + base_, pictureOf(decoded, source_->rotation)};
      }
      guard.lock();
      if (step == VideoPass::Step::frame) {
        got_ = true;
        if (timed) {
          auto at = std::find_if(ready_.begin(), ready_.end(), [&](const Timed& f) { return f.time > timed->time; });
          ready_.insert(at, std::move(*timed));
        }
      } else if (step == VideoPass::Step::end && got_ && source_) {
        // The next pass starts where this one ends: a seamless loop. The pass
        // goes back to the start with its decoder, whose threads would
        // otherwise be made again every loop; without the caller's lock.
        base_ += source_->duration;
        // A pass that ends without a single picture falls to the failure branch, or an empty clip
        // would loop here forever. base_ keeps times rising over the loops: with a duration of 5,
        // the second loop starts at 5.0.
        got_ = false;
        guard.unlock();
        // Without a pass, the next round opens a new one from the start.
        if (!pass_->restart(*source_)) pass_.reset();
        guard.lock();
      } else {
        // Final: frame() queues no more fills, plays out what is ready and then holds the last
        // picture.
        failed_ = true;
        break;
      }
    }
  }
  filling_ = false;
}

// The pass is released on the queue because a running fill() may be using it; that fill sees
// closed_ before its next decode.
void LiveVideo::close() {
  {
    std::lock_guard guard(lock_);
    closed_ = true;
    ready_.clear();
    shown_.reset();
  }
  queue_.async([self = shared_from_this()] { self->pass_.reset(); });
}

size_t LiveVideo::readyCount() const {
  std::lock_guard guard(lock_);
  return ready_.size();
}

bool LiveVideo::failed() const {
  std::lock_guard guard(lock_);
  return failed_;
}

ExactVideo::ExactVideo(QString path, VideoSource source) : path_(std::move(path)), source_(std::move(source)) {}

ExactVideo::~ExactVideo() = default;

// Folds the time into the clip, then steps forward to the last picture not later than it. At 25
// frames a second, 0.05 shows the picture of 0.04 and keeps that of 0.08 in next_ for the next
// call.
std::optional<Picture> ExactVideo::frame(double time) {
  double x = std::fmod(time, source_.duration);
  if (x < 0) x += source_.duration;
  // Decoding only goes forward, so an earlier time, as when the clip loops, needs a new start. The
  // millisecond keeps rounding from causing one.
  if (!pass_ || (current_ && x < current_->time - 0.001)) {
    current_.reset();
    next_.reset();
    if (!pass_ || !pass_->restart(source_, x)) pass_ = VideoPass::open(path_, source_, 2, x);
    if (!pass_) return std::nullopt;
  }
  for (;;) {
    if (!next_) {
      VideoFrame decoded;
      if (pass_->next(decoded) == VideoPass::Step::frame) {
        next_ = Timed{std::max(0.0, decoded.time - source_.start), pictureOf(decoded, source_.rotation)};
      }
    }
    // At the end, or when decoding fails, the picture reached so far is held.
    if (!next_) break;
    if (current_ && next_->time > x) break;
    current_ = std::move(next_);
    // A moved-from optional still counts as filled, so without this no further picture would be
    // decoded.
    next_.reset();
  }
  if (!current_) return std::nullopt;
  return current_->picture;
}

}  // namespace pellavo
