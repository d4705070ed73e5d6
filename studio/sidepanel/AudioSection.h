#pragma once
// The sound block of the stage's side panel: the program sound's mute button,
// its state in words, the master level in decibels and a meter; a warning
// about a device that keeps dropping out; and a box of the active sources,
// each with its meter, which opens the quick sound popover.

#include "audio/engine/AudioChannel.h"
#include "studio/widgets/Popover.h"
#include "studio/sidepanel/PanelCellBackground.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace pellavo {

class AudioCenter;

class MeterLabel;

class SectionLink;
class StageLevel;
class Switcher;
class UnstableDeviceNotice;

// The sources the box lists: switched on and present, or the system sound
// whenever it is on.
QList<AudioChannel*> shownSources(const AudioCenter& ac);
// "—" while muted or below −59 dB, else the peak as "%.0f dB".
QString masterDbText(bool muted, float peakDb);

class SourceRow : public QWidget {
  Q_OBJECT
 public:
  SourceRow(AudioChannel* channel, QWidget* parent = nullptr);
  AudioChannel* channel() const { return channel_; }
  QString shownName() const;
  bool muted() const;
  StageLevel* level() const { return level_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QPointer<AudioChannel> channel_;
  StageLevel* level_;
};

class AudioSourceBox : public QAbstractButton {
  Q_OBJECT
 public:
  explicit AudioSourceBox(QWidget* parent = nullptr);
  bool hovered() const { return hover_; }
  double hoverAmount() const { return hoverAmount_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void setHover(bool hover);
  bool hover_ = false;
  double hoverAmount_ = 0;  // 0 rest … 1 hovered, moving on the quick motion
};

class AudioSection : public QWidget {
  Q_OBJECT
 public:
  AudioSection(Switcher& sw, AudioCenter& ac, QWidget* parent = nullptr);

  QAbstractButton* muteButton() const { return mute_; }
  SectionLink* mixerLink() const { return link_; }
  AudioSourceBox* sourceBox() const { return box_; }
  MeterLabel* masterDb() const { return masterDb_; }
  StageLevel* masterLevel() const { return masterLevel_; }
  QList<SourceRow*> rows() const;
  QString masterText() const;
  // "+N kaynak daha", or empty when four or fewer sources are shown.
  QString moreText() const { return more_; }
  bool showsNoMicrophone() const { return empty_; }
  UnstableDeviceNotice* notice() const { return notice_; }
  bool quick() const { return popover_ != nullptr; }
  Popover* popover() const { return popover_; }
  // What the popover's way to the mixer does (the section change).
  void openMixer();
  void openQuickSettings();

 private:
  void rebuildSources();
  void refreshMaster();
  void refreshNotice();
  void watchChannels();

  Switcher& sw_;
  AudioCenter& ac_;
  QVBoxLayout* column_ = nullptr;
  SectionLink* link_ = nullptr;
  QAbstractButton* mute_ = nullptr;
  QWidget* masterTextView_ = nullptr;
  MeterLabel* masterDb_ = nullptr;
  StageLevel* masterLevel_ = nullptr;
  QWidget* noticeHolder_ = nullptr;
  UnstableDeviceNotice* notice_ = nullptr;
  AudioSourceBox* box_ = nullptr;
  QVBoxLayout* boxColumn_ = nullptr;
  QString more_;
  bool empty_ = false;
  bool built_ = false;
  QString signature_;
  QPointer<Popover> popover_;
};

}  // namespace pellavo
