// The reductions of matte kernels: a kernel that only a halving or
// quartering reads is made at the reduced size from the rows the reduction
// samples, alone or in the pass that makes a kernel it reads.

#include "platform/picture/BandWorkers.h"
#include "platform/picture/cpu/Filters.h"
#include "platform/picture/cpu/Session.h"

#include <algorithm>
#include <cmath>

namespace pellavo::cpu {

std::optional<Session::Reduction> Session::planReduction(const PictureNode& node, size_t bound,
                                                         const PictureNode* made, bool allocate) {
  const auto* transform = node.as<pictureop::Transform>();
  const auto end = order_.begin() + static_cast<ptrdiff_t>(std::min(bound, order_.size()));
  auto ready = [&](const PictureNode& kernel) {
    return std::all_of(kernel.inputs.begin(), kernel.inputs.end(), [&](const PictureNodeRef& in) {
      return in.get() == made || std::find(order_.begin(), end, in.get()) != end;
    });
  };
  // A kernel that only the reduction reads; or the kernel being made, whose
  // own reduction is then made from its rows in the same pass, rather than
  // sampled from the whole of it once it is done.
  auto reducible = [&](const PictureNode& n) {
    const PictureNode& input = n.input(0);
    const State* own = state(input);
    if (&input == made) return own && !own->output;
    return input.as<pictureop::MatteKernel>() && own && own->readers == 1 && !own->output && ready(input);
  };
  if (config_.format != RasterFormat::bgra8 || !transform || transform->sampling != Sampling::linear ||
      !reducible(node))
    return std::nullopt;
  const AffineTransform& m = transform->transform;
  if (m.b != 0 || m.c != 0 || m.a != m.d || !(m.a > 0) || m.tx != std::floor(m.tx) || m.ty != std::floor(m.ty))
    return std::nullopt;
  const double factor = 1 / m.a;
  Reduction r;
  r.factor = static_cast<int>(factor);
  if ((r.factor != 2 && r.factor != 4) || factor != r.factor) return std::nullopt;
  r.roi = states_[&node].roi;
  r.tx = static_cast<int>(m.tx);
  r.ty = static_cast<int>(m.ty);
  // Output pixel X samples the input at f·(X − tx) + f/2: halfway between
  // the columns (and rows) f·(X − tx) + f/2 − 1 and the one after.
  r.taps = {r.tap(r.roi.x0, r.tx), r.tap(r.roi.y0, r.ty), r.tap(r.roi.x1 - 1, r.tx) + 2, r.tap(r.roi.y1 - 1, r.ty) + 2};
  if (r.roi.empty() || !pixelExtent(node.input(0)).contains(r.taps)) return std::nullopt;
  // Other kernels reduced the same way (the two weighted frames of a
  // cut-out, the frame's and the plate's backgrounds) are made in the same
  // pass, while the input rows they share are still in cache.
  r.group.push_back(&node);
  for (const PictureNode* other : order_) {
    const auto* ot = other->as<pictureop::Transform>();
    if (other == &node || !ot || ot->sampling != transform->sampling || !(ot->transform == m)) continue;
    const State* os = state(*other);
    if (!os || os->roi != r.roi || os->output || !reducible(*other)) continue;
    r.group.push_back(other);
  }
  for (size_t i = 0; allocate && i < r.group.size(); ++i) {
    r.rasters.push_back(Raster::make(r.roi, config_.format));
    if (!r.rasters.back()) return std::nullopt;
  }
  return r;
}

std::vector<const PictureNode*> Session::madeWhenPrepared(const PictureNode& node) {
  // The same plans as prepareReducedKernel and materializeWithReduction make.
  const State* s = state(node);
  if (config_.format != RasterFormat::bgra8 || !s || s->roi.empty() || s->output || s->small) return {};
  const size_t here = static_cast<size_t>(std::find(order_.begin(), order_.end(), &node) - order_.begin());
  std::optional<Reduction> r;
  if (node.as<pictureop::Transform>()) {
    r = planReduction(node, here, nullptr, false);
  } else if (node.as<pictureop::MatteKernel>() && s->readers > 1 && s->roi.area() <= kMaxIntermediatePixels) {
    for (size_t i = here + 1; i < order_.size() && !r; ++i) r = planReduction(*order_[i], here, &node, false);
  }
  return r ? r->group : std::vector<const PictureNode*>{};
}

void Session::reduceRow(const Reduction& r, int y) {
  // Only the two input rows the output row samples are drawn, into scratch
  // rows that stay in cache, rather than the kernel whole and then scaled.
  const int row = r.tap(y, r.ty);
  Scratch strip(IRect{r.taps.x0, row, r.taps.x1, row + 2}, config_.format);
  for (size_t i = 0; i < r.group.size(); ++i) {
    draw(r.group[i]->input(0), strip.view(), Mode::src, 1);
    averageQuads(strip.view().rowAt(row), strip.view().rowAt(row + 1), r.roi.width(), r.factor,
                 r.rasters[i]->view().rowAt(y));
  }
}

bool Session::prepareReducedKernel(const PictureNode& node) {
  const size_t here = static_cast<size_t>(std::find(order_.begin(), order_.end(), &node) - order_.begin());
  auto r = planReduction(node, here, nullptr);
  if (!r) return false;
  // Output rows do not depend on one another, so bands are small for balance.
  config_.workers->run(r->roi.height(), 8, [&](int begin, int end) {
    for (int j = begin; j < end; ++j) reduceRow(*r, r->roi.y1 - 1 - j);
  });
  for (size_t i = 0; i < r->group.size(); ++i) states_[r->group[i]].output = r->rasters[i];
  return true;
}

bool Session::materializeWithReduction(const PictureNode& node) {
  State& s = states_[&node];
  const IRect region = s.roi;
  if (config_.format != RasterFormat::bgra8 || region.empty() || region.area() > kMaxIntermediatePixels) return false;
  const size_t here = static_cast<size_t>(std::find(order_.begin(), order_.end(), &node) - order_.begin());
  std::optional<Reduction> r;
  for (size_t i = here + 1; i < order_.size() && !r; ++i) r = planReduction(*order_[i], here, &node);
  if (!r) return false;
  auto raster = Raster::make(region, config_.format);
  if (!raster) return false;
  // The reductions read the rows made so far through the node's own pixels.
  s.output = raster;
  const RasterView view = raster->view();
  std::vector<char> done(static_cast<size_t>(r->roi.height()), 0);
  config_.workers->run(region.height(), bandRowsFor(region.height()), [&](int begin, int end) {
    const IRect band{region.x0, region.y1 - end, region.x1, region.y1 - begin};
    drawKind(node, view.sub(band), Mode::src, 1);
    for (int y = r->roi.y0; y < r->roi.y1; ++y) {
      const int row = r->tap(y, r->ty);
      if (row < band.y0 || row + 2 > band.y1) continue;
      reduceRow(*r, y);
      done[static_cast<size_t>(y - r->roi.y0)] = 1;
    }
  });
  // Output rows whose two input rows fell into different bands.
  for (int y = r->roi.y0; y < r->roi.y1; ++y)
    if (!done[static_cast<size_t>(y - r->roi.y0)]) reduceRow(*r, y);
  for (size_t i = 0; i < r->group.size(); ++i) states_[r->group[i]].output = r->rasters[i];
  return true;
}

}  // namespace pellavo::cpu
