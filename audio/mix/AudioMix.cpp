/*
 * Fills each block that an output or the mix clock asks for. The three mixing closures meet in
 * mixBlock, which silences what lies beyond 8192 frames, takes the single mix turn and a snapshot
 * of the state, and uses renderMix as soon as one entry has a guest; otherwise it sums the entries
 * itself. Both routes run the master chain on the finished program, give the result to the live
 * tap and only then hand out the monitor feed. The two ring players need no turn, since they touch
 * no shared scratch.
 */
#include "audio/mix/AudioMix.h"

#include "audio/dsp/DspMath.h"
#include "audio/guestline/GuestTalk.h"
#include "audio/sfx/SFX.h"
#include "audio/tap/LiveAudioTap.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace pellavo {

namespace {

// Interleaved stereo, so a full block of 8192 frames takes 16384 floats.
constexpr int64_t kBus = 2 * AudioMix::kMaxFrames;

// Process-wide scratch in static storage: nothing to allocate, even on the
// first block. Used only by the mix that holds gMixing.
struct Scratch {
  // Holds one source at a time while the rings are read; renderMix reuses it afterwards to build
  // the monitor feed.
  float scratch[kBus];
  float solo[kBus];
  float mic[kBus];
  float rest[kBus];
  float guest[kBus];
  // One row per guest, kept apart for the whole block because every mix-minus sums a different
  // choice of them.
  float guests[AudioMix::kMaxGuests][kBus];
  float minus[kBus];
  float voice[kBus];
};
// Process-wide: a thread's own scratch rows, so a kernel allocates nothing per frame.
Scratch gScratch;

// One mix at a time owns the scratch buses, the master chain's state and the
// writing side of the single-writer rings (live tap, mix-minus, monitor).
// Two mixes overlap only for a moment while the routing hands the mix from
// one thread to another; the later one plays silence instead of waiting.
// Process-wide: marks the one mix that runs at a time, from whichever thread pulls the sound.
std::atomic_flag gMixing = ATOMIC_FLAG_INIT;

// Owns the turn if the flag was still clear before test_and_set, and never waits for it. Only the
// owner clears it again: a losing mix that did so would let a third one into the buses while the
// first still runs.
class MixTurn {
 public:
  MixTurn() : owned_(!gMixing.test_and_set(std::memory_order_acquire)) {}
  ~MixTurn() {
    if (owned_) gMixing.clear(std::memory_order_release);
  }
  MixTurn(const MixTurn&) = delete;
  MixTurn& operator=(const MixTurn&) = delete;
  explicit operator bool() const { return owned_; }

 private:
  bool owned_;
};

enum class Closure { onDevice, monitor, program };

void zero(float* b, int64_t samples) { std::memset(b, 0, static_cast<size_t>(samples) * sizeof(float)); }
void add(float* dst, const float* src, int64_t samples) {
  for (int64_t i = 0; i < samples; ++i) dst[i] += src[i];
}
void copy(float* dst, const float* src, int64_t samples) {
  std::memcpy(dst, src, static_cast<size_t>(samples) * sizeof(float));
}
// Sums in double, since thousands of small squares added up in float would lose precision. An
// empty block gives 0 instead of a division by zero.
float rms(const float* b, int64_t samples) {
  if (samples <= 0) return 0;
  double sum = 0;
  for (int64_t i = 0; i < samples; ++i) sum += double(b[i]) * b[i];
  return static_cast<float>(std::sqrt(sum / double(samples)));
}
// Exactly 0 dB, which also stands in for an expired cell, returns without touching a sample;
// -6.0206 dB multiplies each by about 0.5.
void applyGain(float* b, int64_t samples, const std::weak_ptr<AudioMix::GainCell>& cell) {
  const auto gain = cell.lock();
  const float db = gain ? gain->load(std::memory_order_relaxed) : 0.0f;
  if (db == 0.0f) return;
  const float g = dbToLinear(db);
  for (int64_t i = 0; i < samples; ++i) b[i] *= g;
}

// The flags are read once per block, so every loop of renderMix agrees on them even if they change
// midway. The plain pointer stays valid because the snapshot's entries share ownership of the
// line.
struct BlockGuest {
  GuestLine* line;
  bool onAir;
  bool talk;
  const float* buffer;
};

// The shared entry of the three mixing closures.
void mixBlock(Closure kind, const MixState& state, MasterProcessor& master, float* out, int64_t frames,
              AudioRing* monitorRing) {
  if (frames <= 0) return;
  const int64_t n = std::min(frames, AudioMix::kMaxFrames);
  // A longer request gets its first 8192 frames mixed and silence after them,
  // never whatever the buffer held before.
  if (frames > n) zero(out + 2 * n, 2 * (frames - n));
  const MixTurn turn;
  // The losing mix reads no ring, so the sound waiting there is left to the mix that holds the
  // turn.
  if (!turn) {
    zero(out, 2 * n);
    return;
  }
  const MixState::Snapshot snap = state.snapshot();
  const MixState::Entries& entries = *snap.entries;
  const bool anyGuest = std::any_of(entries.begin(), entries.end(), [](const auto& e) { return e.guest != nullptr; });
  if (anyGuest) {
    AudioMix::renderMix(entries, snap.guestRingOrNull(), state, master, out, n,
                        kind == Closure::onDevice ? monitorRing : nullptr, kind == Closure::monitor);
    return;
  }
  const int64_t s = 2 * n;
  Scratch& b = gScratch;
  bool anySolo = false;
  zero(out, s);
  zero(b.solo, s);
  for (const auto& e : entries) {
    e.input->ring.read(b.scratch, n, e.delay);
    add(out, b.scratch, s);
    if (e.solo) {
      add(b.solo, b.scratch, s);
      anySolo = true;
    }
  }
  // Effects join after the entries are summed, so the solo bus carries none of them.
  state.effects().mixInto(out, n);
  master.process(out, n);
  state.liveTap().write(out, n);
  if (kind == Closure::onDevice && monitorRing) monitorRing->write(anySolo ? b.solo : out, n);
  else if (kind == Closure::monitor && anySolo) copy(out, b.solo, s);
}

}  // namespace

// Sorts the sources into mic, rest and one row per guest, then builds each listener's mix from
// those rows. The caller must hold the mix turn, because the rows live in gScratch.
void AudioMix::renderMix(const MixState::Entries& entries, AudioRing* guestRing, const MixState& mixState,
                         MasterProcessor& master, float* out, int64_t frames, AudioRing* monitorRing,
                         bool toMonitor) {
  const int64_t n = std::min(frames, kMaxFrames);
  const int64_t s = 2 * n;
  Scratch& b = gScratch;
  GuestTalk& talk = mixState.talk();
  const bool priv = talk.isPrivate();
  const bool anySolo = std::any_of(entries.begin(), entries.end(), [](const auto& e) { return e.solo; });
  zero(out, s);
  zero(b.solo, s);
  zero(b.mic, s);
  zero(b.rest, s);
  zero(b.guest, s);

  BlockGuest guests[kMaxGuests];
  int guestCount = 0;
  for (const auto& e : entries) {
    if (e.guest) {
      if (guestCount >= kMaxGuests) continue;  // a ninth guest is neither heard nor sent a mix
      float* buffer = b.guests[guestCount];
      e.input->ring.read(buffer, n, e.delay);
      if (e.solo) add(b.solo, buffer, s);
      const bool onAir = e.guest->onAir.load(std::memory_order_relaxed);
      const bool talk = e.guest->talk.load(std::memory_order_relaxed);
      guests[guestCount++] = BlockGuest{e.guest.get(), onAir, talk, buffer};
    } else {
      e.input->ring.read(b.scratch, n, e.delay);
      add(e.mic ? b.mic : b.rest, b.scratch, s);
      if (e.solo) add(b.solo, b.scratch, s);
    }
  }

  mixState.effects().mixInto(b.rest, n);  // effects and beds reach the program and every guest

  for (int64_t i = 0; i < s; ++i) out[i] = (priv ? 0.0f : b.mic[i]) + b.rest[i];

  GuestTalk::Level levels[kMaxGuests + 1];
  int levelCount = 0;
  // The host reports under slot 0 and counts as silent during private talk, so a private word
  // never registers as speech on the program.
  levels[levelCount++] = GuestTalk::Level{0, priv ? 0.0f : rms(b.mic, s)};
  for (int g = 0; g < guestCount; ++g)
    if (guests[g].onAir) levels[levelCount++] = GuestTalk::Level{guests[g].line->slot, rms(guests[g].buffer, s)};
  talk.update(levels, levelCount, n);

  // The voice bus is the mic and the on-air guests, without effects, backstage talk or the master
  // chain.
  if (const auto tap = mixState.voiceTap()) {
    if (priv) zero(b.voice, s);
    else copy(b.voice, b.mic, s);
    for (int g = 0; g < guestCount; ++g)
      if (guests[g].onAir) add(b.voice, guests[g].buffer, s);
    (*tap)(b.voice, n);
  }

  for (int g = 0; g < guestCount; ++g) {
    if (guests[g].onAir) {
      add(out, guests[g].buffer, s);
      add(b.guest, guests[g].buffer, s);
    } else if (guests[g].talk) {
      add(b.guest, guests[g].buffer, s);
    }
  }

  for (int g = 0; g < guestCount; ++g) {
    const BlockGuest& me = guests[g];
    // A guest in talk keeps hearing the host during private talk; the others lose the mic until it
    // ends.
    const bool hostHeard = !priv || me.talk;
    if (hostHeard) {
      for (int64_t i = 0; i < s; ++i) b.minus[i] = b.rest[i] + b.mic[i];
    } else {
      copy(b.minus, b.rest, s);
    }
    for (int k = 0; k < guestCount; ++k) {
      if (k == g) continue;
      // Backstage talk passes only between two guests in talk, and only to a listener who is off
      // air. Skipping k == g above keeps a guest from hearing their own voice come back.
      if (guests[k].onAir || (guests[k].talk && me.talk && !me.onAir)) add(b.minus, guests[k].buffer, s);
    }
    me.line->toGuest->write(b.minus, n);
    // Signalled after the write, so whoever wakes finds the block already in the ring.
    me.line->wake.signal();
  }

  master.process(out, n);
  mixState.liveTap().write(out, n);
  if (guestRing) guestRing->write(b.guest, n);

  if (!anySolo) {
    if (monitorRing) {
      // The talk is added to a copy, because out is the program that goes to the device.
      copy(b.scratch, out, s);
      for (int g = 0; g < guestCount; ++g)
        if (guests[g].talk && !guests[g].onAir) add(b.scratch, guests[g].buffer, s);
      monitorRing->write(b.scratch, n);
    } else if (toMonitor) {
      // After the live tap took the program: the stream never carries backstage talk.
      for (int g = 0; g < guestCount; ++g)
        if (guests[g].talk && !guests[g].onAir) add(out, guests[g].buffer, s);
    }
  } else if (toMonitor) {
    copy(out, b.solo, s);
  } else if (monitorRing) {
    monitorRing->write(b.solo, n);
  }
}

RenderFn AudioMix::renderOnDevice(std::shared_ptr<MixState> mixState, std::shared_ptr<MasterProcessor> master,
                                  bool monitorDevicePresent, std::shared_ptr<AudioRing> monitorRing) {
  // With the ring dropped here the closure holds a null pointer, and the mix skips the monitor
  // feed.
  if (!monitorDevicePresent) monitorRing.reset();
  return [mixState, master, monitorRing](float* out, int64_t frames) {
    mixBlock(Closure::onDevice, *mixState, *master, out, frames, monitorRing.get());
  };
}

RenderFn AudioMix::renderMonitor(std::shared_ptr<MixState> mixState, std::shared_ptr<MasterProcessor> master,
                                 std::weak_ptr<GainCell> monitorGainDb) {
  return [mixState, master, monitorGainDb](float* out, int64_t frames) {
    mixBlock(Closure::monitor, *mixState, *master, out, frames, nullptr);
    // The gain comes after the mix, so the monitor volume never changes what the live tap
    // received.
    applyGain(out, 2 * frames, monitorGainDb);
  };
}

RenderFn AudioMix::renderProgram(std::shared_ptr<MixState> mixState, std::shared_ptr<MasterProcessor> master) {
  return [mixState, master](float* out, int64_t frames) {
    mixBlock(Closure::program, *mixState, *master, out, frames, nullptr);
  };
}

RenderFn AudioMix::playMonitorRing(std::shared_ptr<AudioRing> monitorRing, std::weak_ptr<GainCell> monitorGainDb) {
  return [monitorRing, monitorGainDb](float* out, int64_t frames) {
    monitorRing->read(out, frames, kMonitorRingKeep);
    applyGain(out, 2 * frames, monitorGainDb);
  };
}

RenderFn AudioMix::playGuestRing(std::shared_ptr<AudioRing> guestRing) {
  return [guestRing](float* out, int64_t frames) { guestRing->read(out, frames, kGuestRingKeep); };
}

}  // namespace pellavo
