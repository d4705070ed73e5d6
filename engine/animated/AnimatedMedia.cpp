/*
 * Turns a path and a moment into a picture for GIFs and short videos, and keeps what it decoded
 * for later calls. frame() picks the route by suffix: a GIF is answered from a cache of whole
 * decoded loops, a video by a LiveVideo that decodes ahead or an ExactVideo that steps to the
 * asked time. Posters and GIFs asked for live are made on loader_, whose jobs take lock_ just to
 * store the result; until then the caller gets nothing. lock_ guards the caches, the counters and
 * the video tables.
 */
#include "engine/animated/AnimatedMedia.h"

#include "platform/MediaClock.h"
#include "platform/media/PictureScaler.h"
#include "engine/animated/AnimatedVideo.h"
#include "engine/animated/GifBlocks.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

enum class MediaType { none, gif, video };

MediaType typeOf(const QString& path) {
  const QString ext = QFileInfo(path).suffix().toLower();
  if (ext == QLatin1String("gif")) return MediaType::gif;
  if (AnimatedMedia::videoSuffixes().contains(ext)) return MediaType::video;
  return MediaType::none;
}

constexpr int kPosterSide = 1280;
// posters_ is emptied on a miss while it holds more than this many entries, failed and unfinished
// ones included.
constexpr int kPosterEntries = 48;

}  // namespace

// Folds the time into one loop, then searches the frame ends. With ends 0.3, 0.6 and 1.0, a time
// of 2.7 folds to 0.7 and gives the third frame, and -0.1 folds to 0.9 and gives the same one. A
// time exactly on an end belongs to the frame after it.
std::optional<Picture> AnimatedMedia::GIF::frameAt(double time) const {
  if (!(total > 0) || frames.empty()) return std::nullopt;
  double t = std::fmod(time, total);
  if (t < 0) t += total;
  const auto it = std::upper_bound(ends.begin(), ends.end(), t);
  // Adding total to a tiny negative remainder can round to total itself, past the last end; that
  // moment is the start of the next loop.
  const size_t index = it == ends.end() ? 0 : static_cast<size_t>(it - ends.begin());
  return frames[std::min(index, frames.size() - 1)];
}

AnimatedMedia& AnimatedMedia::shared() {
  static AnimatedMedia* media = new AnimatedMedia();  // lives as long as the process
  return *media;
}

AnimatedMedia::AnimatedMedia(int64_t gifByteLimit) : gifByteLimit_(gifByteLimit), loader_("pellavo.animated-media") {}

AnimatedMedia::~AnimatedMedia() {
  // Loader jobs hold a bare `this`, so they must have run before the members go. Waiting with
  // lock_ held would deadlock with a job that wants to store its result.
  loader_.sync([] {});
  std::lock_guard guard(lock_);
  for (const auto& video : live_) video->close();
}

// Splits the frames into groups of `step`, keeps the first of each group and lets it last as long
// as the whole group, so that the loop keeps its length. For 1000 × 1000 and 100 delays the budget
// is 48 frames and the step (100 + 47) / 48 = 3: frames 0, 3, … 99 are kept, 34 in all, the last
// one alone in its group.
AnimatedMedia::GifPlan AnimatedMedia::planGIF(int width, int height,
                                              const std::vector<std::optional<double>>& delays) {
  GifPlan plan;
  const int64_t pixels = int64_t(width > 0 ? width : 512) * (height > 0 ? height : 512);
  // Small pictures get a fixed 120 frames, larger ones as many as fit into kGifFramePixels, but at
  // least two so that something still moves.
  const int64_t budget = pixels <= 400'000 ? 120 : std::max<int64_t>(2, kGifFramePixels / pixels);
  const int64_t count = static_cast<int64_t>(delays.size());
  const int64_t step = std::max<int64_t>(1, (count + budget - 1) / budget);
  double sum = 0;
  for (int64_t i = 0; i < count; ++i) {
    const auto& delay = delays[static_cast<size_t>(i)];
    sum += delay ? std::max(*delay, 0.02) : 0.1;
    if (i % step == step - 1 || i == count - 1) {
      // Reached at the end of a group, or at the last frame of a short one; i - i % step is the
      // group's first frame.
      plan.kept.push_back(static_cast<int>(i - i % step));
      plan.durations.push_back(sum);
      sum = 0;
    }
  }
  return plan;
}

// Gives nothing for a file with fewer than two frames, which storeGIF() then records as a still.
std::optional<AnimatedMedia::GIF> AnimatedMedia::decodeGIF(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const auto blocks = readGifBlocks(file.readAll());
  file.close();
  if (!blocks || blocks->delays.size() < 2) return std::nullopt;
  // A declared size this large would be decoded into gigabytes.
  if (blocks->width > PixelBuffer::kMaxSide || blocks->height > PixelBuffer::kMaxSide ||
      int64_t(blocks->width) * blocks->height > kGifFramePixels) {
    return std::nullopt;
  }
  const GifPlan plan = planGIF(blocks->width, blocks->height, blocks->delays);
  QImageReader reader(path, "gif");
  GIF gif;
  double carried = 0;
  size_t nextKept = 0;
  for (int i = 0; nextKept < plan.kept.size(); ++i) {
    const bool wanted = plan.kept[nextKept] == i;
    // The reader goes through the file in order, so the frames that are not kept have to be read
    // too.
    QImage image;
    if (!reader.read(&image)) {
      // The rest cannot be made: its time goes to the last kept picture.
      for (; nextKept < plan.kept.size(); ++nextKept) carried += plan.durations[nextKept];
      break;
    }
    if (!wanted) continue;
    const double duration = carried + plan.durations[nextKept++];
    carried = 0;
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const Picture picture = Picture::fromImage(image);
    if (picture.isEmpty()) {
      // The time of a picture that cannot be made passes to the next one kept, or after the loop
      // to the last one, so total still matches the plan.
      carried = duration;
      continue;
    }
    gif.frames.push_back(picture);
    gif.total += duration;
    gif.ends.push_back(gif.total);
    gif.bytes += int64_t(image.width()) * image.height() * 4;
  }
  if (gif.frames.empty()) return std::nullopt;
  if (carried > 0) {
    gif.total += carried;
    gif.ends.back() = gif.total;
  }
  return gif;
}

void AnimatedMedia::storeGIF(const QString& path, std::optional<GIF> gif) {
  // Called with lock_ held.
  if (auto it = gifs_.find(path); it != gifs_.end() && it->gif) gifBytes_ -= it->gif->bytes;
  if (!gif) {
    gifs_.insert(path, GifEntry{GifState::still, nullptr});
    return;
  }
  // Makes room by dropping the whole cache, not single entries. A GIF larger than the limit is
  // still stored, as the only entry.
  if (gifBytes_ + gif->bytes > gifByteLimit_) {
    gifs_.clear();
    gifBytes_ = 0;
  }
  gifBytes_ += gif->bytes;
  gifs_.insert(path, GifEntry{GifState::ready, std::make_shared<const GIF>(std::move(*gif))});
}

std::optional<Picture> AnimatedMedia::frame(const QString& path, bool exact, double time, double* position) {
  const MediaType type = typeOf(path);
  if (type == MediaType::video) return videoFrame(path, exact, time, position);
  if (type != MediaType::gif) return std::nullopt;

  std::unique_lock guard(lock_);
  if (auto it = gifs_.constFind(path); it != gifs_.constEnd()) {
    if (it->state == GifState::ready) return it->gif->frameAt(time);
    return std::nullopt;
  }
  if (gifs_.size() > kGifEntries) {
    gifs_.clear();
    gifBytes_ = 0;
  }
  ++gifDecodes_;
  if (exact) {
    auto gif = decodeGIF(path);
    // The picture is taken first, since storeGIF() moves the frames away.
    std::optional<Picture> picture = gif ? gif->frameAt(time) : std::nullopt;
    storeGIF(path, std::move(gif));
    return picture;
  }
  // Marks the path as under way, so that the requests made until the job is done find an entry and
  // do not queue another decode.
  gifs_.insert(path, GifEntry{GifState::loading, nullptr});
  guard.unlock();
  loader_.async([this, path] {
    auto gif = decodeGIF(path);
    std::lock_guard done(lock_);
    storeGIF(path, std::move(gif));
  });
  return std::nullopt;
}

std::optional<Picture> AnimatedMedia::videoFrame(const QString& path, bool exact, double time, double* position) {
  std::lock_guard guard(lock_);
  const double now = MediaClock::now();
  // A clip off air holds its place and its last picture, so that it goes on
  // from there when it is shown again; only the longest unused beyond a few
  // are closed, since each keeps a decoder and its pictures ahead.
  std::vector<std::pair<double, QString>> paused;
  // A live request exempts its own path: that clip is about to be shown again, however long it was
  // off air.
  for (auto it = live_.cbegin(); it != live_.cend(); ++it)
    if (now - (*it)->used > kUnusedSeconds && !(it.key() == path && !exact)) paused.emplace_back((*it)->used, it.key());
  if (paused.size() > size_t(kPausedVideos)) {
    std::sort(paused.begin(), paused.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    // Sorted with the latest used first, so of six paused clips the last two, the longest unused,
    // are closed.
    for (size_t i = kPausedVideos; i < paused.size(); ++i) {
      if (auto video = live_.take(paused[i].second)) video->close();
    }
  }
  // An exact reader serves an export, which asks in order: one unused for a while is finished.
  for (auto it = exact_.begin(); it != exact_.end();) {
    it = now - (*it)->used > kUnusedSeconds ? exact_.erase(it) : std::next(it);
  }
  if (exact) {
    auto it = exact_.find(path);
    if (it == exact_.end()) {
      auto source = VideoSource::open(path);
      if (!source) return std::nullopt;
      it = exact_.insert(path, std::make_shared<ExactVideo>(path, std::move(*source)));
    }
    (*it)->used = now;
    // ExactVideo takes no lock of its own; lock_, held through this call, keeps two threads from
    // stepping the same one.
    return (*it)->frame(time);
  }
  auto it = live_.find(path);
  if (it == live_.end()) it = live_.insert(path, std::make_shared<LiveVideo>(path));
  (*it)->used = now;
  return (*it)->frame(time, position);
}

std::optional<Picture> AnimatedMedia::poster(const QString& path) {
  std::lock_guard guard(lock_);
  if (auto it = posters_.constFind(path); it != posters_.constEnd()) return *it;
  if (posters_.size() > kPosterEntries) posters_.clear();
  // The empty entry keeps later calls from queueing the same load. A load that fails leaves it
  // empty, and it is not tried again until the cache is cleared.
  posters_.insert(path, std::nullopt);
  loader_.async([this, path] {
    std::optional<Picture> picture;
    if (auto source = VideoSource::open(path)) {
      VideoSource bgra = *source;
      bgra.plain = false;  // the poster is kept: BGRA, turned once
      if (auto pass = VideoPass::open(path, bgra, 1)) {
        VideoFrame first;
        if (pass->next(first) == VideoPass::Step::frame) {
          PixelBufferRef upright = turnedBuffer(first.picture, source->rotation);
          if (upright && (upright->width() > kPosterSide || upright->height() > kPosterSide)) {
            const auto fit = PictureScaler::letterboxRect(upright->width(), upright->height(), kPosterSide,
                                                          kPosterSide);
            // A very long, thin picture could round to a side of zero.
            PixelBufferRef small = PixelBuffer::make(std::max(1, fit.width), std::max(1, fit.height),
                                                     PixelFormat::bgra, upright->tags());
            PictureScaler scaler;
            if (small && scaler.scale(*upright, *small, PictureScaler::Fit::stretch)) {
              small->setOpaque(upright->isOpaque());
              upright = small;
            } else {
              // If scaling fails there is no poster, rather than one above the size limit.
              upright = nullptr;
            }
          }
          if (upright) picture = Picture::fromBuffer(upright);
        }
      }
    }
    std::lock_guard done(lock_);
    posters_.insert(path, picture);
  });
  return std::nullopt;
}

// Reads the stream's declared values without decoding. The sides are swapped for a quarter turn:
// 1920 × 1080 with rotation 90 is reported as 1080 × 1920.
std::optional<AnimatedMedia::VideoInfo> AnimatedMedia::videoInfo(const QString& path) {
  const auto source = VideoSource::open(path, 0);
  if (!source) return std::nullopt;
  const bool swap = source->rotation == 90 || source->rotation == 270;
  return VideoInfo{source->duration, swap ? source->stream.height : source->stream.width,
                   swap ? source->stream.width : source->stream.height};
}

const QStringList& AnimatedMedia::videoSuffixes() {
  static const QStringList suffixes{QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("m4v")};
  return suffixes;
}

bool AnimatedMedia::isVideoFile(const QString& path) { return typeOf(path) == MediaType::video; }

// Covers GIF decodes and posters; live videos decode on queues of their own.
void AnimatedMedia::settle() { loader_.sync([] {}); }

int AnimatedMedia::gifDecodes() const {
  std::lock_guard guard(lock_);
  return gifDecodes_;
}

// Counts entries that are loading or known as stills too.
int AnimatedMedia::gifCount() const {
  std::lock_guard guard(lock_);
  return static_cast<int>(gifs_.size());
}

// Null when the path has no live video. Looking one up does not count as use, so it can still be
// closed as unused.
std::shared_ptr<LiveVideo> AnimatedMedia::liveVideo(const QString& path) const {
  std::lock_guard guard(lock_);
  return live_.value(path);
}

int AnimatedMedia::videoCount() const {
  std::lock_guard guard(lock_);
  return static_cast<int>(live_.size() + exact_.size());
}

}  // namespace pellavo
