#pragma once
// The 9:16 monitor of the vertical output: the newest "__vertical__" picture
// in a rounded frame whose border takes the live colour while the broadcast
// is live. While offline (the program scene cannot show a camera) a notice
// takes the place of the picture: the landscape monitor's title and its way
// out, so a portrait-only preview has the same "Go to Cameras".

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QTimer;

namespace pellavo {

class FrameStore;
class FrameView;
class HeaderButton;
class LiveLink;
class VerticalOutput;

class VerticalMonitor : public QWidget {
  Q_OBJECT
 public:
  // `output` renders the tall picture while the monitor is shown.
  // The tall picture is read from `store`.
  VerticalMonitor(LiveLink& live, VerticalOutput& output, FrameStore& store, QWidget* parent = nullptr);

  struct Offline {
    QString title;   // what the landscape monitor says, "Kameralar kapalı" …
    QString action;  // its button
    std::function<void()> act;
  };
  void setOffline(std::optional<Offline> offline);
  bool offline() const { return offline_.has_value(); }
  QString noticeTitle() const { return offline_ ? offline_->title : QString(); }
  HeaderButton* noticeButton() const { return button_; }
  FrameView* pictureView() const { return view_; }
  // The border as drawn now: 0 idle … 1 live (it eases between them).
  double liveAmount() const { return liveAmount_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void followPhase();
  void paintNotice(QPainter& p, const QRectF& box);
  void paintFrame(QPainter& p, const QRectF& box);
  void placeButton();
  double noticeBottom() const;

  LiveLink& live_;
  VerticalOutput& output_;
  FrameView* view_ = nullptr;
  QWidget* notice_ = nullptr;
  QWidget* frame_ = nullptr;
  QTimer* keepAlive_ = nullptr;
  HeaderButton* button_ = nullptr;
  std::optional<Offline> offline_;
  double liveAmount_ = 0;
};

}  // namespace pellavo
