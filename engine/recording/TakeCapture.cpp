/*
 * Turns engine state into the plain form a take logs, and that form back into engine state. Both
 * captures begin with the same scene-free copy, then add the program and previous scenes as JSON,
 * coded afresh for a single state or through a memo for a run of frames. On the way back, a scene
 * that does not parse becomes none.
 */
#include "engine/recording/TakeCapture.h"

#include "engine/model/SceneJson.h"

namespace pellavo {

namespace {

std::optional<QJsonObject> codeScene(const std::optional<StudioScene>& scene) {
  if (!scene) return std::nullopt;
  return toJson(*scene);
}

std::optional<QJsonObject> codeText(const std::optional<KitTextValue>& text) {
  if (!text) return std::nullopt;
  return toJson(*text);
}

std::optional<KitTextValue> textOf(const std::optional<QJsonObject>& o) {
  if (!o) return std::nullopt;
  return kitTextValueFromJson(*o);
}

std::optional<StudioScene> sceneOf(const std::optional<QJsonObject>& o) {
  if (!o) return std::nullopt;
  auto scene = fromJson<StudioScene>(QJsonValue(*o));
  if (!scene) return std::nullopt;
  return *scene;
}

// Leaves both scenes empty so that each caller chooses how to code them. The transition shrinks to
// one flag: whatever is not a fade logs false and comes back as a cut.
TakeFormat::State withoutScenes(const CompositorState& state) {
  TakeFormat::State s;
  s.fade = state.transition == TransitionKind::fade;
  s.transitionID = state.transitionID;
  s.shaderP.assign(state.shaderP.begin(), state.shaderP.end());
  s.shaderSet = state.shaderSet;
  s.shaderText = codeText(state.shaderText);
  s.duration = state.duration;
  s.takeStarted = state.takeStarted;
  s.output = toString(state.output);
  return s;
}

}  // namespace

TakeFormat::State captureTakeState(const CompositorState& state) {
  TakeFormat::State s = withoutScenes(state);
  s.program = codeScene(state.program);
  s.previous = codeScene(state.previous);
  return s;
}

CompositorState compositorStateOf(const TakeFormat::State& s) {
  CompositorState state;
  state.program = sceneOf(s.program);
  state.previous = sceneOf(s.previous);
  state.transition = s.fade ? TransitionKind::fade : TransitionKind::cut;
  state.transitionID = s.transitionID;
  // The log may hold fewer values than the engine's array: with two logged, slots 0 and 1 take
  // them and the others become 0. Surplus logged values are dropped.
  for (size_t i = 0; i < state.shaderP.size(); ++i) state.shaderP[i] = i < s.shaderP.size() ? s.shaderP[i] : 0.0f;
  state.shaderSet = s.shaderSet;
  state.shaderText = textOf(s.shaderText);
  state.duration = s.duration;
  state.takeStarted = s.takeStarted;
  state.renderPreview = false;
  state.output = outputResolutionFromString(s.output).value_or(OutputResolution::hd);
  return state;
}

TakeFormat::Bands takeBands(const AudioBands& bands) {
  TakeFormat::Bands b;
  b.b = bands.b;
  b.level = bands.level;
  b.onset = bands.onset;
  for (size_t i = 0; i < b.spectrum.size() && i < bands.spectrum.size(); ++i) b.spectrum[i] = bands.spectrum[i];
  return b;
}

// The scene and its coding must change together, or a stale coding would be logged. Both start as
// none, which already agrees with a missing scene.
std::optional<QJsonObject> TakeFrameCapture::coded(const std::optional<StudioScene>& scene,
                                                   std::optional<StudioScene>& last,
                                                   std::optional<QJsonObject>& lastCoded) {
  if (scene != last) {
    last = scene;
    lastCoded = codeScene(scene);
  }
  return lastCoded;
}

TakeProgramFrame TakeFrameCapture::capture(const ProgramFrame& frame) {
  TakeProgramFrame f;
  f.time = frame.time;
  f.state = withoutScenes(frame.state);
  // Each scene has its own memo; with a shared one, two differing scenes would push each other out
  // on every frame.
  f.state.program = coded(frame.state.program, program_, programCoded_);
  f.state.previous = coded(frame.state.previous, previous_, previousCoded_);
  f.lowPower = frame.lowPower;
  f.bands = takeBands(frame.audio);
  // A source without a picture gets no entry.
  for (auto it = frame.sources.begin(); it != frame.sources.end(); ++it)
    if (it.value()) f.sources[it.key()] = it.value()->serial();
  for (auto it = frame.clips.begin(); it != frame.clips.end(); ++it) f.clips[it.key()] = it.value();
  return f;
}

}  // namespace pellavo
