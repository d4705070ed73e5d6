/*
 * Mirrors the sound server's sinks, sources and defaults into a snapshot that other threads can
 * copy, and keeps a virtual microphone loaded on request. Loop callbacks drive everything: a ready
 * context subscribes to events, each event starts a fetch round of three queries, and the last
 * reply commits the staged lists under lock_ and tells the listener. A lost connection empties the
 * snapshot and sets a timer for the next attempt. Methods ending in Locked need the loop lock,
 * which callbacks already hold; lock_ guards only the published state and is not held while the
 * listener runs.
 */
#include "audio/devices/PulseServer.h"

#include "support/LogLine.h"

#include <algorithm>
#include <chrono>

namespace pellavo {

namespace {

constexpr pa_usec_t kReconnectDelay = 1'000'000;

// The bus decides first, then the form factor, then the device class. A device on \"usb\" with the
// form factor \"internal\" is therefore usb, while one without a known bus and of class
// \"abstract\" becomes virtualDevice. A missing property list gives unknown.
uint32_t transportOf(pa_proplist* props) {
  const char* bus = props ? pa_proplist_gets(props, PA_PROP_DEVICE_BUS) : nullptr;
  const char* form = props ? pa_proplist_gets(props, PA_PROP_DEVICE_FORM_FACTOR) : nullptr;
  const char* cls = props ? pa_proplist_gets(props, PA_PROP_DEVICE_CLASS) : nullptr;
  const QString b = QString::fromUtf8(bus ? bus : "");
  const QString f = QString::fromUtf8(form ? form : "");
  AudioTransport t = AudioTransport::unknown;
  if (b == QLatin1String("usb")) t = AudioTransport::usb;
  else if (b == QLatin1String("bluetooth")) t = AudioTransport::bluetooth;
  else if (b == QLatin1String("firewire")) t = AudioTransport::firewire;
  else if (b == QLatin1String("pci") || b == QLatin1String("platform") || b == QLatin1String("isa")) t = AudioTransport::builtIn;
  else if (f == QLatin1String("internal")) t = AudioTransport::builtIn;
  else if (cls && QString::fromUtf8(cls) == QLatin1String("abstract")) t = AudioTransport::virtualDevice;
  return static_cast<uint32_t>(t);
}

QString text(const char* s) { return QString::fromUtf8(s ? s : ""); }

// What a sink's or a source's info says alike.
template <class Info>
AudioDevice deviceOf(const Info& info) {
  AudioDevice d;
  d.id = info.index;
  d.uid = text(info.name);
  // The description is optional; without one, or with an empty one, the server's name is shown
  // instead.
  d.name = info.description && *info.description ? text(info.description) : d.uid;
  d.transport = transportOf(info.proplist);
  if (info.proplist) {
    d.busPath = text(pa_proplist_gets(info.proplist, PA_PROP_DEVICE_BUS_PATH));
    d.sysfsPath = text(pa_proplist_gets(info.proplist, "sysfs.path"));
  }
  return d;
}

// Sinks the studio loads itself (the virtual microphone, the system-sound
// tap) carry this prefix; their monitors are not microphones.
bool isOwnName(const QString& name) { return name.startsWith(QLatin1String("Pellavo")); }

}  // namespace

// The dot is part of the prefix so that the sink's \".monitor\" matches too, but a longer name
// that merely begins alike does not.
bool isVirtualMic(const AudioDevice& device) {
  return device.uid == kVirtualMicUID || device.uid.startsWith(kVirtualMicUID + QLatin1Char('.'));
}

std::vector<AudioDevice> audioDevices() { return PulseServer::shared().devices(); }

std::optional<AudioDevice> findAudioDevice(const QString& uid) {
  for (const auto& d : audioDevices()) {
    if (d.uid == uid) return d;
  }
  return std::nullopt;
}

QString defaultInputUID() { return PulseServer::shared().defaultSource(); }
QString defaultOutputUID() { return PulseServer::shared().defaultSink(); }

PulseServer& PulseServer::shared() {
  // Never destroyed: audio threads and the start gate may still use it while
  // the process exits.
  static PulseServer* server = new PulseServer;
  return *server;
}

void PulseServer::start() {
  {
    std::lock_guard guard(lock_);
    if (started_) return;
    started_ = true;
  }
  loop_ = pa_threaded_mainloop_new();
  pa_threaded_mainloop_set_name(loop_, "pulse-control");
  pa_threaded_mainloop_lock(loop_);
  connectLocked();
  pa_threaded_mainloop_unlock(loop_);
  // The loop's thread starts last, when the context and its callbacks are in place.
  pa_threaded_mainloop_start(loop_);
}

// answered_ is never reset, so after the first answer this returns at once, even while the
// connection is lost.
void PulseServer::waitForAnswer() {
  std::unique_lock guard(lock_);
  answeredCv_.wait(guard, [this] { return answered_; });
}

bool PulseServer::waitForAnswer(double timeout) {
  std::unique_lock guard(lock_);
  return answeredCv_.wait_for(guard, std::chrono::duration<double>(timeout), [this] { return answered_; });
}

bool PulseServer::connected() const {
  std::lock_guard guard(lock_);
  return connected_;
}

std::vector<AudioDevice> PulseServer::devices() const {
  std::lock_guard guard(lock_);
  return devices_;
}

QString PulseServer::defaultSink() const {
  std::lock_guard guard(lock_);
  return defaultSink_;
}

QString PulseServer::defaultSource() const {
  std::lock_guard guard(lock_);
  return defaultSource_;
}

void PulseServer::setListener(std::function<void()> listener) {
  std::lock_guard guard(lock_);
  listener_ = std::move(listener);
}

void PulseServer::notify() {
  // The listener is copied and called without lock_, because it may well call devices() or
  // defaultSink(), which take that same non-recursive mutex. One replaced at this moment can still
  // be called a last time.
  std::function<void()> listener;
  {
    std::lock_guard guard(lock_);
    listener = listener_;
  }
  if (listener) listener();
}

// Overwrites context_, so an earlier context must have been released before, as the retry timer
// does.
void PulseServer::connectLocked() {
  context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Pellavo");
  pa_context_set_state_callback(context_, &PulseServer::onState, this);
  pa_context_set_subscribe_callback(context_, &PulseServer::onEvent, this);
  // A connect that fails at once has already reported the failure through the
  // state callback, which schedules the retry; reporting it again here would
  // schedule a second retry, and the retries would double every second.
  (void)pa_context_connect(context_, nullptr, PA_CONTEXT_NOFLAGS, nullptr);
}

// Retries from a timer on the loop, not from the state callback that reports the failure: the
// failed context is still running that callback and can only be released once it has returned. The
// delay also limits the attempts to about one a second.
void PulseServer::scheduleReconnectLocked() {
  pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
  timeval when;
  pa_gettimeofday(&when);
  pa_timeval_add(&when, kReconnectDelay);
  api->time_new(
      api, &when,
      [](pa_mainloop_api* a, pa_time_event* e, const timeval*, void* self) {
        auto* server = static_cast<PulseServer*>(self);
        // The timer fires once; each new failure makes its own.
        a->time_free(e);
        if (server->context_) {
          pa_context_set_state_callback(server->context_, nullptr, nullptr);
          pa_context_set_subscribe_callback(server->context_, nullptr, nullptr);
          pa_context_unref(server->context_);
          server->context_ = nullptr;
        }
        server->connectLocked();
      },
      this);
}

void PulseServer::onState(pa_context* c, void* self) {
  auto* server = static_cast<PulseServer*>(self);
  const auto state = pa_context_get_state(c);
  if (state == PA_CONTEXT_READY) {
    if (server->lossLogged_) logLine("[ses] ses sunucusuyla bağlantı yeniden kuruldu");
    server->lossLogged_ = false;
    server->wasConnected_ = true;
    {
      std::lock_guard guard(server->lock_);
      // Waiters are not woken yet: being connected is no answer until the lists have been
      // committed.
      server->connected_ = true;
    }
    // Subscribing comes before the first listing, so a change made while the lists are being read
    // arrives as an event and causes another round.
    pa_operation* op = pa_context_subscribe(
        c, static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE |
                                               PA_SUBSCRIPTION_MASK_SERVER),
        nullptr, nullptr);
    if (op) pa_operation_unref(op);
    server->fetchLocked();
    // A restarted server has lost the loaded modules. The chain looks before it loads, so running
    // it again on a server that still has them adds nothing.
    if (server->wantVirtualMic_) server->ensureVirtualMicLocked();
    return;
  }
  if (state != PA_CONTEXT_FAILED && state != PA_CONTEXT_TERMINATED) return;

  const int error = pa_context_errno(c);
  bool hadDevices = false;
  {
    std::lock_guard guard(server->lock_);
    // Read before the clearing below. While the server stays away, each failed retry finds no
    // devices and connected_ false, so the listener hears of the loss once and not every second.
    hadDevices = !server->devices_.empty() || server->connected_;
    server->connected_ = false;
    server->devices_.clear();
    server->defaultSink_.clear();
    server->defaultSource_.clear();
    // No server at all is an answer too; a server that timed out is not.
    if (!server->answered_ && error != PA_ERR_TIMEOUT) server->answered_ = true;
  }
  server->answeredCv_.notify_all();
  // The dead context sends no more replies. A count left above 0 would make every later
  // fetchLocked() only set refetch_ and wait for a round that never ends.
  server->pendingReplies_ = 0;
  server->refetch_ = false;
  // Pending operations die with the context without answering.
  server->virtualMicBusy_ = false;
  server->virtualMicAgain_ = false;
  if (!server->lossLogged_) {
    logLine(QStringLiteral("[ses] ses sunucusuna bağlanılamıyor (%1); yeniden denenecek")
                .arg(QString::fromUtf8(pa_strerror(error))));
    server->lossLogged_ = true;
  }
  server->scheduleReconnectLocked();
  if (hadDevices) server->notify();
}

void PulseServer::onEvent(pa_context*, pa_subscription_event_type_t type, uint32_t, void* self) {
  auto* server = static_cast<PulseServer*>(self);
  // A device that came or went is news even when the list is back as it was
  // by the time it is read; other changes (states, volumes) only when the
  // list itself changed.
  const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
  if (kind == PA_SUBSCRIPTION_EVENT_NEW || kind == PA_SUBSCRIPTION_EVENT_REMOVE) server->devicesCame_ = true;
  server->fetchLocked();
}

// One round runs at a time. Requests during a round only set refetch_, so five events arriving
// before the last reply cost one more round, not five.
void PulseServer::fetchLocked() {
  if (pendingReplies_ > 0) {
    refetch_ = true;
    return;
  }
  stagingSinks_.clear();
  stagingSources_.clear();
  // One for each query below; the reply that brings it to 0 commits the round.
  pendingReplies_ = 3;
  pa_operation* ops[] = {
      pa_context_get_server_info(context_, &PulseServer::onServerInfo, this),
      pa_context_get_sink_info_list(context_, &PulseServer::onSinkInfo, this),
      pa_context_get_source_info_list(context_, &PulseServer::onSourceInfo, this),
  };
  for (pa_operation* op : ops) {
    // This gives up only our handle; the query goes on and its callback still comes.
    if (op) pa_operation_unref(op);
    else --pendingReplies_;  // the context is failing; its state callback follows
  }
}

void PulseServer::onServerInfo(pa_context*, const pa_server_info* info, void* self) {
  auto* server = static_cast<PulseServer*>(self);
  // A failed query has no info. It still counts as a reply, or the round would never finish, and
  // the names staged before stay.
  if (info) {
    server->stagingDefaultSink_ = text(info->default_sink_name);
    server->stagingDefaultSource_ = text(info->default_source_name);
  }
  if (--server->pendingReplies_ == 0) server->commitLocked();
}

void PulseServer::onSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* self) {
  auto* server = static_cast<PulseServer*>(self);
  // The callback comes once for each sink and then once more with eol set, negative on an error.
  // Only that last call counts as the reply, so an error also completes the round, with the sinks
  // received so far.
  if (eol) {
    if (--server->pendingReplies_ == 0) server->commitLocked();
    return;
  }
  if (!info) return;
  AudioDevice d = deviceOf(*info);
  d.outputs = info->sample_spec.channels;
  server->stagingSinks_.push_back(d);
}

void PulseServer::onSourceInfo(pa_context*, const pa_source_info* info, int eol, void* self) {
  auto* server = static_cast<PulseServer*>(self);
  if (eol) {
    if (--server->pendingReplies_ == 0) server->commitLocked();
    return;
  }
  if (!info) return;
  SourceEntry e;
  e.device = deviceOf(*info);
  e.device.inputs = info->sample_spec.channels;
  if (info->monitor_of_sink != PA_INVALID_INDEX) {
    e.monitorOf = text(info->monitor_of_sink_name);
    // A monitor carries its sink's hardware but is no microphone of it.
    e.device.busPath.clear();
    e.device.sysfsPath.clear();
  }
  server->stagingSources_.push_back(std::move(e));
}

void PulseServer::commitLocked() {
  // Something changed during the round, so the three replies may not fit together; they are thrown
  // away and read again. devicesCame_ stays set meanwhile, so a device that came and went between
  // rounds is still reported.
  if (refetch_) {
    refetch_ = false;
    fetchLocked();
    return;
  }
  std::vector<AudioDevice> list;
  // Ordered by index so that the same devices listed in another order do not count as a change in
  // the comparison below.
  const auto byIndex = [](const auto& a, const auto& b) { return a.id < b.id; };
  std::sort(stagingSinks_.begin(), stagingSinks_.end(), byIndex);
  std::sort(stagingSources_.begin(), stagingSources_.end(),
            [](const SourceEntry& a, const SourceEntry& b) { return a.device.id < b.device.id; });
  // Tap sinks and their monitors are left out altogether. Of the other sinks with our prefix only
  // the monitors are hidden: a sink \"Pellavo.X\" stays in the list, but \"Pellavo.X.monitor\"
  // does not.
  for (const auto& d : stagingSinks_) {
    if (!d.uid.startsWith(QLatin1String("Pellavo.Tap"))) list.push_back(d);
  }
  for (const auto& e : stagingSources_) {
    if (e.device.uid.startsWith(QLatin1String("Pellavo.Tap"))) continue;
    if (!e.monitorOf.isEmpty() && isOwnName(e.monitorOf)) continue;
    list.push_back(e.device);
  }
  bool changed = false;
  {
    std::lock_guard guard(lock_);
    // Compared before the new values move in. The first answer counts as a change even when there
    // are no devices at all.
    changed = list != devices_ || stagingDefaultSink_ != defaultSink_ || stagingDefaultSource_ != defaultSource_ ||
              !answered_ || devicesCame_;
    devices_ = std::move(list);
    defaultSink_ = stagingDefaultSink_;
    defaultSource_ = stagingDefaultSource_;
    answered_ = true;
  }
  devicesCame_ = false;
  answeredCv_.notify_all();
  if (changed) notify();
}

// The wish is remembered: when the context is not ready yet, onState() starts the chain once it
// is, and again after each reconnect.
void PulseServer::createVirtualMic() {
  start();
  pa_threaded_mainloop_lock(loop_);
  wantVirtualMic_ = true;
  if (context_ && pa_context_get_state(context_) == PA_CONTEXT_READY) ensureVirtualMicLocked();
  pa_threaded_mainloop_unlock(loop_);
}

// Also false while a wanted microphone is still waiting for the connection, since the chain has
// not begun.
bool PulseServer::creatingVirtualMic() {
  if (!loop_) return false;
  pa_threaded_mainloop_lock(loop_);
  const bool busy = virtualMicBusy_;
  pa_threaded_mainloop_unlock(loop_);
  return busy;
}

// Two chains side by side could both find the sink missing and load it twice. A request during a
// chain is only noted, and virtualMicDoneLocked() runs one more chain for it.
void PulseServer::ensureVirtualMicLocked() {
  if (virtualMicBusy_) {
    virtualMicAgain_ = true;
    return;
  }
  virtualMicBusy_ = true;
  virtualMicStepLocked(0);
}

// The chain: 0 look for the sink, 1 load it when missing, 2 look for the
// source, 3 load it when missing, 4 done. Every step runs on the loop thread.
void PulseServer::virtualMicStepLocked(int step) {
  // The step is stored because the load callback receives only a module index. With nothing loaded
  // the chain runs 0, 1, 2, 3, 4; with both present it runs 0, 2, 4.
  virtualMicStep_ = step;
  virtualMicFound_ = false;
  const QByteArray sink = kVirtualMicUID.toUtf8();
  const QByteArray source = kVirtualMicSource.toUtf8();
  pa_operation* op = nullptr;
  switch (step) {
    case 0:
      op = pa_context_get_sink_info_by_name(context_, sink.constData(), &PulseServer::onVirtualMicSink, this);
      break;
    case 1: {
      // The single quotes hold the whole property list together, and the inner double quotes keep
      // the space in the description.
      const QByteArray args = "sink_name=" + sink +
                              " rate=48000 channels=2 channel_map=front-left,front-right"
                              " sink_properties='device.description=\"Pellavo program\"'";
      op = pa_context_load_module(context_, "module-null-sink", args.constData(), &PulseServer::onVirtualMicLoaded, this);
      break;
    }
    case 2:
      op = pa_context_get_source_info_by_name(context_, source.constData(), &PulseServer::onVirtualMicSource, this);
      break;
    case 3: {
      // Video-call programs list the source by this description.
      const QByteArray args = "master=" + sink + ".monitor source_name=" + source +
                              " source_properties='device.description=Pellavo device.icon_name=audio-input-microphone'";
      // The source reads the monitor of the sink, so the sink steps have to come first.
      op = pa_context_load_module(context_, "module-remap-source", args.constData(), &PulseServer::onVirtualMicLoaded, this);
      break;
    }
    default:
      virtualMicDoneLocked();
      return;
  }
  if (op) pa_operation_unref(op);
  else virtualMicBusy_ = false;  // the context is failing; READY starts the chain again
}

void PulseServer::onVirtualMicSink(pa_context* c, const pa_sink_info* info, int eol, void* self) {
  auto* server = static_cast<PulseServer*>(self);
  // An answer from an earlier context must not move the chain of the current one.
  if (c != server->context_) return;
  if (info) server->virtualMicFound_ = true;
  // A name the server does not know ends with eol set and no info before it, so it counts as
  // missing and is loaded.
  if (eol) server->virtualMicStepLocked(server->virtualMicFound_ ? 2 : 1);
}

void PulseServer::onVirtualMicSource(pa_context* c, const pa_source_info* info, int eol, void* self) {
  auto* server = static_cast<PulseServer*>(self);
  if (c != server->context_) return;
  if (info) server->virtualMicFound_ = true;
  if (eol) server->virtualMicStepLocked(server->virtualMicFound_ ? 4 : 3);
}

void PulseServer::onVirtualMicLoaded(pa_context* c, uint32_t index, void* self) {
  auto* server = static_cast<PulseServer*>(self);
  if (c != server->context_) return;
  // A failed load ends the chain without trying again by itself; the next createVirtualMic() or
  // reconnect starts a new one.
  if (index == PA_INVALID_INDEX) {
    logLine(QStringLiteral("[ses] sanal mikrofon oluşturulamadı: %1").arg(QString::fromUtf8(pa_strerror(pa_context_errno(c)))));
    server->virtualMicDoneLocked();
    return;
  }
  // From 1 to looking for the source, from 3 to done.
  server->virtualMicStepLocked(server->virtualMicStep_ + 1);
}

void PulseServer::virtualMicDoneLocked() {
  // Cleared first, or ensureVirtualMicLocked() would take the chain as still running and only note
  // the request again.
  virtualMicBusy_ = false;
  if (virtualMicAgain_) {
    virtualMicAgain_ = false;
    ensureVirtualMicLocked();
  }
}

}  // namespace pellavo
