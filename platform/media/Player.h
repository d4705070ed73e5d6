#pragma once
// Plays the pictures of one video file on its own thread, paced by the media
// clock (a FakeMediaClock drives it), optionally looping without a gap. Sound is never decoded: players
// built on this are silent.

#include "platform/picture/PixelBuffer.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace pellavo {

class Player {
 public:
  // Called on the player's thread with each picture when it is due.
  using FrameHandler = std::function<void(const PixelBufferRef&)>;
  // The same, with the picture's time on the stream's clock.
  using TimedFrameHandler = std::function<void(const PixelBufferRef&, double time)>;

  struct Options {
    bool loop = true;
    // Stream time of the first picture shown: the file is sought there and
    // earlier pictures are decoded but not shown. Later passes start at 0.
    double startAt = 0;
  };

  Player(QString path, TimedFrameHandler onFrame, Options options);
  Player(QString path, FrameHandler onFrame, Options options);
  Player(QString path, FrameHandler onFrame) : Player(std::move(path), std::move(onFrame), Options{}) {}
  // Stops and waits for the thread.
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // The first picture is shown as soon as it is decoded, the others at their
  // times after it.
  void start();
  // Returns once the thread has ended; no handler call follows.
  void stop();

  const QString& path() const { return path_; }
  // Passes that reached the end of the file.
  int passes() const { return passes_.load(); }
  // The file could not be opened or decoded; the thread has ended.
  bool failed() const { return failed_.load(); }

 private:
  void run();
  // Waits until the media clock reaches `due`; false when stopped meanwhile.
  bool waitUntil(double due);

  const QString path_;
  const TimedFrameHandler onFrame_;
  const Options options_;
  std::mutex lock_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::atomic<int> passes_{0};
  std::atomic<bool> failed_{false};
  std::thread thread_;
};

}  // namespace pellavo
