// A background kit in the store media: animated to simulated music on one
// player, so the beat pushes its phase on from frame to frame as on air.
#include "kits/background/KitBackgroundCheck.h"
#include "kits/background/KitBackgroundItem.h"
#include "kits/background/KitBackgroundPlayer.h"
#include "kits/library/KitSetting.h"
#include "kits/previews/KitSheets.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

namespace pellavo {

namespace {

// The frame a background is drawn in for pictures shown at width × height:
// twice the shown size, 1080p at most. The kit's scale follows the frame's
// height, so it draws the same picture; lines or glyphs of a fixed pixel
// size still land on at least half a shown pixel, and a 320 × 180 clip does
// not pay for nine times its pixels.
RectF drawnFrame(int width, int height) {
  const double f = std::min(1.0, 2 * std::min(width / 1920.0, height / 1080.0));
  return RectF{0, 0, std::round(1920 * f), std::round(1080 * f)};
}

// One run of a background: its player and the phase the frames push on.
struct BackgroundRun {
  KitBackgroundItem item;
  std::vector<float> settings;
  KitBackgroundPlayer player;
  double phase = 0;

  explicit BackgroundRun(const KitBackgroundItem& source) : item(source) {
    if (!item.settings.empty()) {
      const KitSet set = KitSetting::shaderValues(item.settings, QJsonObject());
      settings.assign(set.begin(), set.end());
    }
  }

  // The frame at `t`, `fps` frames after the previous one; none when nothing was drawn.
  std::optional<QImage> frame(double t, int fps, int width, int height) {
    KitBackgroundPlayer::Request request = simulatedRequest(item, t, true, settings, item.base, item.accent);
    const RectF drawn = drawnFrame(width, height);
    request.rect = drawn;
    phase += (0.3 + 0.5 * request.level + 2.6 * request.onset) * item.speed / fps;
    player.debugPhase = phase;
    const auto picture = player.render(item, request);
    if (!picture) return std::nullopt;
    return KitPreview::fitPicture(picture->cropped(drawn), drawn, width, height);
  }
};

// The frames of a 3D background's script, fitted; none when it has no source.
std::optional<std::function<std::optional<QImage>(double)>> threeShotFrames(const KitBackgroundItem& item, int width,
                                                                            int height) {
  const RectF drawn = drawnFrame(width, height);
  auto source = KitSheets::threeBackgroundSource(item, int(drawn.width()), int(drawn.height()));
  if (!source) return std::nullopt;
  return [source = std::move(*source), drawn, width, height](double t) -> std::optional<QImage> {
    const Picture picture = source(t);
    if (picture.isEmpty()) return std::nullopt;
    return KitPreview::fitPicture(picture.cropped(drawn), drawn, width, height);
  };
}

}  // namespace

std::vector<ClipFrame> KitSheets::backgroundShot(const KitBackgroundItem& item, bool several, int width, int height,
                                                 int fps) {
  std::vector<ClipFrame> out;
  if (fps <= 0 || width <= 0 || height <= 0) return out;
  std::lock_guard guard(previewLock());
  const int count = int(std::floor((several ? 3.5 : 7) * fps + 1e-9));
  if (auto three = threeShotFrames(item, width, height)) {
    for (int i = 0; i < count; ++i)
      out.push_back([three = *three, i, fps](double) {
        std::lock_guard frameGuard(previewLock());
        return three(double(i) / fps + 4);
      });
    return out;
  }
  // A 3D background without its 3D layer cannot be drawn; it sits out
  // rather than cancel the whole video on its first frame.
  if (item.three) return out;
  const auto run = std::make_shared<BackgroundRun>(item);
  const auto drawn = std::make_shared<int>(0);
  for (int i = 0; i < count; ++i)
    out.push_back([run, drawn, i, fps, width, height](double) -> std::optional<QImage> {
      Q_ASSERT(*drawn == i);
      *drawn = i + 1;
      std::lock_guard frameGuard(previewLock());
      return run->frame(double(i) / fps + 4, fps, width, height);
    });
  return out;
}

std::vector<QImage> KitSheets::backgroundClip(const KitBackgroundItem& item, int width, int height) {
  std::vector<QImage> out;
  if (width <= 0 || height <= 0) return out;
  std::lock_guard guard(previewLock());
  if (auto three = threeShotFrames(item, width, height)) {
    for (int i = 0; i < 108; ++i)
      if (auto picture = (*three)(i / 30.0 + 4)) out.push_back(std::move(*picture));
  } else if (!item.three) {
    BackgroundRun run(item);
    for (int i = 0; i < 108; ++i)
      if (auto picture = run.frame(i / 30.0 + 4, 30, width, height)) out.push_back(std::move(*picture));
  }
  return KitPreview::sealLoop(out, KitPreview::clipSeam(QStringLiteral("background")));
}

}  // namespace pellavo
