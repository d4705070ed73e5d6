/*
 * Plays a decoded clip on a stream of its own so that it is heard in step with the media clock.
 * prepare() loads the clip and builds the voice and the output, play() arms the voice and starts
 * the stream, and the render closure then pulls each block from the voice. The audio and calling
 * threads share the voice's state and the latency through atomics. Without a successful prepare(),
 * play() and fadeOut() do nothing.
 */
#include "app/launchfilm/LaunchSound.h"

#include "app/launchfilm/LaunchSettings.h"
#include "audio/devices/AudioOutput.h"
#include "audio/devices/PulseServer.h"
#include "audio/sfx/ClipSamples.h"
#include "platform/MediaClock.h"
#include "support/Defaults.h"
#include "support/LogLine.h"
#include "support/SettingsKeys.h"

#include <QFileInfo>
#include <QTimer>

#include <algorithm>

namespace pellavo {

LaunchVoice::LaunchVoice(std::shared_ptr<const ClipSamples> clip) : clip_(std::move(clip)) {}

void LaunchVoice::begin(double startAt) {
  // Clears an earlier fade and rewinds, so that a replay starts from frame 0 at full gain.
  fadeFrom_.store(std::numeric_limits<double>::infinity());
  position_.store(0);
  startAt_.store(startAt);
}

// The earliest fade wins: a second call with a later time cannot prolong one under way. Only
// begin() sets it back to infinity.
void LaunchVoice::fadeOut(double from) { fadeFrom_.store(std::min(from, fadeFrom_.load())); }

bool LaunchVoice::ended() const {
  return position_.load() >= clip_->frames() || MediaClock::now() >= fadeFrom_.load() + kFade;
}

int64_t LaunchVoice::length() const { return clip_->frames(); }

void LaunchVoice::render(float* out, int64_t frames, double heardAt) {
  const double startAt = startAt_.load();
  const double fadeFrom = fadeFrom_.load();
  const int64_t length = clip_->frames();
  const int16_t* data = clip_->data().data();
  const float scale = clip_->scale();
  int64_t position = position_.load();
  for (int64_t i = 0; i < frames; ++i) {
    const double t = heardAt + static_cast<double>(i) / kRate;
    // The start time matters only while the position is 0; after that the frames follow each other
    // without gaps even if the latency estimate changes. With heardAt 100 and startAt 100.01, a
    // block of 1000 frames has 480 silent ones and leaves the position at 520.
    if ((position == 0 && t < startAt) || position >= length) {
      out[2 * i] = out[2 * i + 1] = 0.0f;
      continue;
    }
    // Halfway through the fade, 0.1 s after fadeFrom, the gain is 0.5. The position keeps
    // advancing even at gain 0.
    const double gain = t <= fadeFrom ? 1.0 : std::max(0.0, 1.0 - (t - fadeFrom) / kFade);
    out[2 * i] = static_cast<float>(data[2 * position] * scale * gain);
    out[2 * i + 1] = static_cast<float>(data[2 * position + 1] * scale * gain);
    ++position;
  }
  position_.store(position);
}

LaunchSound::LaunchSound(const Defaults& defaults, QString resourcesDir)
    : defaults_(defaults), resources_(std::move(resourcesDir)) {}

LaunchSound::~LaunchSound() {
  // The probe thread uses a bare pointer to the output, so it must finish before the output is
  // destroyed.
  if (latencyProbe_.joinable()) latencyProbe_.join();
  if (output_) output_->stop();
}

RenderFn LaunchSound::renderClosure() const {
  // The closure shares ownership of the voice and the latency instead of holding `this`. It uses
  // the voice unchecked, so voice_ must be set before this is called.
  return [voice = voice_, latency = latency_](float* out, int64_t frames) {
    voice->render(out, frames, MediaClock::now() + latency->load());
  };
}

void LaunchSound::prepare() {
  // The setting is read only here, so switching it off later does not silence a voice already
  // prepared.
  if (voice_ || !boolSetting(defaults_, keys::launchSound)) return;
  const QString path = resources_ + QStringLiteral("/launch.m4a");
  if (!QFileInfo(path).isFile()) return;
  auto clip = loadClip(path, QStringLiteral("launch"), 1.0f, 10.0);
  if (!clip.ok()) {
    logLine(QStringLiteral("[açılış] açılış sesi okunamadı: %1").arg(clip.failure().message));
    return;
  }
  voice_ = std::make_shared<LaunchVoice>(clip.value().samples);
  output_ = std::make_unique<AudioOutput>();
  output_->setRender(renderClosure());
  // The default output is known by the time the film begins.
  PulseServer::shared().start();
}

void LaunchSound::play(double startAt) {
  if (!voice_ || !output_) return;
  // The voice is armed before the stream starts, so the first block already knows its start time.
  voice_->begin(startAt);
  PulseServer::shared().start();
  QString sink = defaultOutputUID();
  if (sink.isEmpty() && PulseServer::shared().waitForAnswer(0.2)) sink = defaultOutputUID();
  if (sink.isEmpty()) {
    logLine("[açılış] ses çıkışı bulunamadı; film sessiz");
    return;
  }
  AudioDevice device;
  device.uid = sink;
  device.outputs = 2;
  output_->start(device);
  // The stream's latency is known once it runs. Asking waits for the stream
  // to open, which must not hold up the film on the main thread.
  if (latencyProbe_.joinable()) latencyProbe_.join();
  // Assigning to a thread that is still joinable would end the program, hence the join first. A
  // negative answer keeps the previous latency.
  latencyProbe_ = std::thread([output = output_.get(), latency = latency_] {
    const double seconds = output->latency();
    if (seconds >= 0) latency->store(seconds);
  });
  // The stream goes once the clip has played out.
  const double seconds = std::max(0.0, startAt - MediaClock::now()) + voice_->length() / LaunchVoice::kRate + 0.5;
  // A start 0.06 s ahead and a clip of 5.2 s give a stop after 5.76 s, the last 0.5 s being a
  // margin.
  const int64_t showing = ++plays_;
  QTimer::singleShot(static_cast<int>(seconds * 1000), &timers_, [this, showing] {
    // A replay since then owns the stream now.
    if (output_ && showing == plays_) output_->stop();
  });
}

void LaunchSound::fadeOut() {
  if (voice_) voice_->fadeOut(MediaClock::now());
}

}  // namespace pellavo
