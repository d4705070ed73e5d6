#pragma once
// What lens tracking asks of the vision networks: the face mesh on the full
// picture, and face rectangles, hands and a body on a picture (the tracker's
// 640 × 360 copy, or a still). Every position handed back is uv: fractions of
// the picture, (0, 0) at the top left. The tracker never talks to a network
// directly, so tests hand it detectors of their own.

#include "platform/picture/PixelBuffer.h"
#include "vision/faces/FaceMesh.h"

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo {

class LensDetectors {
 public:
  struct FaceRect {
    double midX = 0, midY = 0;      // uv
    double width = 0, height = 0;   // fractions of the picture
    double roll = 0;                // radians, picture y up
  };
  struct Joint {
    float x = 0, y = 0;  // uv
    float confidence = 0;
  };
  // Wrist, thumb CMC, MP, IP, tip, then index, middle, ring and little finger
  // MCP, PIP, DIP, tip.
  using HandPose = std::array<std::optional<Joint>, 21>;
  // Nose, neck, left and right shoulder, elbow, wrist, root, left and right
  // hip, knee, ankle (the person's own left).
  using BodyPose = std::array<std::optional<Joint>, 15>;

  struct Request {
    bool face = false, hands = false, body = false;
  };
  struct Found {
    std::vector<FaceRect> faces;
    std::vector<HandPose> hands;
    std::vector<BodyPose> bodies;
  };

  virtual ~LensDetectors() = default;
  // The mesh fit around `region` (pixels of the full picture, origin bottom left).
  virtual std::optional<FaceMesh::Fit> faceLandmarks(const PixelBuffer& picture, const FaceMesh::Region& region) = 0;
  // The requested analyses of one picture; parts that fail are simply empty.
  virtual Found analyse(const PixelBuffer& picture, const Request& request) = 0;
};

// The studio's detectors: the shared face mesh, BlazeFace, the hand landmark
// networks and the pose landmark network, each on the CPU and pinned by its
// kind. A missing model says "unavailable" once in the log and stays off.
std::shared_ptr<LensDetectors> makeVisionLensDetectors();

}  // namespace pellavo
