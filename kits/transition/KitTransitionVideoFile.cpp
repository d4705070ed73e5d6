/*
 * Serves the frames of a transition's video in two independent ways. The exact side, guarded by
 * one lock, decodes forward while the caller waits and returns the frame that belongs to a
 * progress. The live side never waits for decoding: it hands out the newest frame that is ready,
 * while a serial queue decodes ahead under a second lock. A generation number ties queued work to
 * the current run, so frames decoded for an earlier one are dropped. The first frames are kept so
 * that a new run can begin at once.
 */
#include "kits/transition/KitTransitionVideoFile.h"

#include "platform/MediaClock.h"
#include "platform/SerialQueue.h"
#include "platform/media/Decoder.h"
#include "platform/media/Demuxer.h"

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

int roundedAway(double v) { return static_cast<int>(std::round(v)); }  // std::round halves away from zero

}  // namespace

// Reads one video stream forward from a start time and numbers its frames.
class KitTransitionVideoFile::Reader {
 public:
  // Returns null when the file, its video stream or the decoder can't be had. From the start there
  // is no seek and `from_` stays unset, so no frame is filtered out.
  static std::unique_ptr<Reader> open(const QString& path, double fromSeconds, bool fromStart) {
    auto demuxer = Demuxer::open(path);
    if (!demuxer) return nullptr;
    const int index = (*demuxer)->bestStream(MediaKind::video);
    if (index < 0) return nullptr;
    DecoderOptions options;
    options.pictureFormat = PixelFormat::bgra;
    auto decoder = Decoder::create((*demuxer)->streams()[static_cast<size_t>(index)], options);
    if (!decoder) return nullptr;
    auto reader = std::unique_ptr<Reader>(new Reader);
    reader->demuxer_ = std::move(*demuxer);
    reader->decoder_ = std::move(*decoder);
    reader->stream_ = index;
    if (!fromStart) {
      reader->from_ = fromSeconds;
      (void)reader->demuxer_->seek(fromSeconds, index);
    }
    return reader;
  }

  // The next picture with its presentation time; none at the end or on an error.
  std::optional<VideoFrame> next() {
    // Hands out waiting pictures first and reads a packet only when none are left, so `ended_`
    // takes effect after the last decoded picture is gone.
    for (;;) {
      while (!pending_.empty()) {
        VideoFrame f = std::move(pending_.front());
        pending_.pop_front();
        // Frames before the start a seek landed on are not part of this read.
        if (from_ && f.time + 0.0005 < *from_) continue;
        return f;
      }
      if (ended_) return std::nullopt;
      auto packet = demuxer_->read();
      if (!packet) {
        ended_ = true;
        continue;
      }
      const bool end = !packet->has_value();
      if (!end && (*packet)->stream != stream_) continue;
      DecodedOutput out;
      // At the end of the file a null packet makes the decoder give up the pictures it still holds
      // back; without it the last frames would be lost.
      if (!decoder_->decode(end ? nullptr : &(*packet)->packet, out)) {
        ended_ = true;
        continue;
      }
      for (auto& f : out.video) pending_.push_back(std::move(f));
      if (end) ended_ = true;
    }
  }

 private:
  Reader() = default;
  std::unique_ptr<Demuxer> demuxer_;
  std::unique_ptr<Decoder> decoder_;
  int stream_ = -1;
  std::optional<double> from_;
  std::deque<VideoFrame> pending_;
  bool ended_ = false;
};

std::shared_ptr<KitTransitionVideoFile> KitTransitionVideoFile::open(const QString& path) {
  auto demuxer = Demuxer::open(path);
  if (!demuxer) return nullptr;
  const int index = (*demuxer)->bestStream(MediaKind::video);
  if (index < 0) return nullptr;
  const StreamInfo& stream = (*demuxer)->streams()[static_cast<size_t>(index)];
  const double fps = stream.frameRate.toDouble();
  const double duration = stream.duration > 0 ? stream.duration : (*demuxer)->duration();
  // Written as !(x > 0) so that NaN is refused as well.
  if (!(fps > 0) || !std::isfinite(fps) || !(duration > 0) || !std::isfinite(duration)) return nullptr;
  auto video = std::shared_ptr<KitTransitionVideoFile>(new KitTransitionVideoFile);
  video->path_ = path;
  video->fps_ = fps;
  video->start_ = std::max(stream.start, 0.0);
  // 1.5 seconds at 30 frames a second give 45 frames; a very short clip still counts as one.
  video->frameCount_ = std::max(roundedAway(duration * fps), 1);
  video->width_ = stream.width;
  video->height_ = stream.height;
  video->queue_ = std::make_unique<SerialQueue>("pellavo.transition-video");
  return video;
}

KitTransitionVideoFile::~KitTransitionVideoFile() {
  // Queued decoding touches this object: let it finish before the fields go.
  queue_.reset();
}

// With 45 frames, progress 0.5 gives index 22 and progress 1 gives 44. Clamping before the
// multiplication keeps the cast to int in range, and NaN counts as 0.
int KitTransitionVideoFile::frameIndex(double progress) const {
  if (std::isnan(progress)) progress = 0;
  const double raw = std::round(std::clamp(progress, -1.0, 2.0) * (frameCount_ - 1));
  return std::clamp(static_cast<int>(raw), 0, frameCount_ - 1);
}

std::unique_ptr<KitTransitionVideoFile::Reader> KitTransitionVideoFile::makeReader(double fromSeconds,
                                                                                     bool fromStart) const {
  return Reader::open(path_, fromSeconds, fromStart);
}

// The next frame of `reader`, numbered and placed by the origin rule.
static std::optional<std::pair<int, Picture>> numbered(std::optional<VideoFrame> f, double start, double fps,
                                                        int frameCount) {
  if (!f || !f->picture) return std::nullopt;
  // Numbers by time, not by counting: at 30 frames a second, a picture 1 second after the start is
  // frame 30. Times beyond the counted length share the last index.
  const int index = std::clamp(static_cast<int>(std::round((f->time - start) * fps)), 0, frameCount - 1);
  // Frame 22 of 45 lies at 0.5 and gets the origin −32768; the lower bound of 1 avoids a division
  // by zero for a single frame.
  const double place = static_cast<double>(index) / std::max(frameCount - 1, 1);
  return std::make_pair(index, Picture::fromBuffer(f->picture).translated(-65536.0 * place, 0));
}

static std::optional<std::pair<int, Picture>> decodeNext(KitTransitionVideoFile::Reader& reader, double start,
                                                         double fps, int frameCount) {
  return numbered(reader.next(), start, fps, frameCount);
}

// Keeps two frames: the newest at or before the wanted index and one read ahead. With frames 0, 1
// and 3, asking for 2 reads up to 3 and returns 1, and 3 waits for the next call. The lock is held
// throughout, so calls wait for each other.
std::optional<Picture> KitTransitionVideoFile::frame(double progress) {
  std::lock_guard guard(exactLock_);
  const int e = frameIndex(progress);
  // Going back starts again from the first frame; the exact side never seeks.
  if (exactReader_ && exactCurrent_ && exactCurrent_->first > e) closeExact();
  if (!exactReader_) {
    exactCurrent_.reset();
    exactNext_.reset();
    exactReader_ = makeReader(0, true);
    if (!exactReader_) return std::nullopt;
  }
  std::optional<Picture> result;
  for (;;) {
    if (!exactNext_) exactNext_ = decodeNext(*exactReader_, start_, fps_, frameCount_);
    // When the stream ends early, the last decoded frame stands for all later indices.
    if (!exactNext_) {
      if (exactCurrent_) result = exactCurrent_->second;
      break;
    }
    // Without a current frame even one beyond the wanted index is taken, so a clip that starts
    // late still shows something.
    if (exactNext_->first > e && exactCurrent_) {
      result = exactCurrent_->second;
      break;
    }
    exactCurrent_ = std::move(exactNext_);
    exactNext_.reset();
  }
  // Frees the decoder once the clip is played out; asking for the last index again decodes from
  // the beginning.
  if (e >= frameCount_ - 1) closeExact();
  return result;
}

// The caller holds exactLock_.
void KitTransitionVideoFile::closeExact() {
  exactReader_.reset();
  exactCurrent_.reset();
  exactNext_.reset();
}

std::optional<QString> KitTransitionVideoFile::problem() {
  if (frameCount_ < kMinFrames) return QStringLiteral("the video has one frame; a transition video needs at least two");
  if (frameCount_ > kMaxFrames) {
    return QStringLiteral("the video has %1 frames; at most %2").arg(frameCount_).arg(kMaxFrames);
  }
  if (width_ > kMaxSide || height_ > kMaxSide) {
    return QStringLiteral("the video is %1×%2; at most %3 on each side").arg(width_).arg(height_).arg(kMaxSide);
  }
  // The trial decode comes last, after the cheap limits, and its reader is closed again. frame()
  // takes exactLock_ itself, so the lock may be taken here only after it has returned.
  const bool decoded = frame(0).has_value();
  {
    std::lock_guard guard(exactLock_);
    closeExact();
  }
  if (!decoded) return QStringLiteral("the video cannot be decoded");
  return std::nullopt;
}

std::optional<Picture> KitTransitionVideoFile::liveFrame(double progress, double take) {
  std::lock_guard guard(lock_);
  lastAsk_ = MediaClock::now();
  // A finished take keeps its last picture and touches nothing else, because the queue is already
  // preparing the next run.
  if (finished_ && *finished_ == take) return shown_ ? std::optional(shown_->second) : std::nullopt;
  const int c = frameIndex(progress);
  if (!take_ || *take_ != take) {
    take_ = take;
    shown_.reset();
    lastIdx_ = 0;
    // A new take needs frame 0 in front. Rewinding is skipped if it is already there or if
    // decoding hasn't got past the start.
    if ((ready_.empty() || ready_.front().first != 0) && decoded_ != -1) rewind();
  }
  // A smoothed step between asks, which sets how far to decode ahead: from 1, a jump of 2 frames
  // gives 0.8 + 0.6 = 1.4.
  if (c > lastIdx_) stride_ = 0.4 * (c - lastIdx_) + 0.6 * stride_;
  lastIdx_ = c;
  want_ = std::max(want_, c);
  // The last frame taken is the one shown; those skipped on the way are dropped.
  while (!ready_.empty() && ready_.front().first <= c) {
    shown_ = std::move(ready_.front());
    ready_.pop_front();
  }
  // Rewinds as soon as the last frame is shown, so the next take finds its first frames ready.
  // shown_ survives the rewind.
  if (c >= frameCount_ - 1 && shown_ && shown_->first == frameCount_ - 1) {
    finished_ = take;
    rewind();
  } else {
    startFilling();
  }
  return shown_ ? std::optional(shown_->second) : std::nullopt;
}

// Called with lock_ held. A complete head is copied back and decoding goes on behind it; a partial
// one is thrown away and decoding starts at frame 0.
void KitTransitionVideoFile::rewind() {
  ++generation_;
  want_ = 0;
  if (static_cast<int>(head_.size()) == kHeadFrames) {
    ready_.assign(head_.begin(), head_.end());
    decoded_ = kHeadFrames - 1;
  } else {
    ready_.clear();
    head_.clear();
    decoded_ = -1;
  }
  startFilling();
}

// Called with lock_ held. At most one fill is queued or running; a running one sees the new wishes
// in its next nextDecode.
void KitTransitionVideoFile::startFilling() {
  if (filling_) return;
  filling_ = true;
  queue_->async([this] { fill(); });
}

// Called with lock_ held. A step of 1.4 means ceil(2.8) = 3 frames ahead: wanting 10, it decodes
// until 13 is ready. filling_ is cleared under the same lock as the decision to stop, so no later
// request is lost.
std::optional<KitTransitionVideoFile::Job> KitTransitionVideoFile::nextDecode() {
  const int ahead = std::max(static_cast<int>(std::ceil(2 * stride_)), 2);
  const int last = ready_.empty() ? decoded_ : ready_.back().first;
  if (ready_.size() <= kMaxReady - 1 && last < want_ + ahead && decoded_ < frameCount_ - 1) {
    return Job{generation_, decoded_ + 1};
  }
  filling_ = false;
  return std::nullopt;
}

// Runs on the queue, which alone uses reader_ and readerGeneration_; they need no lock.
void KitTransitionVideoFile::fill() {
  std::optional<Job> job;
  {
    std::lock_guard guard(lock_);
    job = nextDecode();
  }
  while (job) {
    if (job->generation != readerGeneration_ || !reader_) {
      reader_.reset();
      // Starts half a frame early so that rounding in the times can't filter out the wanted one:
      // for frame 60 at 30 frames a second it is 59.5 / 30, about 1.983 seconds.
      reader_ = job->index < 1 ? makeReader(0, true) : makeReader((job->index - 0.5) / fps_ + start_, false);
      if (!reader_) {
        std::lock_guard guard(lock_);
        filling_ = false;
        return;
      }
      readerGeneration_ = job->generation;
    }
    // Decodes without the lock, so liveFrame isn't held up.
    auto frame = decodeNext(*reader_, start_, fps_, frameCount_);
    std::lock_guard guard(lock_);
    if (!frame) {
      // Counts the rest as decoded, or nextDecode would ask for it again and again.
      if (job->generation == generation_) decoded_ = frameCount_ - 1;
      filling_ = false;
      return;
    }
    const int i = frame->first;
    if (job->generation == generation_ && i > decoded_) {
      decoded_ = i;
      // The head takes only frames without a gap, as a rewind continues right behind it.
      if (i < kHeadFrames && i == static_cast<int>(head_.size())) head_.push_back(*frame);
      if (i < want_) {
        // A late frame is shown only when there is nothing else to show.
        if (ready_.empty() && !shown_) ready_.push_back(std::move(*frame));
      } else {
        ready_.push_back(std::move(*frame));
      }
    }
    job = nextDecode();
  }
}

// Prepares the start after half a second without an ask, unless frame 0 is ready or already being
// decoded.
void KitTransitionVideoFile::primeIfIdle() {
  std::lock_guard guard(lock_);
  if (MediaClock::now() - lastAsk_ > 0.5 && (ready_.empty() || ready_.front().first != 0) &&
      (decoded_ != -1 || !filling_)) {
    rewind();
  }
}

void KitTransitionVideoFile::reset() {
  {
    std::lock_guard guard(lock_);
    ++generation_;
    ready_.clear();
    head_.clear();
    shown_.reset();
    take_.reset();
    finished_.reset();
    decoded_ = -1;
    want_ = 0;
  }
  // The reader belongs to the queue, so it is closed there, after a fill that may still be
  // running.
  queue_->async([this] { closeReader(); });
}

void KitTransitionVideoFile::closeReader() {
  reader_.reset();
  readerGeneration_ = -1;
}

// Waits for the queue, then looks again, since another fill may have been queued meanwhile. lock_
// is released before each wait because fill needs it.
void KitTransitionVideoFile::settle() {
  for (;;) {
    queue_->sync([] {});
    std::lock_guard guard(lock_);
    if (!filling_) return;
  }
}

KitTransitionVideoFile::LiveState KitTransitionVideoFile::liveState() const {
  std::lock_guard guard(lock_);
  LiveState s;
  s.want = want_;
  s.decoded = decoded_;
  s.generation = generation_;
  s.lastIdx = lastIdx_;
  s.readyCount = static_cast<int>(ready_.size());
  s.headCount = static_cast<int>(head_.size());
  s.stride = stride_;
  s.filling = filling_;
  if (shown_) s.shown = shown_->first;
  if (!ready_.empty()) s.firstReady = ready_.front().first;
  return s;
}

}  // namespace pellavo
