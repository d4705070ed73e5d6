#pragma once
// The capsule search field of the scenes library. Escape empties it and gives
// up the focus; the clear button empties it and keeps the focus; an empty,
// unfocused field shows the "Ctrl+F" hint.

#include <QWidget>

class QLineEdit;

namespace pellavo {

class SearchField : public QWidget {
  Q_OBJECT

 public:
  explicit SearchField(const QString& prompt, QWidget* parent = nullptr);

  QString text() const;
  void setText(const QString& text);
  bool focused() const;
  void setFocused(bool focused);
  // What shows at the trailing end: "clear", "hint" or nothing.
  QString trailing() const;
  void clearByButton();
  QLineEdit* edit() const { return edit_; }

  QSize sizeHint() const override { return {196, 26}; }

 signals:
  void textChanged(const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  QRectF clearBox() const;

  QLineEdit* edit_;
  bool hover_ = false;
};

}  // namespace pellavo
