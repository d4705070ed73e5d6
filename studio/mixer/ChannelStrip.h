#pragma once
// One mixer channel as a strip: power, name and status; meter, fader and gain;
// mute and listen; clear voice with its three processing rows (or, for the
// system sound, the excluded applications); pan and delay. The strip keeps no
// copy of the settings: an edit is written into the channel, reaches the mix
// and is saved at once.

#include "audio/engine/ChannelSettings.h"
#include "studio/widgets/Popover.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QToolButton;

namespace pellavo {

class AppSource;
class AudioCenter;
class AudioChannel;
class AVSyncCenter;
class Fader;
class Knob;
class KnobCell;
class LampRow;
class LEDMeter;
class Popover;
class MixerText;
class PadButton;
class PowerButton;
class PressButton;
class SwitcherTimers;

class ChannelStrip : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 164;
  // `sync`: the studio's sync measurement, which the delay menu starts and watches.
  ChannelStrip(AudioCenter& ac, AVSyncCenter& sync, AudioChannel& ch, SwitcherTimers& timers, AppSource& apps,
               QWidget* parent = nullptr);
  ~ChannelStrip() override;

  AudioChannel& channel() const { return ch_; }
  bool isOpen() const;
  bool isClearVoice() const;
  // How open the strip looks: 0 closed (dimmed, no background) … 1 open; a
  // spring between when the strip opens or closes.
  double openAmount() const { return openAmount_; }
  // How the clear-voice key looks: 0 off … 1 on, springing between.
  double clearAmount() const { return clearAmount_; }
  // The colour of the two-point stripe over the top edge; transparent for none.
  QColor stripeColour() const;

  // Edits of the controls, as their actions run them.
  void commit(const std::function<void(ChannelSettings&)>& edit);
  void setPower(bool on);
  void pressClearVoice();
  void openApps();
  void openMeasurement();
  // The staged clap measurement of the snapshots: after 1.5 s the phase named
  // by `value` and, with a loadable `image`, the demo camera; then the popover.
  void startClapDemo(const QString& value, const QString& image);

  PowerButton* power() const { return power_; }
  MixerText* statusText() const { return status_; }
  QToolButton* inputMenu() const { return input_; }
  LEDMeter* meter() const { return meter_; }
  Fader* fader() const { return fader_; }
  MixerText* gainLabel() const { return gain_; }
  PadButton* mutePad() const { return mute_; }
  PadButton* listenPad() const { return listen_; }
  PressButton* clearVoice() const { return clear_; }
  LampRow* lamp(int index) const { return lamps_[index]; }
  PressButton* appsButton() const { return appsButton_; }
  MixerText* appsLine() const { return appsLine_; }
  Knob* panKnob() const { return panKnob_; }
  Knob* delayKnob() const { return delayKnob_; }
  KnobCell* panCell() const { return panCell_; }
  KnobCell* delayCell() const { return delayCell_; }
  Popover* appsPopover() const { return appsPopover_; }
  Popover* measurePopover() const { return measurePopover_; }
  // The sections in order: head, level, mute and listen, processing, timing.
  QWidget* section(int index) const { return sections_[index]; }
  // The delay knob's context menu entries, as shown.
  QStringList delayMenuTitles() const;
  void chooseDelayPreset(double ms);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refresh();
  void refreshListenHelp();
  void dim(QWidget* section, double opacity, bool enabled);
  void showOpen(bool open);
  void showClearVoice(bool on);
  void showDelayMenu(const QPoint& at);
  bool offersMeasurement() const;

  AudioCenter& ac_;
  AVSyncCenter& sync_;
  AudioChannel& ch_;
  SwitcherTimers& timers_;
  AppSource& apps_;
  QWidget* sections_[5] = {};
  QWidget* stripe_ = nullptr;
  PowerButton* power_ = nullptr;
  MixerText* name_ = nullptr;
  MixerText* status_ = nullptr;
  QToolButton* input_ = nullptr;
  LEDMeter* meter_ = nullptr;
  Fader* fader_ = nullptr;
  MixerText* gain_ = nullptr;
  PadButton* mute_ = nullptr;
  PadButton* listen_ = nullptr;
  PressButton* clear_ = nullptr;
  LampRow* lamps_[3] = {};
  PressButton* appsButton_ = nullptr;
  MixerText* appsLine_ = nullptr;
  Knob* panKnob_ = nullptr;
  Knob* delayKnob_ = nullptr;
  KnobCell* panCell_ = nullptr;
  KnobCell* delayCell_ = nullptr;
  QPointer<Popover> appsPopover_;
  QPointer<Popover> measurePopover_;
  uint64_t demoTimer_ = 0;
  std::optional<bool> shownOpen_;
  double openAmount_ = 0;
  std::optional<bool> shownClear_;
  double clearAmount_ = 0;
};

}  // namespace pellavo
