/*
 * Runs one camera: opens it in a chosen format, passes its pictures to the frame store and
 * announces its microphone's sound. Starting, stopping, plug events and changed choices are handed
 * to the queue q_, where opening, closing and picture handling run and share their state. lock_
 * covers the values that other threads read through latest() and liveFormat(). When a format
 * brings no picture, a frozen one or a session error, escalate() reopens the camera one stage
 * further on. A generation number, raised at each opening and closing, lets late callbacks of an
 * earlier opening fall away.
 */
#include "sources/cameras/USBCameraSource.h"

#include "audio/devices/AudioInput.h"
#include "audio/engine/AudioCenter.h"
#include "platform/MainThread.h"
#include "platform/MediaClock.h"
#include "sources/cameras/CameraMicrophone.h"
#include "engine/frames/FrameStore.h"
#include "support/DiagnosticOptions.h"
#include "support/Localized.h"
#include "support/LogLine.h"

#include <QHash>

#include <set>

namespace pellavo {

using CameraFormat::Stage;

namespace {

// Process-wide: the lock of this file's own cache.
std::mutex listedLock;
// Process-wide: the log's note of the cameras whose format list it has shown once in this process.
std::set<QString>& listedDevices() {
  static std::set<QString> set;
  return set;
}

}  // namespace

std::shared_ptr<USBCameraSource> USBCameraSource::create(QString outputID, CameraBackend& backend,
                                                         CameraFormatNotices& notices, Match match,
                                                         FrameStore& store, OutputFps outputFps,
                                                         SavedChoice savedChoice) {
  // The source must be owned by a shared_ptr from the start: its queued work and device callbacks
  // reach it through weak_from_this(), which is empty without such an owner.
  return std::shared_ptr<USBCameraSource>(new USBCameraSource(std::move(outputID), backend, notices, std::move(match),
                                                              store, std::move(outputFps), std::move(savedChoice)));
}

USBCameraSource::USBCameraSource(QString outputID, CameraBackend& backend, CameraFormatNotices& notices, Match match,
                                 FrameStore& store, OutputFps outputFps, SavedChoice savedChoice)
    : outputID_(std::move(outputID)),
      backend_(backend),
      notices_(notices),
      match_(std::move(match)),
      store_(store),
      outputFps_(std::move(outputFps)),
      savedChoice_(std::move(savedChoice)),
      audioIn_(std::make_shared<AudioInput>()) {}

USBCameraSource::Sound USBCameraSource::Sound::system(AudioCenter& mixer) {
  Sound sound;
  sound.devices = [] { return audioDevices(); };
  sound.capture = [](AudioInput& input, const AudioDevice& microphone) { return input.start(microphone); };
  sound.add = [&mixer](const QString& id, const QString& name, std::shared_ptr<AudioInput> input) {
    // The mixer is held by reference and has to outlive each add and remove passed to the main
    // thread. The input travels as a shared pointer, so it lives until the mixer has been told.
    onMain([&mixer, id, name, input = std::move(input)] { mixer.addSourceAudio(id, name, input); });
  };
  sound.remove = [&mixer](const QString& id) { onMain([&mixer, id] { mixer.removeSourceAudio(id); }); };
  return sound;
}

USBCameraSource::~USBCameraSource() {
  QObject::disconnect(notice_);
  // Stops directly instead of through q_: the queued work and callbacks hold only weak pointers,
  // so none can get hold of the source any more.
  if (device_) device_->stop();
  audioIn_->stop();
}

int USBCameraSource::fps() const { return outputFps_ ? outputFps_() : 30; }

void USBCameraSource::start() {
  if (benchFolder()) {
    logLine("[usb] ölçüm kipi: kamera açılmaz");
    return;
  }
  notices_.addLive(outputID_, weak_from_this());
  // Dropping the former connection lets start() be called again without reopening twice for one
  // changed choice.
  QObject::disconnect(notice_);
  notice_ = QObject::connect(&notices_, &CameraFormatNotices::preferenceChanged,
                             [weak = weak_from_this(), id = outputID_](const QString& cameraID) {
                               if (cameraID != id) return;
                               if (auto self = weak.lock()) self->reopen();
                             });
  q_.async([weak = weak_from_this()] {
    if (auto self = weak.lock()) self->openIfClosed();
  });
}

void USBCameraSource::stop() {
  QObject::disconnect(notice_);
  // A newer source under the same id keeps its entry.
  notices_.removeLive(outputID_, this);
  // Waits for the queue, so the device and its sound are closed when stop() returns.
  q_.sync([this] { close(); });
}

void USBCameraSource::deviceAdded() {
  q_.async([weak = weak_from_this()] {
    if (auto self = weak.lock()) self->openIfClosed();
  });
}

void USBCameraSource::deviceRemoved(const QString& uid, bool matches) {
  q_.async([weak = weak_from_this(), uid, matches] {
    auto self = weak.lock();
    if (!self) return;
    // The stage belongs to the camera that was plugged in; after an unplug the next opening tries
    // the preferred format again, even if this one had been stepped down.
    if (matches) self->stage_ = Stage::preferred;
    if (self->device_ && self->device_->info().uid == uid) {
      logLine(QStringLiteral("[usb %1] kablo çıkarıldı").arg(self->outputID_));
      self->close();
    }
  });
}

void USBCameraSource::reopen() {
  q_.async([weak = weak_from_this()] {
    auto self = weak.lock();
    // A source without an open device stays closed here; it is opened by start() or by a plug
    // event.
    if (!self || !self->device_) return;
    self->close();
    // close() leaves the stage alone, so it is reset here, before openIfClosed() reads it.
    self->stage_ = Stage::preferred;
    self->openIfClosed();
  });
}

void USBCameraSource::openIfClosed() {
  if (device_) return;
  for (const CaptureDeviceInfo& info : backend_.scan()) {
    if (!match_(info)) continue;
    // Only the first match is tried. If it cannot be opened, the source stays closed until the
    // next plug event calls this again.
    open(info);
    return;
  }
}

void USBCameraSource::open(const CaptureDeviceInfo& info) {
  std::unique_ptr<CaptureDevice> device = backend_.open(info);
  if (!device) {
    logLine(QStringLiteral("[usb %1] %2 açılamadı").arg(outputID_, info.name));
    return;
  }
  const std::vector<CameraFormat::Spec> specs = device->formats();
  const bool card = CameraFormat::isCaptureCard(info);
  const QString kind = card ? QStringLiteral("yakalama kartı") : QStringLiteral("kamera");
  {
    // options_ is read by liveFormat() on other threads, hence the lock.
    std::lock_guard guard(lock_);
    options_ = CameraFormat::options(specs);
  }
  std::optional<CameraFormat::Pick> chosen;
  bool userChoice = false;
  // The user's choice counts only in the preferred stage. Once escalate() has moved on it is
  // passed over; otherwise a choice that brings no pictures would be opened again and again.
  if (stage_ == Stage::preferred && savedChoice_) {
    if (const auto saved = savedChoice_(outputID_)) {
      // A saved choice this camera cannot meet gives nothing, and the automatic pick below takes
      // over.
      chosen = CameraFormat::pickChoice(specs, *saved);
      userChoice = chosen.has_value();
    }
  }
  if (!userChoice) {
    {
      std::lock_guard guard(listedLock);
      // insert() reports true only for a uid not seen before, so the list is logged once per
      // camera in a process, however often it reopens.
      if (listedDevices().insert(info.uid).second) {
        QStringList texts;
        for (const auto& s : specs) texts << CameraFormat::describe(s);
        logLine(QStringLiteral("[kamera biçimi] %1 (%2, %3; %4) listesi: %5")
                    .arg(info.name, info.maker, info.model, kind, texts.join(" | ")));
      }
    }
    chosen = CameraFormat::pick(specs, card, fps(), stage_);
    if (!chosen)
      logLine(QStringLiteral("[kamera biçimi] %1 (%2, basamak %3): biçime dokunulmadı, sistem ve aygıt seçer")
                  .arg(info.name, kind, CameraFormat::stageName(stage_)));
  }
  // A format other than the safe one is watched for a frozen card picture.
  pickedAboveSafe_ = false;
  if (chosen && stage_ == Stage::preferred) {
    // If the safe stage would pick the same format, stepping down would change nothing, so the
    // probe is only worth running when the two indexes differ.
    const auto safe = CameraFormat::pick(specs, card, fps(), Stage::safe);
    pickedAboveSafe_ = safe && safe->index != chosen->index;
  }
  // Raised before the device starts, so its callbacks carry the new number. If close() takes it
  // from 4 to 5 and this makes it 6, a picture still queued with 4 is dropped.
  ++generation_;
  const int generation = generation_;
  std::weak_ptr<USBCameraSource> weak = weak_from_this();
  auto started = device->start(
      chosen ? std::optional<int>(chosen->index) : std::nullopt, chosen ? chosen->rate : std::nullopt,
      [weak, generation](PixelBufferRef picture) {
        auto self = weak.lock();
        if (!self) return;
        // Pictures arrive through the device's callback and are moved over to q_, where the
        // generation is compared, because close() may have run in between.
        self->q_.async([weak, generation, picture = std::move(picture)]() mutable {
          auto self = weak.lock();
          if (self && self->generation_ == generation) self->handleSample(std::move(picture));
        });
      },
      [weak, generation](const QString& reason) {
        auto self = weak.lock();
        if (!self) return;
        self->q_.async([weak, generation, reason] {
          auto self = weak.lock();
          if (self && self->generation_ == generation) self->escalate(QStringLiteral("oturum hatası: ") + reason);
        });
      });
  // On failure the local pointer destroys the device and device_ stays null, so a later plug event
  // can try again.
  if (!started) {
    logLine(QStringLiteral("[usb %1] %2 açılamadı").arg(outputID_, info.name));
    return;
  }
  // Read after the start, so the log shows what the device really runs at, not what was asked for.
  const CameraFormat::Option active = device->active();
  if (userChoice) {
    logLine(QStringLiteral("[kamera biçimi] %1: %2").arg(info.name, chosen->reason));
  } else if (chosen) {
    logLine(QStringLiteral("[kamera biçimi] %1 (%2, basamak %3, yayın %4): %5×%6 %7 @ %8 — neden: %9")
                .arg(info.name, kind, CameraFormat::stageName(stage_))
                .arg(fps())
                .arg(active.width)
                .arg(active.height)
                .arg(CameraFormat::fourCCText(specs[chosen->index].subtype), CameraFormat::rateText(active.fps),
                     chosen->reason));
  }
  device_ = std::move(device);
  format_ = chosen ? std::optional<int>(chosen->index) : std::nullopt;
  probe_ = chosen && pickedAboveSafe_ && stage_ == Stage::preferred ? std::optional<StillFrameProbe>(StillFrameProbe{})
                                                                     : std::nullopt;
  // Without a chosen format there is no watch for missing pictures. close() set the last picture's
  // time to 0, so a 0 at the check means this opening has delivered none.
  if (chosen) {
    q_.after(kNoFrameCheck, [weak, generation] {
      auto self = weak.lock();
      if (!self || self->generation_ != generation || !self->device_) return;
      if (self->latest().time == 0) self->escalate(QStringLiteral("6 sn'de hiç kare gelmedi"));
    });
  }
  {
    std::lock_guard guard(lock_);
    deviceName_ = info.name;
  }
  openSound(info);
  logLine(QStringLiteral("[usb %1] %2 açıldı: %3×%4").arg(outputID_, info.name).arg(active.width).arg(active.height));
}

void USBCameraSource::openSound(const CaptureDeviceInfo& camera) {
  if (!sound_.devices || !sound_.capture) return;
  const std::optional<AudioDevice> microphone = cameraMicrophone(camera, sound_.devices());
  if (!microphone) return;
  // Sound is optional: when the microphone cannot be opened, the picture goes on without it.
  if (!sound_.capture(*audioIn_, *microphone)) {
    logLine(QStringLiteral("[usb %1] %2 sesi açılamadı: %3").arg(outputID_, camera.name, microphone->uid));
    return;
  }
  // Set only once capture runs; close() uses it to tell whether there is an input to stop and an
  // entry to remove.
  microphone_ = microphone->uid;
  logLine(QStringLiteral("[usb %1] ses: %2").arg(outputID_, microphone->name));
  if (sound_.add) sound_.add(outputID_, localized("%1 sesi").arg(camera.name), audioIn_);
}

void USBCameraSource::close() {
  // Raised first, so pictures, errors and the timed check of the old opening no longer act on the
  // state cleared below.
  ++generation_;
  probe_.reset();
  if (device_) device_->stop();
  if (microphone_) {
    microphone_.reset();
    audioIn_->stop();
    if (sound_.remove) sound_.remove(outputID_);
  }
  device_.reset();
  format_.reset();
  {
    std::lock_guard guard(lock_);
    // The zero marks the camera as having no picture: status() calls it stale, liveFormat() gives
    // nothing, and the next picture is logged as the first.
    lastFrame_ = 0;
    deviceName_.clear();
    fps_ = 0;
    options_.clear();
  }
  rateCount_ = 0;
  rateStart_ = 0;
}

void USBCameraSource::escalate(const QString& reason) {
  if (!device_) return;
  // Copied now, because close() destroys the device the name is read from.
  const QString name = device_->info().name;
  // There is no stage after this one, so the device is left open and can still recover by itself.
  if (stage_ == Stage::system) {
    logLine(QStringLiteral("[kamera biçimi] %1: %2; son basamakta da düzelmedi (kart girişinde sinyal var mı?)")
                .arg(name, reason));
    return;
  }
  const Stage next = CameraFormat::nextStage(stage_);
  logLine(QStringLiteral("[kamera biçimi] %1: %2 → %3 biçimle yeniden açılıyor")
              .arg(name, reason, CameraFormat::stageName(next)));
  close();
  // Set between closing and opening: open() chooses the format by stage_.
  stage_ = next;
  openIfClosed();
}

void USBCameraSource::handleSample(PixelBufferRef picture) {
  if (!picture) return;
  const int width = picture->width(), height = picture->height();
  std::optional<bool> verdict;
  const double now = MediaClock::now();
  if (probe_) verdict = probe_->feed(*picture, now);
  store_.put(picture, outputID_);
  double previous;
  {
    std::lock_guard guard(lock_);
    // The former time is kept, since 0 is what marks the first picture after an opening.
    previous = lastFrame_;
    lastFrame_ = now;
    width_ = width;
    height_ = height;
  }
  ++rateCount_;
  if (rateStart_ == 0) rateStart_ = now;
  if (now - rateStart_ >= 1.0) {
    std::lock_guard guard(lock_);
    // Divides by the time really passed: 30 pictures counted over 1.001 s give 29.97. The lock is
    // for fps_ alone; the counters are used only on q_.
    fps_ = rateCount_ / (now - rateStart_);
    rateCount_ = 0;
    rateStart_ = now;
  }
  ++fpsCount_;
  if (fpsStart_ == 0) fpsStart_ = now;
  if (now - fpsStart_ >= 30.0) {
    logLine(QStringLiteral("[usb %1] %2 fps").arg(outputID_).arg(fpsCount_ / (now - fpsStart_), 0, 'f', 1));
    fpsCount_ = 0;
    fpsStart_ = now;
  }
  if (previous == 0) logLine(QStringLiteral("[usb %1] ilk kare: %2×%3").arg(outputID_).arg(width).arg(height));
  if (verdict) {
    // One verdict ends the probe either way; only a still picture in a format above the safe one
    // leads to stepping down.
    probe_.reset();
    if (*verdict && pickedAboveSafe_ && stage_ == Stage::preferred) {
      // Posted instead of called, so this picture is finished before the camera is closed and
      // reopened.
      q_.async([weak = weak_from_this()] {
        if (auto self = weak.lock())
          self->escalate(QStringLiteral(
              "ilk 3 sn'nin kareleri birebir aynı (kartın \"biçim desteklenmiyor\" ekranı olabilir)"));
      });
    }
  }
}

USBCameraSource::Snapshot USBCameraSource::snapshot() {
  // Read on q_, so the fields belong together and no opening or closing is caught halfway.
  return q_.sync([this] {
    return Snapshot{device_ != nullptr, stage_, generation_, pickedAboveSafe_, probe_.has_value(), format_, microphone_};
  });
}

USBCameraSource::Latest USBCameraSource::latest() const {
  std::lock_guard guard(lock_);
  return {lastFrame_, width_, height_, fps_};
}

std::optional<USBCameraSource::LiveFormat> USBCameraSource::liveFormat(CameraFormatNotices& notices,
                                                                       const QString& outputID) {
  // The shared pointer keeps the source alive while its lock is held below, even if its owner lets
  // go of it meanwhile.
  const std::shared_ptr<USBCameraSource> source = notices.live(outputID);
  if (!source) return std::nullopt;
  std::lock_guard guard(source->lock_);
  if (source->lastFrame_ == 0 || MediaClock::now() - source->lastFrame_ >= 1.0) return std::nullopt;
  return LiveFormat{source->width_, source->height_, source->fps_, source->options_};
}

void CameraFormatNotices::addLive(const QString& outputID, std::weak_ptr<USBCameraSource> source) {
  std::lock_guard guard(liveLock_);
  live_[outputID] = std::move(source);
}

void CameraFormatNotices::removeLive(const QString& outputID, const USBCameraSource* source) {
  std::lock_guard guard(liveLock_);
  auto found = live_.find(outputID);
  // Compared by identity: when source A stops after B was added under the same id, the entry leads
  // to B and stays.
  if (found != live_.end() && found->lock().get() == source) live_.erase(found);
}

std::shared_ptr<USBCameraSource> CameraFormatNotices::live(const QString& outputID) const {
  std::lock_guard guard(liveLock_);
  // An unknown id gives an empty weak pointer, so it ends in null just as a source that no longer
  // exists does.
  return live_.value(outputID).lock();
}

}  // namespace pellavo
