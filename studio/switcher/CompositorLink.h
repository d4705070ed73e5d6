#pragma once
// What the studio hands the frame engine: the whole state to draw and the
// demand for optional pictures, each replaced as one value. The switcher
// talks to the engine only through this seam.

#include "output/settings/OutputSettings.h"
#include "studio/model/StudioScene.h"
#include "studio/switcher/Transitions.h"

#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo {

struct CompositorState {
  std::optional<StudioScene> program;
  std::optional<StudioScene> previous;  // on program before the current take
  std::optional<StudioScene> preview;
  std::optional<StudioScene> editing;
  std::vector<StudioScene> thumbnails;
  TransitionKind transition = TransitionKind::fade;
  std::shared_ptr<const KitTransitionShader> shader;
  std::optional<QString> transitionID;
  std::array<float, 4> shaderP{};
  std::vector<float> shaderSet;
  std::optional<KitTextValue> shaderText;
  std::vector<std::optional<TransitionTrack>> shaderPast;
  std::shared_ptr<KitTransitionVideo> shaderVideo;
  double duration = 0.6;
  double takeStarted = 0;  // media-clock seconds
  bool renderPreview = true;
  bool editVertical = false;
  std::optional<double> editPlay;
  OutputResolution output = OutputResolution::hd;

  bool operator==(const CompositorState&) const = default;
};

struct CompositorDemand {
  bool idle = false;  // nothing needs pictures: two frames a second will do
  bool vcam = true;   // someone watches the virtual camera
  bool operator==(const CompositorDemand&) const = default;
};

class CompositorLink {
 public:
  virtual ~CompositorLink() = default;
  // Replaces the engine's state; the engine copies it under its own lock.
  virtual void setState(const CompositorState& state) = 0;
  virtual void setDemand(const CompositorDemand& demand) = 0;
  // Starts the frame clock.
  virtual void start() = 0;
};

}  // namespace pellavo
