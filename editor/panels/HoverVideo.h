#pragma once
// The preview video of a hovered tile: one shared muted loop, moved onto the
// tile the pointer rests on (never one per tile) and stopped when it leaves.

#include <QRect>
#include <QString>

class QWidget;

namespace pellavo {

class LoopVideoView;

namespace HoverVideo {

// Plays `path` over `area` of `host`; the same path again does not restart it.
void show(QWidget* host, const QRect& area, const QString& path);
// Stops the loop when `host` holds it.
void hide(QWidget* host);
// The shared view, while one exists (tests).
LoopVideoView* view();

}  // namespace HoverVideo
}  // namespace pellavo
