#pragma once
// The moving tiles of the animated background tab and the meter of the sound
// an item reacts to. Every preview and meter owns its own runtime and
// analyser; a hidden one stops its clock.

#include "audio/analysis/AudioAnalyzer.h"
#include "kits/background/KitBackgroundItem.h"
#include "studio/widgets/PressButton.h"
#include "engine/model/Background.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace pellavo {

class AudioScope;
class KitBackgroundRuntime;
struct KitBackgroundThreeHost;
class ThreeFrameSource;

// The live picture of one item: at most 12 frames a second at 384 × 216.
class MotionPreview : public QWidget {
  Q_OBJECT
 public:
  using RuntimeMaker = std::function<std::unique_ptr<KitBackgroundRuntime>(std::shared_ptr<const KitBackgroundItem>)>;
  static constexpr int kWidth = 384, kHeight = 216;

  // `shown`: the background drawn, with the tile's colours, speed and settings; `makeRuntime`:
  // what draws it (tests give a fake), the tile's own player where empty, which takes the
  // pictures of a 3D background from `three`. An item that reacts to sound hears the taps of
  // `scope` (none: silence).
  MotionPreview(std::shared_ptr<const KitBackgroundItem> item, Background shown, QWidget* parent = nullptr,
                RuntimeMaker makeRuntime = {}, std::shared_ptr<ThreeFrameSource> three = nullptr,
                std::shared_ptr<AudioScope> scope = nullptr);
  ~MotionPreview() override;
  void setShown(const Background& shown) { shown_ = shown; }
  std::optional<QImage> renderFrame();
  const std::optional<QImage>& frame() const { return frame_; }
  bool ticking() const { return timer_.isActive(); }
  // Whether this preview has run a sound analysis.
  bool analysed() const { return analyzer_ != nullptr; }
  void tick();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  std::shared_ptr<const KitBackgroundItem> item_;
  Background shown_;
  RuntimeMaker makeRuntime_;
  std::shared_ptr<ThreeFrameSource> three_;
  std::shared_ptr<AudioScope> scope_;
  std::unique_ptr<KitBackgroundRuntime> runtime_;
  std::unique_ptr<AudioAnalyzer> analyzer_;
  std::optional<double> start_;
  std::optional<QImage> frame_;
  QTimer timer_;
};

// A selectable tile: the preview in its frame and the item's title.
class MotionTile : public PressButton {
  Q_OBJECT
 public:
  // A three.js background's preview registers its scene through `threeHost` (none: nowhere);
  // a 3D background's preview takes its pictures from `three`; one that reacts to sound hears `scope`.
  MotionTile(std::shared_ptr<const KitBackgroundItem> item, Background shown, bool selected,
             std::function<void()> action, const KitBackgroundThreeHost* threeHost = nullptr,
             std::shared_ptr<ThreeFrameSource> three = nullptr, std::shared_ptr<AudioScope> scope = nullptr,
             QWidget* parent = nullptr);
  void update(const Background& shown, bool selected);
  bool selected() const { return selected_; }
  MotionPreview* preview() const { return preview_; }
  const KitBackgroundItem& item() const { return *item_; }
  int heightForWidth(int width) const override;
  bool hasHeightForWidth() const override { return true; }
  QSize sizeHint() const override;

 protected:
  void paintLabel(QPainter& p, const QRectF& box) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QRectF previewRect() const;
  std::shared_ptr<const KitBackgroundItem> item_;
  bool selected_;
  MotionPreview* preview_;
};

// "Sese tepki": the beat dot and the bass, middle and treble bars.
class AudioReactionMeter : public QWidget {
  Q_OBJECT
 public:
  // Hears the taps of `scope` while shown (none: silence).
  explicit AudioReactionMeter(std::shared_ptr<AudioScope> scope = nullptr, QWidget* parent = nullptr);
  ~AudioReactionMeter() override;
  // What the bars show; `sound` false adds the hint.
  void display(const AudioAnalyzer::Bands& bands, bool sound);
  bool soundPresent() const { return sound_; }
  // The filled width of a bar over a track of that width.
  static double barWidth(double value, double track);
  // The three bar values: bass, middle, treble.
  std::array<double, 3> values() const;
  void tick();
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  std::shared_ptr<AudioScope> scope_;
  std::unique_ptr<AudioAnalyzer> analyzer_;
  AudioAnalyzer::Bands bands_;
  bool sound_ = false;
  QTimer timer_;
};

}  // namespace pellavo
