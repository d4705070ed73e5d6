#pragma once
// The 9:16 monitor of the vertical output: the newest "__vertical__" picture
// in a rounded frame whose border takes the live colour while the broadcast
// is live. While offline (the program scene cannot show a camera) a notice
// takes the place of the picture.

#include <QWidget>

class QTimer;

namespace pellavo {

class FrameStore;
class FrameView;
class LiveLink;
class VerticalOutput;

class VerticalMonitor : public QWidget {
  Q_OBJECT
 public:
  // `output` renders the tall picture while the monitor is shown.
  VerticalMonitor(LiveLink& live, VerticalOutput& output, QWidget* parent = nullptr, FrameStore* store = nullptr);

  void setOffline(bool offline);
  bool offline() const { return offline_; }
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

  LiveLink& live_;
  VerticalOutput& output_;
  FrameView* view_ = nullptr;
  QWidget* notice_ = nullptr;
  QWidget* frame_ = nullptr;
  QTimer* keepAlive_ = nullptr;
  bool offline_ = false;
  double liveAmount_ = 0;
};

}  // namespace pellavo
