#pragma once
// The engine's control connection to the sound server: it keeps the current
// device list and default devices, follows the server's change events and
// reconnects after the server went away. Streams have connections of their own.

#include "audio/devices/AudioDevice.h"

#include <pulse/pulseaudio.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace pellavo {

class PulseServer {
 public:
  // Lives until the process ends.
  // Process-wide: the process holds one connection to the sound server, which every device list, stream and latency probe shares.
  static PulseServer& shared();

  // Starts connecting in the background; idempotent.
  void start();
  // Blocks until the server has answered once: connected and listed its
  // devices, or refused the connection (no server). A server that accepts the
  // connection but never answers keeps this waiting.
  void waitForAnswer();
  bool waitForAnswer(double timeout);

  bool connected() const;
  std::vector<AudioDevice> devices() const;
  QString defaultSink() const;
  QString defaultSource() const;

  // Called on the server's thread after the device list or the defaults have
  // changed, and when the connection is lost or back. Keep it short (post to
  // the main thread).
  void setListener(std::function<void()> listener);

  // Creates the virtual microphone: a 48 kHz stereo null sink under the
  // virtual microphone's name, and a source over its monitor that other
  // programs record from. Idempotent, and made again whenever the server
  // comes back after a restart. Starts the connection when needed.
  void createVirtualMic();
  // Whether a creation is still under way (for tests that count modules).
  bool creatingVirtualMic();

 private:
  PulseServer() = default;

  void connectLocked();
  void fetchLocked();
  void commitLocked();
  void scheduleReconnectLocked();
  void notify();
  void ensureVirtualMicLocked();
  void virtualMicStepLocked(int step);
  void virtualMicDoneLocked();

  static void onState(pa_context* c, void* self);
  static void onEvent(pa_context* c, pa_subscription_event_type_t t, uint32_t idx, void* self);
  static void onServerInfo(pa_context* c, const pa_server_info* info, void* self);
  static void onSinkInfo(pa_context* c, const pa_sink_info* info, int eol, void* self);
  static void onSourceInfo(pa_context* c, const pa_source_info* info, int eol, void* self);
  static void onVirtualMicSink(pa_context* c, const pa_sink_info* info, int eol, void* self);
  static void onVirtualMicSource(pa_context* c, const pa_source_info* info, int eol, void* self);
  static void onVirtualMicLoaded(pa_context* c, uint32_t index, void* self);

  struct SourceEntry {
    AudioDevice device;
    QString monitorOf;  // the sink this source monitors; empty for a real source
  };

  // Loop thread (under the loop lock).
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  bool wasConnected_ = false;
  bool lossLogged_ = false;
  int pendingReplies_ = 0;
  bool refetch_ = false;
  bool devicesCame_ = false;  // a device appeared or vanished since the last commit
  bool wantVirtualMic_ = false;
  bool virtualMicBusy_ = false;   // a check-and-load chain is under way
  bool virtualMicAgain_ = false;  // asked again meanwhile
  bool virtualMicFound_ = false;
  int virtualMicStep_ = 0;
  std::vector<AudioDevice> stagingSinks_;
  std::vector<SourceEntry> stagingSources_;
  QString stagingDefaultSink_;
  QString stagingDefaultSource_;

  // Shared with every thread.
  mutable std::mutex lock_;
  std::condition_variable answeredCv_;
  bool started_ = false;
  bool answered_ = false;
  bool connected_ = false;
  std::vector<AudioDevice> devices_;
  QString defaultSink_;
  QString defaultSource_;
  std::function<void()> listener_;
};

}  // namespace pellavo
