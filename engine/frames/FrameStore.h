#pragma once
// The meeting point of pictures: every source and the frame
// engine put their newest picture here under a source identifier (SourceIds.h),
// and renderers, monitors, recorders and the virtual camera read it. One
// picture per identifier, the newest, stamped with the media clock; no history.
// The studio's is one of its models, handed to each reader and writer; a mode,
// lab or test without the models makes its own.
//
// Beside the pictures: a blocked set (pictures withheld from readers), one
// optional tap that sees every external picture as it arrives, watchers per
// identifier, the record of where the pictures put here changed from the
// ones before (PictureChanges.h) and the words drawn into them
// (PictureTexts.h), which their makers write and the monitors read, and the
// monitors' shared refresh pass. Five independent locks, never held together
// and never held while a tap or watcher runs. Everything may be called from
// any thread.

#include "engine/frames/ViewPass.h"
#include "platform/picture/PictureChanges.h"
#include "platform/picture/PictureTexts.h"
#include "platform/picture/PixelBuffer.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace pellavo {

class FrameStore {
 public:
  struct Frame {
    PixelBufferRef buffer;
    double time = 0;  // media-clock seconds when stored or last touched
  };
  using Tap = std::function<void(const QString& id, const PixelBufferRef& buffer, double time)>;
  using Watcher = std::function<void(const PixelBufferRef& buffer, double time)>;

  // The store a set-up names, which whoever writes or reads pictures is handed; none is a wiring fault and
  // ends the process, naming `who`.
  static FrameStore& handed(FrameStore* store, const char* who);

  FrameStore() = default;
  FrameStore(const FrameStore&) = delete;
  FrameStore& operator=(const FrameStore&) = delete;

  // Stores the buffer as the newest picture of `id`, then calls the tap (for
  // external identifiers) and the identifier's watcher on this thread. A null
  // buffer is ignored.
  void put(PixelBufferRef buffer, const QString& id);
  // The newest picture, whatever its age; none while the identifier is blocked.
  std::optional<Frame> latest(const QString& id) const;
  // The newest picture when it is younger than `maximumAge` seconds.
  PixelBufferRef fresh(const QString& id, double maximumAge) const;
  // Re-stamps an unchanged picture so that it does not count as stale.
  void touch(const QString& id);
  void remove(const QString& id);
  void setBlocked(const QSet<QString>& ids);

  // Counts the changes a reader of this store could see: a picture replaced
  // by another buffer (or a first one), a picture removed, another blocked
  // set. Re-stamping the same buffer is none.
  uint64_t changes() const;

  // An empty function clears the tap.
  void setTap(Tap tap);
  void watch(const QString& id, Watcher watcher);
  void unwatch(const QString& id);

  // Where the pictures put here changed, as their makers noted it; it lives
  // as long as the store, which every maker and view is handed and outlives.
  PictureChanges& pictureChanges() { return pictureChanges_; }
  const PictureChanges& pictureChanges() const { return pictureChanges_; }

  // The words drawn into the pictures put here, for the look check of the
  // views that show them (PictureTexts.h).
  TextsOfBuffers& pictureTexts() { return pictureTexts_; }
  const TextsOfBuffers& pictureTexts() const { return pictureTexts_; }

  // The shared refresh pass of the views of the engine-made pictures put
  // here (ViewPass.h); a pass still queued when the store ends keeps it.
  ViewPass& viewPass() { return *viewPass_; }

 private:
  mutable std::mutex lock_;  // frames_ and blocked_
  QHash<QString, Frame> frames_;
  QSet<QString> blocked_;
  std::atomic<uint64_t> changeCount_{0};  // any thread, no lock

  mutable std::mutex tapLock_;
  std::shared_ptr<const Tap> tap_;

  mutable std::mutex watchersLock_;
  QHash<QString, std::shared_ptr<const Watcher>> watchers_;

  PictureChanges pictureChanges_;
  TextsOfBuffers pictureTexts_;
  std::shared_ptr<ViewPass> viewPass_ = std::make_shared<ViewPass>();
};

}  // namespace pellavo
