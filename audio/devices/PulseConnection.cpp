/*
 * Keeps one PulseAudio context alive on a threaded main loop and lets other threads wait for it.
 * The loop runs from constructor to destructor, while the context is made on the first
 * ensureConnected() and replaced there once it has failed. Library callbacks run under the loop
 * lock and call signal(), which advances a counter under a second mutex. waitFor() sleeps on that
 * counter and checks its condition again after each change, so the loop lock is never held while
 * it sleeps.
 */
#include "audio/devices/PulseConnection.h"

#include <chrono>

namespace pellavo {

PulseConnection::PulseConnection(std::string threadName) : name_(std::move(threadName)) {
  loop_ = pa_threaded_mainloop_new();
  pa_threaded_mainloop_set_name(loop_, name_.c_str());
  pa_threaded_mainloop_start(loop_);
}

PulseConnection::~PulseConnection() {
  lock();
  if (context_) {
    // Disconnecting changes the context's state, so the callback goes first, or it would call into
    // an object being destroyed.
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
  }
  unlock();
  // Stopping joins the loop's thread, which needs the loop lock to finish, so the lock must be
  // released before this.
  pa_threaded_mainloop_stop(loop_);
  pa_threaded_mainloop_free(loop_);
}

void PulseConnection::onContextState(pa_context* c, void* self) {
  auto* conn = static_cast<PulseConnection*>(self);
  const auto state = pa_context_get_state(c);
  if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) conn->error_ = pa_context_errno(c);
  conn->signal();
}

bool PulseConnection::ensureConnected(double timeout) {
  lock();
  if (context_ && pa_context_get_state(context_) == PA_CONTEXT_READY) {
    unlock();
    return true;
  }
  // A context still connecting, as after an earlier timeout, is kept and waited for again; only a
  // dead one is replaced.
  if (context_) {
    const auto state = pa_context_get_state(context_);
    if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) {
      pa_context_set_state_callback(context_, nullptr, nullptr);
      pa_context_unref(context_);
      context_ = nullptr;
    }
  }
  if (!context_) {
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Pellavo");
    if (!context_) {
      error_ = PA_ERR_INTERNAL;
      unlock();
      return false;
    }
    pa_context_set_state_callback(context_, &PulseConnection::onContextState, this);
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) {
      error_ = pa_context_errno(context_);
      unlock();
      return false;
    }
  }
  // waitFor() takes the loop lock itself, and sleeping with it held would stop the loop from
  // making the connection.
  unlock();
  const bool settled = waitFor(
      [this] {
        const auto s = pa_context_get_state(context_);
        return s == PA_CONTEXT_READY || s == PA_CONTEXT_FAILED || s == PA_CONTEXT_TERMINATED;
      },
      timeout);
  lock();
  const bool ready = settled && pa_context_get_state(context_) == PA_CONTEXT_READY;
  // No callback reports a timeout, so the code is set here; a failed context has already stored
  // its own in onContextState().
  if (!settled) error_ = PA_ERR_TIMEOUT;
  unlock();
  return ready;
}

int PulseConnection::lastError() const {
  pa_threaded_mainloop_lock(loop_);
  const int e = error_;
  pa_threaded_mainloop_unlock(loop_);
  return e;
}

void PulseConnection::signal() {
  {
    std::lock_guard guard(waitLock_);
    ++generation_;
  }
  wake_.notify_all();
}

bool PulseConnection::waitFor(const std::function<bool()>& ready, double timeout) {
  // One absolute deadline for the whole wait, so wake-ups that leave the condition false do not
  // extend it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                                std::chrono::duration<double>(timeout));
  for (;;) {
    uint64_t seen;
    {
      std::lock_guard guard(waitLock_);
      // The counter is read before the condition is checked. A signal() arriving between the check
      // and the sleep then makes generation_ differ from `seen`, and the wait returns at once
      // instead of missing it.
      seen = generation_;
    }
    lock();
    const bool ok = ready();
    unlock();
    if (ok) return true;
    // Taken only after the loop lock is released: signal() takes this mutex with the loop lock
    // held, so nesting them the other way round could deadlock.
    std::unique_lock guard(waitLock_);
    if (!wake_.wait_until(guard, deadline, [&] { return generation_ != seen; })) return false;
  }
}

pa_stream* PulseConnection::newFloatStream(const char* name, int channels) {
  const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, 48000, static_cast<uint8_t>(channels)};
  pa_channel_map map;
  // Extending fills up with auxiliary positions when no standard layout has this many channels,
  // where a plain default map would fail.
  pa_channel_map_init_extend(&map, static_cast<unsigned>(channels), PA_CHANNEL_MAP_DEFAULT);
  return pa_stream_new(context_, name, &spec, &map);
}

// True means only that the state has settled, also on failure, so the caller must still check for
// READY. The stream's state callback has to call signal() for a change to be noticed in time.
bool PulseConnection::waitForStream(pa_stream* stream, double timeout) {
  return waitFor(
      [stream] {
        const auto st = pa_stream_get_state(stream);
        return st == PA_STREAM_READY || st == PA_STREAM_FAILED || st == PA_STREAM_TERMINATED;
      },
      timeout);
}

double PulseConnection::streamLatency(pa_stream* stream) {
  lock();
  pa_usec_t usec = 0;
  int negative = 0;
  const bool ok = pa_stream_get_latency(stream, &usec, &negative) == 0;
  unlock();
  // Microseconds to seconds: 20000 gives 0.02, or -0.02 with the negative flag set.
  return ok ? (negative ? -double(usec) : double(usec)) / 1e6 : -1;
}

}  // namespace pellavo
