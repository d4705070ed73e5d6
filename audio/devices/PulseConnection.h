#pragma once
// One PulseAudio context on its own threaded main loop. Every stream of a
// context is served by that loop's one thread, so an input that must never
// wait for an output gets a connection of its own.

#include <pulse/pulseaudio.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace pellavo {

class PulseConnection {
 public:
  // `threadName` names the loop's thread ("audio-in", "audio-out", …).
  explicit PulseConnection(std::string threadName);
  ~PulseConnection();
  PulseConnection(const PulseConnection&) = delete;
  PulseConnection& operator=(const PulseConnection&) = delete;

  // Connects, or reconnects when the earlier context has failed, waiting at
  // most `timeout` seconds. Call without holding the loop lock.
  bool ensureConnected(double timeout);

  pa_threaded_mainloop* loop() const { return loop_; }
  pa_context* context() const { return context_; }
  // The last error the context reported (a PA_ERR_… code).
  int lastError() const;

  void lock() { pa_threaded_mainloop_lock(loop_); }
  void unlock() { pa_threaded_mainloop_unlock(loop_); }

  // Waits, without holding the loop lock, until `ready` (evaluated under the
  // loop lock) is true or `timeout` seconds have passed; callbacks wake it
  // through signal().
  bool waitFor(const std::function<bool()>& ready, double timeout);
  void signal();

  // The engine's device streams: 48 kHz float, `channels` channels mapped by
  // index. Call with the loop lock held; none when the server refuses.
  pa_stream* newFloatStream(const char* name, int channels);
  // Low latency, timing kept current, channels never remapped, and bound to
  // the device asked for: when it goes, the stream ends instead of moving to
  // another device behind the engine's back.
  static constexpr pa_stream_flags_t kDeviceStreamFlags = static_cast<pa_stream_flags_t>(
      PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE | PA_STREAM_NO_REMAP_CHANNELS | PA_STREAM_AUTO_TIMING_UPDATE |
      PA_STREAM_INTERPOLATE_TIMING);
  // Waits (without the loop lock) until a connecting stream is ready, has
  // failed or has ended; false when `timeout` seconds pass first.
  bool waitForStream(pa_stream* stream, double timeout);
  // The stream's latency in seconds (negative when the server says so), -1
  // when it is not known. Call without holding the loop lock.
  double streamLatency(pa_stream* stream);

 private:
  static void onContextState(pa_context* c, void* self);

  std::string name_;
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  int error_ = 0;  // under the loop lock
  std::mutex waitLock_;
  std::condition_variable wake_;
  uint64_t generation_ = 0;
};

}  // namespace pellavo
