#pragma once
// The small capsule on a live camera's card with which the user asks the
// camera for a capture format: "Otomatik" or one of the offered formats. It
// shows what was asked for; what arrives is in the card's status line.

#include "sources/cameras/CameraFormat.h"
#include "studio/widgets/PressButton.h"
#include "engine/switcher/CameraInfo.h"

#include <optional>

class QMenu;

namespace pellavo {

class Defaults;

class FormatMenu : public PressButton {
  Q_OBJECT
 public:
  // A choice is kept in `defaults` and announced through `notices`.
  FormatMenu(const CameraInfo& cam, CameraFormatNotices& notices, Defaults& defaults, QWidget* parent = nullptr);
  void setCamera(const CameraInfo& cam);
  const std::optional<CameraFormat::Option>& choice() const { return choice_; }
  QString labelText() const;
  // Stores the choice (none: "Otomatik" removes it) and shows it.
  void choose(const std::optional<CameraFormat::Option>& option);
  // The menu as it pops up, owned by the caller.
  QMenu* buildMenu(QWidget* parent) const;
  QSize sizeHint() const override;

 protected:
  void paintLabel(QPainter& painter, const QRectF& box) override;
  void showEvent(QShowEvent* event) override;

 private:
  void openMenu();
  CameraInfo cam_;
  CameraFormatNotices& notices_;
  Defaults& defaults_;
  std::optional<CameraFormat::Option> choice_;
};

}  // namespace pellavo
