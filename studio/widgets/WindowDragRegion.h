#pragma once
// A backdrop behind custom header bars: a left press and drag on any part no
// control claims moves the window through the window manager (X11 and Wayland).
// The window keeps the window manager's title bar.

#include <QWidget>

#include <optional>

namespace pellavo {

class WindowDragRegion : public QWidget {
  Q_OBJECT
 public:
  explicit WindowDragRegion(QWidget* parent = nullptr);

 signals:
  // Emitted when a move is handed to the window manager (true when it took it).
  void systemMoveStarted(bool accepted);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::optional<QPointF> press_;
};

}  // namespace pellavo
