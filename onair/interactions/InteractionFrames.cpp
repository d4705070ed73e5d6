// The 3D frames of an interaction: paced to the outputs that ask for them,
// at a pixel scale from the largest recent output, and held within a cost
// budget by stepping the frame rate and a quality factor down and up again;
// a scene that stays too heavy at the lowest settings is stopped for good.
#include "onair/interactions/InteractionEngine.h"

#include "platform/MediaClock.h"
#include "support/LogLine.h"

#include <algorithm>
#include <cmath>

namespace pellavo::interaction {

// The caller holds lock_, and a returned delay commits it to queueing a frame, since framePending
// is already set. None means no frame starts for this request.
std::optional<double> InteractionEngine::paceRequest(double t) {
  Shared& s = s_;
  if (s.lastRequest > 0) {
    const double d = t - s.lastRequest;
    // Gaps of 4 ms or less, or 200 ms and more, are kept out of the running average, so
    // near-simultaneous requests or a pause don't distort the output interval.
    if (d > 0.004 && d < 0.2) s.outInterval = 0.9 * s.outInterval + 0.1 * d;
  }
  s.lastRequest = t;
  // The 4 ms slack absorbs jitter: at 30 fps a frame may start after 29.3 ms, so requests 16.7 ms
  // apart start every second one.
  if (s.framePending || s.suspended || t - s.lastFrameStart < 1.0 / s.fps - 0.004) return std::nullopt;
  s.framePending = true;
  s.lastFrameStart = t;
  // Just under half an output interval, at most 8 ms: 7.5 ms for 60 requests a second, 8 ms for
  // 30.
  return std::min(0.45 * s.outInterval, 0.008);
}

void InteractionEngine::requestFrame(double t) {
  std::optional<double> delay;
  {
    std::lock_guard guard(lock_);
    delay = paceRequest(t);
  }
  if (!delay) return;
  std::weak_ptr<InteractionEngine> weak = weak_from_this();
  queue_->after(*delay, [weak] {
    auto self = weak.lock();
    if (!self) return;
    self->renderFrame();
    std::lock_guard guard(self->lock_);
    // After a suspension the flag stays set, so paceRequest keeps refusing.
    if (!self->s_.stopped && !self->s_.suspended) self->s_.framePending = false;
  });
}

double InteractionEngine::frameScale() {
  QSizeF box;
  double k = 1;
  {
    std::lock_guard guard(lock_);
    box = s_.wideBox;
    k = s_.pixelK;
  }
  double scale = k * quality_;
  const double side = std::max(box.width(), box.height()) * k;
  // Caps the longer side at 2560 pixels before quality: a 600-unit side at k = 6 gives 3600, so
  // the scale drops to about 4.27. The first test also keeps an empty box from dividing by zero.
  if (side >= 1 && 2560 / side < 1) scale *= 2560 / side;
  return std::max(scale, 0.2);
}

void InteractionEngine::renderFrame() {
  if (!script_) return;
  std::shared_ptr<ThreeFrames> three;
  QSizeF box;
  std::optional<std::vector<double>> audio;
  {
    std::lock_guard guard(lock_);
    three = s_.threeRef;
    box = s_.wideBox;
    audio = s_.audio;
  }
  // The local reference keeps the layer alive through this frame even when budget() suspends the
  // scene and drops the shared one.
  if (!three) return;
  const double now = MediaClock::now();
  double fps = 30;
  {
    std::lock_guard guard(lock_);
    fps = s_.fps;
  }
  // The first frame has no predecessor and takes one nominal interval; the 0.25 s limit keeps
  // animation from leaping after a stall.
  const double dt = lastFrame_ == 0 ? 1.0 / fps : std::min(now - lastFrame_, 0.25);
  lastFrame_ = now;
  three->resize(box.width(), box.height(), frameScale());
  script_->setTime(now - began_);
  if (audio && audio->size() >= 2) {
    const std::vector<double> bands(audio->begin() + 2, audio->end());
    script_->setAudio((*audio)[0], (*audio)[1], bands, {});
  }
  three->renderFrame(3000, now - began_, dt);
  drain();
  budget(three->cpuMs(), three->gpuMs(), now);
}

// Takes lock_ itself, so the caller must not hold it.
void InteractionEngine::budget(double cpu, double gpu, double now) {
  double fps = 30, outInterval = 1.0 / 30;
  {
    std::lock_guard guard(lock_);
    fps = s_.fps;
    outInterval = s_.outInterval;
  }
  // The first two seconds of a scene are loading, not its running cost.
  if (now - began_ <= 2) {
    std::lock_guard guard(lock_);
    s_.cost = Cost{cpu, gpu, fps, quality_};
    return;
  }
  if (cpu > 9 || gpu > 6) {
    ++overBudget_;
    underBudget_ = 0;
  } else if (cpu < 5 && gpu < 3.5) {
    ++underBudget_;
    overBudget_ = 0;
  } else {
    // The band between the two limits clears both counts, so only unbroken runs of heavy or light
    // frames change the settings.
    overBudget_ = underBudget_ = 0;
  }
  double target = fps;
  // A very slow GPU frame skips the gradual steps and goes straight to the lowest settings.
  if (gpu > 16 && (quality_ > 0.5 || fps > 15)) {
    quality_ = 0.5;
    overBudget_ = 0;
    target = 15;
  }
  // Here fps is still the rate this frame ran at. Strikes fall by one on other frames, so a lone
  // spike doesn't stop the scene.
  if (quality_ <= 0.5 && fps <= 15 && gpu > 11)
    ++heavyStrikes_;
  else
    heavyStrikes_ = std::max<int64_t>(heavyStrikes_ - 1, 0);
  if (heavyStrikes_ >= 20) {
    {
      std::lock_guard guard(lock_);
      suspend(gpu);
      s_.cost = Cost{cpu, gpu, 0, quality_};
    }
    logLine(QStringLiteral("[3d] %1: durduruldu (en düşük ayarda GPU %2 ms)").arg(item_.id).arg(gpu, 0, 'f', 1));
    // Returning here keeps the reported rate at 0; the last lines would overwrite it.
    return;
  }
  if (overBudget_ >= 8) {
    overBudget_ = 0;
    // Eight heavy frames buy one step: rate down to 30, then quality 1, 0.85, 0.72, 0.61, 0.52,
    // 0.5, then rate 24, 20, 15.
    if (fps > 30)
      target = 30;
    else if (quality_ > 0.5)
      quality_ = std::max(quality_ * 0.85, 0.5);
    else if (fps > 15)
      target = fps > 24 ? 24 : fps > 20 ? 20 : 15;
  } else if (underBudget_ >= int64_t(2 * fps)) {
    underBudget_ = 0;
    if (quality_ < 1) {
      quality_ = std::min(quality_ / 0.85, 1.0);
    } else {
      const double cap = outInterval < 0.025 ? 60 : 30;
      if (cap > fps) target = fps < 20 ? 20 : fps < 24 ? 24 : fps < 30 ? 30 : cap;
    }
  }
  if (target != fps) {
    {
      std::lock_guard guard(lock_);
      s_.fps = target;
    }
    fps = target;
    logLine(QStringLiteral("[3d] ") + item_.id + QStringLiteral(": ") + QString::number(int64_t(target)) +
            QStringLiteral(" kare/sn, oran ") + QString::number(quality_, 'f', 2));
  }
  std::lock_guard guard(lock_);
  s_.cost = Cost{cpu, gpu, fps, quality_};
}

// Called with lock_ held.
void InteractionEngine::suspend(double) {
  s_.threeRef.reset();
  s_.framePending = true;
  s_.suspended = true;
  // Chosen by the language directly: the message must read the same in every build of the strings.
  s_.error = language() == QLatin1String("en")
                 ? QStringLiteral("This 3D scene is too heavy for this computer; it was stopped to keep the stream smooth.")
                 : QStringLiteral("Bu 3D sahne bu bilgisayar için çok ağır; yayın akıcı kalsın diye durduruldu.");
}

std::optional<Picture> InteractionEngine::threeImage() {
  std::shared_ptr<ThreeFrames> three;
  {
    std::lock_guard guard(lock_);
    three = s_.threeRef;
  }
  if (!three) return std::nullopt;
  // Called outside lock_, on a reference that keeps the layer alive.
  return three->currentImage();
}

bool InteractionEngine::hasThree() {
  std::lock_guard guard(lock_);
  return bool(s_.threeRef);
}

}  // namespace pellavo::interaction
