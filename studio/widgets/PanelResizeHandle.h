#pragma once
// The drag handle on the leading edge of a trailing side panel: dragging
// toward the leading edge widens the panel; a double click restores the default.

#include <QWidget>

#include <functional>
#include <optional>

namespace pellavo {

// The width after a drag of `dx` (global, positive toward the trailing edge)
// from `start`: limited to the range, snapped to the default plus whole steps
// (halves away from the default), and limited again, since snapping near an
// end of the range can step past it.
double resizedPanelWidth(double start, double dx, double lowest, double highest, double normal, double step);

class PanelResizeHandle : public QWidget {
  Q_OBJECT
 public:
  PanelResizeHandle(std::function<double()> width, std::function<void(double)> setWidth, double lowest,
                    double highest, double normal, double step, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {9, 40}; }

  bool hovered() const { return hover_; }
  std::optional<double> dragStart() const { return start_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  std::function<double()> width_;
  std::function<void(double)> setWidth_;
  double lowest_, highest_, normal_, step_;
  std::optional<double> start_;
  std::optional<double> pressX_;
  bool dragging_ = false;
  bool hover_ = false;
};

}  // namespace pellavo
