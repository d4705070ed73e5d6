#pragma once
// The audio section's page: a strip per channel of the engine, in its order,
// side by side in a scroll area, with the master strip fixed at the right.
// The header row it offers (the virtual-microphone prompt and the mute-all
// pill) is placed by the main window's section header. The page owns no mixer
// state: it follows the engine and changes it only through its operations.
// With the snapshot option "audiorows" the microphones give way to three
// fixed demo rows.

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <vector>

class QHBoxLayout;
class QScrollArea;

namespace pellavo {

class AppSource;
class AudioCenter;
class AudioChannel;
class AVSyncCenter;
class ChannelStrip;
class MasterStrip;
class PressButton;
class SwitcherTimers;

class AudioCenterView : public QWidget {
  Q_OBJECT
 public:
  AudioCenterView(AudioCenter& ac, AVSyncCenter& sync, SwitcherTimers& timers, AppSource& apps,
                  QWidget* parent = nullptr);
  ~AudioCenterView() override;

  // The three demo rows, built once per process when the snapshot options
  // hold "audiorows"; empty otherwise. Not part of the engine's channels.
  static const std::vector<AudioChannel*>& demoRows();
  static std::vector<AudioChannel*> makeDemoRows();

  // The channels shown: the engine's, or with demo rows its system sound
  // followed by them.
  std::vector<AudioChannel*> rows() const;
  int openCount() const;
  QString title() const;
  QString subtitle() const;

  // The header's trailing content: the prompt (while the virtual microphone
  // is missing) and the mute-all pill. Made by the page, placed by the header.
  QWidget* headerTrailing() const { return trailing_; }
  QWidget* micPrompt() const { return prompt_; }
  PressButton* mutePill() const { return pill_; }
  MasterStrip* master() const { return master_; }
  ChannelStrip* strip(const QString& id) const;
  QScrollArea* scrollArea() const { return scroll_; }

  // Demo rows replace the real microphones for this view (tests).
  void setDemoRows(std::vector<AudioChannel*> rows);

 signals:
  void subtitleChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void rebuild();
  void recount();

  AudioCenter& ac_;
  AVSyncCenter& sync_;
  SwitcherTimers& timers_;
  AppSource& apps_;
  std::vector<AudioChannel*> demo_;
  QScrollArea* scroll_;
  QWidget* stripsHost_;
  QHBoxLayout* stripsRow_;
  MasterStrip* master_;
  QHash<QString, QPointer<ChannelStrip>> strips_;
  QWidget* room_ = nullptr;  // the room right of the strips, kept across rebuilds
  QList<QMetaObject::Connection> watched_;
  QPointer<QWidget> trailing_;
  QWidget* prompt_ = nullptr;
  PressButton* pill_ = nullptr;
  QString subtitle_;
};

}  // namespace pellavo
