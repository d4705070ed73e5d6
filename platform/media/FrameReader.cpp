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
#include <mutex>
#include <optional>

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

struct FrameReader::File {
  explicit File(const QString& p) : path(p) {}
  const QString path;
  std::mutex lock;
  bool tried = false;                // opened once, shared or not
  std::unique_ptr<Demuxer> demuxer;  // held while it may be shared
  std::optional<Failure> failed;
  uint64_t last = 0;                 // the reader that read from it last
  uint64_t readers = 0;
};

std::shared_ptr<FrameReader::File> FrameReader::share(const QString& path) { return std::make_shared<File>(path); }

struct FrameReader::Open {
  std::shared_ptr<File> file;       // set while the demuxer is the file's, shared
  std::unique_ptr<Demuxer> own;
  Demuxer* demuxer = nullptr;
  uint64_t id = 0;
  std::optional<double> seekTo;     // a seek not yet made on the shared demuxer
  double seekedTo = 0;              // the last seek made
  std::optional<int64_t> lastDts;   // this reader's last packet of its stream
  // Packets read ahead on a shared demuxer: a few at each turn, so that
  // readers far apart do not move it back and forth for every packet.
  std::deque<std::optional<DemuxedPacket>> ahead;
  std::unique_ptr<Decoder> decoder;
  int index = -1;
  bool read = false;        // packets were read since the opening
  bool positioned = false;  // decoding from a seek on: `fed`, `waiting` and `current` hold
  bool ended = false;       // drained at the end of the file
  double asked = 0;         // the time of the last picture asked for
  double fed = 0;           // the latest time of a picture given to the decoder
  std::deque<VideoFrame> waiting;  // frames out of the decoder not yet looked at
  VideoFrame current;              // the last frame handed out

  std::unique_lock<std::mutex> hold() const {
    return file ? std::unique_lock<std::mutex>(file->lock) : std::unique_lock<std::mutex>();
  }

  std::optional<double> keyframeAtOrBefore(double seconds) const {
    auto held = hold();
    return demuxer->keyframeAtOrBefore(seconds, index);
  }

  void seek(double seconds) {
    if (file) {
      seekTo = seconds;  // made when this reader reads next, whoever reads before
      lastDts.reset();
      ahead.clear();
    } else if (seconds > 0 || read) {
      (void)demuxer->seek(seconds, index);
    }
  }

  // The next packet of this reader's stream. On a shared demuxer another
  // reader may have moved it: back to the sample after this reader's last.
  Result<std::optional<DemuxedPacket>> next() {
    if (!ahead.empty()) {
      std::optional<DemuxedPacket> packet = std::move(ahead.front());
      ahead.pop_front();
      return packet;
    }
    auto held = hold();
    read = true;
    bool skipping = false;
    if (file) {
      if (seekTo) {
        seekedTo = *seekTo;
        seekTo.reset();
        (void)demuxer->seek(seekedTo, index);
      } else if (file->last != id) {
        if (lastDts) {
          if (auto r = demuxer->seekToSample(*lastDts, index); !r) return r.failure();
          skipping = true;
        } else {
          (void)demuxer->seek(seekedTo, index);
        }
      }
      file->last = id;
    }
    constexpr size_t kTurn = 16;
    while (ahead.size() < (file ? kTurn : 1)) {
      auto packet = demuxer->read();
      if (!packet) {
        if (ahead.empty()) return packet;
        break;  // the packets before it first; the failure comes again on the next read
      }
      if (!packet->has_value()) {
        ahead.push_back(std::nullopt);
        break;
      }
      if ((*packet)->stream != index) continue;
      if (skipping && lastDts && (*packet)->packet.dts <= *lastDts) continue;
      lastDts = (*packet)->packet.dts;
      ahead.push_back(std::move(*packet));
    }
    std::optional<DemuxedPacket> packet = std::move(ahead.front());
    ahead.pop_front();
    return packet;
  }
};

FrameReader::FrameReader(const QString& path, int decodeThreads) : path_(path), decodeThreads_(decodeThreads) {}
FrameReader::FrameReader(std::shared_ptr<File> file, int decodeThreads)
    : path_(file ? file->path : QString()), file_(std::move(file)), decodeThreads_(decodeThreads) {}
FrameReader::~FrameReader() = default;

Result<PixelBufferRef> FrameReader::at(double seconds, int maxSide) {
  if (!open_) {
    auto open = std::make_unique<Open>();
    if (file_) {
      std::lock_guard held(file_->lock);
      if (!file_->tried) {
        file_->tried = true;
        auto demuxer = Demuxer::open(path_);
        if (!demuxer) file_->failed = demuxer.failure();
        else if ((*demuxer)->indexesEverySample()) file_->demuxer = std::move(*demuxer);
        else open->own = std::move(*demuxer);  // the first reader keeps it; the others open their own
      }
      if (file_->failed) return *file_->failed;
      open->id = ++file_->readers;
      if (file_->demuxer) {
        open->file = file_;
        open->demuxer = file_->demuxer.get();
      }
    }
    if (!open->demuxer && !open->own) {
      auto demuxer = Demuxer::open(path_);
      if (!demuxer) return demuxer.failure();
      open->own = std::move(*demuxer);
    }
    if (!open->demuxer) open->demuxer = open->own.get();
    open->index = open->demuxer->bestStream(MediaKind::video);
    if (open->index < 0) return media::failure(localized("Dosyada görüntü yok."), QStringLiteral("no video stream"));
    auto decoder = pictureDecoder(*open->demuxer, open->index, decodeThreads_);
    if (!decoder) return decoder.failure();
    open->decoder = std::move(*decoder);
    open_ = std::move(open);
  }
  Open& o = *open_;
  const auto qualifies = [&](const VideoFrame& f) { return f.pending && f.time + kSlack >= seconds; };
  // Decoding on gives the same frames as a seek as long as the keyframe a
  // seek would land on is not past the frames decoded already.
  bool onward = o.positioned && seconds >= o.asked;
  if (onward && !o.ended) {
    const std::optional<double> key = o.keyframeAtOrBefore(seconds);
    onward = key && *key <= o.fed;
  }
  if (!onward) {
    o.decoder->reset();
    o.waiting.clear();
    o.current = {};
    o.ended = false;
    o.fed = -std::numeric_limits<double>::infinity();
    o.seek(seconds);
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
    auto next = o.next();
    if (!next) {
      o.positioned = false;
      return next.failure();
    }
    const bool end = !next->has_value();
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
