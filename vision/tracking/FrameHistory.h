#pragma once
// The last few seconds of the program picture as small copies, for kit
// effects that show the picture as it was a moment ago. Records at 960 × 540,
// at most once per 0.94 ÷ 15 s, keeps the newest 62, and answers with the
// frame that was current a given delay ago (0 to 4 s). It records only while
// armed (a moment or the chosen transition may need past frames) and lets go
// of every frame on the first recording call after both flags clear.
//
// Frames are 4:2:0 full-range BT.709 by default; PELLAVO_HISTORYYUV=off keeps
// them as BGRA.

#include "platform/picture/Picture.h"

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace pellavo {

class PictureRenderer;

class FrameHistory {
 public:
  static constexpr int kWidth = 960;
  static constexpr int kHeight = 540;
  static constexpr int kCapacity = 62;
  static constexpr int kPerSecond = 15;
  static constexpr double kSpacing = 0.94 / kPerSecond;
  static constexpr double kLongestDelay = 4;

  // Renders the scaled picture into the whole target buffer.
  using Render = std::function<bool(const Picture& scaled, PixelBuffer& target)>;

  // Whether frames are 4:2:0 (PELLAVO_HISTORYYUV not "off"), read once per process.
  static bool useYUV();

  // `yuv` unset: useYUV(). `renderer` unset: the shared sRGB context.
  explicit FrameHistory(std::optional<bool> yuv = std::nullopt, std::shared_ptr<PictureRenderer> renderer = nullptr);

  std::atomic<bool> armed{false};
  std::atomic<bool> armedForTransition{false};

  void record(const Picture& picture, const RectF& rect, double time, const Render& render = {});
  // The picture is made only when a frame is due.
  void recordLazily(const std::function<Picture()>& make, const RectF& rect, double time, const Render& render = {});
  // The editor's form: its own render function draws the frame.
  void recordForEditor(const Picture& picture, const RectF& rect, double time, const Render& render);

  // The frame current `delay` seconds before `now`, scaled to `rect`.
  std::optional<Picture> frame(double delay, double now, const RectF& rect) const;

  int count() const;
  bool holdsPool() const;
  // The buffer format in use.
  PixelFormat format() const { return yuv_ ? PixelFormat::nv12Full : PixelFormat::bgra; }

 private:
  bool due(double time);
  void store(const Picture& picture, const RectF& rect, double time, const Render& render);

  const bool yuv_;
  std::shared_ptr<PictureRenderer> renderer_;
  mutable std::mutex lock_;
  std::deque<std::pair<double, PixelBufferRef>> frames_;
  std::shared_ptr<PixelBufferPool> pool_;
  double last_ = 0;  // recording thread only
  bool recordedOnce_ = false;
};

}  // namespace pellavo
