#pragma once
// A pull-down choice among texts: shows the chosen one's text on the control
// tint with a chevron, and offers all of them in a menu.

#include "studio/widgets/PressButton.h"

#include <QString>

#include <vector>

class QMenu;

namespace pellavo {

class MenuPicker final : public PressButton {
  Q_OBJECT
 public:
  struct Option {
    QString text;
    QString tag;
  };
  MenuPicker(std::vector<Option> options, QString current, QWidget* parent = nullptr);
  const std::vector<Option>& options() const { return options_; }
  const QString& current() const { return current_; }
  QMenu* menu() const { return menu_; }
  // As a pick from the menu does: says `chosen` unless it is the current tag.
  void choose(const QString& tag);
  QSize sizeHint() const override { return {120, 26}; }

 signals:
  void chosen(const QString& tag);

 protected:
  void paintLabel(QPainter& painter, const QRectF& box) override;

 private:
  std::vector<Option> options_;
  QString current_;
  QMenu* menu_;
};

}  // namespace pellavo
