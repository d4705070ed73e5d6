#pragma once
// What the frame engine uses of its neighbours, each behind a small interface
// so that the engine can be driven by fakes and so that a neighbour that does
// not exist yet has one documented behaviour: the "absent" default.

#include "support/UnsetNames.h"
#include "platform/picture/Picture.h"
#include "platform/picture/PictureTexts.h"
#include "platform/picture/PixelBuffer.h"
#include "engine/compositor/Quad.h"
#include "engine/model/StudioScene.h"
#include "engine/renderer/RendererServices.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace pellavo {

// The scene renderer as the engine drives it: one render at a time, with the
// flags the engine sets around that render.
class CompositorRenderer {
 public:
  struct Setup {
    bool wantsPlan = false;
    bool lazy = false;
    bool lowPower = false;
    bool trackSources = false;
    bool still = false;
    std::optional<double> playSince;
    AudioBands audio;
  };
  struct Output {
    Picture picture;
    std::optional<QuadPlan> plan;
    // Builds the real picture when the render deferred it; empty otherwise.
    // Valid only until the next render.
    std::function<Picture()> materialize;
    // Present only when the picture cannot change between frames; equal keys, equal pictures.
    std::optional<QString> staticKey;
    // The texts drawn into the picture, in a look-check run only.
    PictureTextsRef texts;

    Picture built() const { return materialize ? materialize() : picture; }
  };
  virtual ~CompositorRenderer() = default;
  virtual Output render(const StudioScene& scene, bool placeholders, int width, int height, double time,
                        const Setup& setup) = 0;
  // The source pictures the last render used (filled only with trackSources).
  virtual QHash<QString, PixelBufferRef> sourcesUsed() const { return {}; }
  // The time in the file of each video the last render showed, by path
  // (filled only with trackSources).
  virtual QHash<QString, double> clipsShown() const { return {}; }
  virtual void endFrame() {}
};

// The encoders of the shared live output, read once per delivery. An absent
// encoder is an empty function.
struct ProgramEncoders {
  std::function<void(const PixelBufferRef&, double)> live;
  std::function<void(const PixelBufferRef&, double)> recording;
  bool portrait = false;  // the live encoder takes the vertical picture too
  bool any() const { return live || recording; }
};

// Neighbours that come with other subsystems. Each empty function stands for
// the absent neighbour: silence for the sound analysis, the page view not
// shown, nobody fed with program faces, no forced low power, no vertical
// output (cadence 0), no 9:16 layout (no tall editor picture) and no glow fed.
// The studio fills them from its running services in one place
// (app/engine/StudioEngine).
struct CompositorServices {
  std::function<AudioBands()> audio;
  std::function<bool()> pageShown;
  std::function<void(const PixelBufferRef&, double)> programFace;
  // Every delivered program picture, for the body trackers and the frame
  // history of kit effects (they look only while an effect wants them).
  std::function<void(const PixelBufferRef&, double)> programPicture;
  // Every delivered tall picture, for the face that moments on it play about.
  std::function<void(const PixelBufferRef&, double)> verticalFace;
  std::function<bool()> forcedLowPower;
  // Hands the person matte the engine's low-power state at each drawing tick
  // and returns its average time a picture (ms, 0 when no camera is matted),
  // for the timing log.
  std::function<double(bool lowPower)> personMatte;
  // How often to render the tall picture while no live output needs it, asked
  // each tick with its time: 0 none, n every n-th tick; absent: none.
  std::function<int(double)> verticalCadence;
  // The 9:16 form of a scene at a time, for the vertical output and the
  // editor's tall picture; absent: the editor has no tall picture.
  std::function<std::optional<StudioScene>(const StudioScene&, double)> verticalLayout;
  // Frames the network dropped, over every publisher; absent: not reported.
  std::function<std::optional<int64_t>()> networkDropped;
  // The glows behind monitors: whether one is on screen, and where the
  // program's 48-pixel-wide average goes (every 0.4 s of frames) while one is.
  std::function<bool()> ambientWanted;
  std::function<void(const PixelBuffer&)> ambient;
  // The members still empty, for the start-up wiring check.
  QStringList unset() const {
    return unsetNames({{"audio", bool(audio)},
                       {"pageShown", bool(pageShown)},
                       {"programFace", bool(programFace)},
                       {"programPicture", bool(programPicture)},
                       {"verticalFace", bool(verticalFace)},
                       {"forcedLowPower", bool(forcedLowPower)},
                       {"personMatte", bool(personMatte)},
                       {"verticalCadence", bool(verticalCadence)},
                       {"verticalLayout", bool(verticalLayout)},
                       {"networkDropped", bool(networkDropped)},
                       {"ambientWanted", bool(ambientWanted)},
                       {"ambient", bool(ambient)}});
  }
};

class FrameStore;

// The tall layout without a face finder: the automatic derivation with each
// picture's real shape from `store`; cameras stay cropped about their centre
// and no face zones are known. The studio installs the face-following one.
std::function<std::optional<StudioScene>(const StudioScene&, double)> leastVerticalLayout(FrameStore& store);

}  // namespace pellavo
