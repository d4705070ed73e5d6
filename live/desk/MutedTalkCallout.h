#pragma once
// While the program sound is muted and the host speaks into a microphone, a
// card says so, with a button that turns the program sound back on. The
// levels are read four times a second; the card stays 3 seconds after the
// level last rose above the talk threshold.

#include <QDateTime>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

namespace pellavo {

class AudioCenter;
class SolidButton;

class MutedTalkCallout : public QWidget {
  Q_OBJECT
 public:
  static constexpr float kTalkAbove = -32.0f;  // dB; exactly −32 is not talking
  static constexpr double kHoldSeconds = 3.0;

  // `forced`: the UI snapshot option "mutedtalk" shows the card whatever the levels.
  MutedTalkCallout(AudioCenter& ac, bool forced, std::function<QDateTime()> now = {}, QWidget* parent = nullptr);

  // One evaluation at `at`, as the quarter-second timer runs it.
  void tick(const QDateTime& at);
  bool cardShown() const { return shown_; }
  // How far the card has come in: 0 gone (faded, 6 pt low) … 1 in place.
  double appearance() const { return appear_; }
  bool timerRunning() const { return timer_.isActive(); }
  const std::optional<QDateTime>& lastLoud() const { return lastLoud_; }
  SolidButton* unmuteButton() const { return unmute_; }
  // The UI snapshot option "mutedtalk".
  static bool forcedBySnapshot();
  // Whether an enabled microphone (not the system sound, not a guest) peaks above the threshold.
  static bool talking(const AudioCenter& ac);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void follow();
  void showCard(bool show);
  void pose(double appear);
  QDateTime now() const;

  AudioCenter& ac_;
  bool forced_;
  std::function<QDateTime()> now_;
  QTimer timer_;
  std::optional<QDateTime> lastLoud_;
  std::optional<bool> wasTalking_;
  bool shown_ = false;
  double appear_ = 0;
  SolidButton* unmute_ = nullptr;
};

}  // namespace pellavo
