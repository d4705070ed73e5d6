#pragma once
// The gain fader: scale marks, a slot, the normal-level notch and a cap, 40
// points wide over the height it is given. A drag puts the cap's centre under
// the pointer wherever the drag began; a double click returns to 0 dB. A gain
// outside lo…hi is drawn clamped and kept until the fader is moved.

#include <QWidget>

#include <functional>

namespace pellavo {

class Fader : public QWidget {
  Q_OBJECT
 public:
  Fader(float db, float lo, float hi, std::function<void(float)> changed, QWidget* parent = nullptr);
  void setDb(float db);
  float db() const { return db_; }
  // Top edge of the cap as drawn now.
  double thumbTop() const;
  static constexpr float kMarks[] = {12, 6, -6, -12, -24, -36, -48, -60};

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void drag(double y);

  float db_;
  float lo_, hi_;
  std::function<void(float)> changed_;
  float drawn_;  // the gain the cap is drawn at, gliding after a double click
};

}  // namespace pellavo
