#pragma once
// One processing row of a strip: a lamp, the title, an optional activity dot
// and detail, and while on an amount button that opens a popover with the
// content `amount` builds. A click on the row calls `toggle`.

#include "studio/widgets/Popover.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace pellavo {

class Popover;

class LampRow : public QWidget {
  Q_OBJECT
 public:
  LampRow(QString title, QString help, std::function<void()> toggle, std::function<QWidget*()> amount,
          QWidget* parent = nullptr);
  void setState(bool on, std::optional<bool> live, std::optional<QString> detail);

  bool isOn() const { return on_; }
  std::optional<bool> live() const { return live_; }
  std::optional<QString> detail() const { return detail_; }
  bool hovered() const { return hover_; }
  bool isOpen() const { return popover_ != nullptr; }
  // The background's opacity of the primary colour: 7 % on, else 5 % hovered, 3 %.
  double backgroundOpacity() const;
  QRectF amountRect() const;
  // Clicks as the pointer makes them.
  void clickToggle();
  void openAmount();
  Popover* popover() const { return popover_; }

  QSize sizeHint() const override { return {140, 26}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  QString title_, help_;
  std::function<void()> toggle_;
  std::function<QWidget*()> amount_;
  bool on_ = false;
  std::optional<bool> live_;
  std::optional<QString> detail_;
  bool hover_ = false;
  QPointer<Popover> popover_;
};

}  // namespace pellavo
