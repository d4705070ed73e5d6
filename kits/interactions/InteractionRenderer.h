#pragma once
// Turns the stream of node lists a script's view returns into a smooth
// picture: one eased animation per node id (changes glide, new ids fade in,
// missing ids fade out over 0.25 s), depth order, and once per output frame
// one compose pass over a target that covers only the drawn area.
//
// `update` runs on the run's thread, `composite` on the drawing thread; the
// lock guards the animations and the target pool and is never held while
// drawing. A frame's picture keeps its pixels while later frames draw: the
// pool never hands out a buffer that a picture still holds.

#include "kits/interactions/InteractionGPU.h"
#include "kits/interactions/InteractionNode.h"
#include "platform/picture/Picture.h"

#include <QHash>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace pellavo::interaction {

class InteractionRenderer {
 public:
  struct Anim {
    InteractionNode from;
    InteractionNode to;
    double start = 0;
    double duration = 0;
    bool leaving = false;
    // The animation this one replaced, for a frame of a moment before it
    // started: a late frame shows the view as it was at its own time.
    std::shared_ptr<Anim> before;
    InteractionNode current(double now) const;
  };
  // How late a frame may ask for its moment and still see the view of then.
  static constexpr double kHistorySeconds = 1.0;

  // `assets`: the item's images by name.
  explicit InteractionRenderer(QHash<QString, Picture> assets = {});
  InteractionRenderer(const InteractionRenderer&) = delete;
  InteractionRenderer& operator=(const InteractionRenderer&) = delete;

  void update(const std::vector<InteractionNode>& nodes, double now);
  // The nodes to draw at `now`, in drawing order, each in its animated state.
  std::vector<InteractionNode> nodes(double now) const;
  // The nodes drawn over `picture` inside `rect` (canvas pixels, top-left
  // origin); `scale`: pixels per box unit. The given picture itself when
  // nothing is drawn.
  Picture composite(const Picture& picture, const QRect& rect, double scale, double canvasHeight, double now);
  // Empties the animations: nothing of the run is drawn any more.
  void clear();

  // For tests: the size of the current target pool, and how many animations exist.
  std::optional<std::pair<int, int>> targetSize() const;
  int animationCount() const;

  static std::optional<uint32_t> blendColor(const std::optional<uint32_t>& from, const std::optional<uint32_t>& to,
                                            double e);

 private:
  struct Pending {
    InteractionGPU::Op op;
    double bounds[4];  // minX, minY, maxX, maxY
  };
  std::vector<InteractionNode> currentNodes(double now) const;
  void prune(double now);
  std::optional<Pending> pending(const InteractionNode& n, const QRect& rect, double scale);

  // The last composed view, reused while nothing in it changes.
  struct Composed {
    std::vector<InteractionNode> nodes;
    QRect rect;
    double scale = 0;
    double canvasHeight = 0;
    Picture picture;
  };

  mutable std::mutex lock_;
  std::optional<Composed> last_;
  QHash<QString, Anim> anims_;
  QStringList order_;
  QHash<QString, Picture> assets_;
  std::shared_ptr<PixelBufferPool> pool_;
  uint64_t serial_;
};

}  // namespace pellavo::interaction
