#pragma once
// Face and hand positions for kit effects (eyes, mouth, face centre and size,
// how far the mouth is open, up to two hands with palm, fingertip and pinch),
// eased over time, each part fading out when it is lost. Demand-driven: it
// looks at pictures only while some effect wanted face or hand data within
// the last moment, on a reduced copy and on its own "body-tracker" queue (or
// on the caller's thread when synchronous), at most one analysis at a time.
//
// Positions are normalised to the analysed rectangle, x right and y down from
// the top edge; sizes are fractions of its width and height.

#include "platform/picture/Picture.h"
#include "engine/compositor/KitTransition.h"

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace pellavo {

class PictureRenderer;
class SerialQueue;

class BodyTracker {
 public:
  using Point = KitMore::Point;
  struct Hand {
    Point palm, tip;
    float pinch = 0;
  };
  struct Found {
    std::optional<Point> eyeL, eyeR, mouth, face;
    float mouthOpen = 0;
    Point faceSize{0.2f, 0.36f};
    std::vector<Hand> hands;  // at most two, by palm x
  };
  // One analysis of a reduced copy; runs on one thread at a time.
  using Analyzer = std::function<Found(const PixelBuffer& picture, bool face, bool hands)>;

  // `analyzer` unset: the vision networks (BlazeFace, the face mesh, the hand
  // landmarks), one set per tracker.
  explicit BodyTracker(Analyzer analyzer = {}, std::shared_ptr<PictureRenderer> renderer = nullptr);
  ~BodyTracker();

  // Set by the owner right after creation.
  bool synchronous = false;
  int longSide = 640;

  // Wanted-until times (frame time plus 0.5 s for each part an effect needs).
  void want(std::optional<double> faceUntil, std::optional<double> handsUntil);

  void feed(const Picture& picture, const RectF& rect, double time);
  KitMore current(double time) const;
  // A reduced BGRA copy of the rectangle, or none.
  PixelBufferRef crop(const Picture& picture, const RectF& rect);
  Found analyze(const PixelBuffer& picture, bool face, bool hands);
  void apply(const Found& found, bool face, bool hands, double time);
  static void copyState(BodyTracker& from, BodyTracker& to);
  // The record of a still picture; `handPoints` given: those are the hands.
  KitMore still(const PixelBuffer& picture, const std::vector<Point>& handPoints);
  // Forgets when face and hands were seen (a new take).
  void forgetSeen();

  // Waits for the queued analysis (tests and quitting).
  void drain();
  double lastMs() const;
  double lastSearch() const;
  bool busy() const;
  // Until when face and hand positions are wanted (0 until first asked).
  std::pair<double, double> wantedUntil() const;

  // A hand from its joints (the weak ones absent): palm between the wrist
  // and the middle-finger base, tip at the index fingertip when present, pinch
  // 1 up to a quarter of the palm length between index and thumb tips, 0
  // from 1.15 of it.
  static Hand handFrom(Point wrist, Point middleBase, std::optional<Point> indexTip, std::optional<Point> thumbTip);

  // The size of the reduced copy of a rectangle.
  static std::pair<int, int> reducedSize(double width, double height, int longSide);

 private:
  void runAnalysis(PixelBufferRef copy, bool face, bool hands, double time);

  Analyzer analyzer_;
  std::shared_ptr<PictureRenderer> renderer_;
  mutable std::mutex lock_;
  bool busy_ = false;
  double wantFaceUntil_ = 0, wantHandsUntil_ = 0;
  KitMore state_;
  double faceSeen_ = -10;
  std::array<double, 2> handSeen_{-10, -10};
  double lastMs_ = 0, lastSearch_ = -1;
  std::shared_ptr<PixelBufferPool> pool_;  // crop's only
  std::unique_ptr<SerialQueue> queue_;
};

// The analysis of the vision networks, for BodyTracker's default.
BodyTracker::Analyzer visionBodyAnalyzer();

}  // namespace pellavo
