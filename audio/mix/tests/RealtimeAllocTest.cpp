// The real-time paths must not touch the allocator: this binary replaces the
// global operator new and delete and counts every call made while a thread
// has declared itself real-time.

#include "audio/devices/AudioInput.h"
#include "audio/devices/AudioOutput.h"
#include "audio/devices/MixClock.h"
#include "audio/mix/AudioMix.h"
#include "audio/mix/tests/MixFixture.h"
#include "audio/sfx/SFX.h"
#include "audio/tap/LiveAudioTap.h"
#include "audio/voicefx/VoiceFX.h"
#include "platform/MediaClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <optional>

namespace {
// Kept per thread, so allocations by threads that have not declared themselves real-time are not
// counted.
thread_local bool tRealtime = false;
std::atomic<int> gAllocations{0};
std::atomic<int> gFrees{0};

// aligned_alloc takes a size rounded up to a multiple of the alignment: 100 bytes at alignment 64
// become 128. A plain request for 0 bytes asks malloc for 1, because malloc may answer 0 with
// null, which would look like a failure here.
void* allocate(std::size_t n, std::size_t align = alignof(std::max_align_t)) {
  if (tRealtime) ++gAllocations;
  void* p = align > alignof(std::max_align_t) ? std::aligned_alloc(align, (n + align - 1) / align * align)
                                              : std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  return p;
}
// free accepts memory from both malloc and aligned_alloc, so one function serves all the delete
// forms. Deleting null releases nothing and is not counted.
void release(void* p) {
  if (p && tRealtime) ++gFrees;
  std::free(p);
}
}  // namespace

// Plain, array and aligned forms are replaced together with their deletes, so memory taken through
// allocate also goes back through release and both counters see it.
void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void* operator new(std::size_t n, std::align_val_t a) { return allocate(n, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return allocate(n, static_cast<std::size_t>(a)); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }

namespace pellavo {
namespace {

using namespace mixtest;

// Runs `work` as a real-time thread would and reports what it allocated.
template <class F>
std::pair<int, int> realtime(F&& work) {
  // The counters are never reset; each run reports the difference between before and after.
  const int a0 = gAllocations.load();
  const int f0 = gFrees.load();
  tRealtime = true;
  work();
  // Cleared before the result is built and checked, so the test framework's own allocations stay
  // out of the count.
  tRealtime = false;
  return {gAllocations.load() - a0, gFrees.load() - f0};
}

// Proves that the counters work. Without it, a hook that never fired would let every test below
// pass with (0, 0).
TEST(RealtimeAllocations, HookSeesAnAllocation) {
  const auto counted = realtime([] {
    int* p = new int[64];
    asm volatile("" : : "g"(p) : "memory");  // keeps the compiler from eliding the pair
    delete[] p;
  });
  EXPECT_EQ(counted, std::make_pair(1, 1));
}

TEST(RealtimeAllocations, CaptureProcessingAndRingsDoNotAllocate) {
  AudioInput input;
  input.processor.gate = true;
  input.processor.comp = true;
  const auto effect = std::make_shared<VoiceFX>();
  input.processor.setVoice(effect);
  // The end time lies a minute ahead, so the effect does not run out during the measurement.
  effect->set(VoiceFX::Settings{1, 0.5f, 0.2f}, MediaClock::now() + 60);
  // Sized before the measured part, so the listener's copies need no memory of their own.
  std::vector<float> heard(2 * 8192);
  input.setListener([&heard](const float* s, int64_t n) { std::copy(s, s + 2 * n, heard.begin()); });
  std::vector<float> device(3 * 10000, 0.1f);
  std::vector<float> out(2 * 480);
  std::optional<VoiceFX::Settings> voice;
  const auto counted = realtime([&] {
    voice = effect->current();
    input.deliverCapture(device.data(), 3, 10000, 0.0);
    input.ring.read(out.data(), 480, 0);
  });
  EXPECT_EQ(counted, std::make_pair(0, 0));
  // Shows that an effect was set while the capture ran; otherwise the test could pass without
  // exercising it.
  EXPECT_TRUE(voice.has_value());
  effect->set(std::nullopt);
  // The listener refers to heard, which is destroyed before input because it was declared later.
  input.setListener({});
}

TEST(RealtimeAllocations, TheVoiceEffectDoesNotAllocate) {
  VoiceUnit unit;
  const auto counted = realtime([&] {
    // The first 10000 frames run with the effect and the rest without, so switching it off is
    // measured too.
    for (int i = 0; i < 20000; ++i) {
      float l = 0.1f * static_cast<float>(i % 7);
      float r = l;
      VoiceFX::process(unit, l, r, i < 10000 ? std::optional(VoiceFX::Settings{-7, 0.6f, 0.8f}) : std::nullopt);
    }
  });
  EXPECT_EQ(counted, std::make_pair(0, 0));
}

// However often the owner replaces a value while a block holds the old one,
// the block's end never frees it: the owner does, later.
TEST(RealtimeAllocations, ABlockNeverFreesAReplacedValue) {
  MixState state;
  state.setEntries(entriesOf({mic(300), rest(500)}));
  // An optional lets the block begin in one measured run and end in another, with the unmeasured
  // replacements in between.
  std::optional<MixState::Snapshot> block;
  const auto taking = realtime([&] { block.emplace(state.snapshot()); });
  for (int i = 0; i < 20; ++i) state.setEntries(entriesOf({mic(300)}));
  const auto ending = realtime([&] { block.reset(); });
  EXPECT_EQ(taking, std::make_pair(0, 0));
  EXPECT_EQ(ending, std::make_pair(0, 0));
}

TEST(RealtimeAllocations, EveryMixClosureDoesNotAllocate) {
  auto state = std::make_shared<MixState>();
  auto master = std::make_shared<MasterProcessor>();
  auto monitorRing = std::make_shared<AudioRing>(1, 48000);
  auto guestRing = std::make_shared<AudioRing>(1, 48000);
  auto cell = std::make_shared<AudioMix::GainCell>(-3.0f);
  std::vector<Source> sources{mic(300), rest(500)};
  sources[0].solo = true;
  // The remainders cover each state among the guests: 0 is on air and in talk, 1 neither, 2 on air
  // only, 3 in talk only. The ninth goes past the limit of eight.
  for (int i = 0; i < 9; ++i) sources.push_back(guest("g", 700 + 100 * i, i + 1, i % 2 == 0, i % 3 == 0));
  // The three mixing closures ask a ring for 480 + 8192 frames each, 26016 in all, which is below
  // the 30000 written here.
  for (auto& s : sources) s.fill(30000);
  state->setEntries(entriesOf(sources));
  state->setGuestRing(guestRing);
  // Room for the largest block renderMix hands to the tap, 8192 stereo frames.
  std::vector<float> voice(2 * 8192);
  state->setVoiceTap([&voice](const float* s, int64_t n) { std::copy(s, s + 2 * n, voice.begin()); });
  const int reader = state->liveTap().addReader();

  // Built outside the measured part, since wrapping these captures in a function object may
  // allocate.
  const RenderFn closures[] = {
      AudioMix::renderOnDevice(state, master, true, monitorRing),
      AudioMix::renderMonitor(state, master, cell),
      AudioMix::renderProgram(state, master),
      AudioMix::playMonitorRing(monitorRing, cell),
      AudioMix::playGuestRing(guestRing),
  };
  RenderSlot slot;
  slot.set(closures[0]);
  std::vector<float> temp(16384);
  std::vector<float> device(6 * 1024);
  std::vector<float> out(2 * 10000);
  const auto counted = realtime([&] {
    for (const auto& fn : closures) {
      fn(out.data(), 480);
      // Longer than kMaxFrames, so the mixing closures also run the step that silences the tail.
      fn(out.data(), 10000);
    }
    fillOutputBlock(slot, temp.data(), device.data(), device.size() * sizeof(float), 6);
  });
  EXPECT_EQ(counted, std::make_pair(0, 0));

  // The simple path (no guests) as well.
  state->setEntries(entriesOf({sources[0], sources[1]}));
  const auto simple = realtime([&] {
    for (const auto& fn : closures) fn(out.data(), 480);
  });
  EXPECT_EQ(simple, std::make_pair(0, 0));
  state->liveTap().removeReader(reader);
}

// Effects starting, fading and finishing, and beds fading in, out and ending,
// all while blocks are mixed: nothing is allocated or freed on the way.
TEST(RealtimeAllocations, EffectsAndBedsDoNotAllocate) {
  auto clipOf = [](const QString& id, int64_t frames, bool fromStart) {
    std::vector<float> c(static_cast<size_t>(frames), 0.1f);
    return Clip{id, std::make_shared<const ClipSamples>(c.data(), frames, c.data(), frames), 1.0f, fromStart, {}};
  };
  SFX sfx;
  std::vector<float> out(2 * 10000);
  int allocations = 0, frees = 0;
  // Adds up several measured runs, because the calls between them that start and stop sounds
  // belong to the owner and may allocate.
  auto mix = [&](int blocks) {
    const auto counted = realtime([&] {
      for (int i = 0; i < blocks; ++i) sfx.mixInto(out.data(), 480);
    });
    allocations += counted.first;
    frees += counted.second;
  };
  // The 300-frame clip is shorter than one block of 480, so its end can fall inside a block.
  sfx.bed("bed", {clipOf("a", 300, true), clipOf("b", 48000, false)}, true, 0.05, 0.05);
  sfx.bed("other", {clipOf("c", 1000, true)}, true, 0.05, 0.05);
  sfx.play(clipOf("one", 2000, true));
  mix(2);
  sfx.play(clipOf("two", 48000, true));  // fades the first out
  mix(3);
  sfx.bed("bed", {}, false, 0.05, 0.05);
  sfx.stop();
  mix(20);  // the bed has ended and every voice has finished
  EXPECT_EQ(sfx.beds().playingCount(), 1);
  EXPECT_EQ(sfx.playingCount(), 0);
  EXPECT_EQ(std::make_pair(allocations, frees), std::make_pair(0, 0));
  sfx.bed("other", {}, false, 0.02, 0.02);
  mix(5);
}

TEST(RealtimeAllocations, MixClockTickDoesNotAllocate) {
  // Time moves only by the steps below: 20 ticks of 5 ms, 0.1 seconds in all, however fast the
  // test runs.
  FakeMediaClock time;
  auto state = std::make_shared<MixState>();
  auto master = std::make_shared<MasterProcessor>();
  // No ring is filled, yet the guest path runs, because the entries choose it and not the sound in
  // them.
  std::vector<Source> sources{mic(300), guest("A", 700, 1, true, false)};
  state->setEntries(entriesOf(sources));
  MixClock clock;
  clock.setRender(AudioMix::renderProgram(state, master));
  clock.resetDue();
  const auto counted = realtime([&] {
    for (int i = 0; i < 20; ++i) {
      time.advance(0.005);
      clock.tick();
    }
  });
  EXPECT_EQ(counted, std::make_pair(0, 0));
}

}  // namespace
}  // namespace pellavo
