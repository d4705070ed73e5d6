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
  // Where the panel stands beside its anchor; without room there it takes the opposite side.
  enum class Side { leading, below, above, trailing };

  // Opens `content` beside `anchor`; `closed` runs once when it goes. With
  // `arrow` the panel points at the anchor's centre from the facing edge.
  static Popover* open(QWidget* anchor, QWidget* content, Side side, std::function<void()> closed = {},
                       bool arrow = false);
  // The side the panel took (the asked one unless it had no room); its arrow stands on the facing edge.
  Side placedSide() const { return placed_; }
  static constexpr int kArrowDepth = 9;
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
  Side placed_ = Side::leading;
  bool arrow_ = false;
  std::function<void()> closed_;
};

}  // namespace pellavo
