#pragma once
// Draws one scene for one moment: the background, then every shown layer in
// list order, from the newest pictures in the frame store. Beside the picture
// it can build a quad plan for the frame engine, and with lazy drawing it only
// records the picture's steps, to be replayed when somebody asks for them.
//
// A renderer is long-lived and keeps caches between frames (baked pieces,
// matte and lens results, keys) so that an unchanged scene costs almost
// nothing. One owner, one thread at a time, no locks of its own.
//
// Output geometry: pixels with the origin at the bottom left; a scene frame's
// y = (1 − frame.y − frame.h) × height. The size unit of layer drawing is
// min(width, height) / 1080.

#include "platform/picture/Picture.h"
#include "platform/picture/PictureRenderer.h"
#include "engine/compositor/Quad.h"
#include "engine/model/StudioScene.h"
#include "engine/renderer/RendererServices.h"
#include "engine/renderer/TextCache.h"
#include "support/WorkCounters.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

class QImage;

namespace pellavo {

class SceneRenderer {
 public:
  // PELLAVO_RESIDENT: which kinds of picture get resident textures.
  struct ResidentMode {
    bool pieces = true;
    bool bitmaps = true;
    bool operator==(const ResidentMode&) const = default;
  };
  static ResidentMode residentModeFor(std::optional<std::string_view> value);
  static ResidentMode residentMode();
  // Replaces the once-read switch (tests).
  static void setResidentModeForTesting(std::optional<ResidentMode> mode);
  // PELLAVO_LAZYCI is not "off" / PELLAVO_PLANDEBUG is present; read once.
  static bool lazyEnabled();
  static bool planDebug();
  static void setPlanDebugForTesting(std::optional<bool> on);
  static void setLazyEnabledForTesting(std::optional<bool> on);

  struct Piece {
    Picture picture;
    double used = 0;
    QuadTextureRef texture;
    PointF origin;
  };
  struct PlanMedia {
    Quad::Source source;
    double width = 0;
    double height = 0;
    Layer::Fit fit = Layer::Fit::fill;
  };
  struct DeferredOps {
    std::vector<std::function<void()>> list;
  };
  // An entry of a pending static run.
  struct LayerPart {
    Layer layer;
    RectF rect;
  };
  struct ImagePart {
    Picture picture;
    std::optional<Picture> under;
  };
  using Part = std::variant<LayerPart, ImagePart>;

  // The per-frame state shared by the driver, layer drawing and deferred steps.
  struct Frame {
    Picture canvas;
    std::optional<std::vector<Quad>> plan;
    bool lazy = false;
    std::shared_ptr<DeferredOps> ops;
    std::vector<Part> runEntries;
    QString runKey;
    int runCount = 0;
    std::optional<std::array<float, 4>> solid;
    std::optional<Picture> piecePicture;
    // The keys of everything drawn before the pending run, while the whole
    // scene can still have one; none once a layer without a key was drawn.
    std::optional<QString> sceneKey;
    bool grain = false;
  };

  // Draws with its own copy of `services`; a member left empty draws what the defaults draw.
  explicit SceneRenderer(RendererServices services);
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // --- The frame.
  // Renders into (0, 0, width, height). Returns the finished picture, or for a
  // lazy frame the shared empty picture (see lastMaterialize).
  Picture render(const StudioScene& scene, bool placeholders, double width, double height, double time);
  void clearSourcesUsed() {
    sourcesUsed.clear();
    clipsShown.clear();
  }
  void endFrame();

  // --- Frame helpers.
  void planMiss(const QString& reason);
  void runDeferred(Frame& frame);
  void dropPlan(Frame& frame);

  // --- Pieces and resident textures.
  Picture bakePiece(const QString& key, const Picture& picture);
  std::optional<Picture> makePiece(const QString& key, const std::function<std::optional<Picture>()>& maker);
  std::optional<Picture> placedPiece(const QString& key, const Picture& picture, const RectF& rect);
  struct PieceTexture {
    QuadTextureRef texture;
    PointF origin;
  };
  std::optional<PieceTexture> pieceTexture(const Picture& picture) const;
  static QuadTextureRef residentTexture(const PixelBufferRef& buffer);
  static Picture ciImageFromImage(const QImage& bitmap);
  static std::optional<Picture> bitmapTexture(const QImage& bitmap);
  // The resident texture behind a picture made by bitmapTexture.
  static QuadTextureRef textureOfBitmapPicture(const Picture& picture);
  void housekeep(double now);

  // --- Backgrounds.
  Picture backgroundImage(const Background& background, const RectF& rect, double time);
  std::optional<QString> backgroundKey(const Background& background, const RectF& rect);
  static Picture placeImage(const Picture& picture, bool fit, const RectF& rect);

  // --- Layers.
  std::optional<QString> staticKey(const Layer& layer, const RectF& rect, double scale);
  // The key of a plain camera or screen layer: its settings, rectangle and the
  // serial of the source's newest picture (none: no picture).
  std::optional<QString> sourceKey(const Layer& layer, const RectF& rect, double scale);
  struct Finished {
    std::optional<Picture> picture;
    std::optional<Picture> shadow;
  };
  Finished layerImage(const Layer& layer, const RectF& rect, double scale);
  std::optional<Picture> layerContent(const Layer& layer, const RectF& rect, double scale, double time);
  // The work counter of a layer's drawing in frames of this size: its content
  // made or its quads handed to the frame engine.
  work::Part& layerWork(const Layer& layer) const;
  void drawLayer(const Layer& layer, bool planFlag, const RectF& rect, double scale, double time, double age,
                 double width, double height, Frame& frame);
  void flushRun(Frame& frame, double scale, double width, double height);
  std::optional<std::vector<Quad>> mediaQuads(const Layer& layer, const RectF& rect, double scale, double motionTime,
                                              double width, double height, double time);
  // mediaQuads without the work counter.
  std::optional<std::vector<Quad>> quadsOfMedia(const Layer& layer, const RectF& rect, double scale, double motionTime,
                                                double width, double height, double time);
  struct BakedLook {
    PixelBufferRef buffer;
    PointF origin;
    double width = 0;
    double height = 0;
  };
  std::optional<BakedLook> bakedLook(const QUuid& layerID, const QString& lookID, double amount, const Picture& picture,
                                     uint64_t sourceIdentity, double time);
  QString stillKey(const Layer& layer, const QString& path, const RectF& rect);
  static Picture crop(const Picture& picture, const NRect& rect);
  static Picture fittedStill(const Picture& picture, const Layer& layer, const RectF& rect);
  std::optional<Picture> mattedFrame(const QString& sourceID, const PixelBufferRef& camera, const PixelBufferRef& mask,
                                     Layer::Backdrop mode, bool refined, const RectF& region, bool usePlate);

  // --- Shapes, frames and shadows.
  static Picture roundedFill(const ShapeStyle& style, const RectF& rect, double radius);
  static Picture roundedMask(const Picture& picture, const RectF& rect, double radius);
  static Picture layerFrame(const Picture& picture, const Layer& layer, const RectF& rect, double scale);
  static Picture shadowImage(const Layer& layer, const RectF& rect, double scale, double radius);
  Picture layerShadow(const Layer& layer, const RectF& rect, double scale);
  static Picture composeOver(const std::optional<Picture>& shadow, const Picture& picture, const Picture& canvas);

  // --- Paths.
  struct PathKind {
    bool remote = false;
    bool video = false;
    bool gif = false;
  };
  PathKind pathKind(const QString& path);
  std::optional<QString> stillPath(const QString& path);
  std::optional<Picture> imageForPath(const QString& path);

  // The rendering context of baking and materialising: the owner's when set,
  // else the shared sRGB context.
  std::shared_ptr<PictureRenderer> context() const;
  // The number text of cache keys: shortest round trip, integral values with ".0".
  static QString keyNumber(double value);

  // --- State. Owners set the inputs; tests read the caches.
  RendererServices services;
  std::unique_ptr<ChatLayerDraw> chat;
  std::unique_ptr<CaptionLayerDraw> caption;
  // A replay's chat and captions: the lines and the snapshot in force at a
  // media time (none: live).
  std::function<std::optional<std::vector<TakeFormat::Chat>>(double)> recordedChat;
  std::function<std::optional<CaptionSnapshot>(double)> recordedCaption;
  std::unique_ptr<KitBackgroundRuntime> backgrounds;
  std::array<std::unique_ptr<LayerContentProvider>, 11> content;  // by LayerKind case index
  std::shared_ptr<PictureRenderer> ownContext;  // the owner's context, optional

  int64_t frameCount = 0;
  // The size of the frame being drawn, as the work counters name it ("1920×1080").
  QString workSize;
  bool placeholders = false;
  struct Seen {
    double first = 0;
    double last = 0;
  };
  QHash<QUuid, Seen> seen;
  std::optional<double> motionClock;
  std::function<PixelBufferRef(const QString&)> sourceFrames;
  bool trackSources = false;
  QHash<QString, PixelBufferRef> sourcesUsed;
  // The time in the file of each video the last render showed as it played,
  // by path (filled only with trackSources): what a take logs of its clips.
  QHash<QString, double> clipsShown;
  // A replay of a take's frame: its videos are read frame-exact at the file
  // time the take logged for the path, or at the media time where it logged
  // none. Absent on the live path.
  std::optional<QHash<QString, double>> replayedClips;
  // Bake a piece the first time it is seen. A live program confirms a piece
  // in a second frame soon after (content that changes every frame is never
  // baked), but a renderer that draws at its caller's pace (a seek, an
  // export) would then take the piece's road or the plain one by how long its
  // caller took between frames, and the two roads differ in the last bits.
  bool bakeAtOnce = false;
  std::optional<QString> isolation;
  bool fastMatte = false;
  bool still = false;
  std::optional<double> playSince;
  double mediaTime = 0;
  int64_t fontGeneration = 0;
  // The wall clock of clock layers (tests replace it).
  std::function<QDateTime()> wallClock;

  QSet<QUuid> matted;
  struct MatteEntry {
    QString key;
    Picture picture;
  };
  QHash<QString, MatteEntry> matteCache;
  QHash<QString, double> plateChecked;
  QHash<QString, double> noiseChecked;
  QHash<QString, float> cameraNoise;
  QHash<QString, int> sourceHeight;
  // One pool per source, made again when the source's picture size changes.
  QHash<QString, std::shared_ptr<PixelBufferPool>> mattePools;
  QHash<QString, MatteEntry> lensCache;

  QHash<QString, Piece> pieces;
  QHash<QString, double> pieceCandidates;
  double pieceClock = 0;
  int64_t bakes = 0;       // pieces baked since construction
  int64_t pieceHits = 0;   // piece lookups answered from the cache

  AudioBands audio;
  bool lowPower = false;

  std::optional<QString> staticSceneKey;
  bool wantsPlan = false;
  std::optional<QuadPlan> lastPlan;
  bool lazyCI = false;
  std::function<Picture()> lastMaterialize;
  int64_t generation = 0;
  std::shared_ptr<DeferredOps> deferredOps;
  std::optional<PlanMedia> planMedia;
  QHash<QString, double> planDebugSeen;

  // Looks baked for the quad path.
  struct LookKey {
    uint64_t source = 0;  // buffer serial or picture id
    double x = 0, y = 0, w = 0, h = 0;
    QString look;
    double amount = 0;
    bool lowPower = false;
    int64_t tick = 0;
    bool operator==(const LookKey&) const = default;
  };
  struct LookEntry {
    LookKey key;
    PixelBufferRef buffer;
    PointF origin;
    double width = 0, height = 0;
  };
  QHash<QString, LookEntry> lookBaked;  // slot: layer id | w | h
  QHash<QString, std::shared_ptr<PixelBufferPool>> lookPools;  // w x h
  struct StillSlot {
    QUuid id;
    QString path;
    RectF rect;
    NRect crop;
    Layer::Fit fit = Layer::Fit::fill;
    bool operator==(const StillSlot&) const = default;
  };
  struct StillSlotHash {
    size_t operator()(const StillSlot& s) const;
  };
  std::unordered_map<StillSlot, QString, StillSlotHash> stillKeys;
  struct LayerKeyEntry {
    Layer layer;
    RectF rect;
    double scale = 0;
    int64_t gen = 0;
    QString base;
  };
  // A layer's slot: its id and the size it is drawn at. Kept as values, not
  // as text, since every static layer looks its slot up on every frame.
  struct LayerSlot {
    QUuid id;
    double width = 0, height = 0;
    bool operator==(const LayerSlot&) const = default;
  };
  struct LayerSlotHash {
    size_t operator()(const LayerSlot& s) const;
  };
  std::unordered_map<LayerSlot, LayerKeyEntry, LayerSlotHash> layerKeys;
  struct BackgroundKeyEntry {
    Background background;
    double width = 0, height = 0;
    std::optional<QString> key;
  };
  std::vector<BackgroundKeyEntry> bgKeys;
  std::vector<BackgroundKeyEntry> bgMemo;
  QHash<QString, std::optional<QString>> stillCache;
  QHash<QString, PathKind> pathKinds;

  // Drawn text (text blocks, ticker strips, settled metrics), emptied when
  // the fonts change and aged by housekeep.
  TextCache textCache;
  // The count-up of each metric layer.
  struct MState {
    double from = 0;
    double to = 0;
    double at = 0;
    double delta = 0;
  };
  QHash<QUuid, MState> mstate;

  static const Picture& emptyImage();

 private:
  Picture materialize(int64_t gen, bool framePlaceholders, double frameMediaTime, bool frameStill,
                      std::optional<double> framePlaySince, std::optional<double> frameMotionClock,
                      std::shared_ptr<Frame> frame, const RectF& rect);
  PixelBufferRef sourceBuffer(const QString& id);
  std::optional<Picture> sourceContent(const Layer& layer, const QString& id, const RectF& rect, double time);
  std::optional<Picture> imageContent(const Layer& layer, const QString& path, const RectF& rect, double time);
  std::optional<Picture> threeContent(const Layer& layer, const ThreeBox& box, const RectF& rect, double scale,
                                      double time);
  void addMediaQuads(const Layer& layer, const RectF& rect, const RectF& visible, double scale,
                     const std::optional<Picture>& shadow, const AffineTransform& motion, double opacity,
                     bool infinite, const PlanMedia& media, Frame& frame, double width, double height);
  QString planMissMessage(const Layer& layer, double width, double height, bool media, bool cut) const;
  QString layerKeyBase(const Layer& layer, const RectF& rect, double scale);
  // A caption layer's finished picture while its words stand still (no
  // fade, roll or glide, no motion of the layer, no shadow), drawn once per
  // set of words and kept, one per layer; none while they move.
  struct KeptCaption {
    QString key;
    Picture piece;
    PieceTexture texture;
  };
  QHash<QUuid, KeptCaption> keptCaptions;
  const KeptCaption* standingCaption(const Layer& layer, const RectF& rect, double scale, bool moving, bool shadowed,
                                     double opacity, const Picture& picture);

  // The materialising function while it runs: it clears lastMaterialize,
  // which must not destroy the closure it is running in.
  std::function<Picture()> retiredMaterialize_;
};

}  // namespace pellavo
