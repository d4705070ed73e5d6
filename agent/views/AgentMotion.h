#pragma once
// How the chat panel's views come and go: a view that arrives is drawn faded,
// scaled about its centre and dropped a little, and settles into place; a view
// that goes is hidden at once and a picture of it leaves the same way. The
// state the rest of the code reads (shown or hidden) is always the new one;
// only the drawing lags. With motion off every change is a plain jump.

#include "studio/widgets/StudioMotion.h"

#include <QGraphicsEffect>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace pellavo {

// The panel's motions: springs without overshoot, and short ease-outs for a
// notice and the drop overlay.
struct AgentMotions {
  static constexpr Motion screen{Motion::Kind::spring, 0.3, 1.0, 0};
  static constexpr Motion header{Motion::Kind::spring, 0.25, 1.0, 0};
  static constexpr Motion entries{Motion::Kind::spring, 0.32, 1.0, 0};
  static constexpr Motion thinking{Motion::Kind::spring, 0.25, 1.0, 0};
  static constexpr Motion tray{Motion::Kind::spring, 0.25, 1.0, 0};
  static constexpr Motion notice{Motion::Kind::easeOut, 0, 0, 0.2};
  static constexpr Motion drop{Motion::Kind::easeOut, 0, 0, 0.15};
};

// Where a coming or going view stands when it is fully gone.
struct MotionShape {
  double scaleFrom = 1;  // its scale about its centre
  double drop = 0;       // how far below its place, in points
};

// Draws its view `amount` of the way in (0 gone, 1 in place).
class MotionEffect : public QGraphicsEffect {
  Q_OBJECT
 public:
  MotionEffect(MotionShape shape, QObject* parent = nullptr) : QGraphicsEffect(parent), shape_(shape) {}
  double amount() const { return amount_; }
  void setAmount(double amount);

 protected:
  void draw(QPainter* painter) override;

 private:
  MotionShape shape_;
  double amount_ = 0;
};

// The picture of a view that went, leaving over `host`; it deletes itself when gone.
class MotionGhost : public QWidget {
  Q_OBJECT
 public:
  MotionGhost(const QWidget* of, QPixmap picture, MotionShape shape, QWidget* host);
  const QWidget* of() const { return of_; }
  double amount() const { return amount_; }
  void setAmount(double amount);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPointer<const QWidget> of_;
  QPixmap picture_;
  MotionShape shape_;
  double amount_ = 1;
};

// Brings a view that was just shown into place. `host` holds the pictures of
// views that go (an ancestor that outlives them); a picture of this view still
// leaving is taken back, and the view comes from where that picture stood.
void motionEnter(QWidget* view, MotionShape shape, const Motion& motion, QWidget* host);
// Hides `view` now and lets a picture of it leave over `host`.
void motionLeave(QWidget* view, MotionShape shape, const Motion& motion, QWidget* host);
// Shows or hides `view` with the motion; nothing moves when it already stands so.
void motionShow(QWidget* view, bool shown, MotionShape shape, const Motion& motion, QWidget* host);

// Runs `change` and cross-fades `area` from how it looked before to how it
// looks after: a picture of the old contents fades out over the new, which
// fade in. A cross-fade already under way gives way to the new one.
void motionCrossFade(QWidget* area, const Motion& motion, const std::function<void()>& change);

// How far in `view` stands now: 1 when no motion draws it.
double motionAmount(const QWidget* view);
// The pictures of gone views still leaving over `host`.
QList<MotionGhost*> motionGhosts(const QWidget* host);

}  // namespace pellavo
