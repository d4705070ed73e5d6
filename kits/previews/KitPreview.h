#pragma once
// Offscreen pictures of kits for authors and the store: scene stills and
// motion strips over placeholder sources, effect shader previews with their
// cost, contact sheets and JPEG pictures, and H.264 MP4 clips of frame lists.
//
// Previews draw with the scene renderer of the KitPreviews they are handed
// and share the placeholder entries of the frame store and the placeholder
// caches. Every public entry point takes the one process-wide recursive
// previewLock(), so previews from the main thread and from background work
// never interleave.

#include "support/UnsetNames.h"
#include "kits/lens/LensTrack.h"
#include "kits/library/KitKind.h"
#include "kits/library/KitKindPreview.h"
#include "kits/library/KitManifest.h"
#include "kits/moments/Moment.h"
#include "kits/scenes/KitScene.h"
#include "kits/scenes/KitSceneServices.h"
#include "engine/livedata/LiveSnapshot.h"
#include "platforms/chatmessage/ChatMessage.h"
#include "platform/picture/Picture.h"
#include "engine/model/StudioScene.h"
#include "engine/model/values/KitMore.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace pellavo {

class CanvasScript;
struct AlertItem;
struct ChatLookItem;
class KitReport;
struct PageItem;
class KitShader;
class FrameStore;
class PictureRenderer;
class SceneRenderer;
struct RendererServices;
struct KitTransitionFrame;
struct KitTransitionItem;

std::recursive_mutex& previewLock();

// What previews use of trackers and drawings that live elsewhere: a member
// of the kit previews (KitPreviews), which the wiring fills. An empty function
// gives the default record.
struct KitPreviewServices {
  // The tracked face and hands of a still picture.
  std::function<std::optional<KitMore>(const PixelBufferRef&, const std::vector<KitMore::Point>& previous)> bodyMore;
  // A lens tracker run once over a still picture.
  std::function<LensTrack::Result(const PixelBufferRef&, const LensTrack::Wants&,
                                  const std::vector<KitMore::Point>& previous)>
      lensTrack;
  // The person mask of a picture over a rectangle.
  std::function<std::optional<Picture>(const PixelBuffer&, const RectF&)> lensMask;
  // A moment's pose drawn over a frame by the moment engine; unset, the frame as it is.
  struct MomentDraw {
    const Moment* moment = nullptr;
    Moment::Pose pose;
    double time = 0;   // seconds since the moment started
    double level = 1;  // 0…1
    QPointF focus;     // fractions of the frame, origin at the bottom left
    QSizeF size;
    std::optional<QString> text;
    std::vector<float> values;
  };
  std::function<Picture(const MomentDraw&, const Picture& frame, int width, int height)> drawMoment;
  // A moment's sheet of eight frames (the chat area draws it); unset, none.
  std::function<std::optional<QByteArray>(const Moment&)> momentSheet;
  // What the chat area draws of chat looks and alerts, for callers that hold
  // the parsed item rather than an installed one; unset, nothing.
  std::function<QList<ChatMessage>()> chatSamples;  // the sample chat, in the app's language
  std::function<std::vector<CaptionedPicture>(const ChatLookItem&)> chatSheet;
  std::function<std::vector<CaptionedPicture>(const AlertItem&)> alertSheet;
  // Milliseconds a 1080p frame of a busy chat costs with the look.
  std::function<double(const ChatLookItem&)> busyChatCost;
  // A page kit's sheet, played through the page view on the sample data; unset, none.
  std::function<std::vector<CaptionedPicture>(const PageItem&)> pageSheet;
  // What the previews' scene renderer draws with, and the person matte the stand-ins are cut out
  // with; it outlives every preview. Unset, only the layers that need no other subsystem are drawn.
  const RendererServices* scenes = nullptr;
  // The members still empty, for the start-up wiring check.
  QStringList unset() const {
    return unsetNames({{"bodyMore", bool(bodyMore)},
                       {"lensTrack", bool(lensTrack)},
                       {"lensMask", bool(lensMask)},
                       {"drawMoment", bool(drawMoment)},
                       {"momentSheet", bool(momentSheet)},
                       {"chatSamples", bool(chatSamples)},
                       {"chatSheet", bool(chatSheet)},
                       {"alertSheet", bool(alertSheet)},
                       {"busyChatCost", bool(busyChatCost)},
                       {"pageSheet", bool(pageSheet)},
                       {"scenes", scenes != nullptr}});
  }
};

// The kit previews' own state: one per studio (StudioModels), per headless
// mode that draws without one and per test, handed by reference to whatever
// draws a kit preview.
struct KitPreviews {
  KitPreviews();
  ~KitPreviews();
  KitPreviews(const KitPreviews&) = delete;
  KitPreviews& operator=(const KitPreviews&) = delete;

  // The scene renderer every preview draws with, made on first use (under
  // previewLock()), once the wiring has filled the renderer's services.
  SceneRenderer& renderer() const;
  // Where that renderer reads the sources' pictures and the stand-ins put theirs: the store of the
  // renderer's services, or without one a store of the previews' own.
  FrameStore& frames() const;

  // The checks of the scenes previews read (KitBinding::checks); the wiring fills them.
  KitSceneServices scenes;
  // The trackers and drawings above the previews; the wiring fills them.
  KitPreviewServices services;
  // The live values the previews' renderer draws with, where the headless kit
  // modes that render put their samples: the data sources', which the wiring
  // hands with `services.scenes`; unwired, values of the previews' own, which
  // no renderer reads.
  std::shared_ptr<LiveSnapshot> values = std::make_shared<LiveSnapshot>();
  // What the kit tool server sets for the next preview: the setting values
  // shown instead of the stored ones, and where placeholder hands are drawn
  // (uv, origin at the top left). Read and written under previewLock().
  QJsonObject settings;
  std::vector<KitMore::Point> hands;
  // Each kind's sheets, pictures, clips and cost by item type (the kind
  // table's and "scene"), filled by the areas that draw them.
  std::map<QString, KitPreviewKind> kinds;
  // The previews of an item type; none for a type nothing draws.
  const KitPreviewKind* kind(const QString& type) const;

 private:
  mutable std::unique_ptr<FrameStore> ownFrames_;
  mutable std::unique_ptr<SceneRenderer> renderer_;
};

// The scene kind's promotional shot and store clip; its scenes are read with
// `previews`' checks and drawn with `previews`, which must outlive them.
KitPreviewKind scenePreviews(const KitPreviews& previews);
// An item's sheet as one JPEG, as its kind in `previews` draws it: its own
// picture, else the contact sheet of its captioned frames; none for a kind without a sheet.
std::optional<QByteArray> kitItemSheet(const KitPreviews& previews, const KitManifest::Item& item,
                                       const QString& folder);
// The JSON of an item's document inside the package folder; none when it
// cannot be read or its path leads outside the folder.
std::optional<QJsonValue> kitItemDocument(const KitManifest::Item& item, const QString& folder);

// A page kit's chat line.
struct PageMessage {
  QString id;
  QString author;
  QString text;
  std::optional<QString> avatar;
  bool owner = false;
  QDateTime time;
  QString handle;
  bool verified = false;
  std::optional<QString> color;
  double at = 0;
  bool operator==(const PageMessage&) const = default;

  // The i-th sample line of page previews; `authors` must not be empty.
  static PageMessage sample(int i, const QString& text, const QStringList& authors);
};

// The binding of every preview (KitBinding.placeholders, also known as
// KitBinding.preview): slots to placeholder sources, assets inside the
// package folder when it is known, the previews' scene checks.
KitBinding placeholderBinding(const KitPreviews& previews, const std::optional<QString>& home = std::nullopt);

// A JSON number (true and false count as 1 and 0); none for anything else.
std::optional<double> jsonNumber(const QJsonObject& object, const QString& key);

struct KitSceneTimes {
  std::array<double, 4> times{};
  double hero = 0;
  bool operator==(const KitSceneTimes&) const = default;
};

struct KitShaderPreview {
  std::optional<QByteArray> jpeg;
  double cost = 0;  // milliseconds of one 1920 × 1080 frame
};

struct KitLensInput {
  QImage camera;
  LensTrack::Result result;
  std::optional<Picture> mask;
};

// A transition's store clip: its rest on each camera and its seconds, cut so
// the clip, there and back, lasts at most 5.8 s.
struct KitTransitionClipPlan {
  double rest = 0.35;
  double seconds = 0;
  double length = 0;
};

// How an item kind's store clip runs its last frames into its first: a
// crossfade folds the tail over the head (n frames shorter), a fade dissolves
// the last n frames towards the first (same length). Either leaves a clip of
// at most 2n frames as it is.
struct KitClipSeam {
  enum class Way { none, crossfade, fade };
  Way way = Way::none;
  int frames = 0;
  bool operator==(const KitClipSeam&) const = default;
};

struct KitClipSettings {
  int bitRate = 2'400'000;  // bits a second, the average
  int keyInterval = 0;  // frames; 0 leaves it to the codec
  bool colorTags = false;
  int width = 960;
  int height = 540;
  int fps = 24;
};

class KitPreview {
 public:
  // --- Shared values.
  static std::shared_ptr<PictureRenderer> srgb();
  // The framing of portrait previews: always the whole camera picture.
  static NRect fullFraming(const QString& source, double aspect, double time);
  static QString handsText(const std::vector<KitMore::Point>& hands);
  static bool isMovingImageName(const QString& path);
  // The render time of clock-driven previews: the media clock plus 90 s.
  static double renderTime();

  // --- Utilities.
  static const QImage& backdrop();
  static bool scriptFailure(const QString& label, CanvasScript* script, KitReport& report);
  static std::optional<StudioScene> loadScene(const KitPreviews& previews, const QString& folder, const QString& file);

  // --- Pictures.
  static std::optional<QByteArray> contactSheet(const std::vector<CaptionedPicture>& pictures);
  static std::optional<QByteArray> encodeJPEG(const Picture& picture, double quality = 0.9);
  static std::optional<QByteArray> encodeImage(const QImage& image, double quality);
  // The picture over its extent in an RGBA8888 premultiplied image; null on failure.
  static QImage bitmap(const Picture& picture, const RectF& rect);

  // --- Scenes and shaders.
  static std::optional<KitSceneTimes> sceneTimes(const StudioScene& scene);
  // Drawn with `previews`' renderer.
  static std::optional<QByteArray> sceneStill(const KitPreviews& previews, const StudioScene& scene, bool portrait,
                                              int width);
  static KitShaderPreview renderScene(const KitPreviews& previews, const KitShader& shader,
                                      const std::array<float, 4>& p = {0.5f, 0.5f, 0.5f, 0.5f}, double time = 1.3);
  static std::optional<QByteArray> motionStrip(const KitPreviews& previews, const StudioScene& scene);
  // Placeholder camera n tracked by the previews' trackers, around their hands.
  static std::optional<KitMore> standinTracking(const KitPreviews& previews, int n, double time);
  static KitLensInput lensInput(const KitPreviews& previews, const LensTrack::Wants& wants, double time);
  static StudioScene testScene();

  // --- Clips.
  static std::optional<QByteArray> writeClip(const std::vector<ClipFrame>& frames, const KitClipSettings& settings);
  static std::optional<QImage> fitFrame(const QImage& picture, int width, int height);
  // The same as fitFrame(bitmap(picture, rect), width, height), without the full-size image.
  static std::optional<QImage> fitPicture(const Picture& picture, const RectF& rect, int width, int height);
  static ClipFrame fittedFrame(ClipFrame frame, int width, int height);
  static std::optional<QImage> dissolve(const QImage& a, const QImage& b, double progress);
  static std::vector<QImage> foldLoop(const std::vector<QImage>& pictures, int n);
  static std::vector<QImage> fadeToStart(const std::vector<QImage>& pictures, int n);
  static QSize clipSize(const KitManifest::Item& item, const QString& folder);
  // The seam of each item type's store clip; none for a type without one.
  static KitClipSeam clipSeam(const QString& type);
  static std::vector<QImage> sealLoop(const std::vector<QImage>& pictures, const KitClipSeam& seam);

  // --- Scene shots and clips (PromoScenes.cpp).
  // A scene's promotional shot over placeholder sources: 3 s when it shares
  // the video, else 5 s; frames W × round(1080 W / 1920).
  static std::vector<ClipFrame> sceneShot(const KitPreviews& previews, const StudioScene& scene, bool several, int width,
                                          int height, int fps);
  // Seconds a clip waits for the scene's entrances to settle: the longest
  // one-shot motion plus 0.3 s, 0 without one.
  static double sceneLeadIn(const StudioScene& scene);
  // A scene's store clip: 108 frames after the lead-in over cameras running
  // forth and back, folded to 90; a portrait size draws the portrait layout.
  static std::vector<QImage> sceneClip(const KitPreviews& previews, const StudioScene& scene, int width, int height);

  // --- Package videos for the store, from the frames of the item kinds in `previews`.
  // The promotional video of a package: up to six items (backgrounds only
  // when it has no scene), 960 × 540 at 24 fps; none without frames.
  static std::optional<QByteArray> storeRenders(const KitPreviews& previews, const QString& folder);
  // An item's small video, 30 fps, at most 300 KiB (the rate lowered until
  // it fits, five tries); none under 30 frames.
  static std::optional<QByteArray> itemVideo(const KitPreviews& previews, const KitManifest::Item& item,
                                             const QString& folder, const QString& packageID);
  static constexpr qsizetype kItemVideoLimit = 307'200;

  // --- Transitions and strips of eight tiles (TransitionSheets.h), the
  // stand-ins tracked with `previews`' trackers.
  static std::vector<std::function<std::optional<QImage>()>> transitionFrames(
      const KitPreviews& previews, const KitTransitionItem& item, QSize size, double fps, double rest,
      std::function<double(double)> standin = nullptr);
  static std::optional<QImage> transitionFrame(const KitPreviews& previews, const KitTransitionFrame& frame);
  static KitTransitionClipPlan transitionClipPlan(double seconds);
  // The frames of a transition's store clip at that size, 30 fps, over
  // placeholder cameras that run back and forth so the clip loops.
  static std::vector<QImage> transitionClip(const KitPreviews& previews, const KitTransitionItem& item, QSize size);
  static KitMore pastFrames(const KitMore& record, const KitTransitionItem& item, const Picture& picture,
                            double localTime, const RectF& rect);
  static std::optional<QByteArray> transitionSheet(const KitPreviews& previews, const KitTransitionItem& item);
  static Picture cameraBackdrop(const KitPreviews& previews, double width, double height, double time);
  static QImage stripTile(const Picture& frame);
  static std::optional<QByteArray> stripSheet(const std::vector<std::pair<QString, QImage>>& tiles);

  // Tests: cache sizes and a fresh start of the tracking caches.
  static int trackingCacheSize();
  static int lensTrackRuns();
  static void resetTrackingForTesting(int fillTrackingCache = 0);
};

}  // namespace pellavo
