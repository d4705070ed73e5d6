/*
 * Plays one-shot effects and beds by adding them into a buffer the caller supplies. play() turns a
 * clip into a mono buffer and startVoice() puts it in the voice table, which mixInto() then
 * advances. Local listening uses a second SFX inside this one: work queued on the serial queue
 * creates it with its output, and that output's render callback pulls from its mixInto(). Voices,
 * the cached buffer and the creation of the queue each have their own lock.
 */
#include "audio/sfx/SFX.h"

#include "audio/devices/AudioOutput.h"
#include "platform/MediaClock.h"
#include "platform/SerialQueue.h"
#include "support/LogLine.h"

#include <algorithm>

namespace pellavo {

SFX::SFX() = default;

SFX::~SFX() {
  if (localOut_) localOut_->stop();
  queue_.reset();
}

SerialQueue& SFX::queue() {
  std::lock_guard hold(queueLock_);
  if (!queue_) queue_ = std::make_unique<SerialQueue>("sfx");
  return *queue_;
}

// The queue is serial, so this empty task runs after whatever was queued before it.
void SFX::syncLocal() {
  queue().sync([] {});
}

// Runs on the queue. local_ must exist before the output, because the render callback keeps a raw
// pointer to it.
bool SFX::ensureLocal() {
  if (!local_) local_ = std::make_unique<SFX>();
  // Copied at each call, so a new volume reaches the local player with the next local sound.
  local_->volume = volume.load();
  if (localOut_ && localOut_->state().running) return true;
  if (!localOut_) {
    localOut_ = std::make_unique<AudioOutput>();
    localOut_->setRender([sound = local_.get()](float* out, int64_t n) {
      // mixInto() adds to what is there, so the block has to start silent.
      std::fill(out, out + 2 * n, 0.0f);
      sound->mixInto(out, n);
    });
  }
  // The default output is looked up only when nothing is running, so an output already playing
  // stays on its device.
  const auto device = findAudioDevice(defaultOutputUID());
  if (!device || !localOut_->start(*device)) {
    logLine(QStringLiteral("[an] ses çalınamadı: %1").arg(device ? device->uid : QStringLiteral("çıkış aygıtı yok")));
    return false;
  }
  return true;
}

// A clip without samples gives an empty buffer, which startVoice() marks as done at once.
std::vector<float> SFX::monoMix(const Clip& clip, float gain) {
  if (!clip.samples) return {};
  const auto left = clip.samples->channel(0);
  const auto right = clip.samples->channel(1);
  std::vector<float> out(std::min(left.size(), right.size()));
  for (size_t i = 0; i < out.size(); ++i) out[i] = (left[i] + right[i]) * 0.5f * clip.gain * gain;
  return out;
}

QString SFX::cacheKey(const Clip& clip, float gain) {
  return gain == 1.0f ? clip.id : clip.id + QLatin1Char('@') + QString::number(gain, 'g', -1);
}

void SFX::play(const Clip& clip, float gain) {
  const QString key = cacheKey(clip, gain);
  const int64_t frames = clip.samples ? clip.samples->frames() : 0;
  std::shared_ptr<const std::vector<float>> buf;
  {
    std::lock_guard hold(cacheLock_);
    // The frame count guards against a clip that reuses an id with samples of another length.
    lastCached_ = cached_ && cachedKey_ == key && static_cast<int64_t>(cached_->size()) == frames;
    if (!lastCached_) {
      // One buffer only: repeated plays cost nothing and memory never grows.
      cachedKey_ = key;
      cached_ = std::make_shared<const std::vector<float>>(monoMix(clip, gain));
    }
    buf = cached_;
  }
  if (playLocally.load()) startLocal(buf);
  startVoice(std::move(buf));
}

void SFX::playLocalOnly(const Clip& clip, float gain) {
  // Not through the one-buffer cache: that belongs to the program's effects,
  // which would lose their cached buffer to every local sound.
  startLocal(std::make_shared<const std::vector<float>>(monoMix(clip, gain)));
}

void SFX::startLocal(std::shared_ptr<const std::vector<float>> buf) {
  queue().async([this, buf = std::move(buf)] {
    // Goes straight to startVoice(), past the local player's own play() and cache.
    if (ensureLocal()) local_->startVoice(buf);
  });
}

void SFX::startVoice(std::shared_ptr<const std::vector<float>> buf) {
  const double now = MediaClock::now();
  std::array<Voice, kMaxVoices> gone;  // freed after the lock
  int goneCount = 0;
  std::lock_guard hold(lock_);
  int kept = 0;
  for (int i = 0; i < count_; ++i) {
    Voice& v = voices_[i];
    // The age limit clears voices even when no mix is running to finish them. Survivors move down
    // in order, so the oldest stays at index 0.
    if (v.done || now - v.born > kMaxVoiceAge) gone[goneCount++] = std::move(v);
    else if (kept != i) voices_[kept++] = std::move(v);
    else ++kept;
  }
  count_ = kept;
  // Must come before the new voice is added, or that one would fade too.
  fadeAll();
  if (count_ == kMaxVoices) {
    // Nothing is consuming the voices fast enough: the oldest makes room.
    std::move(voices_.begin() + 1, voices_.begin() + count_, voices_.begin());
    --count_;
  }
  Voice& v = voices_[count_++];
  v = Voice{};
  v.end = static_cast<int64_t>(buf->size());
  v.buf = std::move(buf);
  v.born = now;
  v.done = v.end == 0;
  (void)gone;
}

// Call with lock_ held. The end moves to 480 frames ahead or the buffer's end, whichever is
// sooner: position 1000 of 48000 now ends at 1480. Voices already fading are skipped, since a new
// end would restart their ramp.
void SFX::fadeAll() {
  for (int i = 0; i < count_; ++i) {
    Voice& v = voices_[i];
    if (v.fading || v.done) continue;
    v.fading = true;
    v.end = std::min(v.pos + kFadeTail, static_cast<int64_t>(v.buf->size()));
  }
}

void SFX::stop() {
  {
    std::lock_guard hold(lock_);
    fadeAll();
  }
  if (queue_) queue().async([this] {
    if (local_) local_->stop();
  });
}

int SFX::playingCount() {
  std::lock_guard hold(lock_);
  int n = 0;
  for (int i = 0; i < count_; ++i) n += !voices_[i].fading && !voices_[i].done;
  return n;
}

std::vector<BedMixer::Loop> SFX::loopsOf(const std::vector<Clip>& clips, double fadeIn) {
  std::vector<BedMixer::Loop> loops;
  for (const Clip& c : clips) {
    BedMixer::Loop l;
    if (c.samples) {
      l.left = c.samples->channel(0);
      l.right = c.samples->channel(1);
    }
    l.gain = c.gain;
    l.fromStart = c.fromStart;
    // A clip's own attack wins. Otherwise a loop starting at its beginning rises in at most 0.12
    // s, so a fadeIn of 2 s does not swallow its opening, and a loop with a random start takes the
    // whole fadeIn.
    if (c.attack) l.attack = c.attack;
    else if (c.fromStart) l.attack = std::min(0.12, fadeIn);
    loops.push_back(std::move(l));
  }
  return loops;
}

void SFX::bed(const QString& key, const std::vector<Clip>& clips, bool on, double fadeIn, double fadeOut, bool local) {
  beds_.set(key, on ? loopsOf(clips, fadeIn) : std::vector<BedMixer::Loop>{}, on, fadeIn, fadeOut);
  if (on && local) {
    queue().async([this, key, clips, fadeIn, fadeOut] {
      if (ensureLocal()) local_->beds_.set(key, loopsOf(clips, fadeIn), true, fadeIn, fadeOut);
    });
  } else if (!on && queue_) {
    queue().async([this, key, fadeIn, fadeOut] {
      // No ensureLocal() here: stopping a bed must not open an output.
      if (local_) local_->beds_.set(key, {}, false, fadeIn, fadeOut);
    });
  }
}

void SFX::mixInto(float* buffer, int64_t frames) noexcept {
  const float vol = volume.load(std::memory_order_relaxed);
  // Beds have their own lock, so they still play when the voice table is busy.
  beds_.mix(buffer, buffer + 1, 2, frames, vol);
  std::unique_lock hold(lock_, std::try_to_lock);
  if (!hold.owns_lock()) return;
  for (int i = 0; i < count_; ++i) {
    Voice& v = voices_[i];
    if (v.done) continue;
    const float* s = v.buf->data();
    const int64_t m = std::min(v.end - v.pos, frames);
    for (int64_t j = 0; j < m; ++j) {
      float x = s[v.pos + j] * vol;
      // The ramp falls from 1 with 480 frames left to 1/480 on the last frame.
      if (v.fading) x *= static_cast<float>(v.end - (v.pos + j)) / static_cast<float>(kFadeTail);
      buffer[2 * j] += x;
      buffer[2 * j + 1] += x;
    }
    v.pos += m;
    // Only marked here; the buffer is released later by startVoice(), off the real-time thread.
    if (v.pos >= v.end) v.done = true;
  }
}

}  // namespace pellavo
