#pragma once
// The film's window: frameless, above every other window, full screen on the
// main window's screen. Its backdrop darkens the desktop behind the film
// (translucency needs a compositing window manager; without one it is black).
// A snapshot's window is opaque black without a backdrop.

#include <QWidget>

namespace pellavo {

class LaunchFilmView;

class LaunchFilmWindow : public QWidget {
  Q_OBJECT
 public:
  explicit LaunchFilmWindow(bool opaque);
  bool opaque() const { return opaque_; }
  // Places `view` over the whole window.
  void setFilm(LaunchFilmView* view);

  static constexpr double kBackdrop = 0.6;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool opaque_;
  LaunchFilmView* film_ = nullptr;
};

}  // namespace pellavo
