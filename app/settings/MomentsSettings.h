#pragma once
// The moments pane: the table of installed moments, then the switches and
// values of the moment centre (voice, shout, effect volume, hearing effects
// here, where the on-screen text sits). Every control writes straight into
// the centre, which saves and applies the value itself.

#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

namespace pellavo {

class DataSources;
class MomentCenter;
class MomentLibrary;
struct MomentRowServices;
class MomentTable;
class SegmentedPicker;
class SettingsToggle;

// A small slider without a caption, over [lower, upper], tinted like the focus ring.
class SettingsSmallSlider : public QWidget {
  Q_OBJECT
 public:
  SettingsSmallSlider(double lower, double upper, int width, QWidget* parent = nullptr);
  double value() const { return value_; }
  void setValue(double value);
  // What a press or drag at `x` chooses.
  double valueAt(double x) const;
  QSize sizeHint() const override { return {width(), 18}; }

 signals:
  void valueEdited(double value);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  double lower_, upper_, value_;
};

class MomentsSettings : public QWidget {
  Q_OBJECT
 public:
  // `rows`: what the studio puts into the table's rows; `presetDrag`: the snapshot harness's drag in progress.
  MomentsSettings(MomentCenter& mc, MomentLibrary& library, DataSources& data, const MomentRowServices& rows,
                  std::function<void()> onOpenStore, QWidget* parent = nullptr,
                  std::optional<std::pair<int, double>> presetDrag = std::nullopt);

  MomentTable* table() const { return table_; }
  SettingsToggle* voiceToggle() const { return voice_; }
  SettingsToggle* shoutToggle() const { return shout_; }
  SettingsToggle* hearToggle() const { return hear_; }
  SettingsSmallSlider* volumeSlider() const { return volume_; }
  QString volumeText() const;
  SegmentedPicker* placePicker() const { return place_; }

 private:
  void readCentre();

  MomentCenter& mc_;
  MomentTable* table_;
  SettingsToggle* voice_;
  SettingsToggle* shout_;
  SettingsToggle* hear_;
  SettingsSmallSlider* volume_;
  class ToneLabel* volumeValue_;
  SegmentedPicker* place_;
};

}  // namespace pellavo
