#pragma once
// Where the speaker's face is over a short's time, where the picture moves
// apart from that face, and where several people sit: read from a media file
// or from a take's cameras at four pictures a second, for the short's record.
// Blocking; call off the main thread.

#include "editor/model/ShortInfo.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace pellavo {

class FaceFinder;
class PixelBuffer;
class TakeReader;

namespace shorts {

struct FaceSample {
  double t = 0;
  std::optional<ShortInfo::FaceKey> box;  // t of the box unused
};

// Holds a missing box, a five-sample running median, a 0.05 dead band on x
// and y, then smoothing forwards and backwards; none when no sample has a box.
std::optional<std::vector<ShortInfo::FaceKey>> smoothFaceTrack(const std::vector<FaceSample>& samples);

// 32 × 18 luminance samples at the cells' centre pixels, row by row; empty
// for a picture whose pixels cannot be read.
std::vector<double> motionGrid(const PixelBuffer& picture);

// Motion energy away from the face, summed over windows of one second.
class ActivityWindows {
 public:
  explicit ActivityWindows(double start) : windowStart_(start) {}
  // One sampled picture's grid at time p, with the last face found so far.
  void add(double p, std::vector<double> grid, const std::optional<ShortInfo::FaceKey>& lastFace);
  // The points of the windows closed so far (an open window gives none).
  const std::vector<ShortInfo::ActivityKey>& points() const { return points_; }

 private:
  double windowStart_;
  double energy_ = 0, sumX_ = 0, sumY_ = 0;
  std::vector<double> previous_;
  std::vector<ShortInfo::ActivityKey> points_;
};

struct MediaAnalysis {
  std::optional<std::vector<ShortInfo::FaceKey>> faces;
  std::vector<ShortInfo::ActivityKey> activity;
  std::optional<std::vector<ShortGroup::Seat>> seats;
};

// The ranges (a, b) of one media file, in seconds of that file, sorted by
// start; each range samples afresh. An unreadable file or one without video
// gives nothing. `finder` answers the face boxes (the on-device detector when null).
MediaAnalysis analyseMedia(const QString& path, std::vector<std::pair<double, double>> ranges,
                           FaceFinder* finder = nullptr);

// One face track per camera source of a take between a and b (take seconds
// from `clockStart`). Waits until the reader's frame lines are loaded.
QMap<QString, std::vector<ShortInfo::FaceKey>> takeFaceTracks(const TakeReader& reader, double clockStart, double a,
                                                              double b, FaceFinder* finder = nullptr);

}  // namespace shorts
}  // namespace pellavo
