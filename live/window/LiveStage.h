#pragma once
// The go-live window's stage: the program monitors on black, as the output
// format says, with the format picker and resolution line before the stream,
// the live badge with its clock and the viewer count during it, a red frame
// while live, and the countdown cover before going live.

#include "output/settings/OutputSettings.h"
#include "engine/switcher/Switcher.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace pellavo {

class FrameStore;
class FrameView;
class LiveCenter;
class SwitcherTimers;
class TintLabel;
class VerticalMonitor;

class LiveStage : public QWidget {
  Q_OBJECT
 public:
  // The wide and the tall program pictures are read from `frames`.
  LiveStage(LiveCenter& lc, Switcher* sw, SwitcherTimers& timers, FrameStore& frames, std::function<void()> cancel,
            QWidget* parent = nullptr);
  ~LiveStage() override;

  void setCountdown(std::optional<int> seconds);
  std::optional<int> countdown() const { return countdown_; }

  // What is shown, for tests.
  QRectF wideRect() const;
  QRectF tallRect() const;
  bool showsPicker() const;
  bool pickerEnabled() const;
  std::optional<QString> cornerText() const;  // the resolution line or the viewers
  std::optional<QString> clockText() const;   // while live
  bool showsLiveFrame() const;
  bool programOffline() const;
  // Why the program is black, when the studio knows (no camera picture); shown over the wide monitor.
  std::optional<QString> programNotice() const;
  void choose(OutputFormat format);
  void cancelCountdown();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void refresh();
  void place();
  void tickClock();

  LiveCenter& lc_;
  QPointer<Switcher> sw_;
  SwitcherTimers& timers_;
  std::function<void()> cancel_;
  std::optional<int> countdown_;
  FrameView* wide_;
  VerticalMonitor* tall_;
  TintLabel* wideNote_;
  QWidget* frame_;
  QWidget* picker_;
  QWidget* badge_;
  QWidget* numbers_;
  QWidget* cover_;
  uint64_t clockTimer_ = 0;
};

}  // namespace pellavo
