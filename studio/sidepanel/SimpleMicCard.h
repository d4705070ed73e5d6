#pragma once
// One microphone of the quick sound popover: its switch and, while it is on,
// its level and a gain slider from −36 to +6 dB.

#include "audio/engine/AudioChannel.h"

#include <QPointer>
#include <QWidget>

class QSlider;

namespace pellavo {

class AudioCenter;

class MeterBar;
class SwitchRow;

class SimpleMicCard : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kSliderSteps = 1000;

  SimpleMicCard(AudioChannel* channel, AudioCenter& ac, QWidget* parent = nullptr);
  AudioChannel* channel() const { return ch_; }
  SwitchRow* power() const { return power_; }
  QSlider* gain() const { return gain_; }
  MeterBar* meter() const { return meter_; }
  // The meter and slider show only while the channel is on.
  bool showsLevel() const;
  // Moves the slider as a drag would, writing the gain.
  void moveGainTo(double position);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();

  QPointer<AudioChannel> ch_;
  AudioCenter& ac_;
  SwitchRow* power_ = nullptr;
  QWidget* level_ = nullptr;
  MeterBar* meter_ = nullptr;
  QSlider* gain_ = nullptr;
};

}  // namespace pellavo
