#pragma once
// The studio's popover, an in-window overlay: a see-through layer over the
// whole window holds a raised panel beside its anchor; a press outside the
// panel or Escape closes it. Being part of the window, it behaves alike on
// every platform and window snapshots include it. The overlay owns the
// content and follows its size.

#include <QPointer>
#include <QWidget>

#include <functional>

namespace pellavo {

class Popover : public QWidget {
  Q_OBJECT
 public:
  enum class Side { leading, below, above };

  // Opens `content` beside `anchor`; `closed` runs once when it goes.
  static Popover* open(QWidget* anchor, QWidget* content, Side side, std::function<void()> closed = {});
  void dismiss();
  QWidget* panel() const { return panel_; }
  QWidget* content() const { return content_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Popover(QWidget* host);
  void place();

  QPointer<QWidget> anchor_;
  QWidget* panel_ = nullptr;
  QWidget* content_ = nullptr;
  Side side_ = Side::leading;
  std::function<void()> closed_;
};

}  // namespace pellavo
