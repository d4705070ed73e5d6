#pragma once
// "Animasyon": a layer's enter and loop motion through the presets, with a
// replay on the editor's stage after each change. Collapsible; the last
// choice ("editor.motionOpen") is shared by every layer.

#include "studio/widgets/inspector/ValueBinding.h"
#include "studio/sceneeditor/motion/MotionPresets.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace pellavo {

class Defaults;
class FoldToggle;
class SegmentedPicker;
class StudioSlider;
class SwitchRow;
class Switcher;

class MotionEditor : public QWidget {
  Q_OBJECT
 public:
  MotionEditor(Switcher& sw, ValueBinding<Layer> layer, Defaults& defaults, QWidget* parent = nullptr);

  bool hasMotion() const;
  bool isOpen() const;
  void toggleOpen();
  QString summary() const;
  // Plays the motion on the editor's stage from the start.
  void replay();
  // The motion was changed (here or elsewhere): replay 0.26 s after the last change, or stop at once without motion.
  void scheduleReplay();
  // The enter or loop values in their sections.
  EnterState enterState() const;
  LoopState loopState() const;

  void setEnterOn(bool on);
  void chooseEnter(EnterPreset preset);
  void setEnterDuration(double seconds);
  void setEnterDelay(double seconds);
  void setEnterAmount(double amount);
  void setCustomEnterDuration(double seconds);
  void setLoopOn(bool on);
  void chooseLoop(LoopPreset preset);
  void setLoopPeriod(double seconds);
  void setLoopAmount(double amount);
  void setCustomLoopDuration(double seconds);

  // Reads the layer again: rebuilds when what shows changed, else updates the values;
  // a change of the motions schedules the replay.
  void refresh();

  QTimer* replayTimer() { return &replay_; }
  FoldToggle* toggleButton() const { return toggle_; }
  QAbstractButton* playButton() const { return play_; }
  SwitchRow* enterSwitch() const { return enterSwitch_; }
  SwitchRow* loopSwitch() const { return loopSwitch_; }
  // By key: "enter.duration", "enter.delay", "enter.distance", "enter.start", "loop.duration",
  // "loop.turn", "loop.distance", "loop.angle", "loop.growth"; null when not shown.
  StudioSlider* slider(const QString& key) const;
  std::vector<QAbstractButton*> tiles() const { return tiles_; }
  QLabel* customNote() const { return customNote_; }
  SegmentedPicker* directionPicker() const { return direction_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString shapeKey(const Layer& layer) const;
  void rebuild(const Layer& layer);
  void updateValues(const Layer& layer);
  void writeEnter(std::optional<LayerMotion> motion);
  void writeLoop(std::optional<LayerMotion> motion);
  QWidget* buildEnter(const Layer& layer);
  QWidget* buildLoop(const Layer& layer);
  StudioSlider* addSlider(QVBoxLayout* column, const QString& key, const QString& label, double lo, double hi,
                          std::optional<double> def, std::function<void(double)> write);

  Switcher& sw_;
  ValueBinding<Layer> layer_;
  Defaults& defaults_;
  std::optional<bool> override_;
  QTimer replay_;
  QString key_;
  bool built_ = false;
  std::optional<LayerMotion> seenEnter_;
  std::optional<LayerMotion> seenMotion_;
  QVBoxLayout* column_;
  QWidget* body_ = nullptr;
  FoldToggle* toggle_ = nullptr;
  QAbstractButton* play_ = nullptr;
  SwitchRow* enterSwitch_ = nullptr;
  SwitchRow* loopSwitch_ = nullptr;
  QLabel* customNote_ = nullptr;
  SegmentedPicker* direction_ = nullptr;
  std::vector<QAbstractButton*> tiles_;
  std::vector<std::pair<QString, StudioSlider*>> sliders_;
  std::vector<std::function<void(const Layer&)>> updates_;
  double bottom_ = 11;
};

}  // namespace pellavo
