#pragma once
// One evaluation of a picture graph on the CPU. A session first works out
// which region of every node is needed, prepares what must exist whole before
// any band can be drawn (blurs, Lanczos scaling, inputs of transforms that are
// not plain pixels), and then draws the requested region band by band on the
// workers. Bands only read prepared state, so they need no locks.

#include "platform/picture/PictureNode.h"
#include "platform/picture/cpu/Filters.h"
#include "platform/picture/cpu/Kernels.h"
#include "platform/picture/cpu/Raster.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace pellavo {
class BandWorkers;
}

namespace pellavo::cpu {

struct SessionConfig {
  RasterFormat format = RasterFormat::bgra8;  // bgra8: sRGB working space; rgbaF: linear
  const void* cacheTag = nullptr;             // key of this configuration in node caches
  BandWorkers* workers = nullptr;
  int bandRows = 32;
};

class Session {
 public:
  explicit Session(SessionConfig config);

  // Draws region `dst.rect` of the graph into dst (in the working format).
  void render(const PictureNodeRef& root, const RasterView& dst);
  // Draws `region` band by band and hands each band (working format) to `sink`,
  // from the worker threads.
  void renderBands(const PictureNodeRef& root, const IRect& region, const std::function<void(const RasterView&)>& sink);

  // A colour in the working space, premultiplied.
  Rgba working(const PictureColor& color) const;

  // Neighbourhood filters computed by this session (tests watch cache reuse).
  int filtersComputed() const { return filtersComputed_.load(); }

 private:
  enum class Mode { src, over };
  // The largest region made whole in memory: a 4096 × 4096 picture.
  static constexpr int64_t kMaxIntermediatePixels = 16'777'216;
  struct State {
    IRect roi;
    std::shared_ptr<const Raster> output;  // the node's own pixels, made whole before the bands
    std::shared_ptr<const Raster> input;   // its input's pixels, for transforms
    // A linear transform of a clamp samples the clamp's pixels with their
    // edges repeated, instead of the clamp drawn out first.
    std::optional<RasterView> padded;
    // A large blur kept small: bands enlarge it straight into their pixels.
    std::shared_ptr<const SmallBlur> small;
    int readers = 0;  // nodes of the graph that take this one as an input
  };
  struct CachedOutput {
    IRect rect;
    std::shared_ptr<const Raster> raster;
    std::shared_ptr<const SmallBlur> small;
  };

  void plan(const PictureNode& root, const IRect& region);
  void addRoi(const PictureNode& node, const IRect& roi);
  void propagate(const PictureNode& node);
  // Prepares every node of the plan, inputs first; independent ones side by side.
  void prepareAll();
  // The nodes order_[i] for i in `work`, each after the members it reads.
  void prepareSideBySide(const std::vector<size_t>& work);
  // Whether preparing the node would change any state (its own or its inputs').
  bool changesWhenPrepared(const PictureNode& node) const;
  void prepare(const PictureNode& node);
  void prepareShrunkBlur(const PictureNode& node, const pictureop::GaussianBlur& blur);
  // Downscales by 2 or 4 of matte kernels that nothing else reads, made
  // from the kernels' pixels at the sampled rows only: the transforms, their
  // factor and where the sampled rows lie.
  struct Reduction {
    int factor = 1, tx = 0, ty = 0;
    IRect roi, taps;
    std::vector<const PictureNode*> group;
    std::vector<std::shared_ptr<Raster>> rasters;
    int tap(int v, int t) const { return factor * (v - t) + factor / 2 - 1; }
  };
  // The reduction of `transform` and the others reduced alike whose kernels'
  // inputs are drawn before order_[bound] or are `made`; none when it is not
  // one. Without `allocate` only the group is worked out, not its pixels.
  std::optional<Reduction> planReduction(const PictureNode& transform, size_t bound, const PictureNode* made,
                                         bool allocate = true);
  void reduceRow(const Reduction& r, int y);
  bool prepareReducedKernel(const PictureNode& node);
  // Makes a matte kernel that several read, together with a reduction that
  // reads it, while the rows are in cache; false when there is none.
  bool materializeWithReduction(const PictureNode& node);
  // Rows per band for a pass over `rows` rows: near bandRows, and so many
  // bands that each thread gets the same number.
  int bandRowsFor(int rows) const;
  // The nodes whose pixels preparing the node makes as well (a reduction's
  // group); what is read to make them must be ready first.
  std::vector<const PictureNode*> madeWhenPrepared(const PictureNode& node);
  std::shared_ptr<const Raster> materialize(const PictureNode& node, const IRect& region);
  // Draws an input that has no pixels of its own into memory once, for all its readers.
  std::shared_ptr<const Raster> materializeInput(const PictureNode& input);
  RasterView inputView(const PictureNode& node);

  const State* state(const PictureNode& node) const;
  State& stateOf(const PictureNode& node);
  // The node's pixels when they exist in memory without work.
  std::optional<RasterView> sourceOf(const PictureNode& node) const;
  IRect pixelExtent(const PictureNode& node) const;
  // The one pixel a clamp repeats everywhere (an average made whole), if it is that.
  std::optional<RasterView> repeatedPixel(const PictureNode& node) const;
  // Whether the node's pixels are all opaque over `region` (so nothing under it shows).
  bool coversOpaque(const PictureNode& node, const IRect& region) const;
  // The opaque colour the node is all over dst (on byte rows), if it is one.
  const pictureop::Color* opaqueColourUnder(const PictureNode& node, const RasterView& dst) const;
  // Puts the colour under dst's pixels, as if they had been drawn over it.
  void putColourUnder(const pictureop::Color& colour, const RasterView& dst) const;

  void draw(const PictureNode& node, const RasterView& dst, Mode mode, float opacity);
  void drawKind(const PictureNode& node, const RasterView& dst, Mode mode, float opacity);
  void drawViaScratch(const PictureNode& node, const RasterView& dst, float opacity);
  void blit(const RasterView& source, const RasterView& dst, Mode mode, float opacity, const uint8_t* mask,
            ptrdiff_t maskStride);
  // Composites the node straight from memory (optionally through a linear
  // transform) with pixman; false when the node is not that simple.
  bool compositeDirect(const PictureNode& node, const RasterView& dst, Mode mode, float opacity, const uint8_t* mask,
                       ptrdiff_t maskStride);
  void drawBuffer(const PictureNode& node, const RasterView& dst);
  void drawBlend(const PictureNode& node, const RasterView& dst, Mode mode, float opacity);

  SessionConfig config_;
  std::unordered_map<const PictureNode*, State> states_;
  std::vector<const PictureNode*> order_;  // inputs before the nodes that use them
  std::atomic<int> filtersComputed_{0};
};

}  // namespace pellavo::cpu
