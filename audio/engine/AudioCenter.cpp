/*
 * Keeps the channels, the master and monitor fields, the saved settings and the output devices in
 * step with the real-time mix. Channel edits are published as a new entry list through
 * syncChannels, while master fields are written straight into the master processor. Output changes
 * run through applyOutputs, which carries out a computed plan, then routes the guests and last
 * reconsiders the clock. In the other direction, tickMeters must be called regularly: it copies
 * the processors' meters into fields and signals, and also hands the monitor gain to the audio
 * side.
 */
#include "audio/engine/AudioCenter.h"

#include "audio/tap/LiveAudioTap.h"
#include "support/Defaults.h"
#include "support/SettingsKeys.h"

#include <cmath>

namespace pellavo {

AudioCenter::AudioCenter(Defaults& defaults, QObject* parent) : QObject(parent), defaults_(defaults) {}

AudioCenter::~AudioCenter() {
  life_.reset();
  clock_->stop();
  for (AudioChannel* ch : channels_) {
    if (ch->isDevice()) ch->input->stop();
  }
}

AudioChannel* AudioCenter::channel(const QString& id) const {
  for (AudioChannel* ch : channels_)
    if (ch->id == id) return ch;
  return nullptr;
}

// --- Master and monitor fields: the effect runs on every assignment. ----------

void AudioCenter::setMasterGainDb(float db) {
  // The comparison needs the old value, so it comes before the assignment. Only the signal depends
  // on it: an equal value is still passed to the master processor.
  const bool changed = masterGainDb_ != db;
  masterGainDb_ = db;
  master_->gainDb = db;
  if (changed) emit masterGainDbChanged();
  save();
}

void AudioCenter::setMasterMuted(bool muted) {
  const bool changed = masterMuted_ != muted;
  masterMuted_ = muted;
  master_->muted = muted;
  if (changed) emit masterMutedChanged();
  save();
}

void AudioCenter::setLimiter(bool on) {
  const bool changed = limiter_ != on;
  limiter_ = on;
  master_->limiter = on;
  if (changed) emit limiterChanged();
  save();
}

void AudioCenter::setMonitorGainDb(float db) {
  const bool changed = monitorGainDb_ != db;
  monitorGainDb_ = db;
  if (changed) emit monitorGainDbChanged();
  save();
}

void AudioCenter::setMonitorUID(const std::optional<QString>& uid) {
  const bool changed = monitorUID_ != uid;
  // Both the output plan and the guest plan read this field, so it has to be set before
  // applyOutputs runs.
  monitorUID_ = uid;
  if (changed) emit monitorUIDChanged();
  applyOutputs();
  save();
}

// Unlike the setters above, these return early on an equal value and never save, because none of
// these fields is part of what save() writes.
#define PELLAVO_SETTER(setter, type, field, signal) \
  void AudioCenter::setter(type v) {                 \
    if (field == v) return;                          \
    field = v;                                       \
    emit signal();                                   \
  }
PELLAVO_SETTER(setServerStalled, bool, serverStalled_, serverStalledChanged)
PELLAVO_SETTER(setRefreshPending, bool, refreshPending_, refreshPendingChanged)
PELLAVO_SETTER(setUnstableDevice, const std::optional<QString>&, unstableDevice_, unstableDeviceChanged)
PELLAVO_SETTER(setVirtualMicReady, bool, virtualMicReady_, virtualMicReadyChanged)
PELLAVO_SETTER(setGuestsOnSpeakers, bool, guestsOnSpeakers_, guestsOnSpeakersChanged)
PELLAVO_SETTER(setMasterReductionDb, float, masterReductionDb_, masterReductionDbChanged)
#undef PELLAVO_SETTER

// --- Channel operations ---------------------------------------------------------

void AudioCenter::toggleSolo(AudioChannel* ch) {
  // Solo is kept outside the channel's settings, so it is not saved; the mix learns of it only
  // through the republished entries.
  ch->setSolo(!ch->solo());
  syncChannels();
}

void AudioCenter::setExcludedApps(AudioChannel* ch, const QStringList& apps) {
  ChannelSettings s = ch->settings();
  s.excludedApps = apps;
  ch->setSettings(s);
  if (ch->running()) {
    // Reopened with the new list (the system-sound capture reads it at start).
    ch->setRunning(false);
    updateChannelInput(ch);
  }
  save();
}

void AudioCenter::applyVoicePreset(AudioChannel* ch) {
  // Starting from a copy keeps the fields not named here, such as the delay and the excluded apps.
  ChannelSettings s = ch->settings();
  s.lowCut = true;
  s.lowCutHz = 90;
  s.gate = true;
  s.gateDb = -48;
  s.comp = true;
  s.compDb = -22;
  s.compRatio = 3;
  ch->setSettings(s);
  syncChannels();
  save();
}

void AudioCenter::changeSettings(AudioChannel* ch, const ChannelSettings& settings) {
  // Must be read before setSettings replaces the old value. A changed enabled flag concerns the
  // input itself; other edits only need the entries republished.
  const bool enabledChanged = ch->settings().enabled != settings.enabled;
  ch->setSettings(settings);
  if (enabledChanged) updateChannelInput(ch);
  else syncChannels();
  save();
}

void AudioCenter::syncChannels() {
  MixState::Entries entries;
  for (AudioChannel* ch : channels_) {
    // The list is rebuilt whole each time, so a channel that has closed leaves the mix by being
    // absent from it.
    if (!ch->running()) continue;
    MixState::Entry e;
    e.input = ch->input;
    e.delay = delayFrames(ch->settings().delayMs, ch->guest != nullptr || ch->isExternal);
    e.solo = ch->solo();
    e.guest = ch->guest;
    e.mic = !ch->guest && !ch->isSystem && !ch->isExternal;
    entries.push_back(std::move(e));
  }
  mixState_->setEntries(std::move(entries));
  // Opening the first channel or closing the last one starts or stops the
  // mix where no device runs it.
  updateClock();
}

// --- Saved settings ----------------------------------------------------------

void AudioCenter::save() {
  // load() passes its values through setters that each end in save(). A write from the first of
  // them would pair the restored gain with mute, limiter and monitor fields that are not restored
  // yet, so nothing is written while started_ is false.
  if (!started_) return;
  // Merges by id rather than replacing the map, so settings of channels that are not present now
  // are written back too.
  for (AudioChannel* ch : channels_) stored_[ch->id] = ch->settings();
  Saved saved;
  saved.channels = stored_;
  saved.masterGainDb = masterGainDb_;
  saved.masterMuted = masterMuted_;
  saved.limiter = limiter_;
  saved.monitorUID = monitorUID_;
  saved.monitorGainDb = monitorGainDb_;
  // A value that cannot be written (a non-finite number) leaves the old one.
  (void)writeSetting(defaults_, keys::audioCenter, saved.toJson());
}

void AudioCenter::load() {
  const auto saved = Saved::fromJson(readSetting(defaults_, keys::audioCenter));
  if (!saved) return;
  stored_ = saved->channels;
  // Going through the setters also brings the values to the master processor. The monitor device
  // comes last because its setter reroutes the outputs.
  setMasterGainDb(saved->masterGainDb);
  setMasterMuted(saved->masterMuted);
  setLimiter(saved->limiter);
  setMonitorGainDb(saved->monitorGainDb);
  setMonitorUID(saved->monitorUID);
}

// --- Meters ------------------------------------------------------------------

void AudioCenter::tickMeters() {
  // Mix state replaced while a block held it is freed here at the latest.
  mixState_->reclaim();
  // setMonitorGainDb changes only the field; the render closures read this shared cell, so a new
  // monitor gain is heard after the next tick.
  if (monitorGainCell_->load() != monitorGainDb_) {
    monitorGainCell_->store(monitorGainDb_);
    emit monitorGainDbRTChanged();
  }
  for (AudioChannel* ch : channels_) {
    if (!ch->running()) {
      // A closed channel's processor gets no more blocks to decay its peak, so the floor value is
      // set here instead of a frozen reading.
      ch->peakDb = -90;
      continue;
    }
    const ChannelProcessor& p = ch->input->processor;
    ch->peakDb = p.peakDb.load();
    ch->setReductionDb(std::round(p.reductionDb.load()));  // halves away from zero
    ch->setGateOpen(p.gateOpen.load());
  }
  // The mix clock renders the same program the recorder and encoder take, so
  // its peak is what goes on air even with no output device; it runs while a
  // channel is open, so a sound check before going live is metered too.
  const bool mixing = program_->state().running || monitor_->state().running || clock_->running();
  masterPeakDb_ = mixing ? master_->peakDb.load() : -90.0f;
  // Whole decibels keep the signal quiet: -13.3 and -12.8 both give -13, and the setter emits only
  // when the rounded value differs.
  setMasterReductionDb(std::round(master_->reductionDb.load()));
  emit metersTicked();
}

// --- Output routing -------------------------------------------------------------

void AudioCenter::applyOutputs() {
  const auto devices = audioDevices();
  // The plan is worked out against the current device states and the clock and feed choices of the
  // last plan, so those two members are overwritten only after this call.
  const OutputPlan plan =
      planOutputs(devices, monitorUID_, program_->state(), monitor_->state(), needsClock_, monitorFeed_);
  // Guests are routed even here, since their plan also depends on whether a guest is present and
  // on the default output.
  if (plan.unchanged) {
    routeGuests();
    return;
  }
  needsClock_ = plan.needsClock;
  clock_->setRender(AudioMix::renderProgram(mixState_, master_));
  // Closures are replaced even where the device stays open: the program may
  // start or stop feeding the monitor ring, the monitor start or stop mixing.
  if (plan.programDevice)
    program_->setRender(AudioMix::renderOnDevice(mixState_, master_, plan.monitorDevice.has_value(), monitorRing_));
  // The render closure is set before the start, so a newly opened device has the right source from
  // its first block.
  if (plan.program == OutputAction::open) program_->start(*plan.programDevice);
  else if (plan.program == OutputAction::stop) program_->stop();
  monitorFeed_ = plan.monitorFeed;
  if (plan.monitorFeed == MonitorFeed::monitorRing)
    monitor_->setRender(AudioMix::playMonitorRing(monitorRing_, monitorGainCell_));
  else if (plan.monitorFeed == MonitorFeed::mix)
    monitor_->setRender(AudioMix::renderMonitor(mixState_, master_, monitorGainCell_));
  if (plan.monitor == OutputAction::open) monitor_->start(*plan.monitorDevice);
  else if (plan.monitor == OutputAction::stop) monitor_->stop();
  routeGuests();
  updateClock();
}

void AudioCenter::routeGuests() {
  const auto devices = audioDevices();
  const GuestPlan plan = planGuests(devices, monitorUID_, hasGuests(), defaultOutputUID(), guestOut_->state());
  const bool ringSet = mixState_->guestRing() != nullptr;
  // The mix state is touched only when the choice flips; a null ring means that guests have no
  // ring of their own.
  if (plan.useGuestRing != ringSet) mixState_->setGuestRing(plan.useGuestRing ? guestRing_ : nullptr);
  if (plan.guestsOnSpeakers) setGuestsOnSpeakers(*plan.guestsOnSpeakers);
  if (plan.output == OutputAction::open) {
    guestOut_->setRender(AudioMix::playGuestRing(guestRing_));
    guestOut_->start(*plan.device);
  } else if (plan.output == OutputAction::stop) {
    // An output that is wanted but not running needs the stop as well, so both flags are checked.
    const auto state = guestOut_->state();
    if (state.wanted || state.running) guestOut_->stop();
  }
  if (plan.updateClock) updateClock();
}

bool AudioCenter::hasGuests() const {
  for (AudioChannel* ch : channels_)
    if (ch->guest) return true;
  return false;
}

bool AudioCenter::anyChannelRunning() const {
  for (AudioChannel* ch : channels_)
    if (ch->running()) return true;
  return false;
}

void AudioCenter::updateClock() {
  // Call this after a change to any of the four inputs. It does not check whether the clock
  // already runs, so start() and stop() are often repeated in the same state.
  if (clockShouldRun(needsClock_, hasGuests(), mixState_->liveTap().active(), anyChannelRunning())) clock_->start();
  else clock_->stop();
}

}  // namespace pellavo
