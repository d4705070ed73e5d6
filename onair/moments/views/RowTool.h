#pragma once
// The small icon button at the end of the moments settings rows: a symbol
// that lights up under the pointer, a tooltip, one action per click. The
// whole 24 × 24 square takes the click, its empty corners too.

#include <QAbstractButton>

#include <functional>

namespace pellavo {

class RowTool : public QAbstractButton {
  Q_OBJECT

 public:
  RowTool(QString symbol, const QString& help, std::function<void()> action, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {24, 24}; }
  bool hovered() const { return hover_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QString symbol_;
  bool hover_ = false;
};

}  // namespace pellavo
