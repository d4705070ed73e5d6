#pragma once
// The small rounded buttons of the chat layer panel: platform chips, look
// tiles, segments and action buttons. Selected ones are tinted and outlined.

#include "platforms/account/Platform.h"

#include <QAbstractButton>

#include <optional>

namespace pellavo {

class EditorChip : public QAbstractButton {
  Q_OBJECT
 public:
  EditorChip(const QString& title, QWidget* parent = nullptr);
  // A platform chip shows the platform's badge instead of its title.
  void setPlatform(std::optional<Platform> platform) { platform_ = platform; update(); }
  void setSelected(bool selected);
  bool selected() const { return selected_; }
  void setTall(int height) { height_ = height; updateGeometry(); }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<Platform> platform_;
  bool selected_ = false;
  int height_ = 28;
};

}  // namespace pellavo
