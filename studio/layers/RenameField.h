#pragma once
// The in-place field that replaces a name while it is edited. It takes the
// keyboard focus on the next turn of the event loop. Return or losing the
// focus finishes: a trimmed, non-empty, changed name is committed, anything
// else cancels. Escape cancels. It finishes once: the focus loss that follows
// Return or Escape (the owner removes the field) does nothing.

#include <QLineEdit>

#include <functional>

namespace pellavo {

class RenameField : public QLineEdit {
  Q_OBJECT
 public:
  RenameField(const QString& text, std::function<void(const QString&)> commit, std::function<void()> cancel,
              QWidget* parent = nullptr);

  bool done() const { return done_; }
  // Spaces and tabs off both ends; line breaks stay.
  static QString trimmed(const QString& text);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void finish();

  QString original_;
  std::function<void(const QString&)> commit_;
  std::function<void()> cancel_;
  bool done_ = false;
};

}  // namespace pellavo
