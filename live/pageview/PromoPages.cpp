/*
 * Turns a page into store media by playing it on a fresh scene whose clock starts at 100 s. Both
 * outputs open the page, schedule the clicks up front, work out the closing time from the scene's
 * busy time and then step through the frames in order. The promotional shot hands back functions
 * that draw later and share one scene, while the clip draws its pictures at once. The two
 * callbacks at the end read the page from its kit and pass it on.
 */
#include "live/pageview/PromoPages.h"

#include "kits/library/KitLibrary.h"
#include "kits/page/PageCheck.h"
#include "kits/previews/KitStandin.h"
#include "kits/validation/KitReport.h"
#include "live/pageview/PageViewScene.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

namespace pellavo {

namespace {

constexpr RectF kFrame{0, 0, 1920, 1080};

Picture camera(const KitPreviews& previews, double time) { return KitStandin::cameraPictures(previews, time).first; }

// A scene of its own with the sample data and the page put on at 100 s,
// drawn once there to warm its caches.
std::shared_ptr<PageScene> openedScene(const KitPreviews& previews, const PageItem& page) {
  PageCursor::images();
  auto scene = std::make_shared<PageScene>();
  // Otherwise the page's pictures arrive from a queue, and a frame could be drawn before they are
  // there.
  scene->synchronous = true;
  scene->closeUp = true;
  const PageSample sample = pageSample();
  {
    std::lock_guard guard(scene->lock);
    scene->data = sample.data;
    scene->feed = sample.messages;
  }
  scene->present(page, 100);
  (void)scene->render(camera(previews, 0), 1920, 1080, 100);
  return scene;
}

double busyUntil(PageScene& scene) {
  std::lock_guard guard(scene.lock);
  return scene.busyUntil;
}

bool hasLike(PageScene& scene) {
  std::lock_guard guard(scene.lock);
  // Reads false while no layout exists, so ask after a first render, as openedScene has done.
  return scene.layout && !scene.layout->like.isNull();
}

// Camera time and scene time are separate so the clip can run the camera back and forth while the
// page moves forward.
std::optional<QImage> pageFrame(const KitPreviews& previews, PageScene& scene, double cameraTime, double t, int width,
                                int height) {
  const Picture frame = scene.render(camera(previews, cameraTime), 1920, 1080, t).cropped(kFrame);
  return KitPreview::fitPicture(frame, kFrame, width, height);
}

// Gives nothing when the item has no document or it doesn't parse; the report is dropped, so the
// reason is lost to the caller.
std::optional<PageItem> readPage(const KitManifest::Item& item, const QString& folder, const QString& id) {
  const auto document = kitItemDocument(item, folder);
  if (!document) return std::nullopt;
  KitReport report;
  return PageItem::parse(*document, id, [folder](const QString& name) { return KitLibrary::assetURL(folder, name); },
                         report);
}

}  // namespace

std::vector<ClipFrame> PagePromo::pageShot(const KitPreviews& previews, const PageItem& page, bool several, int width,
                                           int height, int fps) {
  std::vector<ClipFrame> out;
  if (fps <= 0 || width <= 0 || height <= 0) return out;
  std::lock_guard guard(previewLock());
  const std::shared_ptr<PageScene> scene = openedScene(previews, page);
  if (several) {
    scene->perform(PageSceneAction::subscribe, 101.3);
  } else {
    if (hasLike(*scene)) {
      scene->perform(PageSceneAction::like, 101.3);
      scene->perform(PageSceneAction::subscribe, std::max(busyUntil(*scene), 101.3));
    } else {
      scene->perform(PageSceneAction::subscribe, 101.3);
    }
    scene->perform(PageSceneAction::comment, busyUntil(*scene));
  }
  const double close = busyUntil(*scene) + (several ? 1.2 : 1.8);
  // With the last action done at 104 s and several set, close is 105.2 s and 30 fps gives 30 * 6.1
  // = 183 frames.
  const int count = int(std::lround(fps * (close + 0.9 - 100)));
  // Held by pointer because each frame function copies its captures; plain values would give every
  // frame its own counter and closed flag.
  const auto drawn = std::make_shared<int>(0);
  const auto closed = std::make_shared<bool>(false);
  for (int i = 0; i < count; ++i)
    out.push_back([=, &previews](double) -> std::optional<QImage> {
      Q_ASSERT(*drawn == i);
      *drawn = i + 1;
      // The frames run after pageShot has returned and released its guard, so each takes the lock
      // for itself.
      std::lock_guard frameGuard(previewLock());
      const double t = 100 + double(i) / fps;
      if (t >= close && !*closed) {
        *closed = true;
        // Uses the planned time, not the frame's, so the hide starts at the same moment at any
        // frame rate.
        scene->dismiss(close);
      }
      return pageFrame(previews, *scene, t - 100, t, width, height);
    });
  return out;
}

std::vector<QImage> PagePromo::pageClip(const KitPreviews& previews, const PageItem& page, int width, int height) {
  std::vector<QImage> out;
  if (width <= 0 || height <= 0) return out;
  std::lock_guard guard(previewLock());
  const std::shared_ptr<PageScene> scene = openedScene(previews, page);
  scene->perform(PageSceneAction::subscribe, 101.2);
  const double close = busyUntil(*scene) + 0.8;
  const double length = close + 0.9 - 100;
  const double loop = std::min(length, 4.5);
  const int count = int(std::lround(30 * length));
  bool closed = false;
  for (int i = 0; i < count; ++i) {
    const double t = 100 + i / 30.0;
    if (t >= close && !closed) {
      closed = true;
      scene->dismiss(close);
    }
    double cameraTime = 0;
    if (loop > 0.01) {
      // A triangle wave: with a loop of 4.5 s, 3 s into the clip r is 3 and the camera is at
      // min(3, 1.5) = 1.5 s, on its way back to 0.
      const double r = std::fmod(t - 100, loop);
      cameraTime = std::min(r, loop - r);
    }
    if (auto picture = pageFrame(previews, *scene, cameraTime, t, width, height)) out.push_back(std::move(*picture));
  }
  // A page still busy past 4.5 s is cut there and fades back to its start.
  if (out.size() > 135) {
    // 135 frames at 30 per second are 4.5 s, the same cap as the camera loop, so the camera is
    // back near its start at the cut.
    out.resize(135);
    return KitPreview::sealLoop(out, KitPreview::clipSeam(QStringLiteral("page")));
  }
  return out;
}

KitPreviewKind pagePreviews(const KitPreviews& previews) {
  KitPreviewKind kind;
  kind.promo = [&previews](const KitManifest::Item& item, const QString& folder, const QString& packageID,
                           bool several, int width, int height, int fps) -> std::vector<ClipFrame> {
    const auto page = readPage(item, folder, QStringLiteral("kit:promo/") + packageID);
    return page ? PagePromo::pageShot(previews, *page, several, width, height, fps) : std::vector<ClipFrame>{};
  };
  kind.frames = [&previews](const KitManifest::Item& item, const QString& folder, const QString& packageID, int width,
                            int height) -> std::vector<QImage> {
    const auto page = readPage(item, folder, QStringLiteral("kit:onizleme/") + packageID);
    return page ? PagePromo::pageClip(previews, *page, width, height) : std::vector<QImage>{};
  };
  return kind;
}

}  // namespace pellavo
