#pragma once
// What a take logs of the frame engine: the part of its state that decides
// the program picture, and, for each program frame, which source pictures it
// used. And back: the engine state that re-renders a logged frame.

#include "output/takes/Take.h"
#include "output/takes/TakeFormat.h"
#include "engine/compositor/CompositorState.h"

#include <QJsonObject>

#include <optional>

namespace pellavo {

TakeFormat::State captureTakeState(const CompositorState& state);
// No kit transitions are installed yet: a logged transition identifier is kept
// and draws as a plain fade or cut.
CompositorState compositorStateOf(const TakeFormat::State& state);

TakeFormat::Bands takeBands(const AudioBands& bands);

// Turns program frames into the take's frames. The scene coding is the costly
// part of a state, so an unchanged scene reuses its last coding; one capture
// per subscriber, on the engine's queue.
class TakeFrameCapture {
 public:
  TakeProgramFrame capture(const ProgramFrame& frame);

 private:
  std::optional<QJsonObject> coded(const std::optional<StudioScene>& scene, std::optional<StudioScene>& last,
                                   std::optional<QJsonObject>& lastCoded);
  std::optional<StudioScene> program_, previous_;
  std::optional<QJsonObject> programCoded_, previousCoded_;
};

}  // namespace pellavo
