#pragma once
// The other ways to connect: the disclosure with its chevron and, under it,
// the chooser of methods. Both move on the look's spring: a new chooser
// starts from where the one it replaces stood, so the panel can be rebuilt
// mid-motion without a jump.

#include "live/sheet/SetupRules.h"

#include <QWidget>

#include <optional>

class QAbstractButton;
class QGraphicsOpacityEffect;

namespace pellavo {

class PlatformAccount;

class MethodChooser : public QWidget {
  Q_OBJECT
 public:
  // How far the chooser is unfolded (0…1, may overshoot) and the chevron's turn in degrees.
  struct Pose {
    double open = 0;
    double chevron = 0;
    bool operator==(const Pose&) const = default;
  };

  MethodChooser(PlatformAccount& a, bool others, std::optional<Pose> from, QWidget* parent = nullptr);
  Pose pose() const { return pose_; }
  Pose target() const { return target_; }
  QAbstractButton* disclosure() const { return disclosure_; }

 signals:
  void toggled();
  void chosen(ConnectionMethod method);

 private:
  void apply(Pose pose);
  void placeCard();
  bool eventFilter(QObject* watched, QEvent* event) override;

  Pose pose_;
  Pose target_;
  QAbstractButton* disclosure_;
  QWidget* holder_ = nullptr;
  QWidget* card_ = nullptr;
  QGraphicsOpacityEffect* fade_ = nullptr;
};

}  // namespace pellavo
