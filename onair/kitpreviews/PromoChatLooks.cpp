// A chat look kit in the store media: the column filling with the timed
// sample chat over placeholder camera 1, drawn by one chat layer drawing so
// that cards enter and settle as they do on air.
#include "onair/kitpreviews/KitChatPreview.h"

#include "kits/overlays/chatlooks/ChatLook.h"
#include "platform/MediaClock.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

namespace pellavo {

namespace {

double pingPong(double t, double period) {
  double r = std::fmod(t, period);
  if (r < 0) r += period;
  return std::min(r, period - r);
}

// Where the column sits on a canvas of that size (top-left origin).
RectF columnRect(double width, double height) {
  if (height > width) {
    const double s = std::min(width, height) / 1080;
    return RectF{40 * s, 260 * s, width - 80 * s, 0.36 * height};
  }
  return RectF{0.025 * width, 0.08 * height, 0.31 * width, 0.76 * height};
}

// The column at chat time `chatTime` over the camera at `cameraTime`, fitted.
std::optional<QImage> columnFrame(const KitPreviews& previews, ChatLayerDrawing& draw, const ChatLookItem& look, const ChatBox& box, double width,
                                  double height, double cameraTime, double chatTime, double base, int outWidth,
                                  int outHeight) {
  const RectF canvas{0, 0, width, height};
  const Picture backdrop = KitPreview::cameraBackdrop(previews, width, height, cameraTime);
  const auto drawn = draw.render(box, false, KitChatPreview::sampleChatFeed(chatTime, base), look,
                                 columnRect(width, height), 1, base + chatTime);
  const Picture picture = drawn ? drawn->compositedOver(backdrop).cropped(canvas) : backdrop;
  return KitPreview::fitPicture(picture, canvas, outWidth, outHeight);
}

// One drawing for a whole shot, with what its frames draw.
struct ChatRun {
  ChatLookItem look;
  ChatBox box;
  ChatLayerDrawing draw{ChatLayerSources{}};
  double base = MediaClock::now() + 90;
  explicit ChatRun(const ChatLookItem& source) : look(source), box(KitChatPreview::previewChatBox(source.id)) {}
};

}  // namespace

std::vector<ClipFrame> KitChatPreview::chatShot(const KitPreviews& previews, const ChatLookItem& look, bool several, int width, int height,
                                                int fps) {
  std::vector<ClipFrame> out;
  if (fps <= 0 || width <= 0 || height <= 0) return out;
  std::lock_guard guard(previewLock());
  const auto run = std::make_shared<ChatRun>(look);
  const int count = int(std::floor((several ? 5 : 8) * fps + 1e-9));
  const auto drawn = std::make_shared<int>(0);
  for (int i = 0; i < count; ++i)
    out.push_back([&previews, run, drawn, i, fps, width, height](double) {
      Q_ASSERT(*drawn == i);
      *drawn = i + 1;
      std::lock_guard frameGuard(previewLock());
      const double t = double(i) / fps + 0.4;
      return columnFrame(previews, run->draw, run->look, run->box, 1920, 1080, t, t, run->base, width, height);
    });
  return out;
}

std::vector<QImage> KitChatPreview::chatClip(const KitPreviews& previews, const ChatLookItem& look, int width,
                                            int height) {
  std::vector<QImage> out;
  if (width <= 0 || height <= 0) return out;
  std::lock_guard guard(previewLock());
  ChatRun run(look);
  const bool portrait = height > width;
  const double w = portrait ? 1080 : 1920, h = portrait ? 1920 : 1080;
  for (int i = 0; i < 138; ++i) {
    const double t = i / 30.0;
    // The column starts with three messages in it.
    if (auto picture = columnFrame(previews, run.draw, run.look, run.box, w, h, pingPong(t, 4), t + 3, run.base, width, height))
      out.push_back(std::move(*picture));
  }
  return KitPreview::sealLoop(out, KitPreview::clipSeam(QStringLiteral("chat")));
}

}  // namespace pellavo
