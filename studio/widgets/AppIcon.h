#pragma once
// The studio's own icon, drawn from its SVG at any size.

#include <QSvgRenderer>
#include <QWidget>

namespace pellavo {

class AppIcon : public QWidget {
  Q_OBJECT
 public:
  AppIcon(int side, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QSvgRenderer svg_;
};

}  // namespace pellavo
