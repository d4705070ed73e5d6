#pragma once
// The settings button of a panel header.

#include <QAbstractButton>

namespace pellavo {

class PanelGear : public QAbstractButton {
  Q_OBJECT
 public:
  explicit PanelGear(const QString& help, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {20, 20}; }
  bool hovered() const { return hover_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  bool hover_ = false;
};

}  // namespace pellavo
