// The preview's layouts after a load: two speakers stacked, a late thumbnail
// that moves the window or turns the split on or off, another caption preset.

#include "shorts/preview/ShortPreviewModel.h"

#include "shorts/preview/ShortsFaces.h"

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {
constexpr double kOutputAspect = 0.5625;
}

ShortPreviewModel::Split ShortPreviewModel::splitFor(const ShortInfo::FaceKey& face, std::optional<double> screenX,
                                                     double aspect) {
  const StudioScene scene = ShortMaker::layoutScene(face, screenX, aspect, kOutputAspect);
  Split split;
  // The screen is the first layer and the face the second; with fewer than two layers the Split
  // keeps its default crops.
  if (scene.layers.size() >= 2) {
    split.screen = scene.layers[0].crop;
    split.face = scene.layers[1].crop;
  }
  return split;
}

NRect ShortPreviewModel::seatCrop(const ShortGroup::Seat& seat, double aspect) {
  double x0 = 0, y0 = 0, x1 = 1, y1 = 1;
  if (seat.cell.size() == 4) {
    x0 = seat.cell[0];
    y0 = seat.cell[1];
    x1 = seat.cell[2];
    y1 = seat.cell[3];
  }
  if (!(aspect > 0)) aspect = 16.0 / 9.0;
  // Half of a 9:16 frame is 9:8 in pixels.
  double hc = std::min(3.2 * seat.h, y1 - y0);
  double wc = hc * 1.125 / aspect;
  if (wc > x1 - x0) {
    wc = x1 - x0;
    hc = wc * aspect / 1.125;
  }
  // The seat's point goes to the middle across and 42 % down, then the window is pushed back into
  // the cell. It is never larger than the cell, so both limits can hold.
  double ox = std::max(seat.x - 0.5 * wc, x0), oy = std::max(seat.y - 0.42 * hc, y0);
  ox = std::min(ox, x1 - wc);
  oy = std::min(oy, y1 - hc);
  return NRect{ox, oy, wc, hc};
}

void ShortPreviewModel::showGroup(const std::vector<ShortGroup::Seat>& seats, double a, double b, double aspect) {
  if (!ShortGroup::isWideGroup(seats)) return;
  std::vector<std::pair<double, const ShortGroup::Seat*>> ordered;
  for (const ShortGroup::Seat& seat : seats) ordered.emplace_back(ShortGroup::talkAmount(seat.talk, a, b), &seat);
  // The one who talks most goes on top; of equal talkers the first seat.
  std::stable_sort(ordered.begin(), ordered.end(), [](const auto& l, const auto& r) { return l.first > r.first; });
  if (ordered.size() < 2) return;
  split_ = Split{seatCrop(*ordered[0].second, aspect), seatCrop(*ordered[1].second, aspect)};
  splitTop_ = 0.5;
  // From here on reframe() leaves the layout alone, until load() clears the flag.
  group_ = true;
  captionStyle_.y = 0.5;  // on the seam between the two speakers
  rebuildCaptioner();
  // seek() keeps the old bitmap while the key matches, so the key is dropped first. This seek()
  // only redraws the caption and emits changed(); the player does not move.
  lastCaption_.reset();
  seek(time_);
}

void ShortPreviewModel::reframe(const std::optional<QImage>& thumbnail) {
  if (group_ || redrawn_ || !crop_) return;
  const auto face = shorts::faceBox(thumbnail);
  if (!face) return;
  bool moved = false;
  if (std::abs(face->x - crop_->cx) > 0.01) {
    crop_->cx = face->x;
    moved = true;
  }
  // The same limits as in load(), so a late thumbnail leads to the same choice as an early one.
  const bool wanted = crop_->aspect > 1.2 && face->w < 0.08;
  if (wanted == split_.has_value()) {
    if (moved) emit changed();
    return;
  }
  if (wanted) split_ = splitFor(*face, std::nullopt, crop_->aspect);
  else split_.reset();
  // 0.6 is the splitTop_ that load() sets, which puts the captions on the seam.
  captionStyle_.y = wanted ? 0.6 : 0.65;
  rebuildCaptioner();
  lastCaption_.reset();
  seek(time_);
}

void ShortPreviewModel::setCaptionPreset(Preset preset) {
  // As in load(), every preset but clean is in capitals.
  const bool upper = preset != Preset::clean;
  if (captionStyle_.preset == preset && captionStyle_.upper == upper) return;
  captionStyle_.preset = preset;
  captionStyle_.upper = upper;
  rebuildCaptioner();
  lastCaption_.reset();
  seek(time_);
}

}  // namespace pellavo
