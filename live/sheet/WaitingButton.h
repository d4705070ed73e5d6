#pragma once
// A sign-in button while its sign-in waits for the user: the look's spinning
// ring before the waiting text, disabled, in the filled look of the connect
// button or the plain look of the account's switch button.

#include <QAbstractButton>
#include <QTimer>

namespace pellavo {

class WaitingButton : public QAbstractButton {
  Q_OBJECT
 public:
  enum class Look { solid, plain };
  WaitingButton(const QString& text, Look look, QWidget* parent = nullptr);
  Look look() const { return look_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }
  // The ring's box in the button, for checking where it is drawn.
  QRectF ringBox() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QFont labelFont() const;
  double contentWidth() const;

  Look look_;
  QTimer tick_;
};

}  // namespace pellavo
