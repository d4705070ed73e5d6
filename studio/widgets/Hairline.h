#pragma once
// A full-width one-pixel divider.

#include <QWidget>

namespace pellavo {

class Hairline : public QWidget {
  Q_OBJECT
 public:
  explicit Hairline(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace pellavo
