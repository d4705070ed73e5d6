#pragma once
// One playback stream to one device, pulling every block from a render
// closure on the stream's own thread ("audio-out"). Opening and closing run in
// order on a control queue ("audio-out-control"); start and stop only record
// the request, so the owner never waits for the server.

#include "audio/devices/AudioDevice.h"
#include "audio/devices/RenderSlot.h"
#include "platform/SerialQueue.h"

#include <QString>

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct pa_stream;

namespace pellavo {

class PulseConnection;

// Fills a device buffer of `bytes` bytes (`channels` interleaved float
// channels) from the render closure: whole frames in slices of at most 8192
// frames through `temp` (16384 floats), left and right on the first two device
// channels and silence on the rest, and any bytes short of a whole frame
// zeroed, so the device never plays stale memory.
void fillOutputBlock(const RenderSlot& render, float* temp, void* destination, size_t bytes, int channels);

class AudioOutput {
 public:
  struct State {
    std::optional<QString> wanted;  // the device asked for; none after a stop
    bool failed = false;            // the last open of `wanted` failed, or its stream ended
    bool running = false;           // a stream is playing
  };

  AudioOutput();
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  void setRender(RenderFn fn) { render_.set(std::move(fn)); }
  // The closure as the stream's thread reads it.
  const RenderSlot& renderSlot() const { return render_; }

  // Records the request and answers true at once; the device opens on the
  // control queue, and a failure shows in state().failed.
  bool start(const AudioDevice& device);
  // Records the request; the device closes on the control queue.
  void stop();

  State state() const;
  bool runsOn(const QString& uid) const;
  bool idle() const { return !state().running; }

  // Waits until the control queue has served every request made so far.
  void settle();
  // The server's playback latency estimate in seconds, -1 when unknown.
  double latency();

 private:
  void open(const AudioDevice& device);
  void close();
  void closeStreamLocked();
  static void onWrite(pa_stream* s, size_t bytes, void* self);
  static void onStreamState(pa_stream* s, void* self);

  RenderSlot render_;
  std::vector<float> temp_;
  std::unique_ptr<PulseConnection> connection_;
  pa_stream* stream_ = nullptr;  // control queue, under the loop lock
  int channels_ = 2;
  bool closing_ = false;  // under the loop lock: our own disconnect, not a failure

  mutable std::mutex state_;
  std::optional<QString> wanted_;
  bool failed_ = false;
  bool running_ = false;
  QString openUID_;  // the device of the latest open

  SerialQueue control_{"audio-out-control"};  // last: drained first on destruction
};

}  // namespace pellavo
