/*
 * Finishes layer pictures with a colour look and a kit shader, and draws shader and animated
 * backgrounds. Both classes prepare the inputs and leave the drawing to the shared KitShaders and
 * KitBackgroundItems objects. A layer step that cannot run leaves the picture as it was before
 * that step, whereas a background that cannot be drawn comes back as none. Each background runtime
 * passes its own address as the owner key, which ties its rendering to the later encoded, sweep
 * and release calls.
 */
#include "engine/content/KitLooks.h"

#include <cmath>

namespace pellavo {

std::array<float, 4> shaderParameters(const std::optional<std::vector<double>>& params) {
  std::array<float, 4> p{0, 0, 0, 0};
  if (!params) return p;
  // Stops at the shorter of the two: {0.5, 2} becomes {0.5, 2, 0, 0}, and a fifth value is
  // dropped.
  for (size_t i = 0; i < p.size() && i < params->size(); ++i) p[i] = static_cast<float>((*params)[i]);
  return p;
}

// Neither pointer may be null, since the methods use both unchecked.
StudioLayerLooks::StudioLayerLooks(std::shared_ptr<LayerLooks> colourLooks, std::shared_ptr<KitShaders> shaders)
    : looks_(std::move(colourLooks)), shaders_(std::move(shaders)) {}

Picture StudioLayerLooks::finish(const Picture& picture, const Layer& layer, const RectF& /*rect*/, double time,
                                 bool lowPower, float audioLevel) {
  Picture looked = picture;
  if (layer.look && layer.look->amount > 0.01 && looks_->hasLook(layer.look->id)) {
    looked = looks_->applyLook(picture, layer.look->id, lowPower, layer.look->amount, time);
  }
  // The negated comparison also turns away a NaN amount. The shader is loaded only once the amount
  // is large enough to matter.
  if (!layer.shader || !(layer.shader->amount > 0.002) || !shaders_->load(layer.shader->path)) return looked;
  const RectF e = looked.extent();
  // An unbounded or tiny picture has no usable size to give the shader, so it keeps just its look.
  if (!e.isFinite() || !(e.width() > 2) || !(e.height() > 2)) return looked;
  // The shader expects its input at the origin. The moved picture is also the alpha mask below, so
  // mask and output line up before both go back to the old place.
  const Picture moved = looked.translated(-e.minX(), -e.minY());
  KitShaders::Inputs in;
  in.width = e.width();
  in.height = e.height();
  in.time = time;
  in.amount = layer.shader->amount;
  in.p = shaderParameters(layer.shader->params);
  in.audioLevel = audioLevel;
  const auto output = shaders_->apply(layer.shader->path, moved, in);
  if (!output) return looked;
  // Only where the layer has alpha: a round camera stays round.
  return output->blendedWithAlphaMask(moved, Picture()).translated(e.minX(), e.minY());
}

StudioKitBackgrounds::StudioKitBackgrounds(std::shared_ptr<KitShaders> shaders,
                                           std::shared_ptr<KitBackgroundItems> items)
    : shaders_(std::move(shaders)), items_(std::move(items)) {}

// The items object can outlive this runtime, so whatever it holds under this address must go
// before the address becomes invalid.
StudioKitBackgrounds::~StudioKitBackgrounds() { items_->release(this); }

std::optional<Picture> StudioKitBackgrounds::render(const Background& background, const RectF& rect, double time,
                                                    const AudioBands& audio, bool lowPower) {
  const RGBA& c = background.color;
  const Picture base = Picture::color({c.r, c.g, c.b, c.a}).cropped(rect);
  if (background.kind == Background::Kind::shader) {
    if (!background.shaderPath || !shaders_->load(*background.shaderPath)) return std::nullopt;
    KitShaders::Inputs in;
    in.width = rect.width();
    in.height = rect.height();
    // A missing speed counts as 1; at speed 0.5, ten seconds become five.
    in.time = time * background.shaderSpeed.value_or(1);
    in.amount = 1;
    in.p = shaderParameters(background.shaderParams);
    in.audioLevel = audio.level;
    return shaders_->apply(*background.shaderPath, base, in);
  }
  if (background.kind != Background::Kind::animated) return std::nullopt;
  const auto item = items_->resolve(background);
  if (!item) return std::nullopt;
  KitBackgroundItems::Inputs in;
  in.rect = rect;
  // The background's own motion setting wins over the package's speed.
  in.speed = background.motion ? background.motion->speed : item->speed;
  // A set motion clock replaces the passed time and marks the frame as exact.
  in.frameExact = motionClock.has_value();
  in.time = motionClock.value_or(time);
  in.lowPower = lowPower;
  in.color = background.color;
  in.color2 = background.color2;
  in.audio = audio;
  in.owner = this;
  // The compute path is tried first and sees no named values, because they are filled in only
  // after it declines.
  if (auto picture = items_->renderCompute(*item, in)) return picture;
  if (item->three) {
    if (background.itemNumbers) {
      for (auto it = background.itemNumbers->begin(); it != background.itemNumbers->end(); ++it) {
        in.values.insert(it.key(), it.value());
      }
    }
    if (background.itemColors) {
      for (auto it = background.itemColors->begin(); it != background.itemColors->end(); ++it) {
        in.values.insert(it.key(), it.value());  // colours win over numbers of the same name
      }
    }
  }
  return items_->render(*item, in);
}

}  // namespace pellavo
