#pragma once
// The small rounded buttons of the chat layer panel: platform chips and
// action buttons. Selected chips are tinted and outlined in the ink colour.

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
  // An action button shows a symbol before its title.
  void setSymbol(const QString& symbol);
  void setSelected(bool selected);
  bool selected() const { return selected_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<Platform> platform_;
  QString symbol_;
  bool selected_ = false;
  int height_ = 28;
};

}  // namespace pellavo
