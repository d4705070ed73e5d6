/*
 * Keeps a short run of small picture copies and finds the one that was current at a past moment.
 * Each recording call asks due first; store then draws a copy and appends it to frames_, from
 * which frame picks. lock_ guards the queue and the pool but is not held while drawing, so readers
 * don't wait for a render. last_ and recordedOnce_ have no lock, so recording calls must come from
 * one thread.
 */
#include "vision/tracking/FrameHistory.h"

#include "platform/picture/PictureRenderer.h"
#include "engine/frames/SharedCI.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace pellavo {

bool FrameHistory::useYUV() {
  static const bool yuv = [] {
    const char* v = std::getenv("PELLAVO_HISTORYYUV");
    return !(v && std::strcmp(v, "off") == 0);
  }();
  return yuv;
}

FrameHistory::FrameHistory(std::optional<bool> yuv, std::shared_ptr<PictureRenderer> renderer)
    : yuv_(yuv.value_or(useYUV())), renderer_(std::move(renderer)) {}

int FrameHistory::count() const {
  std::lock_guard guard(lock_);
  return int(frames_.size());
}

bool FrameHistory::holdsPool() const {
  std::lock_guard guard(lock_);
  return pool_ != nullptr;
}

bool FrameHistory::due(double time) {
  if (!armed && !armedForTransition) {
    bool any;
    {
      std::lock_guard guard(lock_);
      any = !frames_.empty() || pool_;
    }
    if (any) {
      std::lock_guard guard(lock_);
      frames_.clear();
      pool_.reset();
    }
    return false;
  }
  // 0.94 / 15 ≈ 0.063 s is a little less than 1 / 15 ≈ 0.067 s, so slightly uneven frames at 15 a
  // second still pass. recordedOnce_ lets the first one in whatever its time.
  if (recordedOnce_ && time - last_ < kSpacing) return false;
  return true;
}

void FrameHistory::store(const Picture& picture, const RectF& rect, double time, const Render& render) {
  // Noted before drawing, so a frame that fails also has to wait out the spacing.
  last_ = time;
  recordedOnce_ = true;
  std::shared_ptr<PixelBufferPool> pool;
  {
    std::lock_guard guard(lock_);
    if (!pool_) {
      ColorTags tags = ColorTags::defaultsFor(format());
      if (yuv_) {
        tags.matrix = ColorMatrix::bt709;
        tags.primaries = ColorPrimaries::bt709;
      }
      // Room for every kept frame, the one being made and a reader's.
      pool_ = PixelBufferPool::create(kWidth, kHeight, format(), tags, kCapacity + 4);
    }
    pool = pool_;
  }
  if (!pool) return;
  PixelBufferRef buffer = pool->make();
  if (!buffer || rect.width() <= 0 || rect.height() <= 0) return;
  const Picture scaled = picture.translated(-rect.x(), -rect.y())
                             .transformed(AffineTransform::scale(kWidth / rect.width(), kHeight / rect.height()))
                             .cropped(RectF(0, 0, kWidth, kHeight));
  bool drawn;
  if (render) {
    drawn = render(scaled, *buffer);
  } else {
    std::shared_ptr<PictureRenderer> r = renderer_ ? renderer_ : SharedCI::shared().context(SharedCI::Space::srgb);
    drawn = r->render(scaled, *buffer);
  }
  if (!drawn) return;
  std::lock_guard guard(lock_);
  // Times only grow here because due turns away earlier ones, and frame relies on that order. At
  // 15 a second, 62 frames span 61 / 15 ≈ 4.07 s, just over the longest delay.
  frames_.emplace_back(time, std::move(buffer));
  while (int(frames_.size()) > kCapacity) frames_.pop_front();
}

void FrameHistory::record(const Picture& picture, const RectF& rect, double time, const Render& render) {
  if (due(time)) store(picture, rect, time, render);
}

void FrameHistory::recordLazily(const std::function<Picture()>& make, const RectF& rect, double time,
                                const Render& render) {
  if (due(time)) store(make(), rect, time, render);
}

void FrameHistory::recordForEditor(const Picture& picture, const RectF& rect, double time, const Render& render) {
  if (due(time)) store(picture, rect, time, render);
}

std::optional<Picture> FrameHistory::frame(double delay, double now, const RectF& rect) const {
  PixelBufferRef chosen;
  {
    std::lock_guard guard(lock_);
    if (frames_.empty()) return std::nullopt;
    const double target = now - std::clamp(delay, 0.0, kLongestDelay);
    chosen = frames_.front().second;
    // Keeps the last frame not later than target: with frames at 8.93, 9.00 and 9.07 and a target
    // of 9.02, the one at 9.00. If all are later, the oldest stands in.
    for (const auto& [time, buffer] : frames_) {
      if (time > target) break;
      chosen = buffer;
    }
  }
  return Picture::fromBuffer(chosen)
      .transformed(AffineTransform::scale(rect.width() / kWidth, rect.height() / kHeight))
      .translated(rect.x(), rect.y())
      .cropped(rect);
}

}  // namespace pellavo
