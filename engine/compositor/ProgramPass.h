#pragma once
// Turns a CompositorState into the program picture of one frame: the program
// scene, mixed with the outgoing scene while a take runs (a dissolve or a kit
// transition's kernel), then the on-air layers. Split in two calls so that the
// caller can draw the scene's quad plan itself between them: `render` hands
// back the plan whenever nothing was mixed, and `finish` returns the very
// picture it was given when nothing is on air.
//
// The live engine keeps both flags on; offline re-renders clear them so that
// no tracker is touched and kit videos are read frame-accurately.

#include "support/UnsetNames.h"
#include "platform/picture/Picture.h"
#include "engine/compositor/CompositorParts.h"
#include "engine/compositor/CompositorState.h"
#include "engine/compositor/KitTransition.h"

#include <functional>
#include <memory>
#include <optional>

namespace pellavo {

class PictureRenderer;
class PixelBufferPool;

// The body trackers and frame history that kit transitions use on the live
// path. Absent until the trackers exist: nothing is tracked and the neutral
// record stands in.
class ProgramTracking {
 public:
  enum class Tracker { program, outgoing };
  virtual ~ProgramTracking() = default;
  // Asks for face or hand analysis until the given times.
  virtual void want(Tracker tracker, std::optional<double> faceUntil, std::optional<double> handsUntil) = 0;
  // A new take: the outgoing tracker adopts what the program tracker saw, and
  // the program tracker forgets face and hands.
  virtual void handOver() = 0;
  virtual void feedOutgoing(const Picture& picture, const RectF& rect, double time) = 0;
  virtual KitMore current(Tracker tracker, double time) = 0;
  // The program frame `delay` seconds before `time`, scaled to `rect`.
  virtual std::optional<Picture> pastFrame(double delay, double time, const RectF& rect) = 0;
};

class ProgramPass {
 public:
  using Layer = std::function<Picture(const Picture&, double time, int width, int height)>;
  // A text kit's glyphs and their blurred copy; the per-character layout
  // strip goes to the kernel as numbers, which pictures cannot hold.
  struct TextAtlas {
    Picture glyphs, soft;
    std::vector<float> layout, info, more;
  };
  // The on-air layers and kit runtimes; an empty function is an absent one
  // and leaves the picture as it is.
  struct Services {
    std::function<Picture(const Picture&, const std::optional<QString>& sceneName, double time, int width, int height)>
        moments;
    Layer interactions, liveOverlay, page;
    std::function<TextAtlas(const QString& text, const QString& font, double size, int height)> textAtlas;
    std::shared_ptr<ProgramTracking> tracking;
    // The members still empty, for the start-up wiring check.
    QStringList unset() const {
      return unsetNames({{"moments", bool(moments)},
                         {"liveOverlay", bool(liveOverlay)},
                         {"textAtlas", bool(textAtlas)},
                         {"tracking", bool(tracking)}});
    }
  };

  struct Result {
    Picture image;
    CompositorRenderer::Output scene;  // the program scene as the renderer returned it
    std::optional<Picture> outgoing;   // only when a kit kernel ran
    std::optional<QuadPlan> plan;      // only when nothing was mixed
    QHash<QString, PixelBufferRef> sources;  // of the program scene, with trackSources
    QHash<QString, double> clips;            // likewise: its videos' times in their files
    bool mixed = false;
  };

  ProgramPass(CompositorRenderer& renderer, std::shared_ptr<PictureRenderer> pictures, Services neighbours = {});

  bool liveOverlays = true;
  bool liveTracking = true;
  // Kit videos play in real time from their decode-ahead queue; offline
  // re-renders read the exact frame instead.
  bool realTimeVideo = true;

  // `setup` is the renderer setup for this frame; `pool` gives the buffer of a
  // feedback freeze.
  Result render(const CompositorState& state, CompositorRenderer::Setup setup, PixelBufferPool* pool, double time,
                int width, int height);
  Picture finish(const Picture& image, double time, int width, int height) const;

  // The fade weight of the incoming picture at progress p: smoothstep of p
  // clamped to [0, 1].
  static double fadeWeight(double p);

  const std::optional<QString>& sceneName() const { return sceneName_; }

 private:
  Picture kitTransition(const CompositorState& state, const Picture& scene, const Picture& outgoing,
                        PixelBufferPool* pool, double time, double p, int width, int height);

  CompositorRenderer& renderer_;
  std::shared_ptr<PictureRenderer> pictures_;
  Services neighbours_;
  std::optional<std::pair<double, Picture>> feedback_;
  double trackedTake_ = -1;
  std::optional<QString> sceneName_;
};

}  // namespace pellavo
