// Every placed interaction drawn over an output picture, on the caller's
// thread (the compositor's queue for the wide and the tall program): the box
// each script lays out for, the 3D frame under the box, the node view over it.
#include "onair/interactions/InteractionCenter.h"

#include "kits/interactions/PlaceStore.h"
#include "platform/MediaClock.h"

#include <algorithm>
#include <cmath>

namespace pellavo::interaction {

// Draws in list order, so a later entry covers an earlier one. With nothing placed the input
// picture comes back as it is.
Picture InteractionCenter::overlay(InteractionExchange& exchange, const Picture& picture, bool tall, int width,
                                   int height, double time) {
  // The copy keeps each engine alive for this frame and lets the exchange lock go before an
  // engine's lock is taken.
  std::vector<std::pair<InteractionPlace, std::shared_ptr<InteractionEngine>>> list;
  {
    std::lock_guard guard(exchange.lock);
    if (tall) exchange.tallWantedAt = time;
    list = exchange.placed;
  }
  if (list.empty()) return picture;
  const double W = width, H = height;
  // Boxes are laid out in units of a picture whose short side is 1080. On a 3840x2160 output k is
  // 2, so a rect 960 pixels wide gives a box 480 wide.
  const double k = std::min(W, H) / 1080.0;
  Picture result = picture;
  for (const auto& [place, engine] : list) {
    const QRect rect = place.rect(W, H);
    const QSizeF box(std::round(rect.width() / k), std::round(rect.height() / k));
    const bool three = engine->item().three;
    if (tall) {
      const QString anchor = tallAnchor(place);
      std::lock_guard guard(engine->lock());
      auto& s = engine->shared();
      s.tallAnchor = anchor;
      if (s.tallBox != box) {
        s.tallBox = box;
        s.boxChanged = true;
      }
    } else {
      const double now = MediaClock::now();
      if (three) engine->requestFrame(now);
      std::lock_guard guard(engine->lock());
      auto& s = engine->shared();
      // The largest output of the last second sets the 3D pixel scale.
      if (k >= s.pixelK || now - s.pixelKAt > 1) {
        s.pixelK = k;
        s.pixelKAt = now;
      }
      s.anchor = place.at;
      const bool grows = box.width() * box.height() > s.wideBox.width() * s.wideBox.height();
      // A 3D box grows at once but shrinks only after a second in which neither its current size
      // nor a larger one was drawn. Two outputs of different sizes therefore do not flip the
      // layout back and forth each frame.
      if (!three || box == s.wideBox || grows || now - s.wideAt >= 1) {
        s.wideAt = now;
        if (box != s.wideBox) {
          s.wideBox = box;
          s.boxChanged = true;
        }
      }
    }
    if (rect.width() > 0 && rect.height() > 0) {
      if (const auto image = engine->threeImage()) {
        const RectF e = image->extent();
        if (e.width() > 0 && e.height() > 0) {
          // The larger ratio fills the rect and the crop below cuts the excess. A 200x200 frame in
          // a 400x200 rect gets s = 2, becomes 400x400 and loses 100 at the top and at the bottom.
          const double s = std::max(rect.width() / e.width(), rect.height() / e.height());
          const double dw = e.width() * s, dh = e.height() * s;
          const double x = rect.left() + (rect.width() - dw) / 2;
          // The rect counts from the top, the picture from the bottom. With H 1080, top 100 and
          // height 200 the rect's lower edge lies at 780.
          const double y = H - (rect.top() + rect.height()) + (rect.height() - dh) / 2;
          const Picture placedImage =
              image->translated(-e.x(), -e.y())
                  .transformed(AffineTransform::scale(s, s))
                  .translated(x, y)
                  .cropped(RectF(rect.left(), H - (rect.top() + rect.height()), rect.width(), rect.height()));
          result = placedImage.compositedOver(result);
        }
      }
    }
    InteractionRenderer& renderer = tall ? engine->tall() : engine->wide();
    result = renderer.composite(result, rect, k, H, time);
  }
  return result;
}

}  // namespace pellavo::interaction
