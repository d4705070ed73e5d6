/*
 * Connects the renderer's person-matte hooks to the process-wide matte services. Small adapters
 * pass each call on and turn the result into the renderer's own type, with an empty result staying
 * empty. They keep no state themselves, so several renderers can be given adapters onto the same
 * services. Installing gives the services their way to look up frames and then fills the hooks;
 * releasing takes that lookup away and has to happen while the frame store still exists.
 */
#include "vision/matte/InstallPersonMatte.h"

#include "vision/matte/MatteOps.h"
#include "vision/matte/MattePlate.h"
#include "vision/matte/PersonMatte.h"
#include "engine/renderer/RendererServices.h"

namespace pellavo {

namespace {

// Copies field by field between two separate types, so a field added to both reaches the renderer
// once it is copied here too.
PersonMatteResult toRenderer(const matte::Result& r) {
  PersonMatteResult out;
  out.frame = r.frame;
  out.mask = r.mask;
  out.time = r.time;
  out.frameTime = r.frameTime;
  out.region = r.region;
  out.refined = r.refined;
  return out;
}

class StudioPersonMatte final : public PersonMatte {
 public:
  std::optional<PersonMatteResult> mask(const QString& sourceID, const MatteSettings& settings) override {
    auto r = matte::PersonMatte::shared()->mask(sourceID, matte::Options::from(settings));
    if (!r) return std::nullopt;
    return toRenderer(*r);
  }

  // Runs a worker on the picture handed in, without going through a source id. The result's frame
  // is that same buffer, and its time and frameTime keep their defaults because a lone buffer
  // brings no times with it.
  std::optional<PersonMatteResult> isolatedMask(const QString& workerKey, Quality quality,
                                                const PixelBufferRef& buffer, const MatteSettings& settings) override {
    // A quality other than fast or balanced ends up as best.
    const matte::Level level = quality == Quality::fast       ? matte::Level::fast
                               : quality == Quality::balanced ? matte::Level::balanced
                                                              : matte::Level::best;
    auto service = matte::PersonMatte::shared();
    std::shared_ptr<matte::Worker> worker;
    {
      // The lock covers the worker lookup alone. The shared pointer keeps the worker alive
      // afterwards, so the slow step runs without holding up others who need the service.
      std::lock_guard<std::mutex> guard(service->lock);
      worker = service->editorWorker(workerKey, level);
    }
    auto step = worker->step(buffer, level, matte::Options::from(settings));
    if (!step) return std::nullopt;
    PersonMatteResult out;
    out.frame = buffer;
    out.mask = step->mask;
    out.region = step->region;
    out.refined = step->refined;
    return out;
  }
};

class StudioPlates final : public MattePlates {
 public:
  std::optional<MattePlate> plate(const QString& sourceID) override {
    auto p = matte::MattePlate::shared()->plate(sourceID);
    if (!p) return std::nullopt;
    return MattePlate{p->image, p->noise, p->width, p->height};
  }
  int64_t generation() const override { return matte::MattePlate::shared()->generation(); }
  void reportDifference(const QString& sourceID, double fraction) override {
    matte::MattePlate::shared()->reportDifference(sourceID, fraction);
  }
};

class StudioMatteEdge final : public MatteEdge {
 public:
  std::optional<Picture> refine(const PixelBufferRef& mask, const Picture& camera, bool refined,
                                const RectF& region) override {
    // A camera picture backed by a buffer goes to the matte refinement directly. Another picture
    // with a finite extent takes the base class's way; the qualified name matters, as a plain
    // refine call would come back here without end. An infinite picture has no size to refine
    // against and gives no result.
    if (const PixelBufferRef frame = camera.buffer()) return matte::refineMask(mask, frame, refined, region);
    if (!camera.extent().isFinite()) return std::nullopt;
    return MatteEdge::refine(mask, camera, refined, region);
  }
  Picture cutOut(const Picture& camera, const Picture& mask) override { return matte::cutOut(camera, mask); }
  Picture blurBackdrop(const Picture& camera, const Picture& mask) override {
    return matte::blurBackdrop(camera, mask);
  }
  std::optional<Picture> noise(const Picture& camera) override { return matte::grainThumbnail(camera); }
  std::optional<Gate> plateGate(const Picture& mask, const Picture& camera, const Picture& plate,
                                float plateNoise) override {
    // The gate comes back as its alpha picture together with the measured value; without a gate
    // the renderer gets nothing.
    auto g = matte::gateWithPlate(mask, camera, plate, plateNoise);
    if (!g) return std::nullopt;
    return Gate{g->alpha, g->stat};
  }
  Picture filmGrain(const Picture& picture, double amount, int seed) override {
    return matte::addGrain(picture, amount, seed);
  }
  Picture lightMatch(const Picture& person, const Picture& background, double strength) override {
    return matte::lightMatched(person, background, strength);
  }
  Picture lightWrap(const Picture& person, const Picture& background, double scale) override {
    return matte::lightWrapped(person, background, scale);
  }
  std::optional<Picture> cutoutShadow(const Picture& person, double scale, double opacity) override {
    return matte::personShadow(person, scale, opacity);
  }
};

}  // namespace

void installPersonMatte(RendererServices& services) {
  // The segmentation and the plates are the process's; the pictures they read are those of the renderers' store.
  matte::PersonMatte::Frames frames;
  // The lookup captures the bare store pointer and does not keep the store alive, which is why
  // releasePersonMatte must come first when the store ends. Without a store it stays an empty
  // function, the same state that releasing leaves.
  if (FrameStore* store = services.frames) frames = [store](const QString& id) { return store->latest(id); };
  matte::PersonMatte::shared()->setFrames(frames);
  // Both services need the lookup, so the first gets a copy and the move waits for this last use.
  matte::MattePlate::shared()->setFrames(std::move(frames));
  services.personMatte = std::make_shared<StudioPersonMatte>();
  services.plates = std::make_shared<StudioPlates>();
  services.matteEdge = std::make_shared<StudioMatteEdge>();
}

// Replaces both lookups with empty functions, so neither service keeps the store's pointer. The
// adapters stay in the renderer's services.
void releasePersonMatte() {
  matte::PersonMatte::shared()->setFrames({});
  matte::MattePlate::shared()->setFrames({});
}

}  // namespace pellavo
