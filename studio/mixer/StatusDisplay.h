#pragma once
// The master strip's readout of what the broadcast hears: muted, no open
// source, or a level band judged on a held peak that falls 1.5 dB per 0.25 s
// tick. The held peak is rewritten on every tick; only a band change repaints.

#include "studio/widgets/Appearance.h"

#include <QColor>
#include <QWidget>

#include <functional>

namespace pellavo {

class AudioCenter;
class SwitcherTimers;

class StatusDisplay : public QWidget {
  Q_OBJECT
 public:
  struct Status {
    QString label;
    QString help;
    std::function<QColor(Appearance)> colour;
  };
  StatusDisplay(AudioCenter& ac, SwitcherTimers& timers, QWidget* parent = nullptr);
  ~StatusDisplay() override;

  Status status() const;
  static Status bandStatus(int band);
  int band() const { return band_; }
  float held() const { return held_; }
  void tick();
  bool ticking() const { return timer_ != 0; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void restyle();
  void watchChannels();
  AudioCenter& ac_;
  QList<QMetaObject::Connection> watched_;
  SwitcherTimers& timers_;
  float held_ = -90;
  int band_ = 0;
  uint64_t timer_ = 0;
};

}  // namespace pellavo
