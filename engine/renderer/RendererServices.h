#pragma once
// What the scene renderer uses of the subsystems around it: the audio bands,
// chat and caption drawing, person mattes, lenses, looks, kit backgrounds, 3D
// frames, live data and pictures from paths. Each is one small interface with
// a default that has nothing to offer; the subsystem that owns the service
// installs its implementation in the set the studio's models hold, which
// whatever makes a renderer hands it (labs and tests make a set of their own).
//
// A service with nothing to offer makes the renderer draw nothing for that
// layer (or leave the picture unchanged, where the layer's own picture is the
// natural fallback) and log nothing: these calls sit on the frame path.
//
// Where drawn content plugs in: text, ticker, clock, list and metric layers
// through RendererServices::makeContent (one provider per kind and renderer);
// pictures named by paths, placeholder symbols, clock texts and the font
// generation through PathPictures; layer looks and shaders through
// LayerLooks; animated and shader backgrounds through KitBackgroundRuntime.

#include "support/UnsetNames.h"
#include "platform/picture/Picture.h"
#include "engine/model/values/CaptionSnapshot.h"
#include "engine/model/values/MatteSettings.h"
#include "engine/model/StudioScene.h"
#include "output/takes/TakeFormat.h"

#include <QDateTime>
#include <QString>
#include <QUuid>
#include <QVariant>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <typeinfo>
#include <vector>

class QImage;

namespace pellavo {

class SceneRenderer;
class FrameStore;

// The latest sound analysis handed to the renderer by its owner.
struct AudioBands {
  std::array<float, 4> b{0, 0, 0, 0};
  float level = 0;
  float onset = 0;
  std::vector<float> spectrum = std::vector<float>(48, 0.0f);
};

// Draws chat layers; `recorded` is the chat a replay gives for the frame's
// time, none on air (the live chat is read then). `settledKey` identifies the
// drawn chat exactly while it does not change from frame to frame, and is
// none while it does.
class ChatLayerDraw {
 public:
  virtual ~ChatLayerDraw() = default;
  virtual std::optional<Picture> render(const Layer&, const ChatBox&, bool /*placeholders*/,
                                        const std::optional<std::vector<TakeFormat::Chat>>& /*recorded*/, const RectF&,
                                        double /*scale*/, double /*time*/) {
    return std::nullopt;
  }
  virtual std::optional<QString> settledKey() const { return std::nullopt; }
};

// Draws caption layers; `recorded` is the snapshot a replay gives for the
// frame's time, none on air (the live feed is read then). `settledKey`, as the
// chat's, identifies the last drawn caption exactly while its words stand and
// nothing of it moves, and is none while it does.
class CaptionLayerDraw {
 public:
  virtual ~CaptionLayerDraw() = default;
  virtual std::optional<Picture> render(const Layer&, const CaptionBox&, bool /*placeholders*/,
                                        const std::optional<CaptionSnapshot>& /*recorded*/, const RectF&,
                                        double /*scale*/, double /*time*/) {
    return std::nullopt;
  }
  virtual std::optional<QString> settledKey() const { return std::nullopt; }
};

// Frames of 3D layers: a picture and, when the host drew it into one, a
// resident texture of the same frame (see QuadTexture).
class ThreeFrameSource {
 public:
  struct Frame {
    Picture picture;
    PixelBufferRef texturePixels;  // optional
  };
  virtual ~ThreeFrameSource() = default;
  virtual std::optional<Frame> frame(const QString& /*layerID*/, const ThreeBox&, const AudioBands&, double /*width*/,
                                     double /*height*/, double /*scale*/, double /*time*/, bool /*live*/) {
    return std::nullopt;
  }
};

// Person segmentation: the newest finished mask of a source.
struct PersonMatteResult {
  PixelBufferRef frame;  // the camera picture the mask was computed from
  PixelBufferRef mask;
  double time = 0;
  double frameTime = 0;
  RectF region{0, 0, 1, 1};  // normalised to the picture
  bool refined = false;
};

class PersonMatte {
 public:
  enum class Quality { fast, balanced, best };
  virtual ~PersonMatte() = default;
  // Records the wish and answers the newest finished result, if any.
  virtual std::optional<PersonMatteResult> mask(const QString& /*sourceID*/, const MatteSettings&) {
    return std::nullopt;
  }
  // Computes the mask of `buffer` now, with the worker named by `workerKey`.
  virtual std::optional<PersonMatteResult> isolatedMask(const QString& /*workerKey*/, Quality, const PixelBufferRef&,
                                                        const MatteSettings&) {
    return std::nullopt;
  }
};

// A learned picture of the empty room behind a camera.
struct MattePlate {
  Picture picture;
  float noise = 0;
  int width = 0;
  int height = 0;
};

class MattePlates {
 public:
  virtual ~MattePlates() = default;
  virtual std::optional<MattePlate> plate(const QString& /*sourceID*/) { return std::nullopt; }
  virtual int64_t generation() const { return 0; }
  virtual void reportDifference(const QString& /*sourceID*/, double /*fraction*/) {}
};

// The picture operations of background removal. The defaults are plain
// compositing through the mask, without edge refinement.
class MatteEdge {
 public:
  virtual ~MatteEdge() = default;
  // The mask as a picture over the camera picture's extent.
  virtual std::optional<Picture> refine(const PixelBufferRef& mask, const Picture& camera, bool refined,
                                        const RectF& region);
  virtual Picture cutOut(const Picture& camera, const Picture& mask);
  virtual Picture blurBackdrop(const Picture& camera, const Picture& mask);
  // A picture whose red component estimates the local sensor noise.
  virtual std::optional<Picture> noise(const Picture& /*camera*/) { return std::nullopt; }
  struct Gate {
    Picture mask;
    Picture difference;  // average red / average green = fraction of the room that differs
  };
  virtual std::optional<Gate> plateGate(const Picture& /*mask*/, const Picture& /*camera*/, const Picture& /*plate*/,
                                        float /*plateNoise*/) {
    return std::nullopt;
  }
  // Finishing of cut-out people (grain, light matching and wrapping, shadow).
  virtual Picture filmGrain(const Picture& picture, double /*amount*/, int /*seed*/) { return picture; }
  virtual Picture lightMatch(const Picture& person, const Picture& /*background*/, double /*strength*/) {
    return person;
  }
  virtual Picture lightWrap(const Picture& person, const Picture& /*background*/, double /*scale*/) { return person; }
  virtual std::optional<Picture> cutoutShadow(const Picture& /*person*/, double /*scale*/, double /*opacity*/) {
    return std::nullopt;
  }
};

// Camera lenses from kits. None resolves until the kit runtimes exist.
class LayerLenses {
 public:
  virtual ~LayerLenses() = default;
  // The lens picture, or none when the lens id resolves to nothing.
  virtual std::optional<Picture> apply(const QString& /*lensID*/, const Picture& /*camera*/,
                                       const std::optional<Picture>& /*mask*/, const QString& /*sourceKey*/,
                                       const PixelBufferRef& /*sourceBuffer*/, double /*time*/, double /*amount*/) {
    return std::nullopt;
  }
};

// Colour looks, layer shaders and kit backgrounds.
class LayerLooks {
 public:
  virtual ~LayerLooks() = default;
  // Whether a look id is known (an unknown look leaves pictures unchanged).
  virtual bool hasLook(const QString& /*lookID*/) { return false; }
  virtual Picture applyLook(const Picture& picture, const QString& /*lookID*/, bool /*lowPower*/, double /*amount*/,
                            double /*time*/) {
    return picture;
  }
  // The layer's look and shader applied to its placed content, in the
  // frame's power mode and with the level of the sound heard (0 … 1).
  virtual Picture finish(const Picture& picture, const Layer&, const RectF& /*rect*/, double /*time*/,
                         bool /*lowPower*/, float /*audioLevel*/) {
    return picture;
  }
};

class KitBackgroundRuntime {
 public:
  struct Encoded {
    Picture picture;
    PixelBufferRef texturePixels;
    RectF rect;
    std::array<float, 4> ground{0, 0, 0, 1};
  };
  virtual ~KitBackgroundRuntime() = default;
  // The renderer's motion clock, set before each render: animated kit
  // backgrounds follow it when the renderer draws frame-exact.
  std::optional<double> motionClock;
  // Animated and shader backgrounds; none leaves the background colour.
  virtual std::optional<Picture> render(const Background&, const RectF&, double /*time*/, const AudioBands&,
                                        bool /*lowPower*/) {
    return std::nullopt;
  }
  virtual std::optional<Encoded> encoded() const { return std::nullopt; }
  virtual void sweep() {}
};

// Live data values and the pictures that paths name.
class LiveData {
 public:
  virtual ~LiveData() = default;
  // Replaces "{{path}}" and "{{path|format}}" tokens; "{{#}}" is the row
  // number from 1; a value that is not there shows "—".
  virtual QString fillDataTemplate(const QString& text, const QString& basePath, int row);
  // The value at a data path ("scores.3.name"); none when there is none.
  virtual std::optional<QVariant> value(const QString& /*path*/) { return std::nullopt; }
  // The number of rows of the list at a data path.
  virtual int64_t count(const QString& /*path*/) { return 0; }
  // Takes out the pending test bump of a metric layer.
  virtual std::optional<double> takeBump(const QUuid& /*layerID*/) { return std::nullopt; }
};

// A path with data tokens filled so that outside data cannot choose what it
// names: a substituted value holding "/", "\\", "..", ":" or a control
// character is refused; a local template must begin with an absolute folder;
// a web template must be https with its host written out before the first
// token, and its values are percent-encoded. None when refused.
std::optional<QString> fillPathTemplate(LiveData& data, const QString& path);

class PathPictures {
 public:
  virtual ~PathPictures() = default;
  // The picture a path names for this frame (still file, web picture, video
  // or GIF frame); none while it is not available.
  virtual std::optional<Picture> imageForPath(SceneRenderer&, const QString& path);
  // A system symbol tinted 40 % white; none when unknown.
  virtual std::optional<Picture> symbolImage(const QString& /*name*/, double /*size*/) { return std::nullopt; }
  // The clock text of `pattern` for a wall-clock date.
  virtual QString clockText(const QString& pattern, const QDateTime& date);
  // Changes whenever fonts are added or removed.
  virtual int64_t fontGeneration() const { return 0; }
};

// The content of one kind of drawn layer (text, ticker, clock, list, metric).
// Each renderer makes its own provider of each kind, so a provider may keep
// caches (text pictures) without locks; they belong to the renderer's thread.
class LayerContentProvider {
 public:
  virtual ~LayerContentProvider() = default;
  // The picture of the layer's content inside `rect` (output pixels, origin
  // bottom left), or none to draw nothing this frame.
  virtual std::optional<Picture> content(SceneRenderer&, const Layer&, const RectF& rect, double scale,
                                         double time) = 0;
  // The renderer's periodic cache housekeeping (every 300 frames), with the
  // render time; also the moment to empty caches built with an older
  // SceneRenderer::fontGeneration.
  virtual void housekeep(SceneRenderer&, double /*now*/) {}
};

struct RendererServices {
  // Where the sources' newest pictures are read; none: no source has a picture.
  FrameStore* frames = nullptr;
  // Drawing states that belong to one renderer are made per renderer.
  std::function<std::unique_ptr<ChatLayerDraw>()> makeChat;
  std::function<std::unique_ptr<CaptionLayerDraw>()> makeCaption;
  std::function<std::unique_ptr<KitBackgroundRuntime>()> makeBackgrounds;
  std::shared_ptr<ThreeFrameSource> three;
  std::shared_ptr<PersonMatte> personMatte;
  std::shared_ptr<MattePlates> plates;
  std::shared_ptr<MatteEdge> matteEdge;
  std::shared_ptr<LayerLenses> lenses;
  std::shared_ptr<LayerLooks> looks;
  std::shared_ptr<LiveData> liveData;
  std::shared_ptr<PathPictures> paths;
  // Indexed by LayerKind's case index; an empty slot draws the kind's
  // built-in content (sources, images, shapes, chat, captions, 3D) or nothing.
  std::array<std::function<std::unique_ptr<LayerContentProvider>()>, 11> makeContent;

  // Every service at its default.
  static RendererServices defaults();
  // Whether `make` makes something beyond the base form `Base`.
  template <typename Base, typename Make>
  static bool makesMoreThan(const Make& make) {
    if (!make) return false;
    const auto made = make();
    return made && typeid(*made) != typeid(Base);
  }
  // Whether `service` is more than the base form `Base` that the defaults hold.
  template <typename Base>
  static bool isMoreThan(const std::shared_ptr<Base>& service) {
    return service && typeid(*service) != typeid(Base);
  }
  // The members still empty, for the start-up wiring check.
  QStringList unset() const {
    // The base forms the defaults hold draw nothing (or only what needs no
    // studio): a member still holding one is unset. The looks are always the
    // kit shader wrapper's, around whichever looks it was given.
    return unsetNames({{"makeChat", makesMoreThan<ChatLayerDraw>(makeChat)},
                       {"makeCaption", makesMoreThan<CaptionLayerDraw>(makeCaption)},
                       {"makeBackgrounds", makesMoreThan<KitBackgroundRuntime>(makeBackgrounds)},
                       {"three", isMoreThan(three)},
                       {"personMatte", isMoreThan(personMatte)},
                       {"plates", isMoreThan(plates)},
                       {"matteEdge", isMoreThan(matteEdge)},
                       {"lenses", isMoreThan(lenses)},
                       {"looks", bool(looks)},
                       {"liveData", isMoreThan(liveData)},
                       {"paths", isMoreThan(paths)}});
  }
};

}  // namespace pellavo
