#pragma once
// The replay of a take's interaction and 3D runs inside an editor frame.
// The engines that replay them (offline interaction scripts, the 3D host)
// fill this interface; until one installs a factory, a renderer gets the
// stand-in, which holds no runs and draws nothing, so recording frames show
// no interaction or 3D picture.

#include "output/takes/TakeFormat.h"
#include "platform/picture/Picture.h"
#include "engine/renderer/RendererServices.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace pellavo {

class EditorRuns : public ThreeFrameSource {
 public:
  using Lines = std::vector<std::pair<double, TakeFormat::Run>>;
  // `exact`: export steps every run to each frame time; the viewer steps
  // approximately. `clockStart` is the take's clock at its first frame.
  using Factory = std::function<std::unique_ptr<EditorRuns>(const Lines& runs, bool exact, double clockStart)>;

  ~EditorRuns() override = default;
  // Called from the runs' own threads each time a run has its picture for
  // the time last asked, so that a caller can tell how soon a seek settles.
  // Set before drawing starts.
  std::function<void()> onReady;

  // Whether any run was alive in the take at all.
  virtual bool hasLives() const { return false; }
  // The runs alive at take-clock `time`, drawn over `image`.
  virtual Picture composite(const Picture& image, double /*width*/, double /*height*/, double /*time*/) {
    return image;
  }

  // What `factory` makes; the stand-in when there is none or it makes none.
  static std::unique_ptr<EditorRuns> make(const Factory& factory, const Lines& runs, bool exact, double clockStart);
};

}  // namespace pellavo
