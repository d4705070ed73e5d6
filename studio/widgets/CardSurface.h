#pragma once
// The card background: a rounded fill behind the content and a faint
// top-to-bottom gradient border over it.

#include <QWidget>

namespace pellavo {

class CardSurface : public QWidget {
  Q_OBJECT
 public:
  explicit CardSurface(double radius, QWidget* parent = nullptr);
  // Puts `content` on the card, filling it (the card takes ownership).
  void setContent(QWidget* content);
  double radius() const { return radius_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void childEvent(QChildEvent* event) override;

 private:
  double radius_;
  QWidget* border_ = nullptr;
};

// Puts `content` on a card of `radius` and returns the card.
CardSurface* cardSurface(QWidget* content, double radius);

}  // namespace pellavo
