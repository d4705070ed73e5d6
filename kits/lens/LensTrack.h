#pragma once
// The per-camera tracker of lenses. The face is measured by the face mesh on
// the very frame being drawn, inside a region that follows the face; the
// costlier searches (face rectangles, hands, the body) run one at a time on
// the tracker's "lens-track" queue over a 640 × 360 copy and reach the next
// frames. Every part fades out over a fraction of a second when it is lost.
//
// Positions that leave the tracker are uv: (0, 0) at the top left, (1, 1) at
// the bottom right. The mesh region stays in the mesh's own space (pixels of
// the full picture, origin at the bottom left).

#include "kits/lens/LensDetectors.h"
#include "platform/picture/PixelBuffer.h"
#include "vision/faces/FaceMesh.h"
#include "engine/model/values/KitMore.h"

#include <QHash>
#include <QString>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace pellavo {

class SerialQueue;

class LensTrack {
 public:
  static constexpr int kPoints = 256;
  static constexpr int kFacePoints = 205;
  static constexpr int kSmallWidth = 640;
  static constexpr int kSmallHeight = 360;
  static constexpr int kSourceLimit = 8;

  struct Wants {
    bool face = false, hands = false, body = false;
    bool operator==(const Wants&) const = default;
    bool any() const { return face || hands || body; }
  };
  using Point4 = std::array<float, 4>;
  struct Result {
    KitMore more;  // `past` stays empty
    std::array<Point4, kPoints> points{};
    std::array<float, 3> pose{0, 0, 0};  // roll, yaw, pitch
    float bodyOn = 0;
    bool locked = false;
    Result() { more.past.clear(); }
  };
  using Point = KitMore::Point;

  // `detectors` unset: the vision networks, made on first use.
  explicit LensTrack(std::shared_ptr<LensDetectors> detectors = nullptr);
  ~LensTrack();
  LensTrack(const LensTrack&) = delete;
  LensTrack& operator=(const LensTrack&) = delete;

  // Returns at once; may start one background analysis. `time` is the media
  // clock in seconds, the same clock for every call on one tracker.
  Result track(const PixelBufferRef& picture, const Wants& wants, double time);
  // The stored values without fades.
  Result snapshot(const Wants& wants) const;
  // One still picture, tracked synchronously by a fresh tracker; hands are
  // drawn at `handPoints` (uv) instead of being detected when any are given.
  static Result still(const PixelBufferRef& picture, const Wants& wants, const std::vector<Point>& handPoints,
                      std::shared_ptr<LensDetectors> detectors = nullptr);
  // The lens kernel's point texture: 256 × 1 texels of (x, y, w, 1), four
  // floats each, from the first 256 points; the rest zero.
  static std::vector<float> pointsImage(const std::vector<Point4>& points);
  static std::vector<float> pointsImage(const std::array<Point4, kPoints>& points);

  // The trackers of the sources one renderer's lenses follow, by source key; any thread.
  class Sources {
   public:
    // A tenth distinct key empties the table first.
    std::shared_ptr<LensTrack> forSource(const QString& key);
    int count() const;

   private:
    mutable std::mutex lock_;
    QHash<QString, std::shared_ptr<LensTrack>> table_;
  };

  // The fade of a part last seen `age` seconds ago.
  static float fade(double age);

  // Milliseconds of the last mesh step (diagnostics).
  double lastFaceMs() const { return lastFaceMs_.load(); }
  // Tests and diagnostics: analyses started, whether one is in flight, and
  // waiting for the queue to finish what it holds.
  int cycle() const;
  bool busy() const;
  void drain();

  // Exposed for tests: the face points of a fit (uv, 205 entries) for a
  // picture of width × height; none when the fit holds too few points.
  static std::optional<std::vector<Point>> facePointsOf(const FaceMesh::Fit& fit, double width, double height);

 private:
  struct HandSlot {
    std::array<std::optional<Point>, 21> joints;
    Point palm, tip;
    float pinch = 0;
    double seen = -10;
  };
  struct Analysis {
    std::optional<FaceMesh::Region> region;
    std::optional<Point> coarseCenter;
    Point coarseSize;
    bool handsRan = false;
    std::vector<HandSlot> hands;
    bool bodyRan = false;
    std::optional<std::array<std::optional<Point>, 15>> body;
  };

  LensDetectors& detectors();
  void request(const PixelBufferRef& picture, bool search, const Wants& wants, double time);
  void store(const Analysis& analysis, double time);
  bool applyFit(const FaceMesh::Fit& fit, double width, double height, double time);
  Result assemble(const Wants& wants, double time) const;
  static Analysis analyse(LensDetectors& detectors, const PixelBuffer& small, const LensDetectors::Request& request,
                          int width, int height);

  std::shared_ptr<LensDetectors> detectors_;
  std::unique_ptr<SerialQueue> queue_;
  std::shared_ptr<class PixelBufferPool> pool_;
  std::atomic<double> lastFaceMs_{0};

  mutable std::mutex lock_;
  std::optional<FaceMesh::Region> region_;
  std::optional<FaceMesh::Region> pendingRegion_;
  std::optional<std::vector<Point>> facePoints_;
  KitMore face_;
  std::array<float, 3> pose_{0, 0, 0};
  double faceSeen_ = -10;
  bool busy_ = false;
  int cycle_ = 0;
  std::optional<Point> coarseCenter_;
  Point coarseSize_{0.2f, 0.36f};
  double coarseSeen_ = -10;
  std::vector<HandSlot> hands_;
  std::array<std::optional<Point>, 15> body_{};
  double bodySeen_ = -10;
};

}  // namespace pellavo
