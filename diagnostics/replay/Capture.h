#pragma once
// The records of a scripted run: the distinct frame-engine states, one record
// per delivered program frame, the moment events and the script's notes.

#include "onair/moments/MomentRecords.h"
#include "engine/compositor/CompositorState.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace pellavo {
class LiveEncoder;
class LiveOutput;
class TransitionLibrary;
class PictureRenderer;
class Take;
struct LiveEncoderSettings;
}

namespace pellavo::MomentEngine {
class Engine;
}

namespace pellavo::ReplayLab {

class LabCamera;

// The part of a frame-engine state that decides the program picture.
struct StateRec {
  std::optional<StudioScene> program;
  std::optional<StudioScene> previous;
  bool fade = true;
  std::optional<QString> transitionID;
  std::vector<float> shaderP{0, 0, 0, 0};
  std::vector<float> shaderSet;
  std::optional<KitTextValue> shaderText;
  double duration = 0;
  double takeStarted = 0;
  bool operator==(const StateRec&) const = default;

  static StateRec make(const CompositorState& state);
  // The kit transition is looked up again by its id in the installed library.
  CompositorState compositorState(const TransitionLibrary& transitions) const;

  QJsonObject toJson() const;
  // None when a required key is missing or of the wrong type.
  static std::optional<StateRec> fromJson(const QJsonObject& object);
};

struct FrameRec {
  double time = 0;
  int state = 0;
  AudioBands audio;
  bool lowPower = false;
  std::optional<int> cam;  // the lab camera's frame number of the "lab-cam" picture used
  QString sha;
  QByteArray small;
  QString moments;  // the moment engine's status at that frame
};

class Capture {
 public:
  // `moments`: the live engine whose status each frame keeps.
  explicit Capture(const MomentEngine::Engine& moments) : moments_(moments) {}

  mutable std::mutex lock;
  std::vector<StateRec> states;
  std::vector<FrameRec> frames;
  std::vector<MomentEngine::Event> events;
  std::vector<std::pair<double, QString>> notes;

  // The frame subscriber's body, on the engine's queue.
  void recordFrame(const ProgramFrame& frame, const LabCamera& camera);
  void recordEvent(const MomentEngine::Event& event);
  // Kept with its seconds since t0 and printed as "  %5.2f  text".
  void note(const QString& text, double t0);

 private:
  const MomentEngine::Engine& moments_;
};

// Returns once the media clock reaches t0 + offset; until then the main
// loop runs in short slices, so work posted to it goes on.
void waitUntil(double offset, double t0);
// Runs the main loop for about that long (at least a millisecond).
void runLoopFor(double seconds);

// An encoder recording the program into the take, started and set as
// `output`'s recording; none when it does not start.
std::shared_ptr<LiveEncoder> startTakeEncoder(LiveOutput& output, const std::shared_ptr<Take>& take,
                                              const LiveEncoderSettings& settings);
// `output` lets go of the encoder, the frames still being encoded
// reach the take, and the encoder is released without finishing the take's
// program; returns the encoder's clock start, which the take's stop needs.
double endTakeEncoder(LiveOutput& output, LiveEncoder& encoder);
// Stops the take and turns the main loop until it has written its files (at
// most a minute).
void waitForTake(const std::shared_ptr<Take>& take, double encoderClockStart);

// Report lines: unbuffered standard output, UTF-8, one line each.
void print(const QString& line);

}  // namespace pellavo::ReplayLab
