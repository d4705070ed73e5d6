#pragma once
// A rotary knob over 0…1: a 270° scale from the lower left through the top to
// the lower right, a value arc (from `center` when the knob has one), a raised
// face and a pointer. A drag that has moved a point measures from the value at
// its start, 150 points for the whole range, right or up raising it; near the
// centre it rests on the centre. A double click sets `reset`.

#include <QWidget>

#include <functional>
#include <optional>

namespace pellavo {

class Knob : public QWidget {
  Q_OBJECT
 public:
  Knob(double value, std::optional<double> center, double reset, double size, std::function<void(double)> changed,
       QWidget* parent = nullptr);
  // Sets the value at once (stopping a glide to another one).
  void setValue(double value);
  // Sets the value and springs the face to it.
  void glideTo(double value);
  double value() const { return value_; }
  // The value the face is drawn at (gliding after a double click).
  double drawn() const { return drawn_; }
  std::optional<double> dragStart() const { return start_; }
  // The value arc as scale positions, from…to.
  std::pair<double, double> arc() const;

  // Drag steps as the pointer makes them, in points from the press.
  void dragTo(double dx, double dy);
  void dragEnd();
  void resetValue();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  double value_;
  std::optional<double> center_;
  double reset_;
  double size_;
  std::function<void(double)> changed_;
  double drawn_;
  std::optional<double> start_;
  QPointF press_;
  bool moved_ = false;
};

}  // namespace pellavo
