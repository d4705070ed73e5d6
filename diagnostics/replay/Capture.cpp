/*
 * Records a scripted run and drives the take that goes with it. StateRec is the form of a
 * compositor state that can be compared, written as JSON and turned back into a state for drawing.
 * Capture appends frames, events and notes under one lock, and a frame refers to its state by
 * index. For a take the order is startTakeEncoder, later endTakeEncoder, then waitForTake with the
 * clock start that endTakeEncoder returned.
 */
#include "diagnostics/replay/Capture.h"

#include "onair/moments/engine/MomentEngine.h"
#include "diagnostics/measures/FrameMeasures.h"
#include "diagnostics/replay/LabCamera.h"
#include "kits/transition/TransitionLibrary.h"
#include "output/encoder/LiveEncoder.h"
#include "output/encoder/LiveOutput.h"
#include "output/takes/Take.h"
#include "platform/MediaClock.h"
#include "engine/model/SceneJson.h"
#include "engine/recording/RecordCenter.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <atomic>

#include <cstdio>

namespace pellavo::ReplayLab {

// Leaves out the shader, its past and its video: the id stands in for them until compositorState
// looks them up.
StateRec StateRec::make(const CompositorState& state) {
  StateRec r;
  r.program = state.program;
  r.previous = state.previous;
  r.fade = state.transition == TransitionKind::fade;
  r.transitionID = state.transitionID;
  r.shaderP.assign(state.shaderP.begin(), state.shaderP.end());
  r.shaderSet = state.shaderSet;
  r.shaderText = state.shaderText;
  r.duration = state.duration;
  r.takeStarted = state.takeStarted;
  return r;
}

CompositorState StateRec::compositorState(const TransitionLibrary& transitions) const {
  CompositorState state;
  state.program = program;
  state.previous = previous;
  state.transition = fade ? TransitionKind::fade : TransitionKind::cut;
  state.transitionID = transitionID;
  // An id the library does not know leaves the shader fields at their defaults, while the id
  // itself stays set.
  if (transitionID)
    if (const auto item = transitions.item(*transitionID)) {
      state.shader = item->shader;
      state.shaderPast = item->past;
      state.shaderVideo = item->video;
    }
  // A list read from JSON may have another length: two values set the first two slots, and of six
  // the last two are dropped.
  for (size_t i = 0; i < 4 && i < shaderP.size(); ++i) state.shaderP[i] = shaderP[i];
  state.shaderSet = shaderSet;
  state.shaderText = shaderText;
  state.duration = duration;
  state.takeStarted = takeStarted;
  state.renderPreview = false;
  return state;
}

namespace {

QJsonArray floats(const std::vector<float>& values) {
  QJsonArray array;
  for (float v : values) array.append(double(v));
  return array;
}

// A missing key arrives as an undefined value, which is no array and so gives none; an empty array
// gives an empty list.
std::optional<std::vector<float>> floatsOf(const QJsonValue& value) {
  if (!value.isArray()) return std::nullopt;
  std::vector<float> out;
  for (const QJsonValue& v : value.toArray()) {
    if (!v.isDouble()) return std::nullopt;
    out.push_back(float(v.toDouble()));
  }
  return out;
}

// The outer optional tells whether the value could be read, the inner one whether there is a
// scene: an absent key gives a filled outer and an empty inner one.
std::optional<std::optional<StudioScene>> sceneOf(const QJsonObject& object, const QString& key) {
  if (!object.contains(key)) return std::optional<StudioScene>();
  auto scene = fromJson<StudioScene>(object.value(key));
  if (!scene) return std::nullopt;
  return std::optional<StudioScene>(*scene);
}

}  // namespace

QJsonObject StateRec::toJson() const {
  QJsonObject o;
  if (program) o[QStringLiteral("program")] = pellavo::toJson(*program);
  if (previous) o[QStringLiteral("previous")] = pellavo::toJson(*previous);
  o[QStringLiteral("fade")] = fade;
  if (transitionID) o[QStringLiteral("transitionID")] = *transitionID;
  o[QStringLiteral("shaderP")] = floats(shaderP);
  o[QStringLiteral("shaderSet")] = floats(shaderSet);
  if (shaderText) o[QStringLiteral("shaderText")] = pellavo::toJson(*shaderText);
  o[QStringLiteral("duration")] = duration;
  o[QStringLiteral("takeStarted")] = takeStarted;
  return o;
}

std::optional<StateRec> StateRec::fromJson(const QJsonObject& o) {
  StateRec r;
  const auto program = sceneOf(o, QStringLiteral("program"));
  const auto previous = sceneOf(o, QStringLiteral("previous"));
  const auto p = floatsOf(o.value(QStringLiteral("shaderP")));
  const auto set = floatsOf(o.value(QStringLiteral("shaderSet")));
  if (!program || !previous || !p || !set || !o.value(QStringLiteral("fade")).isBool() ||
      !o.value(QStringLiteral("duration")).isDouble() || !o.value(QStringLiteral("takeStarted")).isDouble())
    return std::nullopt;
  r.program = *program;
  r.previous = *previous;
  r.fade = o.value(QStringLiteral("fade")).toBool();
  // The key may be absent, but if it is present with another type the whole record is rejected.
  if (o.contains(QStringLiteral("transitionID"))) {
    if (!o.value(QStringLiteral("transitionID")).isString()) return std::nullopt;
    r.transitionID = o.value(QStringLiteral("transitionID")).toString();
  }
  r.shaderP = *p;
  r.shaderSet = *set;
  if (o.contains(QStringLiteral("shaderText"))) {
    r.shaderText = kitTextValueFromJson(o.value(QStringLiteral("shaderText")).toObject());
    if (!r.shaderText) return std::nullopt;
  }
  r.duration = o.value(QStringLiteral("duration")).toDouble();
  r.takeStarted = o.value(QStringLiteral("takeStarted")).toDouble();
  return r;
}

// Digest and thumbnail are worked out before the lock is taken, so events and notes wait just for
// the append. A frame without a buffer leaves no trace, not even its state.
void Capture::recordFrame(const ProgramFrame& frame, const LabCamera& camera) {
  StateRec st = StateRec::make(frame.state);
  if (!frame.buffer) return;
  Fingerprint print = fingerprint(*frame.buffer);
  std::optional<int> cam;
  if (const auto source = frame.sources.constFind(kLabCamera); source != frame.sources.constEnd() && *source)
    cam = camera.frameNumber(**source);
  std::lock_guard guard(lock);
  // Compared with the last state alone, so a state that returns is stored again: A, A, B, A is
  // kept as A, B, A with frame indices 0, 0, 1, 2.
  if (states.empty() || !(states.back() == st)) states.push_back(std::move(st));
  FrameRec rec;
  rec.time = frame.time;
  rec.state = int(states.size()) - 1;
  rec.audio = frame.audio;
  rec.lowPower = frame.lowPower;
  rec.cam = cam;
  rec.sha = std::move(print.sha);
  rec.small = std::move(print.small);
  rec.moments = moments_.statusLine();
  frames.push_back(std::move(rec));
}

void Capture::recordEvent(const MomentEngine::Event& event) {
  std::lock_guard guard(lock);
  events.push_back(event);
}

// The time is taken before waiting for the lock, and printing follows its release, so slow output
// does not hold up recordFrame.
void Capture::note(const QString& text, double t0) {
  const double at = MediaClock::now() - t0;
  {
    std::lock_guard guard(lock);
    notes.emplace_back(at, text);
  }
  print(QString::asprintf("  %5.2f  ", at) + text);
}

void runLoopFor(double seconds) {
  QEventLoop loop;
  // The cast cuts fractions: 0.0019 s runs for 1 ms, and 0.0005 s would be 0 ms without the lower
  // bound.
  QTimer::singleShot(std::max(1, int(seconds * 1000)), &loop, &QEventLoop::quit);
  loop.exec();
}

void waitUntil(double offset, double t0) {
  // The time left is read from the clock again after each slice, so late slices do not add up.
  for (double left = t0 + offset - MediaClock::now(); left > 0; left = t0 + offset - MediaClock::now())
    runLoopFor(std::min(left, 0.002));
}

std::shared_ptr<LiveEncoder> startTakeEncoder(LiveOutput& output, const std::shared_ptr<Take>& take,
                                              const LiveEncoderSettings& settings) {
  std::shared_ptr<LiveEncoder> encoder = LiveEncoder::create({settings});
  // The output gets the encoder after a successful start, so a failure leaves the output as it
  // was.
  if (!encoder || !encoder->start({{}}, takeProgramRecorder(take))) return nullptr;
  output.setRecording(encoder);
  return encoder;
}

double endTakeEncoder(LiveOutput& output, LiveEncoder& encoder) {
  // The order matters: the output lets go before the encoder stops, the recorder stays attached
  // until stop has returned, and the clock start is read before close.
  output.setRecording(nullptr);
  encoder.stop();
  encoder.setRecorder(nullptr, false);
  const double clockStart = encoder.clockStart();
  encoder.close();
  return clockStart;
}

void waitForTake(const std::shared_ptr<Take>& take, double encoderClockStart) {
  // The callback shares ownership of the flag because it may still run after the deadline has
  // ended this function. Success and failure both end the wait.
  auto done = std::make_shared<std::atomic<bool>>(false);
  take->stop(encoderClockStart, [done](const Result<QString>&) { done->store(true); });
  const double deadline = MediaClock::now() + 60;
  while (!done->load() && MediaClock::now() < deadline) runLoopFor(0.01);
}

void print(const QString& line) {
  const QByteArray bytes = line.toUtf8();
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace pellavo::ReplayLab
