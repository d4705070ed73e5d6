#pragma once
// The clap measurement staged for UI snapshots ("clapdemo", "clapimg"): a
// demo camera fed from an image file, and the phase a value stands for.

#include "studio/mixer/AVSyncCenter.h"

#include <QObject>

#include <functional>

namespace pellavo {

class FrameStore;
class PixelBuffer;
class SwitcherTimers;

// The phase for a "clapdemo" value; anything unknown is idle. Without a
// camera a failure gives the reason the test itself gives then.
AVSyncCenter::Phase clapDemoPhase(const QString& value, bool camera);

// The image at `path` drawn to fill a 1280×720 picture (scaled by the larger
// factor and centred); none when the file does not load.
std::shared_ptr<PixelBuffer> demoCameraPicture(const QString& path);

// Once per process: puts the picture of `image` under "democam" in `store` every 0.3 s
// from then on. True while there is a demo camera.
bool startDemoCamera(SwitcherTimers& timers, const QString& image, FrameStore& store);

// Runs `shown` each time the watched widget is shown.
class ClapDemoTrigger : public QObject {
 public:
  ClapDemoTrigger(std::function<void()> shown, QObject* parent) : QObject(parent), shown_(std::move(shown)) {}
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<void()> shown_;
};

}  // namespace pellavo
