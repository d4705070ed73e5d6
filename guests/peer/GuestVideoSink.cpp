#include "guests/peer/GuestVideoSink.h"

#include "platform/MediaClock.h"
#include "engine/frames/FrameStore.h"

#include <memory>

namespace pellavo {

GuestVideoSink::GuestVideoSink(bool screen, FrameStore& frames, Guard guard)
    : isScreen(screen), frames_(frames), guard_(std::move(guard)) {}

void GuestVideoSink::deliver(PixelBufferRef picture) {
  if (!picture || picture->width() <= 0 || picture->height() <= 0) return;
  const double now = MediaClock::now();
  QStringList targets;
  Tap tap;
  {
    std::lock_guard guard(lock_);
    if (dead_ || held_) return;
    lastFrame_ = now;
    ++count_;
    targets = targets_;
    tap = tap_;
    ++writing_;
  }
  // A retired sink waits for a write in progress, so none lands after it.
  struct Done {
    GuestVideoSink* sink;
    ~Done() {
      std::lock_guard guard(sink->lock_);
      --sink->writing_;
      sink->idle_.notify_all();
    }
  } done{this};
  for (const QString& id : targets) {
    if (isScreen && id.startsWith(QLatin1String("screen:"))) {
      if (guard_) guard_(id, picture);
      continue;
    }
    frames_.put(picture, id);
  }
  if (tap) tap(picture, now);
}

void GuestVideoSink::setTargets(QStringList targets) {
  QStringList dropped;
  {
    std::lock_guard guard(lock_);
    for (const QString& id : targets_)
      if (!targets.contains(id)) dropped.append(id);
    targets_ = std::move(targets);
  }
  for (const QString& id : dropped) frames_.remove(id);
}

QStringList GuestVideoSink::targets() const {
  std::lock_guard guard(lock_);
  return targets_;
}

void GuestVideoSink::setHeld(bool held) {
  std::lock_guard guard(lock_);
  held_ = held;
}

bool GuestVideoSink::held() const {
  std::lock_guard guard(lock_);
  return held_;
}

void GuestVideoSink::setTap(Tap tap) {
  std::lock_guard guard(lock_);
  tap_ = std::move(tap);
}

void GuestVideoSink::retire() {
  {
    std::unique_lock guard(lock_);
    dead_ = true;
    tap_ = nullptr;
    idle_.wait(guard, [this] { return writing_ == 0; });
  }
  setTargets({});
}

bool GuestVideoSink::dead() const {
  std::lock_guard guard(lock_);
  return dead_;
}

double GuestVideoSink::lastFrame() const {
  std::lock_guard guard(lock_);
  return lastFrame_;
}

int64_t GuestVideoSink::count() const {
  std::lock_guard guard(lock_);
  return count_;
}

}  // namespace pellavo
