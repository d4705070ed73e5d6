#pragma once
// The floating live window: a frameless tool window above every other window
// and on every desktop, shown without taking the focus (a click gives it the
// focus, for the composer), with its own drag and resize and a translucent
// fill. Its frame is kept in the user defaults as "live.widget".

#include <QWidget>

#include <optional>
#include <vector>

namespace pellavo {

class Defaults;

class LiveWidgetPanel : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 360, kHeight = 560, kEdge = 24;
  // The window colour's opacity in the fill: the desktop shows through the rest.
  static constexpr double kFillOpacity = 0.94;

  LiveWidgetPanel(Defaults& defaults, QWidget* content, QWidget* parent = nullptr);

  // Creates the native window and, under X11, asks for every desktop and a
  // sticky state before the window is mapped; then shows it without activating.
  // It opens clear of `captured` (the desktop areas that screen captures
  // share, where the studio's own windows show black to the viewers).
  // The main window's frame and its side rail's on the desktop, which the
  // window opens clear of; a null rail: the window's leading edge. `controls`:
  // the frames of the main window's controls (buttons, fields, tabs, lists),
  // which it opens over as few of as it can where the main window leaves no
  // room beside it.
  struct Studio {
    QRect window, rail;
    std::vector<QRect> controls = {};
  };
  // The desktop frames of the visible controls of `window` and its children.
  static std::vector<QRect> controlsOf(const QWidget& window);

  // It also opens clear of the main window `studio` when one is given.
  void present(const std::vector<QRect>& captured = {}, const std::optional<Studio>& studio = std::nullopt);
  // The default place: the bottom-left corner of `available`, 24 points in,
  // away from the studio's header along the top and its chat column on the
  // right; no higher than the screen leaves room for.
  static QRect defaultFrame(const QRect& available);
  // `frame` moved, and shrunk where it is larger, so that it lies inside `available`.
  static QRect inside(const QRect& frame, const QRect& available);
  // Where the window opens: `preferred` (its last place, or none) when that
  // covers no captured area; else the first place that covers none, trying
  // the default place and the other corners of each screen in turn (the
  // first screen first), then beside each captured area; when every place
  // covers one (a single screen that is shared whole), `preferred` or the
  // default place of the first screen. With the main window given, the
  // places tried first are beside it on its screen (the side away from its
  // rail first) where the screen has room, then that screen's corners, the
  // farthest from the rail first; of those clear of the captures and the
  // rail, the first over the fewest of its controls, places over the main
  // window itself tried last.
  static QRect placeAway(const std::optional<QRect>& preferred, const std::vector<QRect>& screens,
                         const std::vector<QRect>& captured, const std::optional<Studio>& studio = std::nullopt);
  // A stored frame, when it reads as one at least the minimum size.
  static std::optional<QRect> storedFrame(const Defaults& defaults);

 signals:
  // The window was closed by the system (not hidden by the model).
  void closedByUser();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void saveFrame();

  Defaults& defaults_;
  bool placed_ = false;
  std::optional<QPoint> dragFrom_;
};

// Under X11: _NET_WM_DESKTOP 0xFFFFFFFF and _NET_WM_STATE_STICKY on a window
// that is not mapped yet. False elsewhere (Wayland compositors place and
// stack windows themselves).
bool markOnAllDesktops(QWidget* window);

}  // namespace pellavo
