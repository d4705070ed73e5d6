// An interaction kit in the store media: its replay runs with the simulated
// chat over placeholder camera 1, framed on the interaction's place box. A 3D
// item's layer is drawn by the replay itself, frame by frame in virtual time.
#include "kits/interactions/InteractionItem.h"
#include "kits/interactions/InteractionReplay.h"
#include "kits/previews/KitSheets.h"
#include "kits/previews/KitStandin.h"

#include <cmath>
#include <memory>
#include <mutex>

namespace pellavo {

using interaction::InteractionReplay;

namespace {

// The replay is advanced at this same 1920 × 1080, so the drawn frame and the area fitted to the
// output agree.
constexpr RectF kPromoInteractionFrame{0, 0, 1920, 1080};

// Copies the place under its lock and works out the box after release, so the lock is held just
// for the copy.
std::optional<QRectF> coverBox(InteractionReplay& replay) {
  InteractionPlace place;
  {
    std::lock_guard guard(replay.placeLock);
    place = replay.place;
  }
  return KitSheets::interactionCoverBox(place);
}

// Draws the replay as it stands; the caller must have advanced it to the wanted moment first. The
// camera has its own time, which lets a clip loop the camera while the replay runs on.
std::optional<QImage> replayFrame(const KitPreviews& previews, InteractionReplay& replay, double cameraTime,
                                  const std::optional<QRectF>& box, int width, int height) {
  const Picture camera = KitStandin::cameraPictures(previews, cameraTime).first;
  const Picture frame = KitSheets::interactionFrame(replay, camera, box);
  return KitPreview::fitPicture(frame, kPromoInteractionFrame, width, height);
}

}  // namespace

std::vector<ClipFrame> KitSheets::interactionShot(const KitPreviews& previews,
                                                  const std::shared_ptr<InteractionReplay>& replay, bool several,
                                                  int width, int height, int fps) {
  std::vector<ClipFrame> out;
  if (!replay || fps <= 0 || width <= 0 || height <= 0) return out;
  std::lock_guard guard(previewLock());
  // Read once and shared by the frames, so the framing holds still if the place changes during the
  // replay.
  const auto box = std::make_shared<const std::optional<QRectF>>(coverBox(*replay));
  const double actionTime = several ? 3.5 : 5.5;
  // At 30 fps this gives 132 frames with the action near frame 87, or 222 with the action near
  // frame 147, since frame 0 stands at 0.6 s.
  const int count = int(std::lround(fps * (several ? 4.4 : 7.4)));
  const auto drawn = std::make_shared<int>(0);
  const auto pressed = std::make_shared<bool>(false);
  for (int i = 0; i < count; ++i)
    out.push_back([=, &previews](double) -> std::optional<QImage> {
      // The frames share one replay that moves forward, so they must be drawn once each and in
      // order.
      Q_ASSERT(*drawn == i);
      *drawn = i + 1;
      std::lock_guard frameGuard(previewLock());
      const double t = double(i) / fps + 0.6;
      // The flag is set even when there is no action to call, and the call comes before this
      // frame's advance.
      if (t >= actionTime && !*pressed) {
        *pressed = true;
        if (!replay->item.actions.empty() && replay->script) {
          replay->script->call(QStringLiteral("action"), {replay->item.actions.front().id});
          replay->collect();
        }
      }
      replay->advance(t, QSize(1920, 1080), std::nullopt);
      return replayFrame(previews, *replay, t, *box, width, height);
    });
  return out;
}

std::vector<QImage> KitSheets::interactionClip(const KitPreviews& previews, InteractionReplay& replay, int width,
                                               int height) {
  std::vector<QImage> out;
  if (width <= 0 || height <= 0) return out;
  std::lock_guard guard(previewLock());
  // Starts 2.5 s in, and before the box is read, so the framing comes from a replay already under
  // way.
  replay.advance(2.5, QSize(1920, 1080), std::nullopt);
  const std::optional<QRectF> box = coverBox(replay);
  for (int i = 0; i < 120; ++i) {
    const double t = i / 30.0;
    replay.advance(t + 2.5, QSize(1920, 1080), std::nullopt);
    // The camera runs forward 2 s and back: at t = 3 it shows second 1, so it ends next to where
    // it began.
    const double r = std::fmod(t, 4.0);
    if (auto picture = replayFrame(previews, replay, std::min(r, 4 - r), box, width, height))
      out.push_back(std::move(*picture));
  }
  return KitPreview::sealLoop(out, KitPreview::clipSeam(QStringLiteral("interaction")));
}

}  // namespace pellavo
