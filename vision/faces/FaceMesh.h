#pragma once
// A dense face mesh and head pose from one picture and a rough face region:
// a rotated square around the face is cut out at the network's size, the
// face-landmark network (FaceMeshNet) gives 468 points and a face flag, the
// points go back into picture coordinates, and the canonical face is fitted
// to them (weighted Procrustes). The points also give the region of the next
// picture. The model comes from the model store (the bundled one wins); until
// it is there, and for good once it failed to load, there is no result.
//
// Picture coordinates here are pixels with the origin at the bottom left and
// y up, as the picture graph's.

#include "platform/picture/PixelBuffer.h"

#include <QString>

#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace pellavo {

class FaceMeshNet;

class FaceMesh {
 public:
  static constexpr int kSide = 192;  // the network's input
  static constexpr int kPoints = 478;

  struct Region {
    double centerX = 0, centerY = 0;
    double side = 0;
    double angle = 0;  // of the eye line against the x axis, radians
  };
  struct Point3 {
    float x = 0, y = 0, z = 0;
  };
  using Matrix3 = std::array<std::array<double, 3>, 3>;
  struct Pose {
    Matrix3 rotation{};
    double scale = 0;
    std::array<double, 3> origin{};
    double residual = 0;
  };
  struct Fit {
    std::vector<Point3> points;  // kPoints; 468–472 and 473–477 the two eye centres
    Pose pose;
    float score = 0;
    Region region;  // to crop on the next picture
  };

  // Process-wide: a loaded vision network, since a network is loaded once whichever effect asks for a mesh.
  static FaceMesh& shared();
  // `modelFile` set: that file instead of the model store's.
  explicit FaceMesh(std::optional<QString> modelFile = std::nullopt);
  ~FaceMesh();

  std::optional<Fit> faceLandmarks(const PixelBuffer& picture, const Region& region);
  // Pictures that reached the network (tests).
  int networkRuns() const;

  // The weighted similarity fit of the canonical face to the points; none for
  // mirrored or flat points and for a scale of 0.2 or less.
  static std::optional<Pose> procrustesFit(const std::vector<Point3>& points);
  // The canonical face: 468 points in model units.
  static const std::array<std::array<float, 3>, 468>& canonicalPoints();
  // The next region from fitted points: along and across the eye line 33–263.
  static Region nextRegion(const std::vector<Point3>& points);

 private:
  FaceMeshNet* loadModel();

  mutable std::mutex lock_;
  std::optional<QString> modelFile_;
  std::unique_ptr<FaceMeshNet> model_;
  bool failed_ = false;
  int runs_ = 0;
};

}  // namespace pellavo
