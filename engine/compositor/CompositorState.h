#pragma once
// The plain values that cross the frame engine's boundary: what to draw, who
// is waiting for which optional picture, and what each program frame carries
// to its subscribers. Producers build a whole new value and hand it over; the
// engine copies it under its lock at the start of every tick.

#include "output/settings/OutputSettings.h"
#include "platform/picture/PixelBuffer.h"
#include "engine/model/StudioScene.h"
#include "engine/model/values/KitTextValue.h"
#include "engine/model/values/KitTrack.h"
#include "engine/renderer/RendererServices.h"

#include <QHash>
#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo {

enum class TransitionKind { cut, fade };
QString toString(TransitionKind kind);
std::optional<TransitionKind> transitionKindFromString(const QString& text);

// Compiled kit transition and its video reader; the kit runtimes define them.
// The state only carries them and never replaces what they point to.
class KitTransition;
class KitTransitionVideo;

// A keyframe track of a kit transition's past frames.
struct KitPastTrack {
  struct Key {
    double t = 0;
    double v = 0;
    KitTrack::Ease ease = KitTrack::Ease::linear;
    bool operator==(const Key&) const = default;
  };
  std::vector<Key> keys;
  bool operator==(const KitPastTrack&) const = default;
};

struct CompositorState {
  std::optional<StudioScene> program;
  std::optional<StudioScene> previous;
  std::optional<StudioScene> preview;
  std::optional<StudioScene> editing;
  std::vector<StudioScene> thumbnails;
  TransitionKind transition = TransitionKind::fade;
  std::shared_ptr<const KitTransition> shader;
  std::optional<QString> transitionID;
  std::array<float, 4> shaderP{0, 0, 0, 0};
  std::vector<float> shaderSet;
  std::optional<KitTextValue> shaderText;
  std::vector<std::optional<KitPastTrack>> shaderPast;
  std::shared_ptr<KitTransitionVideo> shaderVideo;
  double duration = 0.6;
  double takeStarted = 0;
  bool renderPreview = true;
  bool editVertical = false;
  std::optional<double> editPlay;
  OutputResolution output = OutputResolution::hd;

  // A transition runs while the frame time is less than `duration` after the
  // take started, and only when there is a scene to come from.
  bool transitionRunning(double time) const { return previous.has_value() && time - takeStarted < duration; }

  bool operator==(const CompositorState&) const = default;
};

struct CompositorDemand {
  bool idle = false;
  bool vcam = true;
  bool operator==(const CompositorDemand&) const = default;
};

struct ProgramFrame {
  PixelBufferRef buffer;  // subscribers must not write into it
  double time = 0;
  CompositorState state;
  AudioBands audio;
  QHash<QString, PixelBufferRef> sources;  // filled only while someone subscribes
  bool lowPower = false;
  QHash<QString, double> clips;  // the program's videos' times in their files; likewise
};

}  // namespace pellavo
