#pragma once
// The fixed column at the mixer's right edge: what the broadcast hears, the
// program meter beside the master fader, the mute-all pad, the limiter and
// the headphone listening. Everything goes through the engine's properties,
// which apply and save.

#include <QPointer>
#include <QWidget>

#include <optional>

class QComboBox;

namespace pellavo {

class AudioCenter;
class Fader;
class Knob;
class KnobCell;
class LEDMeter;
class MixerText;
class PadButton;
class PressButton;
class StatusDisplay;
class SwitcherTimers;

class MasterStrip : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 188;
  MasterStrip(AudioCenter& ac, SwitcherTimers& timers, QWidget* parent = nullptr);

  StatusDisplay* status() const { return status_; }
  LEDMeter* meter() const { return meter_; }
  Fader* fader() const { return fader_; }
  MixerText* gainLabel() const { return gain_; }
  PadButton* mutePad() const { return mute_; }
  PressButton* limiterButton() const { return limiterButton_; }
  // The reduction the limiter button shows, none when it shows no number.
  std::optional<QString> limiterDetail() const;
  KnobCell* headphones() const { return headphones_; }
  Knob* headphoneKnob() const { return headphoneKnob_; }
  QComboBox* listenPicker() const { return picker_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();
  void refillPicker();

  AudioCenter& ac_;
  StatusDisplay* status_;
  LEDMeter* meter_;
  Fader* fader_;
  MixerText* gain_;
  PadButton* mute_;
  PressButton* limiterButton_;
  KnobCell* headphones_;
  Knob* headphoneKnob_;
  QWidget* headphoneBox_;
  QComboBox* picker_;
};

}  // namespace pellavo
