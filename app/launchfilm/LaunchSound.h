#pragma once
// The launch sound: the clip decoded into memory before any window exists,
// and its own playback stream to the default output (never the program mix,
// so it never goes on air), started with the film's picture.

#include "audio/devices/RenderSlot.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <thread>

namespace pellavo {

class AudioOutput;
class ClipSamples;
class Defaults;

// The clip played against the media clock. Real-time safe: the render reads
// atomics only.
class LaunchVoice {
 public:
  explicit LaunchVoice(std::shared_ptr<const ClipSamples> clip);

  // Any thread: the clip's first frame is heard at media time `startAt`.
  void begin(double startAt);
  // Any thread: the gain falls from 1 to 0 over 0.2 s from media time `from`.
  void fadeOut(double from);
  // Fills `frames` stereo frames, the first of which is heard at `heardAt`:
  // silence before the start, then the clip, then silence (never past its end).
  void render(float* out, int64_t frames, double heardAt);
  int64_t position() const { return position_.load(); }
  bool ended() const;
  int64_t length() const;

  static constexpr double kRate = 48000;
  static constexpr double kFade = 0.2;

 private:
  std::shared_ptr<const ClipSamples> clip_;
  std::atomic<double> startAt_{std::numeric_limits<double>::infinity()};
  std::atomic<double> fadeFrom_{std::numeric_limits<double>::infinity()};
  std::atomic<int64_t> position_{0};
};

class LaunchSound {
 public:
  LaunchSound(const Defaults& defaults, QString resourcesDir);
  virtual ~LaunchSound();

  // When "launch.sound" is on and nothing is prepared yet: decodes
  // "launch.m4a" and makes an unstarted playback. A missing or unreadable
  // file leaves the film silent.
  virtual void prepare();
  // Starts the stream; the clip is heard from media time `startAt`.
  virtual void play(double startAt);
  // A skip: the sound fades out over 0.2 s.
  virtual void fadeOut();

  bool prepared() const { return voice_ != nullptr; }
  const std::shared_ptr<LaunchVoice>& voice() const { return voice_; }
  // The stream's render closure: the voice heard one stream latency from now.
  RenderFn renderClosure() const;

 private:
  const Defaults& defaults_;
  QString resources_;
  std::shared_ptr<LaunchVoice> voice_;
  // The server's buffer as asked for, until the stream says what it really is.
  std::shared_ptr<std::atomic<double>> latency_ = std::make_shared<std::atomic<double>>(0.02);
  std::thread latencyProbe_;
  int64_t plays_ = 0;
  std::unique_ptr<AudioOutput> output_;
  // Owns the sound's timers, so none outlives it.
  QObject timers_;
};

}  // namespace pellavo
