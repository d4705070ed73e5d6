/*
 * Collects the sound and picture samples for one offset measurement and counts claps while the
 * sound arrives. start installs two handlers that hold the session weakly; takeAudio turns blocks
 * into levels, and takeFrame turns pictures into motion values or passes them to the lip reader.
 * Both lists, the clap state and the motion state are shared between threads under lock_, and
 * snapshot copies the lists out. A session has to come from make, since start relies on
 * weak_from_this.
 */
#include "audio/avsync/AVSyncSession.h"

#include "audio/devices/AudioInput.h"
#include "platform/MainThread.h"

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {
constexpr int kWindow = 240;
// A block of 8192 frames holds 34 whole windows; the extra one makes 35, the size of takeAudio's
// stack array and its limit per call.
constexpr int kMaxWindows = 8192 / kWindow + 1;
}  // namespace

std::shared_ptr<AVSyncSession> AVSyncSession::make(AVSync::Kind kind, QString camera, std::shared_ptr<AudioInput> input,
                                                   FrameTaps taps) {
  return std::shared_ptr<AVSyncSession>(new AVSyncSession(kind, std::move(camera), std::move(input), std::move(taps)));
}

AVSyncSession::AVSyncSession(AVSync::Kind k, QString c, std::shared_ptr<AudioInput> input, FrameTaps taps)
    : kind(k), camera(std::move(c)), input_(std::move(input)), taps_(std::move(taps)) {}

void AVSyncSession::start() {
  {
    std::lock_guard guard(lock_);
    // 30 s of windows and of pictures at up to 120 a second.
    audio_.reserve(30 * 200 + kMaxWindows);
    video_.reserve(30 * 120);
  }
  std::weak_ptr<AVSyncSession> weak = weak_from_this();
  if (input_)
    input_->setProbe([weak](const float* samples, int64_t frames, double time) {
      if (auto self = weak.lock()) self->takeAudio(samples, frames, time);
    });
  if (taps_.set)
    taps_.set(camera, [weak](const PixelBufferRef& picture, double time) {
      if (auto self = weak.lock()) self->takeFrame(picture, time);
    });
}

void AVSyncSession::stop() {
  if (input_) input_->setProbe({});
  if (taps_.remove) taps_.remove(camera);
}

AVSyncSession::Snapshot AVSyncSession::snapshot() const {
  Snapshot s;
  {
    std::lock_guard guard(lock_);
    s.audio = audio_;
    s.video = video_;
  }
  // Sorted on the copy after lock_ is released, so the capture thread does not wait for it. Equal
  // times keep their arrival order.
  std::stable_sort(s.video.begin(), s.video.end(), [](const AVSync::Sample& a, const AVSync::Sample& b) { return a.t < b.t; });
  s.faceRate = lips_.faceRate();
  return s;
}

int AVSyncSession::claps() const {
  std::lock_guard guard(lock_);
  return claps_;
}

void AVSyncSession::takeAudio(const float* stereo, int64_t frames, double t0) {
  if (!stereo || frames < kWindow) return;
  AVSync::Sample windows[kMaxWindows];
  int count = 0;
  // Whole windows only: a 512-frame block gives two, and its last 32 frames are left out.
  for (int64_t k = 0; k * kWindow + kWindow <= frames && count < kMaxWindows; ++k) {
    double power = 0;
    const float* w = stereo + 2 * k * kWindow;
    for (int f = 0; f < kWindow; ++f) power += (double(w[2 * f]) * w[2 * f] + double(w[2 * f + 1]) * w[2 * f + 1]) / 2;
    power /= kWindow;
    // The 1e-10 floor makes digital silence −100 dB instead of the logarithm of zero.
    const float level = 10.0f * std::log10(float(std::max(power, 1e-10)));
    windows[count++] = {t0 + double(kWindow * k + kWindow / 2) / 48000.0, level};
  }
  bool clapped;
  int total;
  {
    std::lock_guard guard(lock_);
    clapped = detectClaps(windows, count);
    total = claps_;
  }
  // Called after lock_ is released, so the handler may itself call claps() or snapshot() without a
  // deadlock.
  if (clapped && onClap) onClap(total);
}

bool AVSyncSession::detectClaps(const AVSync::Sample* windows, int count) {
  bool clapped = false;
  for (int i = 0; i < count; ++i) {
    // Past the reserve, windows are dropped rather than allocated here.
    if (audio_.size() < audio_.capacity()) audio_.push_back(windows[i]);
    if (kind != AVSync::Kind::clap) continue;
    const auto [t, v] = windows[i];
    float reference = -100;
    // The reference is the loudest of up to three earlier windows, taken before v joins them.
    // After −60, −58 and −61 dB a window at −20 rises 38 dB and counts; a following one at −15
    // rises 5 and does not.
    for (int r = 0; r < recentCount_; ++r) reference = r == 0 ? recent_[0] : std::max(reference, recent_[r]);
    if (recentCount_ == 3) {
      recent_[0] = recent_[1];
      recent_[1] = recent_[2];
      recent_[2] = v;
    } else {
      recent_[recentCount_++] = v;
    }
    if (v > -32.0f && v - reference > 18.0f && t - lastClap_ > 0.25) {
      lastClap_ = t;
      ++claps_;
      clapped = true;
    }
  }
  return clapped;
}

void AVSyncSession::takeFrame(const PixelBufferRef& picture, double t) {
  if (!picture) return;
  if (kind == AVSync::Kind::lips) {
    std::weak_ptr<AVSyncSession> weak = weak_from_this();
    lips_.feed(picture, t, [weak](double at, float opening) {
      std::shared_ptr<AVSyncSession> self = weak.lock();
      if (!self) return;
      {
        std::lock_guard guard(self->lock_);
        self->video_.push_back({at, opening});
      }
      // This runs on the reader's own queue, which the session's end would
      // wait for: the last reference is let go on the main thread instead.
      onMain([self = std::move(self)] {});
    });
    return;
  }
  std::lock_guard guard(lock_);
  if (auto sample = motion_.update(*picture, t)) video_.push_back(*sample);
}

}  // namespace pellavo
