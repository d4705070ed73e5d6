#pragma once
// The stage's large program monitor: the program picture in a rounded frame
// whose border turns red while live, a notice card over the program scene's
// empty layers when it cannot show a camera picture (with the button that
// fixes the cause), and the edit and layers buttons in its top-trailing
// corner. While on-air graphics play over the program the card steps aside
// to a dashed outline of those layers, so what is on air stays in view.

#include <QHash>
#include <QPainterPath>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <optional>

class QLabel;
class QTimer;

namespace pellavo {

class AmbientFeed;
class AmbientGlow;
class FrameStore;
class FrameView;
class HeaderButton;
class LayerVisibilityList;
class StageCapsule;
class Switcher;

class StageMonitor : public QWidget {
  Q_OBJECT
 public:
  enum class Notice { none, camera, camerasOff };

  // The glow behind it (with a parent only) reads the program's small copies from `ambient`.
  explicit StageMonitor(Switcher& sw, QWidget* parent = nullptr, AmbientFeed* ambient = nullptr);

  void setLive(bool live);
  bool live() const { return live_; }

  Notice notice() const { return notice_; }
  QString noticeTitle() const;
  // The layers button's text, empty while it is hidden.
  QString layersText() const;
  FrameView* programView() const { return view_; }
  // The halo behind the monitor, a sibling beneath it; none without a parent.
  AmbientGlow* glow() const { return glow_; }
  StageCapsule* editButton() const { return edit_; }
  StageCapsule* layersButton() const { return layers_; }
  HeaderButton* noticeButton() const { return noticeButton_; }
  // Where the notice marks the program scene's empty layers, in the
  // monitor's coordinates (the whole monitor for a camera's own scene), and
  // whether it is the card (false: only the outline, graphics are on air).
  QPainterPath noticeArea() const { return noticeArea_; }
  bool noticeCardShown() const { return notice_ != Notice::none && !noticeOnAir_; }
  // The border's width once it has settled (it eases to it with a spring).
  double borderWidth() const { return live_ ? 1.5 : 1.0; }

  // The layers popover: an in-window overlay (an outside click or Escape closes it).
  void setShowLayers(bool show);
  LayerVisibilityList* layersList() const { return layersList_; }

  // The UI-snapshot hook: each time the layers button comes into view with
  // the directive "layers" present, the popover opens `layersHookDelay`
  // seconds later, on a demo scene made for it when the value is "demo".
  // The directives default to the harness's.
  static constexpr double kLayersHookDelay = 2.5;
  void setSnapshotDirectives(QHash<QString, QString> directives, double delay = kLayersHookDelay);
  std::optional<QUuid> demoScene() const { return demoScene_; }

  // Rereads the switcher: notice, layers button. Also runs twice a second
  // while shown, since camera pictures come and go without a switcher signal.
  void refreshState();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void placeChildren();
  void placeNotice();
  QPainterPath emptyLayersArea() const;
  void placeGlow();
  void paintFrame(QPainter& painter);
  void layersButtonAppeared();

  Switcher& sw_;
  FrameView* view_ = nullptr;
  AmbientGlow* glow_ = nullptr;
  QWidget* noticePanel_ = nullptr;
  QWidget* noticeOutline_ = nullptr;
  QPainterPath noticeArea_;
  bool noticeOnAir_ = false;
  bool placed_ = false;  // refreshState has laid the notice and buttons out once
  QWidget* noticeIcon_ = nullptr;
  QLabel* noticeTitleLabel_ = nullptr;
  QLabel* noticeText_ = nullptr;
  HeaderButton* noticeButton_ = nullptr;
  QWidget* frame_ = nullptr;  // the corners and border over everything else
  StageCapsule* edit_ = nullptr;
  StageCapsule* layers_ = nullptr;
  Notice notice_ = Notice::none;
  QString noticeTitleText_;
  bool live_ = false;
  QTimer* poll_ = nullptr;
  QPointer<QWidget> popover_;
  LayerVisibilityList* layersList_ = nullptr;
  QHash<QString, QString> directives_;
  double hookDelay_ = kLayersHookDelay;
  bool layersSeen_ = false;  // the layers button was in view at the last look
  std::optional<QUuid> demoScene_;
  double liveAmount_ = 0;  // the border: 0 idle … 1 live, eased between
};

}  // namespace pellavo
