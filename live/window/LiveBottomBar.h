#pragma once
// The strip under the go-live stage: before the stream the readiness of the
// open destinations, the first planned rendition and the recording, with the
// plan and go-live buttons; a spinner with the phase's text while starting or
// ending; while live the studio's live controls (or the live numbers) and the
// end button. It changes nothing itself: its three actions go to the window.

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QShortcut;

namespace pellavo {

class FirstFitting;
class LiveCenter;

class LiveBottomBar : public QWidget {
  Q_OBJECT
 public:
  struct Actions {
    std::function<void()> goLive;
    std::function<void()> plan;
    std::function<void()> end;
  };
  // `controls` makes the studio's live controls (full, then compact); none
  // shows the live numbers instead.
  using MakeControls = std::function<QWidget*(bool compact, QWidget* parent)>;
  LiveBottomBar(LiveCenter& lc, Actions actions, MakeControls controls, QWidget* parent = nullptr);

  void setCountdown(std::optional<int> seconds);

  // What is shown, for tests.
  int readinessVariant() const;  // 0…3, or 4 for the empty item
  QStringList readinessTexts(int variant) const;
  bool goLiveShown() const;
  bool goLiveEnabled() const;
  QString goLiveToolTip() const;
  bool planShown() const;
  bool goLiveKeyEnabled() const;
  bool endKeyEnabled() const;
  bool planEnabled() const;
  bool endShown() const;
  QString progressText() const;  // empty unless starting or ending
  QStringList liveNumbers() const;
  QPushButton* goLiveButton() const { return goLive_; }
  QPushButton* endButton() const { return end_; }

  QSize sizeHint() const override { return {800, 62}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();
  void rebuildReadiness();
  void rebuildLeft();

  LiveCenter& lc_;
  Actions actions_;
  MakeControls controls_;
  std::optional<int> countdown_;
  QWidget* left_;
  FirstFitting* readiness_ = nullptr;
  QWidget* liveLeft_ = nullptr;
  QWidget* progress_;
  QLabel* progressText_;
  QPushButton* plan_;
  QPushButton* goLive_;
  QPushButton* end_;
  QShortcut* goLiveKey_;
  QShortcut* endKey_;
  QStringList texts_[4];
  bool leftLive_ = false;
};

}  // namespace pellavo
