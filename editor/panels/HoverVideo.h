#pragma once
// The preview video of a hovered tile: one muted loop for the tiles of a panel,
// moved onto the tile the pointer rests on (never one per tile) and stopped
// when it leaves.

#include <QPointer>
#include <QRect>
#include <QString>

class QWidget;

namespace pellavo {

class LoopVideoView;

class HoverVideo {
 public:
  HoverVideo();
  // Takes the loop away wherever it is.
  ~HoverVideo();
  HoverVideo(const HoverVideo&) = delete;
  HoverVideo& operator=(const HoverVideo&) = delete;

  // Plays `path` over `area` of `host`; the same path again does not restart it.
  void show(QWidget* host, const QRect& area, const QString& path);
  // Stops the loop when `host` holds it.
  void hide(QWidget* host);
  // The loop, while one exists (tests).
  LoopVideoView* view() const;

 private:
  QPointer<LoopVideoView> loop_;
};

}  // namespace pellavo
