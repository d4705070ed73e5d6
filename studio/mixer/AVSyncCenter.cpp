/*
 * Measures the offset between sound and picture in two separate sessions, one for claps and one
 * for lips. A clap test runs from start through clapHeard to finish, which writes the delay
 * itself. A lip run is opened by checkSuggestion on a timer, judged by finishLips and compared
 * with the previous good run in acceptLipRun, which only offers a value; applySuggestion writes
 * it. Starting a clap test ends a lip run, and no lip run begins while a clap session exists. The
 * setters emit their signal only when the value really changes.
 */
#include "studio/mixer/AVSyncCenter.h"

#include "audio/engine/AudioCenter.h"
#include "platform/MediaClock.h"
#include "engine/frames/FrameStore.h"
#include "engine/switcher/Switcher.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/LogLine.h"
#include "support/SettingsKeys.h"

#include <QGuiApplication>
#include <QPointer>

#include <cmath>

namespace pellavo {

namespace {

// Formats into a fixed buffer, so text beyond 255 bytes is cut off. The formats are UTF-8, hence
// the conversion at the end.
QString syncFormat(const char* format, auto... values) {
  char text[256];
  std::snprintf(text, sizeof text, format, values...);
  return QString::fromUtf8(text);
}

QString estimateText(const std::optional<AVSync::Estimate>& e) {
  if (!e) return QStringLiteral("ölçülemedi");
  return syncFormat("%+.0f ms ilişki %.2f üstünlük %.2f", e->ms, e->correlation, e->dominance);
}

}  // namespace

AVSyncCenter::AVSyncCenter(AudioCenter& audio, Defaults& defaults, FrameStore& frames)
    : audio_(audio), defaults_(defaults), frames_(frames) {
  watch_ = readSetting(defaults_, keys::avsyncLips);
  finishTimer_.setSingleShot(true);
  connect(&finishTimer_, &QTimer::timeout, this, &AVSyncCenter::finish);
  lipTimer_.setSingleShot(true);
  lipTimer_.setInterval(int(kLipRun * 1000));
}

void AVSyncCenter::setPhase(const Phase& phase) {
  if (phase == phase_) return;
  phase_ = phase;
  emit phaseChanged();
}

void AVSyncCenter::setCameraID(const std::optional<QString>& id) {
  if (id == cameraID_) return;
  cameraID_ = id;
  emit cameraIDChanged();
}

// The callbacks hold this, so a session may use them only while this object lives.
AVSyncSession::FrameTaps AVSyncCenter::frameTaps() {
  AVSyncSession::FrameTaps taps;
  taps.set = [this](const QString& id, AVSyncSession::FrameTap tap) { frames_.watch(id, std::move(tap)); };
  taps.remove = [this](const QString& id) { frames_.unwatch(id); };
  return taps;
}

// --- Clap test ---------------------------------------------------------------

std::optional<QString> AVSyncCenter::watchedCamera(const Switcher& switcher) {
  const auto scene = switcher.sceneList().sceneWithID(switcher.program().programSceneID());
  if (!scene) return std::nullopt;
  return watchedCamera(*scene, MediaClock::now(), switcher.frames());
}

std::optional<QString> AVSyncCenter::currentCamera() const {
  // The replacement's answer is final: when it returns nothing, the switcher is not asked.
  if (cameraSource) return cameraSource();
  Switcher* live = switcher ? switcher() : nullptr;
  return live ? watchedCamera(*live) : std::nullopt;
}

std::optional<QString> AVSyncCenter::watchedCamera(const StudioScene& scene, double now, const FrameStore& frames) {
  std::optional<QString> best;
  double bestArea = 0;
  for (const Layer& layer : scene.layers) {
    const std::optional<QString> id = layer.sourceID();
    if (!id || id->startsWith(QLatin1String("screen:")) || !layer.visible) continue;
    if (layer.group) {
      // A layer whose group id matches no group of the scene counts as visible.
      bool hidden = false;
      for (const LayerGroup& g : scene.groups)
        if (g.id == *layer.group && !g.visible) hidden = true;
      if (hidden) continue;
    }
    if (id->startsWith(QLatin1String("guest"))) continue;
    const auto frame = frames.latest(*id);
    // Written as a negated comparison so that a time that is not a number is refused as well.
    if (!frame || !(now - frame->time < 1.5)) continue;
    const double area = layer.frame.w * layer.frame.h;
    // The strict comparison keeps the earlier layer on a tie: areas 0.25, 0.5 and 0.5 choose the
    // second. The first candidate is taken whatever its area, even zero.
    if (!best || area > bestArea) {
      best = *id;
      bestArea = area;
    }
  }
  return best;
}

// Only the id is kept, so the channel is looked up on each call and the result is null once it has
// left the mix. Callers must check it.
AudioChannel* AVSyncCenter::measuredChannel() const {
  if (!channelID_) return nullptr;
  for (AudioChannel* ch : audio_.channels())
    if (ch->id == *channelID_) return ch;
  return nullptr;
}

QString AVSyncCenter::noCameraReason() {
  return localized("Yayındaki sahnede görüntüsü gelen bir kamera yok. Kameranı sahneye getirip yeniden dene.");
}

void AVSyncCenter::start(AudioChannel& channel) {
  // The previous test ends before any check, so a refused start shows its own failure and leaves
  // no old session or timer running.
  cancel();
  const std::optional<QString> camera = currentCamera();
  if (!camera) {
    setPhase(Failed{noCameraReason()});
    return;
  }
  if (!channel.running() || channel.isSystem || channel.guest) {
    setPhase(Failed{localized("Bu mikrofon şu an açık değil.")});
    return;
  }
  // Comes after the checks, so a refused start does not cost a lip run that is under way.
  stopLipRun();
  if (channelID_ != channel.id) {
    channelID_ = channel.id;
    emit channelIDChanged();
  }
  setCameraID(camera);
  session_ = AVSyncSession::make(AVSync::Kind::clap, *camera, channel.input, frameTaps());
  // The callback is set before the session starts, so the first clap is not missed. It queues the
  // count to the application's thread, and the guarded pointer turns the call into nothing if this
  // object is gone by then.
  QPointer<AVSyncCenter> self(this);
  session_->onClap = [self](int n) {
    QMetaObject::invokeMethod(
        qApp, [self, n] { if (self) self->clapHeard(n); }, Qt::QueuedConnection);
  };
  session_->start();
  setPhase(Listening{0});
  logLine(QStringLiteral("[eşleme] alkış testi başladı: ") + channel.name() + QStringLiteral(" · ") + *camera);
  finishTimer_.start(int(kClapLimit * 1000));
}

void AVSyncCenter::clapHeard(int claps) {
  if (!std::holds_alternative<Listening>(phase_)) return;
  setPhase(Listening{claps});
  // From the third clap on, each clap restarts the timer at 0.9 s. Claps at 2, 3 and 4 s end the
  // test at 4.9 s, and a fourth at 4.5 s moves that to 5.4 s. With one or two claps the 12 s limit
  // stands.
  if (claps > 2) finishTimer_.start(int(kAfterLastClap * 1000));
}

void AVSyncCenter::finish() {
  const auto* listening = std::get_if<Listening>(&phase_);
  if (!session_ || !listening) return;
  // Copied out because listening points into phase_, which the setPhase calls below overwrite.
  const int claps = listening->claps;
  finishTimer_.stop();
  session_->stop();
  const AVSyncSession::Snapshot snap = session_->snapshot();
  session_.reset();
  const auto e = AVSync::estimate(snap.audio, snap.video, AVSync::Kind::clap, -300, 600);
  logLine(QStringLiteral("[eşleme] alkış: %1 alkış, %2 kare · ").arg(claps).arg(snap.video.size()) + estimateText(e));
  // Two claps are enough for a result, although it takes three to end the test early.
  if (claps < 2) {
    setPhase(Failed{localized("Alkış duyulmadı. Mikrofona yakın, sesli el çırp.")});
    return;
  }
  if (!e || e->correlation <= 0.25 || e->dominance <= 0.08) {
    setPhase(Failed{localized("Alkışlar görüntüde seçilemedi. Ellerin kamerada görünsün, yeniden dene.")});
    return;
  }
  AudioChannel* ch = measuredChannel();
  if (!ch) {
    setPhase(Idle{});
    return;
  }
  const double before = ch->settings().delayMs;
  double after = before;
  // A delay can only hold the sound back, so it cannot help when the sound is already late. At -40
  // ms the channel keeps its delay and the result shows the same value before and after; at -20 ms
  // one is still computed and written.
  if (e->ms >= -25) {
    after = AVSync::delayForOffset(e->ms);
    writeDelay(*ch, after);
  }
  setPhase(Done{{e->ms, before, after}});
  // The clap result replaces whatever the lip check had suggested for this channel.
  if (suggestion_ && suggestion_->channel == ch->id) setSuggestion(std::nullopt);
  logLine(QStringLiteral("[eşleme] ") + ch->name() + QStringLiteral(": gecikme %1 → %2 ms").arg(qint64(before)).arg(qint64(after)));
}

void AVSyncCenter::cancel() {
  finishTimer_.stop();
  if (session_) {
    session_->stop();
    session_.reset();
  }
  setPhase(Idle{});
}

// Works only from Done and leaves it for Idle, so a second call does nothing. If the channel is
// gone, the phase stays as it is.
void AVSyncCenter::undo() {
  const auto* done = std::get_if<Done>(&phase_);
  if (!done) return;
  AudioChannel* ch = measuredChannel();
  if (!ch) return;
  writeDelay(*ch, done->result.before);
  setPhase(Idle{});
}

// Changes a copy of the settings, so everything but the delay is handed back as it was. Saving
// comes last, after the mix has taken the new value.
void AVSyncCenter::writeDelay(AudioChannel& channel, double ms) {
  ChannelSettings s = channel.settings();
  s.delayMs = ms;
  channel.setSettings(s);  // pushes into the processor
  audio_.syncChannels();
  audio_.save();
}

// --- Lip check and suggestion ------------------------------------------------

void AVSyncCenter::setWatch(bool on) {
  const bool changed = on != watch_;
  watch_ = on;
  (void)writeSetting(defaults_, keys::avsyncLips, on);
  if (!on) {
    stopLipRun();
    setSuggestion(std::nullopt);
  }
  // Emitted last, so a listener already finds the run stopped and the suggestion cleared.
  if (changed) emit watchChanged();
}

void AVSyncCenter::setSuggestion(const std::optional<Suggestion>& s) {
  if (s == suggestion_) return;
  suggestion_ = s;
  emit suggestionChanged();
}

void AVSyncCenter::dismissSuggestion() {
  if (!suggestion_) return;
  // Must come before the clearing below, which erases the measured value it remembers.
  dismissed_ = Dismissed{suggestion_->measured, MediaClock::now()};
  setSuggestion(std::nullopt);
}

// A negative offset or a missing channel only closes the suggestion, with no delay written. After
// a successful write the history is emptied, so two fresh runs must agree before the next offer.
void AVSyncCenter::applySuggestion() {
  if (suggestion_ && suggestion_->measured >= 0) {
    AudioChannel* ch = audio_.channel(suggestion_->channel);
    if (ch) {
      const double delay = AVSync::delayForOffset(suggestion_->measured);
      writeDelay(*ch, delay);
      logLine(QStringLiteral("[eşleme] öneri uygulandı: ") + ch->name() + QStringLiteral(" %1 ms").arg(qint64(delay)));
      setSuggestion(std::nullopt);
      lipHistory_.clear();
      return;
    }
  }
  setSuggestion(std::nullopt);
}

void AVSyncCenter::startSuggestionTimer() {
  if (timer_) return;
  // A run needs more than 300 s since the last one, so setting the clock back by 240 lets the
  // first begin a little over 60 s from now instead of after five minutes.
  lastLipRun_ = MediaClock::now() - 240;
  timer_ = std::make_unique<QTimer>();
  timer_->setInterval(int(kCheckInterval * 1000));
  connect(timer_.get(), &QTimer::timeout, this, &AVSyncCenter::checkSuggestion);
  timer_->start();
}

AudioChannel* AVSyncCenter::lipMicrophone() const {
  for (AudioChannel* ch : audio_.channels()) {
    if (ch->isSystem || ch->guest || ch->isExternal) continue;
    const ChannelSettings& s = ch->settings();
    if (s.enabled && ch->available() && ch->running() && !s.muted) return ch;
  }
  return nullptr;
}

void AVSyncCenter::checkSuggestion() {
  if (!watch_ || lipSession_ || session_) return;
  const double now = MediaClock::now();
  if (!(now - lastLipRun_ > 300)) return;
  const bool live = isLive && isLive();
  const bool active = isActive ? isActive() : QGuiApplication::applicationState() == Qt::ApplicationActive;
  if (!live && !active) return;
  Switcher* sw = switcher ? switcher() : nullptr;
  if (!cameraSource && (!sw || sw->cameraList().camerasOff())) return;
  const std::optional<QString> camera = currentCamera();
  if (!camera) return;
  AudioChannel* mic = microphone ? microphone() : lipMicrophone();
  if (!mic) return;
  // Set only once a camera and a microphone are found. A check that gives up earlier is tried
  // again at the next 30 s tick, not 300 s later.
  lastLipRun_ = now;
  lipSession_ = AVSyncSession::make(AVSync::Kind::lips, *camera, mic->input, frameTaps());
  lipSession_->start();
  const std::shared_ptr<AVSyncSession> capture = lipSession_;
  const QString id = mic->id;
  // Drops the previous run's connection. Without this, every timeout would also call finishLips
  // for older captures.
  lipTimer_.disconnect();
  connect(&lipTimer_, &QTimer::timeout, this, [this, capture, id] { finishLips(capture, id); });
  lipTimer_.start();
}

void AVSyncCenter::stopLipRun() {
  if (!lipSession_) return;
  lipTimer_.stop();
  lipSession_->stop();
  lipSession_.reset();
}

void AVSyncCenter::finishLips(const std::shared_ptr<AVSyncSession>& capture, const QString& channelID) {
  // A capture that is no longer the current one was stopped or replaced, and its result is
  // ignored.
  if (!capture || lipSession_ != capture) return;
  lipTimer_.stop();
  capture->stop();
  lipSession_.reset();
  const AVSyncSession::Snapshot snap = capture->snapshot();
  double voiced = 0;
  if (!snap.audio.empty()) {
    std::vector<double> levels;
    levels.reserve(snap.audio.size());
    for (const auto& s : snap.audio) levels.push_back(s.v);
    // The quietest fifth of the levels sets the floor, and a sample counts as speech when it is
    // more than 15 above it. With a floor of -60, levels over -45 count; 3 of 10 give 0.3, which
    // passes the 0.2 needed below.
    const double floor = AVSync::percentile(levels, 0.2);
    int loud = 0;
    for (double v : levels) loud += v > floor + 15 ? 1 : 0;
    voiced = double(loud) / double(levels.size());
  }
  const auto e = AVSync::estimate(snap.audio, snap.video, AVSync::Kind::lips, -300, 600);
  logLine(syncFormat("[eşleme] dudak: yüz %%%.0f, konuşma %%%.0f · ", snap.faceRate * 100, voiced * 100) + estimateText(e));
  // A poor run is dropped without touching the history, so the two runs compared later need not be
  // back to back.
  if (!e || voiced < 0.2 || snap.faceRate < 0.6 || e->correlation < 0.3 || e->dominance < 0.1) return;
  acceptLipRun(e->ms, channelID);
}

void AVSyncCenter::acceptLipRun(double ms, const QString& channelID) {
  AudioChannel* ch = audio_.channel(channelID);
  if (!ch) return;
  lipHistory_.push_back({ms, channelID});
  // Keeps the newest two runs. They must share a channel and lie less than 60 ms apart: 200 and
  // 150 agree and average 175, while 200 and 130 do not.
  if (lipHistory_.size() > 2) lipHistory_.erase(lipHistory_.begin());
  if (lipHistory_.size() < 2 || lipHistory_[0].channel != lipHistory_[1].channel ||
      !(std::fabs(lipHistory_[0].ms - lipHistory_[1].ms) < 60))
    return;
  const double avg = (lipHistory_[0].ms + lipHistory_[1].ms) / 2;
  const double current = ch->settings().delayMs;
  // An average of 175 against a delay of 90 is 85 too little and makes a suggestion; against 100
  // it is only 75, and any standing suggestion is cleared.
  if (avg <= -180 || avg - current >= 80) {
    // For 1800 s after a dismissal, similar values stay silent. With 175 dismissed, 200 is held
    // back but 240 is offered.
    if (dismissed_ && MediaClock::now() - dismissed_->at < 1800 && std::fabs(dismissed_->ms - avg) < 60) return;
    setSuggestion(Suggestion{channelID, ch->name(), avg, current});
    logLine(QStringLiteral("[eşleme] öneri: ") + ch->name() + syncFormat(" ölçülen %+.0f ms, ayar %.0f ms", avg, current));
  } else {
    setSuggestion(std::nullopt);
  }
}

}  // namespace pellavo
