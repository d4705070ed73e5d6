#pragma once
// The timeline's visible window, shared by the canvas (which scrolls and
// zooms and writes it), the overview and the panel's fit; the canvas installs
// the two callbacks, each of which does nothing once the canvas is gone.

#include <QObject>

#include <functional>

namespace pellavo {

class TimelineViewport final : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  double offset() const { return offset_; }  // content x of the visible left edge
  double width() const { return width_; }
  void setOffset(double x) {
    if (x == offset_) return;
    offset_ = x;
    emit changed();
  }
  void setWidth(double w) {
    if (w == width_) return;
    width_ = w;
    emit changed();
  }

  std::function<void(double)> scrollTo;
  std::function<void()> fit;

 signals:
  void changed();

 private:
  double offset_ = 0;
  double width_ = 800;
};

}  // namespace pellavo
