#pragma once
// What the program pass needs of a compiled kit transition: its kernel, the
// flags that decide which arguments the kernel takes, and the video that some
// transitions play. The kit runtimes build these; the engine only calls them.

#include "platform/picture/Picture.h"
#include "engine/compositor/CompositorState.h"
#include "engine/model/values/KitMore.h"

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
  QString digest;  // the compiler's cache key; differs from an effect of the same text
  bool feedback = false;
  bool takesSet = false;
  bool usesText = false;
  bool usesVideo = false;
  bool extended = false;
  bool needsFace = false;
  bool needsHands = false;
  bool needsPast = false;

  bool needsTracking() const { return needsFace || needsHands; }
};

class KitTransitionVideo {
 public:
  virtual ~KitTransitionVideo() = default;
  // Real-time playback from the decode-ahead queue; none until decoded.
  virtual std::optional<Picture> liveFrame(double p, double takeStarted) = 0;
  // The frame at progress p, frame-accurate (offline renders).
  virtual std::optional<Picture> frame(double p) = 0;
};

namespace kit {
// The face and hand values as the arguments a transition kernel takes.
std::vector<KitArgument> trackingArguments(const KitMore& more);
// A keyframe track at elapsed time e; 0 without keys.
double trackValue(const KitPastTrack& track, double e);
// The settings vector as four four-component vectors, missing values 0.
std::vector<KitArgument> shaderVectors(const std::vector<float>& set);
}  // namespace kit

}  // namespace pellavo
