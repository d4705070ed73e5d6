// Start-up, the device list and the channels' inputs.

#include "audio/devices/PulseServer.h"
#include "audio/engine/AudioCenter.h"
#include "audio/tap/LiveAudioTap.h"
#include "platform/MainThread.h"
#include "platform/MediaClock.h"
#include "support/Localized.h"
#include "support/LogLine.h"

#include <pthread.h>

#include <algorithm>
#include <thread>

namespace pellavo {

namespace {
const QString kSystemID = QStringLiteral("system");
}

// --- Start gate -------------------------------------------------------------------

void AudioCenter::startWhenReady() {
  // The flag is shared by the probe thread and the watchdog, so whichever finishes last frees it,
  // and neither depends on this centre still existing.
  auto flag = std::make_shared<Flag>();
  std::weak_ptr<int> life = life_;
  // The thread is detached because its wait has no time limit; joining it could hang the main
  // thread. It only carries `this` along and does not use it there.
  std::thread([flag, life, this] {
    pthread_setname_np(pthread_self(), "audio-gate");
    probeServer(flag, life, this);
  }).detach();
  QTimer::singleShot(kGateWatchdogMs, Qt::PreciseTimer, this, [this, flag] { reportStall(flag); });
}

// On the gate's own thread: may wait for as long as the server does not answer.
void AudioCenter::probeServer(const std::shared_ptr<Flag>& flag, const std::weak_ptr<int>& life, AudioCenter* center) {
  PulseServer::shared().start();
  PulseServer::shared().waitForAnswer();
  {
    std::lock_guard guard(flag->lock);
    flag->done = true;
  }
  // The centre is touched on the main thread only, after `life` shows that it still exists. A late
  // answer also ends up here, so a start after a reported stall clears the stall first.
  onMain([life, center] {
    if (!life.lock()) return;
    if (center->serverStalled_) {
      logLine("[ses] ses sunucusu yanıt verdi; ses başlatılıyor");
      center->setServerStalled(false);
    }
    center->start();
  });
}

// Runs once, on the main thread, 4 s after startWhenReady. The flag is copied under its lock and
// the lock released before the signal, so listeners never run while the probe waits for it. A
// stall is only reported; the probe keeps waiting and can still start the engine.
void AudioCenter::reportStall(const std::shared_ptr<Flag>& flag) {
  bool done = false;
  {
    std::lock_guard guard(flag->lock);
    done = flag->done;
  }
  emit gateChecked(!done);
  if (done) return;
  setServerStalled(true);
  logLine(
      "[ses] ses sunucusu (PulseAudio/PipeWire) yanıt vermiyor: ses başlatılamadı. Terminalde "
      "`systemctl --user restart pipewire-pulse` (PipeWire) ya da `pulseaudio -k` (PulseAudio) ile sunucuyu "
      "yeniden başlatmak ya da oturumu kapatıp açmak düzeltir.");
}

// Only the first call has an effect. load() precedes refreshDevices(), which looks up each new
// channel's settings in `stored_`.
void AudioCenter::start() {
  if (started_) return;
  started_ = true;
  load();
  // Listening before the first refresh, so that no change falls in between.
  std::weak_ptr<int> life = life_;
  // The listener may outlive this centre, so it holds `life` weakly and checks it on the main
  // thread before touching anything.
  PulseServer::shared().setListener([life, this] {
    onMain([life, this] {
      if (life.lock()) scheduleRefresh();
    });
  });
  // A stream or a recording that starts reading the program's sound while no
  // device runs the mix needs the clock; so does the last one leaving.
  mixState_->liveTap().setActivityListener([life, this] {
    onMain([life, this] {
      if (life.lock()) updateClock();
    });
  });
  refreshDevices();
  meterTimer_ = new QTimer(this);
  meterTimer_->setInterval(kMeterIntervalMs);
  connect(meterTimer_, &QTimer::timeout, this, &AudioCenter::tickMeters);
  meterTimer_->start();
}

// The first change starts the 400 ms wait and later ones join it without restarting it, so a
// steady stream of changes cannot put the refresh off. Changes at 0, 100 and 350 ms give one
// refresh at about 400 ms.
void AudioCenter::scheduleRefresh() {
  if (refreshPending_) return;
  setRefreshPending(true);
  QTimer::singleShot(kRefreshDebounceMs, Qt::PreciseTimer, this, [this] {
    // Cleared before the refresh, so that a change arriving during it can schedule another one.
    setRefreshPending(false);
    refreshDevices();
  });
}

// --- Channel list ----------------------------------------------------------------

void AudioCenter::sortChannels() {
  // Available channels come first, then unavailable ones, with system sound last whatever its
  // state. The stable sort keeps the existing order within each group: system, absent mic, present
  // mic becomes present mic, absent mic, system.
  std::stable_sort(channels_.begin(), channels_.end(), [](const AudioChannel* a, const AudioChannel* b) {
    if (a->isSystem != b->isSystem) return !a->isSystem;
    return a->available() && !b->available();
  });
}

// Keeps system sound last without a full sort; with no system channel yet, the new one is
// appended. It lands behind unavailable devices until the next refresh sorts the list.
void AudioCenter::insertBeforeSystem(AudioChannel* ch) {
  qsizetype at = channels_.size();
  for (qsizetype i = 0; i < channels_.size(); ++i) {
    if (channels_[i]->isSystem) {
      at = i;
      break;
    }
  }
  channels_.insert(at, ch);
}

void AudioCenter::setUpChannel(AudioChannel* ch, const QString& name, int inputs, const ChannelSettings& settings,
                               bool voice) {
  ch->setName(name);
  ch->setInputCount(inputs);
  ch->setAvailable(true);
  ch->setSettings(settings);
  // A null effect detaches the channel from the shared voice effect.
  ch->input->processor.setVoice(voice ? voice_ : nullptr);
  scope_->registerTap(ch->input->processor.scope);
}

void AudioCenter::removeChannelAt(qsizetype index) {
  AudioChannel* ch = channels_[index];
  // Settings are kept by id, so a source or guest that returns under the same id gets them back.
  stored_[ch->id] = ch->settings();
  ch->setRunning(false);
  channels_.removeAt(index);
  // Deleted later, not here, so that the pointer stays valid for code still handling the signals
  // of this removal.
  ch->deleteLater();
  emit channelsChanged();
  syncChannels();
}

void AudioCenter::refreshDevices() {
  const auto devices = audioDevices();
  checkFlapping(devices);

  std::vector<AudioDevice> outputs;
  bool virtualMic = false;
  for (const auto& d : devices) {
    if (d.uid == kVirtualMicUID) virtualMic = true;
    if (d.outputs > 0 && !isVirtualMic(d)) outputs.push_back(d);
  }
  if (outputs != outputDevices_) {
    outputDevices_ = std::move(outputs);
    emit outputDevicesChanged();
  }
  setVirtualMicReady(virtualMic);

  // Compared with the list after sorting, so a mere change of order is announced as well as a new
  // channel.
  const QList<AudioChannel*> before = channels_;
  const QString defaultInput = defaultInputUID();
  QSet<QString> present;
  for (const auto& d : devices) {
    if (d.inputs <= 0 || isVirtualMic(d)) continue;
    // Recorded for known and new devices alike; the pass below marks every device channel missing
    // from this set as unavailable.
    present.insert(d.uid);
    if (AudioChannel* ch = channel(d.uid)) {
      ch->setAvailable(true);
      ch->setName(d.name);
      ch->setInputCount(d.inputs);
      continue;
    }
    ChannelSettings settings;
    if (stored_.contains(d.uid)) settings = stored_.value(d.uid);
    else settings.enabled = stored_.isEmpty() && d.uid == defaultInput;  // first run: the default microphone
    auto* ch = new AudioChannel(d.uid, std::make_shared<AudioInput>(), this);
    setUpChannel(ch, d.name, d.inputs, settings, true);  // only microphones take the voice effect
    channels_.append(ch);
  }
  for (AudioChannel* ch : channels_) {
    // An absent device keeps its channel and settings, so its return only flips the availability
    // back and the input reopens below.
    if (ch->isDevice() && !present.contains(ch->id)) ch->setAvailable(false);
  }
  if (!channel(kSystemID)) {
    ChannelSettings settings;
    if (stored_.contains(kSystemID)) settings = stored_.value(kSystemID);
    else settings.lowCut = false;
    auto* ch = new AudioChannel(kSystemID, systemTap_->input, this);
    ch->isSystem = true;
    setUpChannel(ch, localized("Bilgisayar sesi"), 2, settings, false);
    channels_.append(ch);
  }
  sortChannels();
  if (channels_ != before) emit channelsChanged();
  // Walks a copy, so a change to the list while inputs open or close cannot invalidate the loop.
  for (AudioChannel* ch : QList<AudioChannel*>(channels_)) updateChannelInput(ch);
  applyOutputs();
}

// Counts each appearance and each disappearance as one flip and names the device with the most
// flips in the last 60 s. Two full unplug-and-replug rounds make four flips, which reaches the
// threshold.
void AudioCenter::checkFlapping(const std::vector<AudioDevice>& devices) {
  const double now = MediaClock::now();
  QSet<QString> current;
  for (const auto& d : devices) {
    current.insert(d.uid);
    // Names are remembered after a device goes, since the warning may be raised while it is
    // absent.
    if (!d.uid.isEmpty() && d.uid != QLatin1String("?")) deviceNames_[d.uid] = d.name;
  }
  // With nothing seen before, as on the first call, every device would look newly connected, so no
  // flips are recorded.
  if (!deviceSeen_.isEmpty()) {
    const QSet<QString> appeared = current - deviceSeen_;
    const QSet<QString> vanished = deviceSeen_ - current;
    for (const QString& uid : appeared + vanished) deviceFlips_[uid].append(now);
  }
  deviceSeen_ = current;
  for (auto it = deviceFlips_.begin(); it != deviceFlips_.end();) {
    // A flip exactly 60 s old is dropped: at now = 160, one from 100 goes and one from 101 stays.
    it->removeIf([now](double t) { return !(t > now - kFlapWindow); });
    if (it->isEmpty()) it = deviceFlips_.erase(it);
    else ++it;
  }
  QString worst;
  qsizetype count = 0;
  for (auto it = deviceFlips_.begin(); it != deviceFlips_.end(); ++it) {
    if (it->size() > count) {
      worst = it.key();
      count = it->size();
    }
  }
  std::optional<QString> name;
  if (count >= kFlapThreshold) name = deviceNames_.value(worst, worst);
  if (name != unstableDevice_) {
    setUnstableDevice(name);
    if (name) {
      logLine(QStringLiteral("[ses] %1 sürekli bağlanıp kopuyor (son 1 dk'da %2 kez): kablosu ya da USB girişi "
                             "kontrol edilmeli")
                  .arg(*name)
                  .arg(count));
    }
  }
  if (unstableDevice_) {
    // Checked again once the window has passed, so that the warning clears
    // when the device has calmed down.
    if (!flapRecheck_) {
      flapRecheck_ = new QTimer(this);
      flapRecheck_->setSingleShot(true);
      connect(flapRecheck_, &QTimer::timeout, this, [this] { checkFlapping(audioDevices()); });
    }
    // Restarts the single timer on every check that still finds an unstable device. 61 s is just
    // past the window, so all flips counted now have expired by then.
    flapRecheck_->start(kFlapRecheckMs);
  }
}

// --- Inputs ----------------------------------------------------------------------

void AudioCenter::updateChannelInput(AudioChannel* ch) {
  // The server ends a capture stream whose device went away; such a channel
  // counts as closed, so that it reopens when its device is back.
  if (ch->isDevice() && ch->running() && !ch->input->isRunning()) {
    ch->input->stop();
    ch->setRunning(false);
    logLine(QStringLiteral("[ses] kanal kapalı: ") + ch->name());
  }
  // Brings the input in line with the settings and the availability. A failed start leaves the
  // channel not running, so the next call tries again.
  const bool wanted = ch->settings().enabled && ch->available();
  if (wanted && !ch->running()) {
    if (ch->guest || ch->isExternal) {
      ch->setRunning(true);  // their owners push the sound
    } else if (ch->isSystem) {
      ch->setRunning(systemTap_->start(ch->settings().excludedApps));
    } else if (const auto device = findAudioDevice(ch->id)) {
      ch->setRunning(ch->input->start(*device));
    }
    if (ch->running()) logLine(QStringLiteral("[ses] kanal açık: ") + ch->name());
  } else if (!wanted && ch->running()) {
    // The owner runs these inputs, so nothing is stopped here; only the queued sound is dropped.
    if (ch->guest || ch->isExternal) ch->input->ring.clear();
    else if (ch->isSystem) systemTap_->stop();
    else ch->input->stop();
    ch->setRunning(false);
    logLine(QStringLiteral("[ses] kanal kapalı: ") + ch->name());
  }
  syncChannels();
}

// --- Sources and guests ------------------------------------------------------------

void AudioCenter::addSourceAudio(const QString& id, const QString& name, std::shared_ptr<AudioInput> input) {
  // Removing first stores the old channel's settings, which the lookup below then finds, so
  // replacing a source keeps its settings.
  removeSourceAudio(id);
  ChannelSettings settings;
  if (stored_.contains(id)) {
    settings = stored_.value(id);
  } else {
    settings.enabled = true;
    settings.lowCut = false;
  }
  auto* ch = new AudioChannel(id, std::move(input), this);
  // Must be set before updateChannelInput, which otherwise would look for a device with this id.
  ch->isExternal = true;
  setUpChannel(ch, name, 2, settings, false);
  insertBeforeSystem(ch);
  emit channelsChanged();
  updateChannelInput(ch);
  updateClock();
  logLine(QStringLiteral("[ses] kaynak sesi eklendi: ") + name);
}

void AudioCenter::removeSourceAudio(const QString& id) {
  for (qsizetype i = 0; i < channels_.size(); ++i) {
    AudioChannel* ch = channels_[i];
    if (ch->id != id || !ch->isExternal) continue;
    removeChannelAt(i);  // the input belongs to the source and keeps running
    return;
  }
}

AudioChannel* AudioCenter::addGuest(int slot, const QString& name, std::shared_ptr<GuestLine> line) {
  const QString id = QStringLiteral("guest:") + QString::number(slot);
  // An occupied slot is emptied first, and its settings pass to the new guest through `stored_`.
  removeGuest(slot);
  ChannelSettings settings;
  if (stored_.contains(id)) {
    settings = stored_.value(id);
  } else {
    settings.comp = true;
    settings.compDb = -24;
    settings.compRatio = 2.5f;
  }
  settings.enabled = true;  // a guest who joins is always heard
  // `line->input` is read here, before the next statement moves `line` away.
  auto* ch = new AudioChannel(id, line->input, this);
  ch->guest = std::move(line);
  setUpChannel(ch, name, 1, settings, false);
  insertBeforeSystem(ch);
  emit channelsChanged();
  updateChannelInput(ch);
  routeGuests();
  return ch;
}

void AudioCenter::removeGuest(int slot) {
  const QString id = QStringLiteral("guest:") + QString::number(slot);
  for (qsizetype i = 0; i < channels_.size(); ++i) {
    AudioChannel* ch = channels_[i];
    if (ch->id != id) continue;
    removeChannelAt(i);
    routeGuests();
    return;
  }
}

void AudioCenter::createVirtualMic() {
  logLine("[ses] Pellavo sanal mikrofonu oluşturuluyor");
  PulseServer::shared().createVirtualMic();
}

}  // namespace pellavo
