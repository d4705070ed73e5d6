#pragma once
// A page kit in the store media: the page played by the page view around
// placeholder camera 1 with the sample page data, opened, clicked through
// and closed. Each shot or clip plays on a page scene of its own
// (synchronous, close-ups on), so the studio's page scene and its take
// records stay untouched.

#include "kits/page/PageItem.h"
#include "kits/previews/KitPreview.h"

#include <QImage>

#include <vector>

namespace pellavo {

struct KitPreviews;

class PagePromo {
 public:
  // The promotional shot: open at 100 s, subscribe (and, alone, like when the
  // layout has a like button, then comment) from 101.3 s, close 1.2 s after
  // the last action (1.8 s alone), end 0.9 s later. The frames share the page
  // scene and are drawn once each, in order.
  static std::vector<ClipFrame> pageShot(const KitPreviews& previews, const PageItem& page, bool several, int width,
                                         int height, int fps);
  // The store clip: open, subscribe at 101.2 s, close 0.8 s after it, over a
  // camera running forth and back; cut to 135 frames and faded when longer.
  static std::vector<QImage> pageClip(const KitPreviews& previews, const PageItem& page, int width, int height);
};

// The page kind's promotional shot and store clip; they draw the camera with
// `previews`, which must outlive them.
KitPreviewKind pagePreviews(const KitPreviews& previews);

}  // namespace pellavo
