/*
 * Plays a composition with one thread that composes pictures into the frame store and a serial
 * queue that mixes sound into a ring drained by the device's callback. The public methods change
 * shared state under `lock_` and wake the thread, which handles a changed item or composition
 * first, then a seek, then a redraw, and only then the next playing frame. Time is an anchor plus
 * what has passed since, counted in sound played or on the media clock. A generation number,
 * raised at each restart, makes sound work queued earlier drop out. Callbacks are posted to the
 * main thread.
 */
#include "editor/playback/CompositionPlayer.h"

#include "audio/devices/AudioOutput.h"
#include "audio/realtime/AudioRing.h"
#include "editor/playback/CompositionReader.h"
#include "editor/playback/EditorMixdown.h"
#include "editor/playback/EditorRenderEngine.h"
#include "platform/MainThread.h"
#include "platform/MediaClock.h"
#include "engine/frames/FrameStore.h"

#include <pthread.h>

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {
// Seconds of sound kept waiting in the ring. The timer refills it every 0.02 s, so about ten ticks
// can be missed before it runs dry.
constexpr double kSoundAhead = 0.2;
// Frames mixed at a time, with two floats for each frame in fillSound's buffer.
constexpr int kSoundBlock = 960;
// Process-wide: a count of the library's own work, which benches and tests read.
std::atomic<int> livePlayers{0};
}  // namespace

int CompositionPlayer::live() { return livePlayers.load(); }

QString CompositionPlayer::Item::error() const {
  std::lock_guard guard(errorLock_);
  return error_;
}

CompositionPlayer::CompositionPlayer(QString outputID, std::optional<AudioDevice> device, FrameStore& store)
    : outputID_(std::move(outputID)), store_(&store) {
  ++livePlayers;
  if (device) {
    ring_ = std::make_shared<AudioRing>(1.0, EditorMixdown::kRate);
    output_ = std::make_unique<AudioOutput>();
    // Captures the ring and the counter rather than the player, so the device's callback takes no
    // lock of the player's. The counter it raises is the clock that timeLocked reads at normal
    // speed.
    output_->setRender([ring = ring_, played = played_](float* out, int64_t frames) {
      played->fetch_add(ring->take(out, frames), std::memory_order_relaxed);
    });
    output_->start(*device);
    // The generation is read at each tick, so a tick does nothing until restartSoundLocked's task
    // has built a mixdown for that generation.
    sound_.every(0.02, [this] { fillSound(soundGeneration_.load()); });
  }
  thread_ = std::thread([this] { run(); });
  auto life = std::weak_ptr<int>(life_);
  clock_.every(1.0 / 60, [this, life] {
    const double t = currentTime();
    onMain([this, life, t] {
      if (life.lock() && onTime) onTime(t);
    });
  });
}

CompositionPlayer::~CompositionPlayer() {
  --livePlayers;
  life_.reset();
  {
    // Set under the lock, so the thread cannot test the flag, miss the wake-up and then go to
    // sleep.
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  // The output stops only after the join, because the present thread asks for its state whenever
  // it restarts the sound.
  if (output_) {
    output_->stop();
    output_->settle();
  }
  // Both belong to the sound queue and are released there, behind any task already queued. A later
  // tick finds no mixdown and returns.
  sound_.sync([this] {
    mixdown_.reset();
    mixItem_.reset();
  });
  // Its last picture goes with the player, which alone puts pictures there.
  store_->remove(outputID_);
}

std::shared_ptr<CompositionPlayer::Item> CompositionPlayer::currentItem() const {
  std::lock_guard guard(lock_);
  return item_;
}

void CompositionPlayer::replaceCurrentItem(std::shared_ptr<Item> item) {
  {
    std::lock_guard guard(lock_);
    item_ = std::move(item);
    // Raised even when the same item is put back, so the thread opens a new reader either way.
    ++compositionSerial_;
    // A seek still waiting goes with the old item, and its completion never runs.
    seek_.reset();
    // A new item starts where the old one stood; its sound waits for a seek or a rate.
    ++soundGeneration_;
    if (ring_) ring_->clear();
  }
  wake_.notify_all();
}

void CompositionPlayer::setVideoComposition(const VideoComposition& composition) {
  {
    std::lock_guard guard(lock_);
    if (!item_) return;
    item_->videoComposition = composition;
    ++compositionSerial_;
  }
  wake_.notify_all();
}

void CompositionPlayer::setAudioMix(const EditorAudioMix& mix) {
  std::shared_ptr<Item> item;
  {
    std::lock_guard guard(lock_);
    if (!item_) return;
    // Kept in the item as well, so the next sound restart builds its mixdown with this mix.
    item_->audioMix = mix;
    item = item_;
  }
  if (ring_)
    sound_.async([this, item, mix] {
      // By the time this runs the mixdown may belong to another item, whose mix must stay as it
      // is.
      if (mixdown_ && mixItem_ == item) mixdown_->setMix(mix);
    });
}

double CompositionPlayer::rate() const {
  std::lock_guard guard(lock_);
  return rate_;
}

void CompositionPlayer::setRate(double rate) {
  bool changed = false;
  {
    std::lock_guard guard(lock_);
    if (rate < 0) rate = 0;  // no reverse play here
    if (rate != rate_) {
      const double now = MediaClock::now();
      // Read before `rate_` changes, as the time so far passed at the old rate. On the media
      // clock, with anchor 0 at host time 100 and rate 1, a change to rate 2 at 104 moves the
      // anchor to 4 at 104, and at 105 the time is 6.
      const double t = timeLocked(now);
      anchorMedia_ = t;
      anchorHost_ = now;
      rate_ = rate;
      restartSoundLocked(t);
      changed = true;
    }
  }
  wake_.notify_all();
  if (changed) {
    auto life = std::weak_ptr<int>(life_);
    onMain([this, life] {
      if (life.lock() && onRate) onRate();
    });
  }
}

void CompositionPlayer::seek(double t, std::function<void()> completion) {
  {
    std::lock_guard guard(lock_);
    // Replaces a seek not yet taken up, so a quick run of seeks draws only the latest; the
    // completion of a replaced one is dropped.
    seek_ = SeekRequest{++seekSerial_, t, std::move(completion)};
  }
  wake_.notify_all();
}

void CompositionPlayer::preroll(double) { prerolls_.fetch_add(1); }

void CompositionPlayer::cancelPendingPrerolls() {}

double CompositionPlayer::currentTime() const {
  std::lock_guard guard(lock_);
  return timeLocked(MediaClock::now());
}

// The caller holds `lock_`. With the sound as clock, anchor 5, 2 s taken by the device and 0.1 s
// latency give 6.9. An unknown latency of -1 counts as 0, and the time stays at the anchor until
// the first sound has passed the latency.
double CompositionPlayer::timeLocked(double now) const {
  if (rate_ == 0) return anchorMedia_;
  if (soundClock_) {
    const double heard = double(played_->load()) / EditorMixdown::kRate - std::max(0.0, latency_.load());
    return anchorMedia_ + std::max(0.0, heard);
  }
  return anchorMedia_ + (now - anchorHost_) * rate_;
}

bool CompositionPlayer::soundRuns() const {
  if (!output_) return false;
  const auto state = output_->state();
  return state.running && !state.failed;
}

// The caller holds `lock_` and has already set the anchor and `rate_`. Also called for a stop or a
// faster rate, where it empties the ring and leaves the sound off.
void CompositionPlayer::restartSoundLocked(double t) {
  if (!ring_) return;
  const int generation = ++soundGeneration_;
  ring_->clear();
  // timeLocked adds the frames played to the anchor, so the count has to begin again with each new
  // anchor.
  played_->store(0);
  // Only normal speed sounds; faster play is silent.
  soundClock_ = rate_ == 1 && item_ && soundRuns();
  if (rate_ != 1 || !item_) return;
  // The mixdown is built on the queue that owns it, from a mix copied under the lock. If several
  // restarts pile up, all but the latest return at the generation check.
  sound_.async([this, item = item_, mix = item_->audioMix, t, generation] {
    if (generation != soundGeneration_.load()) return;
    mixItem_ = item;
    mixGeneration_ = generation;
    mixdown_ = std::make_unique<EditorMixdown>(item->built().comp, mix);
    mixdown_->seek(t);
    fillSound(generation);
  });
}

// Runs on the sound queue. The mixdown must have been built for the current generation, otherwise
// it would still read from the old position.
void CompositionPlayer::fillSound(int generation) {
  if (!mixdown_ || !ring_ || generation != soundGeneration_.load() || generation != mixGeneration_) return;
  {
    std::lock_guard guard(lock_);
    if (rate_ != 1) return;
  }
  latency_.store(output_->latency());
  float block[kSoundBlock * 2];
  while (ring_->available() < int64_t(kSoundAhead * EditorMixdown::kRate)) {
    mixdown_->read(block, kSoundBlock);
    // A restart may have emptied the ring during the read, and this block then belongs to the old
    // position.
    if (generation != soundGeneration_.load()) return;
    ring_->write(block, kSoundBlock);
  }
}

CompositionPlayer::PresentStats CompositionPlayer::presentStats() const {
  std::lock_guard guard(lock_);
  return stats_;
}

void CompositionPlayer::resetPresentStats() {
  std::lock_guard guard(lock_);
  stats_ = {};
}

void CompositionPlayer::syncClock() {
  // The queue is serial, so an empty task waits behind the ticks already in it.
  clock_.sync([] {});
}

void CompositionPlayer::holdFrames(bool hold) {
  {
    std::lock_guard guard(lock_);
    holdSeeks_ = hold;
  }
  wake_.notify_all();
}

// Called on the present thread without `lock_`, from copies that run took under it.
void CompositionPlayer::openReader(const std::shared_ptr<Item>& item, const std::optional<VideoComposition>& composition,
                                   int compositionSerial) {
  const bool newItem = item != readerItem_;
  // The old reader goes before `readerItem_` changes, since it refers to the composition that the
  // old item keeps alive.
  reader_.reset();
  readerItem_ = item;
  readerSerial_ = compositionSerial;
  // Matches no frame, so playback draws its next frame even if the old reader had just shown the
  // same number.
  lastPresented_ = -1;
  if (item && composition) {
    const VideoComposition& vc = *composition;
    readerFps_ = vc.fps > 0 ? vc.fps : 30;
    reader_ = std::make_unique<CompositionReader>(item->built(), vc.engine, vc.renderSize, readerFps_);
  }
  if (item && newItem && item->status() == Status::unknown) {
    item->status_.store(Status::ready);
    auto life = std::weak_ptr<int>(life_);
    // Not the item itself: a call still queued when the player ends would be
    // the item's last holder, and its engine would leave a frame store that
    // has gone with the player's owner.
    onMain([this, life, weak = std::weak_ptr<Item>(item)] {
      if (!life.lock() || !onStatus) return;
      if (const std::shared_ptr<Item> shown = weak.lock()) onStatus(shown);
    });
  }
  if (!newItem) {
    // A new video composition draws the frame that stands again.
    std::lock_guard guard(lock_);
    redraw_ = true;
  }
}

// Called without `lock_`, so the main thread is not held up while a frame is composed. The number
// is clamped: in a 10 s composition at 30 fps, a seek to 10 asks for frame 300 and gets 299.
void CompositionPlayer::present(int64_t n) {
  if (!reader_) return;
  n = std::clamp<int64_t>(n, 0, reader_->frameCount() - 1);
  auto frame = reader_->frame(n);
  // Recorded even if the frame fails, so playback moves on to the next one instead of trying this
  // one again and again. The store then keeps its previous picture.
  lastPresented_ = n;
  if (frame.ok() && *frame) store_->put(std::move(*frame), outputID_);
}

void CompositionPlayer::run() {
  pthread_setname_np(pthread_self(), "editor-present");
  MediaClock::Waiter waiter(lock_, wake_);
  std::unique_lock guard(lock_);
  while (!stopping_) {
    if (item_ != readerItem_ || (item_ && compositionSerial_ != readerSerial_)) {
      const auto item = item_;
      // The reader is marked with the serial copied here, so a change made while it opens is
      // noticed on the next pass.
      const int serial = compositionSerial_;
      const auto composition = item ? item->videoComposition : std::nullopt;
      guard.unlock();
      openReader(item, composition, serial);
      guard.lock();
      continue;
    }
    if (seek_ && !holdSeeks_) {
      SeekRequest request = std::move(*seek_);
      seek_.reset();
      guard.unlock();
      // Rounded, not floored: frame 7 at 30 fps lies at 0.2333 s, which may multiply back to
      // 6.9999.
      present(std::llround(request.t * readerFps_));
      guard.lock();
      // If a newer seek came in meanwhile, the clock is left for that one to set, though this
      // one's completion still runs.
      if (request.serial == seekSerial_) {
        anchorMedia_ = request.t;
        anchorHost_ = MediaClock::now();
        restartSoundLocked(request.t);
      }
      if (request.completion) {
        auto life = std::weak_ptr<int>(life_);
        onMain([life, done = std::move(request.completion)] {
          if (life.lock()) done();
        });
      }
      continue;
    }
    if (redraw_ && !holdSeeks_) {
      redraw_ = false;
      // While playing no redraw is needed, as openReader has reset `lastPresented_` and the next
      // frame is drawn anyway.
      if (rate_ == 0 && reader_) {
        const int64_t n = std::llround(anchorMedia_ * readerFps_);
        guard.unlock();
        present(n);
        guard.lock();
      }
      continue;
    }
    if (rate_ != 0 && reader_ && readerItem_) {
      const double now = MediaClock::now();
      const double t = timeLocked(now);
      const double duration = readerItem_->duration();
      if (t >= duration) {
        // At the end the player pauses by itself.
        anchorMedia_ = duration;
        anchorHost_ = now;
        rate_ = 0;
        // With the rate now 0 this clears what is left in the ring and takes the clock off the
        // sound.
        restartSoundLocked(duration);
        auto life = std::weak_ptr<int>(life_);
        onMain([this, life] {
          if (life.lock() && onRate) onRate();
        });
        continue;
      }
      // The frame whose span holds t; the small addition keeps a product just under a whole number
      // from falling to the frame before. When composing is slow or the rate high, n jumps and the
      // frames between are dropped.
      const int64_t n = std::min<int64_t>(int64_t(std::floor(t * readerFps_ + 1e-6)), reader_->frameCount() - 1);
      if (n != lastPresented_) {
        guard.unlock();
        present(n);
        guard.lock();
        ++stats_.presented;
        // Late means that the frame's own time was over once it was stored: at 30 fps, frame 30 is
        // late from 31/30 s on.
        if (rate_ != 0 && timeLocked(MediaClock::now()) >= double(n + 1) / readerFps_) ++stats_.late;
        continue;
      }
      // Until the next frame is due; with the sound as the clock, in small steps.
      double wait = (double(n + 1) / readerFps_ - t) / rate_;
      if (soundClock_) wait = std::min(wait, 0.004);
      // At rate 2 and 30 fps, t = 1.010 leaves 0.0233 s to frame 31, a wait of about 12 ms. At
      // least 1 ms is waited, so that the loop does not spin just before a frame is due.
      MediaClock::waitUntil(wake_, guard, MediaClock::timeline() + std::max(0.001, wait));
      continue;
    }
    // Nothing to play or draw: sleeps up to a second at a time unless a method wakes it.
    MediaClock::waitUntil(wake_, guard, MediaClock::timeline() + 1.0);
  }
}

}  // namespace pellavo
