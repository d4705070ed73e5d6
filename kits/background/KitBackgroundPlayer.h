#pragma once
// The per-owner player of background kits: it keeps each background's clock
// state (so the animation runs on smoothly from frame to frame and a beat
// pushes the phase forward) and draws a pixel background on the kit GL
// device at its render size. `StudioBackgroundKits` is what the scene
// renderer reaches: it resolves a scene background to its kit item (through
// the library of installed backgrounds, or a document named by path) and
// plays it.

#include "kits/background/KitBackgroundItem.h"
#include "studio/content/KitLooks.h"

#include <QHash>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace pellavo {

class GlowStage;

class KitBackgroundPlayer {
 public:
  struct Request {
    bool clocked = false;
    std::vector<float> spectrum;
    bool lowPower = false;
    std::vector<float> settings;
    double fixedScale = 1;
    RectF rect;
    double time = 0;
    double speed = 1;
    RGBA base;
    RGBA accent;
    std::array<float, 4> bands{0, 0, 0, 0};
    float level = 0;
    float onset = 0;
    bool scaleByHeight = true;
  };
  struct State {
    std::optional<double> start;
    double phase = 0;
    std::optional<double> last;
    std::shared_ptr<GlowStage> stage;  // a strand item's bloom, kept between its frames
  };
  static constexpr int kStateLimit = 12;

  // Replaces the computed phase handed to the drawing (offline previews).
  std::optional<double> debugPhase;

  // The frame over exactly the rectangle with the ground colour under the
  // drawing; none when there is nothing to draw (the caller draws the ground).
  std::optional<Picture> render(const KitBackgroundItem& item, const Request& request);

  // The drawing's time and phase for the request (advances the state).
  struct Clock {
    double time = 0;
    double phase = 0;
  };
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
  QHash<QString, State> states_;
  QHash<QString, Atlas> atlases_;
};

// The scene renderer's background kits, played by one player per renderer.
class StudioBackgroundKits : public KitBackgroundItems {
 public:
  using Resolver = std::function<std::shared_ptr<const KitBackgroundItem>(const Background&)>;
  // `resolver` unset: the shared library of installed backgrounds.
  explicit StudioBackgroundKits(Resolver resolver = nullptr);

  std::optional<Item> resolve(const Background& background) override;
  std::optional<Picture> render(const Item& item, const Inputs& inputs) override;

 private:
  Resolver resolver_;
  std::mutex lock_;
  QHash<QString, std::shared_ptr<const KitBackgroundItem>> items_;
  QHash<QString, Background> backgrounds_;
  KitBackgroundPlayer player_;
};

}  // namespace pellavo
