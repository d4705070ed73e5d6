#pragma once
// The clap measurement popover of a channel. Until the measurement exists it
// is a plain panel: the demo camera's picture when there is one, the phase
// (claps heard, the result or the failure sentence) and a close button.

#include "studio/mixer/AVSyncCenter.h"

#include <QWidget>

#include <functional>

namespace pellavo {

class AudioChannel;
class MixerText;

class ClapSyncPanel : public QWidget {
  Q_OBJECT
 public:
  ClapSyncPanel(AudioChannel& ch, AVSyncCenter& center, std::function<void()> dismiss, QWidget* parent = nullptr);
  // The sentence the panel shows for a phase.
  static QString phaseText(const AVSyncCenter::Phase& phase);
  QString shownText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();
  AVSyncCenter& center_;
  MixerText* text_;
  QWidget* picture_;
};

}  // namespace pellavo
