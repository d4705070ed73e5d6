#pragma once
// The title line of a folding card: the title, and a chevron that points
// down while the card is open and turns when it is toggled.

#include <QAbstractButton>
#include <QString>

namespace pellavo {

class FoldHeader final : public QAbstractButton {
  Q_OBJECT
 public:
  FoldHeader(const QString& title, bool open, QWidget* parent = nullptr);
  bool isOpen() const { return open_; }
  // Turns the chevron from where the header before it left it (just toggled).
  void turnFromOtherSide();
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  bool open_;
  double angle_;  // 90 open, 0 shut
};

}  // namespace pellavo
