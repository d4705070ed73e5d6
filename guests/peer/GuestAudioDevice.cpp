#include "guests/peer/GuestAudioDevice.h"

#include <pthread.h>

#include <cmath>

namespace pellavo {

GuestAudioDevice::GuestAudioDevice(std::shared_ptr<GuestLine> line) : line_(std::move(line)) {}

GuestAudioDevice::~GuestAudioDevice() {
  terminateDevice();
  std::lock_guard guard(threadLock_);
  if (thread_.joinable()) thread_.join();
}

int16_t GuestAudioDevice::toEngine(float left, float right) {
  const float s = (left + right) * 0.5f;
  // The positive end and a value that is not a number both give 32000.
  const float v = s < 1.0f ? std::max(s, -1.0f) * 32000.0f : 32000.0f;
  return static_cast<int16_t>(v);
}

bool GuestAudioDevice::initializeWithDelegate(Delegate delegate) {
  std::lock_guard guard(lock_);
  delegate_ = std::make_shared<Delegate>(std::move(delegate));
  return true;
}

bool GuestAudioDevice::terminateDevice() {
  {
    std::lock_guard guard(lock_);
    playing_ = recording_ = running_ = false;
    delegate_.reset();
  }
  line_->wake.signal();  // a waiting thread sees the change at once
  return true;
}

bool GuestAudioDevice::isInitialized() const {
  std::lock_guard guard(lock_);
  return delegate_ != nullptr;
}

bool GuestAudioDevice::startPlayout() {
  {
    std::lock_guard guard(lock_);
    playing_ = true;
  }
  startThread();
  return true;
}

bool GuestAudioDevice::startRecording() {
  {
    std::lock_guard guard(lock_);
    recording_ = true;
  }
  startThread();
  return true;
}

bool GuestAudioDevice::stopPlayout() {
  std::lock_guard guard(lock_);
  playing_ = false;
  return true;
}

bool GuestAudioDevice::stopRecording() {
  std::lock_guard guard(lock_);
  recording_ = false;
  return true;
}

bool GuestAudioDevice::isPlaying() const {
  std::lock_guard guard(lock_);
  return playing_;
}

bool GuestAudioDevice::isRecording() const {
  std::lock_guard guard(lock_);
  return recording_;
}

bool GuestAudioDevice::isRunning() const {
  std::lock_guard guard(lock_);
  return running_;
}

void GuestAudioDevice::startThread() {
  {
    std::lock_guard guard(lock_);
    if (running_) return;
    running_ = true;
    ++generation_;
  }
  std::lock_guard guard(threadLock_);
  if (thread_.joinable()) thread_.join();  // an earlier thread has ended (running_ was false)
  ++started_;
  int generation = 0;
  {
    std::lock_guard flags(lock_);
    generation = generation_;
  }
  thread_ = std::thread([this, generation] {
    pthread_setname_np(pthread_self(), "konuk-ses");
    run(generation);
  });
}

void GuestAudioDevice::run(int generation) {
  float block[2 * kBlock] = {};
  int16_t recorded[kBlock] = {};
  int16_t playout[kBlock] = {};
  std::shared_ptr<Delegate> delegate;
  bool playing = false, recording = false, running = false;
  const auto reread = [&] {
    std::lock_guard guard(lock_);
    delegate = delegate_;
    playing = playing_;
    recording = recording_;
    running = running_ && generation_ == generation;
  };
  reread();
  // A mix that ran before the connection left up to a second waiting, or
  // overran the ring; the engine gets the newest block, not a burst of old ones.
  line_->toGuest->skipDropped();
  while (line_->toGuest->available() > 2 * kBlock) line_->toGuest->read(block, kBlock, 0);
  AudioInput* input = line_->input.get();
  while (running && delegate) {
    line_->wake.waitFor(std::chrono::milliseconds(40));
    // Read after the wait: a direction started while the thread slept takes
    // part in the blocks that woke it.
    reread();
    if (!running || !delegate) break;
    line_->toGuest->skipDropped();  // after a stall long enough to overrun it
    while (line_->toGuest->available() >= kBlock) {
      line_->toGuest->read(block, kBlock, 0);  // consumed even when neither direction runs
      if (recording && delegate->deliverRecordedData) {
        for (int i = 0; i < kBlock; ++i) recorded[i] = toEngine(block[2 * i], block[2 * i + 1]);
        delegate->deliverRecordedData(recorded, kBlock);
      }
      if (playing) {
        const int status = delegate->getPlayoutData ? delegate->getPlayoutData(playout, kBlock) : -1;
        for (int i = 0; i < kBlock; ++i) {
          const float v = status == 0 ? fromEngine(playout[i]) : 0.0f;
          block[2 * i] = v;
          block[2 * i + 1] = v;
        }
        if (input) {
          input->processor.process(block, kBlock);
          input->ring.write(block, kBlock);
          input->notifyListeners(block, kBlock);
        }
      }
    }
  }
  std::lock_guard guard(lock_);
  if (generation == generation_) running_ = false;  // a newer start owns the flag otherwise
}

}  // namespace pellavo
