#pragma once
// A sheet or confirmation as an in-window overlay: the window dims behind a
// raised panel centred over it. The overlay owns its content; Escape or the
// content's own buttons close it.

#include <QPointer>
#include <QWidget>

#include <functional>

namespace pellavo {

class InWindowSheet : public QWidget {
  Q_OBJECT
 public:
  // Opens `content` over the window of `host`; `closed` runs once when it goes.
  static InWindowSheet* open(QWidget* host, QWidget* content, std::function<void()> closed = {});
  // A confirmation: title, message, a destructive action and a cancel button;
  // the action, when chosen, runs before `closed`.
  static InWindowSheet* confirm(QWidget* host, const QString& title, const QString& message, const QString& action,
                                std::function<void()> onAction, std::function<void()> closed = {});
  void dismiss();
  // Sizes and centres the panel again after its content changed its size hint.
  void refit() { place(); }
  QWidget* content() const { return content_; }
  QWidget* panel() const { return panel_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit InWindowSheet(QWidget* window);
  void place();
  QWidget* panel_ = nullptr;
  QWidget* content_ = nullptr;
  std::function<void()> closed_;
};

}  // namespace pellavo
