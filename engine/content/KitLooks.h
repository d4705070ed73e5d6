#pragma once
// The renderer's side of kit shaders, colour looks and kit backgrounds: what
// it hands those runtimes and what it does with their answers. The runtimes
// themselves come with the kit subsystems and fill in KitShaders and
// KitBackgroundItems; until then nothing resolves and layers and backgrounds
// keep their own pictures.

#include "engine/renderer/RendererServices.h"

#include <QVariant>

#include <array>
#include <memory>

namespace pellavo {

class KitShaders {
 public:
  struct Inputs {
    double width = 0;
    double height = 0;
    double time = 0;
    double amount = 1;
    std::array<float, 4> p{0, 0, 0, 0};
    float audioLevel = 0;
  };
  virtual ~KitShaders() = default;
  // Whether the shader at the path loads and compiles (the runtime caches it).
  virtual bool load(const QString& /*path*/) { return false; }
  // The shader run over a picture that starts at the origin.
  virtual std::optional<Picture> apply(const QString& /*path*/, const Picture& /*input*/, const Inputs&) {
    return std::nullopt;
  }
};

class KitBackgroundItems {
 public:
  struct Item {
    QString id;
    double speed = 1;
    bool three = false;  // draws a 3D scene, which takes named values
  };
  struct Inputs {
    RectF rect;
    double time = 0;
    double speed = 1;
    bool frameExact = false;
    bool lowPower = false;
    RGBA color;
    RGBA color2;
    AudioBands audio;
    QVariantMap values;
    // The runtime asking: the GPU path keeps its frames in flight per owner.
    const void* owner = nullptr;
  };
  virtual ~KitBackgroundItems() = default;
  // The installed package a background names; none once it was removed.
  virtual std::optional<Item> resolve(const Background&) { return std::nullopt; }
  // The GPU compute path; none when there is no GPU or it cannot draw.
  virtual std::optional<Picture> renderCompute(const Item&, const Inputs&) { return std::nullopt; }
  virtual std::optional<Picture> render(const Item&, const Inputs&) { return std::nullopt; }
  // The owner's last GPU-path frame as pixels the quad planner can draw, until its sweep.
  virtual std::optional<KitBackgroundRuntime::Encoded> encoded(const void* /*owner*/) { return std::nullopt; }
  virtual void sweep(const void* /*owner*/) {}
  // The owner is gone: its pooled targets and frames in flight go too.
  virtual void release(const void* /*owner*/) {}
};

// The first four parameters as single precision, missing ones 0.
std::array<float, 4> shaderParameters(const std::optional<std::vector<double>>& params);

// A layer's colour look and then its kit shader, kept inside the layer's shape.
class StudioLayerLooks : public LayerLooks {
 public:
  StudioLayerLooks(std::shared_ptr<LayerLooks> colourLooks, std::shared_ptr<KitShaders> shaders);
  bool hasLook(const QString& lookID) override { return looks_->hasLook(lookID); }
  Picture applyLook(const Picture& picture, const QString& lookID, bool lowPower, double amount,
                    double time) override {
    return looks_->applyLook(picture, lookID, lowPower, amount, time);
  }
  Picture finish(const Picture& picture, const Layer& layer, const RectF& rect, double time, bool lowPower,
                 float audioLevel) override;

 private:
  std::shared_ptr<LayerLooks> looks_;
  std::shared_ptr<KitShaders> shaders_;
};

// Animated and shader backgrounds of one renderer.
class StudioKitBackgrounds : public KitBackgroundRuntime {
 public:
  StudioKitBackgrounds(std::shared_ptr<KitShaders> shaders, std::shared_ptr<KitBackgroundItems> items);
  ~StudioKitBackgrounds() override;
  std::optional<Picture> render(const Background&, const RectF&, double time, const AudioBands&,
                                bool lowPower) override;
  std::optional<Encoded> encoded() const override { return items_->encoded(this); }
  void sweep() override { items_->sweep(this); }

 private:
  std::shared_ptr<KitShaders> shaders_;
  std::shared_ptr<KitBackgroundItems> items_;
};

}  // namespace pellavo
