#pragma once
// The system channel's capture: what every other program plays, never our
// own sound. One monitor stream per playing stream (sink input) of another
// program, following the server's events, summed into `input` as if it came
// from one device. A plain monitor of the default sink would hear our own
// monitor output too and feed it back; this never does.
//
// Excluded programs are given as the channel's stored list of texts; on this
// platform an entry names a program by its binary name (as the sound server
// reports the playing process, e.g. "firefox") or by its desktop id (e.g.
// "org.mozilla.firefox", with or without ".desktop"); a desktop id also
// leaves out streams whose id begins with it (a program's helper processes).

#include "audio/devices/AudioInput.h"
#include "audio/realtime/AudioRing.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <vector>

struct pa_context;
struct pa_proplist;
struct pa_sink_info;
struct pa_sink_input_info;
struct pa_stream;

namespace pellavo {

class PulseConnection;

class SystemAudioTap {
 public:
  SystemAudioTap();
  ~SystemAudioTap();
  SystemAudioTap(const SystemAudioTap&) = delete;
  SystemAudioTap& operator=(const SystemAudioTap&) = delete;

  // Kept for the tap's whole life; the system channel reads it like any input.
  const std::shared_ptr<AudioInput> input = std::make_shared<AudioInput>();

  // Starts from nothing (stops first); true once the server follows the
  // playing streams for us.
  bool start(const QStringList& excluded);
  // Idempotent.
  void stop();
  bool running() const { return running_.load(); }
  // Streams of other programs being captured now.
  int tappedCount();

  // Whether a playing stream with these properties stays out of the capture.
  static bool isExcluded(const pa_proplist* props, const QStringList& excluded);

 private:
  struct Tap {
    SystemAudioTap* owner = nullptr;
    uint32_t sinkInput = 0;
    uint32_t sink = 0;
    pa_stream* stream = nullptr;
    bool dead = false;
    AudioRing ring{2, 48000};
  };
  struct Pending {
    SystemAudioTap* owner;
    uint32_t sinkInput;
  };

  void followLocked(uint32_t sinkInput);
  void dropLocked(uint32_t sinkInput);
  void dropTapLocked(Tap* tap);
  void pruneLocked();
  // Sums what every tap has and hands it to the input.
  void pump();

  static void onEvent(pa_context* c, int type, uint32_t index, void* self);
  static void onSinkInput(pa_context* c, const pa_sink_input_info* info, int eol, void* self);
  static void onSink(pa_context* c, const pa_sink_info* info, int eol, void* pending);
  static void onRead(pa_stream* s, size_t bytes, void* tap);
  static void onStreamState(pa_stream* s, void* tap);

  std::unique_ptr<PulseConnection> connection_;
  std::atomic<bool> running_{false};
  // Loop thread (under the loop lock).
  QStringList excluded_;
  std::vector<std::unique_ptr<Tap>> taps_;
  std::vector<float> sum_;
  std::vector<float> scratch_;
};

}  // namespace pellavo
