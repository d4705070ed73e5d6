#pragma once
// The per-owner player of background kits: it keeps each background's clock
// state (so the animation runs on smoothly from frame to frame and a beat
// pushes the phase forward) and draws a pixel background on the kit GL
// device at its render size. `StudioBackgroundKits` is what the scene
// renderer reaches: it resolves a scene background to its kit item (through
// the library of installed backgrounds, or a document named by path) and
// plays it.

#include "kits/background/KitBackgroundDraw.h"
#include "kits/background/KitBackgroundFastPath.h"
#include "kits/background/KitBackgroundItem.h"
#include "kits/background/KitBackgroundRequest.h"
#include "engine/content/KitLooks.h"
#include "engine/renderer/RendererServices.h"

#include <QHash>
#include <QVariantMap>

#include <map>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace pellavo {

class GlowStage;
struct KitBackgroundThreeHost;

class KitBackgroundPlayer {
 public:
  using Request = KitBackgroundRequest;
  struct State {
    std::optional<double> start;
    double phase = 0;
    std::optional<double> last;
    std::shared_ptr<GlowStage> stage;  // a strand item's bloom, kept between its frames
  };
  static constexpr int kStateLimit = 12;

  // Replaces the computed phase handed to the drawing (offline previews).
  std::optional<double> debugPhase;

  // Where 3D scenes are drawn (none: the renderer's 3D host) and registered
  // (none: nowhere); the link is its owner's, who keeps it for the player's life.
  std::shared_ptr<ThreeFrameSource> threeSource;
  const KitBackgroundThreeHost* threeHost = nullptr;
  double threeTime = 0;  // of the last 3D request

  // The frame over exactly the rectangle with the ground colour under the
  // drawing; none when there is nothing to draw (the caller draws the ground).
  std::optional<Picture> render(const KitBackgroundItem& item, const Request& request);
  // The same frame through the fast path: the newest finished frame of the
  // drawing (set as the path's encoded frame when it is full size); none, with
  // the clock untouched, when the fast path has none to give.
  std::optional<Picture> renderFast(const KitBackgroundItem& item, const Request& request,
                                    KitBackgroundFastPath& fast);

  // The drawing's time and phase for the request (advances the state).
  using Clock = KitBackgroundClock;
  Clock advance(const QString& key, const Request& request);
  static QString stateKey(const KitBackgroundItem& item);
  const QHash<QString, State>& states() const { return states_; }

  // The glyph table at the render height, sharp and soft, cached by cell
  // size and glyph set (7 at most).
  struct Atlas {
    std::shared_ptr<const Picture> sharp;
    std::shared_ptr<const Picture> soft;
    double cellWidth = 0, cellHeight = 0;
  };
  static constexpr int kAtlasLimit = 7;
  std::optional<Atlas> atlas(const KitBackgroundItem::Glyphs& glyphs, int renderHeight);

 private:
  std::optional<KitBackDraw> prepare(const KitBackgroundItem& item, const Request& request);
  std::optional<Picture> compose(const KitBackgroundItem& item, const KitBackDraw& draw, Picture drawing,
                                 const Request& request);
  QHash<QString, State> states_;
  QHash<QString, Atlas> atlases_;
};

// The scene renderer's background kits, played by one player per renderer.
class StudioBackgroundKits : public KitBackgroundItems {
 public:
  using Resolver = std::function<std::shared_ptr<const KitBackgroundItem>(const Background&)>;
  // Through `resolver` (the studio's: its library of installed backgrounds); unset, none resolves.
  // Three.js backgrounds register their scene through `threeHost` (none: nowhere), which outlives this;
  // 3D backgrounds take their frames from `three` (none: they are not drawn).
  explicit StudioBackgroundKits(Resolver resolver, const KitBackgroundThreeHost* threeHost = nullptr,
                                std::shared_ptr<ThreeFrameSource> three = nullptr);

  std::optional<Item> resolve(const Background& background) override;
  std::optional<Picture> render(const Item& item, const Inputs& inputs) override;
  std::optional<Picture> renderCompute(const Item& item, const Inputs& inputs) override;
  std::optional<KitBackgroundRuntime::Encoded> encoded(const void* owner) override;
  void sweep(const void* owner) override;
  void release(const void* owner) override;

 private:
  KitBackgroundPlayer::Request request(const KitBackgroundItem& item, const Item& found, const Inputs& in);
  Resolver resolver_;
  std::mutex lock_;
  QHash<QString, std::shared_ptr<const KitBackgroundItem>> items_;
  QHash<QString, Background> backgrounds_;
  KitBackgroundPlayer player_;
  // Per renderer: its frames in flight and read-back targets.
  std::map<const void*, std::unique_ptr<KitBackgroundFastPath>> fast_;
};

}  // namespace pellavo
