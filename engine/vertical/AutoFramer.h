#pragma once
// The face-following crop of the tall picture. A 16:9 camera filling a narrow
// slot shows only a strip of its picture; the framer finds the face now and
// then (off the render thread, at most one detection per source in flight,
// requests at least `interval` apart) and moves the strip after it with a
// critically damped spring, so it glides instead of jumping, holds still
// while the person moves a little and never leaves the picture. One track per
// source, kept for the life of the framer.

#include "platform/SerialQueue.h"
#include "platform/picture/PixelBuffer.h"
#include "engine/model/StudioScene.h"
#include "engine/vertical/VerticalLayout.h"

#include <QHash>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace pellavo {

class FrameStore;

// Finds faces in a picture: boxes in unit fractions, origin top left (x, y
// the centre). Called on the framer's queue only.
class FaceFinder {
 public:
  virtual ~FaceFinder() = default;
  virtual std::vector<VerticalLayout::Face> find(const PixelBuffer& picture) = 0;
};

class AutoFramer {
 public:
  using Face = VerticalLayout::Face;

  struct Track {
    double cx = 0.5, vx = 0, cy = 0.5, vy = 0, tx = 0.5, ty = 0.5;
    bool movingX = false, movingY = false;
    std::optional<Face> face, slow, zone;
    double seen = -100;
    bool locked = false;
    double stepped = -1;
    double asked = -100;
    bool busy = false;

    // One spring step for a crop of w × h picture fractions at time now.
    void step(double w, double h, double now);
  };

  // `store` is where crop() looks up pictures; it outlives the framer.
  explicit AutoFramer(FrameStore& store);
  ~AutoFramer();

  // The face finder detections use; without one no face is ever found.
  void setFinder(std::shared_ptr<FaceFinder> finder);

  // The unit rectangle of `source`'s newest picture that fills a slot of
  // `aspect` (width / height), following the framed face.
  NRect crop(const QString& source, double aspect, double now);
  // The same for a caller that holds the picture (or none: then no
  // detection is asked for) and knows its aspect.
  NRect cropForPicture(const QString& source, const PixelBufferRef& picture, double aspect, double pictureAspect,
                       double now);

  // Width / height of the newest stored picture of the source.
  std::optional<double> pictureAspect(const QString& source) const;
  // The stable face box of the source's track.
  std::optional<Face> zone(const QString& source) const;
  std::optional<Track> track(const QString& source) const;

  // One detection: the largest face, or the union of the faces at least
  // 0.45 of its height when two or more fit in `groupWidth`.
  static std::optional<Face> detectFaces(FaceFinder& finder, const PixelBuffer& picture, double groupWidth);
  // Folds one detection (found at the request time `now`) into a track.
  static void apply(Track& track, const std::optional<Face>& found, double now);
  // The same for a detection made outside the framer (a lab driving it
  // frame by frame); takes the lock itself.
  void observe(const QString& source, const std::optional<Face>& found, double now);
  // Drops the source's track, so the next crop starts fresh.
  void forget(const QString& source);

  // Waits until the detections queued so far have run.
  void drain();

  double interval = 0.12;

 private:
  FrameStore* store_;
  mutable std::mutex lock_;
  QHash<QString, Track> tracks_;
  std::shared_ptr<FaceFinder> finder_;
  std::unique_ptr<SerialQueue> queue_;  // "auto-framer"; made with the first detection
};

// The tall layout with the framer: crops and face zones from `framer`, picture
// aspects from its store, the style asked of `style` at each call (auto when
// absent).
std::function<std::optional<StudioScene>(const StudioScene&, double)> framedVerticalLayout(
    std::shared_ptr<AutoFramer> framer, std::function<VerticalLayout::Style()> style);

}  // namespace pellavo
