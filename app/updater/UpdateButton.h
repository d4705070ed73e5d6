#pragma once
// The capsule in the section header while an update is offered: a dot, a
// spinner, a progress ring or a restart arrow, and a short text. A click opens
// the update panel below it and marks the offer seen.

#include "studio/widgets/PressButton.h"

#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>

namespace pellavo::updater {

class UpdateCenter;
class UpdatePanel;

enum class UpdateButtonIcon { dot, spinner, ring, restart };

// What the button shows for the centre's state now.
struct UpdateButtonFace {
  UpdateButtonIcon icon = UpdateButtonIcon::dot;
  QString text;
  double fraction = 0;  // the ring's
  bool operator==(const UpdateButtonFace&) const = default;
};
UpdateButtonFace updateButtonFace(const UpdateCenter& center);

class UpdateButton : public PressButton {
  Q_OBJECT
  // How far the button has come in; the row it sits in opens its room with it.
  Q_PROPERTY(double appearance READ appearance NOTIFY appearanceChanged)
 public:
  explicit UpdateButton(UpdateCenter& center, QWidget* parent = nullptr);
  QSize sizeHint() const override;

  UpdatePanel* panel() const { return panel_; }
  // The text's change, rolling up: 0 the old text in place … 1 the new one.
  double countRoll() const { return roll_; }
  // The scale-and-fade of coming and going: 0 gone … 1 in place.
  double appearance() const { return appear_.currentValue().toDouble(); }
  void openPanel();

 signals:
  void appearanceChanged();

 protected:
  void paintLabel(QPainter& painter, const QRectF& box) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void follow();
  void paintText(QPainter& p, const QRectF& box);

  UpdateCenter& center_;
  UpdateButtonFace face_;
  QPointer<UpdatePanel> panel_;
  QTimer spin_;
  QVariantAnimation appear_;
  double ring_ = 0;
  QVariantAnimation ringMotion_;
  QString rollFrom_;
  double roll_ = 1;
};

}  // namespace pellavo::updater
