#pragma once
// The studio's compact sound control: master mute, every plugged-in
// microphone with its switch, level and gain, the one-click clear voice, the
// computer's own sound, the virtual microphone and the way to the mixer. It
// keeps no state: it reads the engine and writes back through it.

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace pellavo {

class AudioCenter;
class AudioChannel;
class SimpleMicCard;
class SwitchRow;

namespace quicksound {
// The microphones: present channels that are not the system sound, in list order.
QList<AudioChannel*> microphones(const AudioCenter& ac);
AudioChannel* systemChannel(const AudioCenter& ac);
// The first microphone that is on, else the first one, else none.
AudioChannel* clearVoiceTarget(const AudioCenter& ac);
bool clearVoiceOn(const AudioCenter& ac);
// Switches clear voice on every microphone (preset on, or gate and compressor
// off) and then the master limiter on.
void toggleClearVoice(AudioCenter& ac);
}  // namespace quicksound

class SimpleSoundPopover : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 340;

  SimpleSoundPopover(AudioCenter& ac, std::function<void()> onOpenMixer, QWidget* parent = nullptr);
  // Closes the presenting popover; set by the presenter.
  void setDismiss(std::function<void()> dismiss) { dismiss_ = std::move(dismiss); }

  QAbstractButton* masterChip() const { return chip_; }
  QAbstractButton* clearVoice() const { return clearVoice_; }
  SwitchRow* computerSound() const { return computer_; }
  QAbstractButton* installButton() const { return install_; }
  QAbstractButton* mixerButton() const { return mixer_; }
  QList<SimpleMicCard*> cards() const { return cards_; }
  bool showsNoMicrophone() const { return noMic_ != nullptr; }
  QSize sizeHint() const override;

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void rebuild();
  void refresh();

  AudioCenter& ac_;
  std::function<void()> onOpenMixer_;
  std::function<void()> dismiss_;
  QVBoxLayout* mics_ = nullptr;
  QList<SimpleMicCard*> cards_;
  QWidget* noMic_ = nullptr;
  QAbstractButton* chip_ = nullptr;
  QAbstractButton* clearVoice_ = nullptr;
  QWidget* computerCard_ = nullptr;
  SwitchRow* computer_ = nullptr;
  QAbstractButton* install_ = nullptr;
  QAbstractButton* mixer_ = nullptr;
  QString shownMics_;
};

}  // namespace pellavo
