#pragma once
// What the program pass needs of a compiled kit transition: its kernel, the
// flags that decide which arguments the kernel takes, and the video that some
// transitions play. The kit runtimes build these; the engine only calls them.

#include "platform/picture/Picture.h"
#include "studio/compositor/CompositorState.h"

#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace pellavo {

// One kernel argument: a picture, a number, or a vector of 2 to 4 numbers.
using KitArgument = std::variant<Picture, float, std::vector<float>>;

struct KitKernelCall {
  std::vector<KitArgument> arguments;
  RectF extent;
  // The region of an image argument (counted over image arguments only) that
  // the kernel reads for the output rectangle `rect`.
  std::function<RectF(int imageIndex, const RectF& rect)> region;
};

class KitTransition {
 public:
  // Runs the compiled kernel; an empty picture when it yields none.
  std::function<Picture(const KitKernelCall&)> kernel;
  bool feedback = false;
  bool takesSet = false;
  bool usesText = false;
  bool usesVideo = false;
  bool extended = false;
  bool needsFace = false;
  bool needsHands = false;
  bool needsPast = false;
};

class KitTransitionVideo {
 public:
  virtual ~KitTransitionVideo() = default;
  // Real-time playback from the decode-ahead queue; none until decoded.
  virtual std::optional<Picture> liveFrame(double p, double takeStarted) = 0;
  // The frame at progress p, frame-accurate (offline renders).
  virtual std::optional<Picture> frame(double p) = 0;
};

// Face and hand landmarks handed to a kit kernel; points in the unit square,
// y downwards. The defaults are the neutral record used where nothing is tracked.
struct KitTracking {
  struct Point {
    float x = 0, y = 0;
  };
  Point eyeL{0.44f, 0.42f}, eyeR{0.56f, 0.42f};
  Point mouth{0.5f, 0.58f};
  float mouthOpen = 0;
  Point face{0.5f, 0.45f}, faceSize{0.2f, 0.36f};
  float faceOn = 0;
  Point hand1{0.3f, 0.8f}, hand2{0.7f, 0.8f};
  Point tip1{0.3f, 0.7f}, tip2{0.7f, 0.7f};
  float hand1On = 0, hand2On = 0, pinch1 = 0, pinch2 = 0;
  std::vector<std::optional<Picture>> past{3};

  // The vectors a kernel takes for face and hands.
  std::vector<KitArgument> arguments() const;
};

namespace kit {
// A keyframe track at elapsed time e; 0 without keys.
double trackValue(const KitPastTrack& track, double e);
// The settings vector as four four-component vectors, missing values 0.
std::vector<KitArgument> shaderVectors(const std::vector<float>& set);
}  // namespace kit

}  // namespace pellavo
