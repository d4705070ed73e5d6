/*
 * Checks who hears what by giving each source its own tone and looking for those tones in every
 * output. mixOnce builds a fresh state, fills the sources' rings, runs one closure and reads back
 * the program, monitor, stream, guest bus, voice bus and mix-minus rings as sets of names, which
 * the routing tests compare with the expected ones. The later tests use constant samples or ring
 * fill levels instead, where exact values, cushions and leftover frames matter. The last one
 * follows the lifetime of a replaced entry.
 */
#include "audio/guestline/GuestTalk.h"
#include "audio/mix/AudioMix.h"
#include "audio/mix/tests/MixFixture.h"
#include "audio/tap/LiveAudioTap.h"

#include <gtest/gtest.h>

#include <vector>

namespace pellavo {
namespace {

using namespace mixtest;

// Also below kMaxFrames, so a single call mixes the whole block and no silent tail weakens the
// tones.
constexpr int64_t kFrames = 4800;  // whole periods of every tone: no leakage

// Everything one block produced, per listener.
struct Heard {
  // The program stays empty when the monitor drives the mix, because out then holds the monitor
  // feed; the stream shows the program in both cases.
  std::set<std::string> program, monitor, guestBus, voice, stream;
  std::map<std::string, std::set<std::string>> guests;
  std::map<std::string, int64_t> guestRingFrames;
  // Collects tones too weak to count as present and too strong to count as absent. With an
  // amplitude of 0.1 that means above 0.005 and up to 0.05.
  std::string ambiguous;
};

// Mixes one block with the program on the virtual microphone and the monitor
// fed through its ring (or, with `monitorDrives`, the monitor device driving
// the mix itself), then listens to every output. With `privateTalk` the host
// talks privately with the guests in talk.
Heard mixOnce(std::vector<Source>& sources, bool monitorDrives = false, bool privateTalk = false) {
  auto state = std::make_shared<MixState>();
  state->talk().privateTalk = privateTalk;
  auto master = std::make_shared<MasterProcessor>();
  auto monitorRing = std::make_shared<AudioRing>(1, 48000);
  auto guestRing = std::make_shared<AudioRing>(1, 48000);
  for (auto& s : sources) s.fill(kFrames);
  state->setEntries(entriesOf(sources));
  state->setGuestRing(guestRing);
  std::vector<float> voice;
  state->setVoiceTap([&voice](const float* s, int64_t n) { voice.assign(s, s + 2 * n); });
  const int reader = state->liveTap().addReader();

  std::vector<float> out(2 * kFrames);
  Heard h;
  if (monitorDrives) {
    // At 0 dB the monitor keeps its level, so the thresholds for a present tone hold there as
    // well.
    auto cell = std::make_shared<AudioMix::GainCell>(0.0f);
    AudioMix::renderMonitor(state, master, cell)(out.data(), kFrames);
    h.monitor = heard(out.data(), kFrames, sources, &h.ambiguous);
  } else {
    AudioMix::renderOnDevice(state, master, true, monitorRing)(out.data(), kFrames);
    h.program = heard(out.data(), kFrames, sources, &h.ambiguous);
    std::vector<float> mon(2 * kFrames);
    // Keeps 0 frames back: a cushion such as playMonitorRing's 256 would leave the end of the
    // block unread and distort the measured tones.
    monitorRing->read(mon.data(), kFrames, 0);
    h.monitor = heard(mon.data(), kFrames, sources, &h.ambiguous);
  }
  std::vector<float> stream(2 * kFrames);
  state->liveTap().read(reader, stream.data(), kFrames);
  state->liveTap().removeReader(reader);
  h.stream = heard(stream.data(), kFrames, sources, &h.ambiguous);
  std::vector<float> bus(2 * kFrames);
  guestRing->read(bus.data(), kFrames, 0);
  h.guestBus = heard(bus.data(), kFrames, sources, &h.ambiguous);
  // The tap is called only on the guest path, so without a guest there is nothing to analyse.
  if (!voice.empty()) h.voice = heard(voice.data(), kFrames, sources, &h.ambiguous);
  for (auto& s : sources) {
    if (!s.line) continue;
    // Counted before the read below drains the ring.
    h.guestRingFrames[s.name] = s.line->toGuest->available();
    std::vector<float> minus(2 * kFrames);
    s.line->toGuest->read(minus.data(), kFrames, 0);
    h.guests[s.name] = heard(minus.data(), kFrames, sources, &h.ambiguous);
  }
  return h;
}

TEST(AudioMix, WhoHearsWhat) {
  struct Row {
    const char* name;
    bool priv;
    std::vector<Source> sources;
    std::set<std::string> program, monitor, guestBus, voice;
    std::map<std::string, std::set<std::string>> guests;
  };
  std::vector<Row> rows;
  // B reaches neither A nor C. A is not in talk, and C is, but a guest on air gets no backstage
  // talk. B still hears C, who is on air.
  rows.push_back(Row{
      "on air, backstage talk, and both",
      false,
      {mic(300), rest(500), guest("A", 700, 1, true, false), guest("B", 900, 2, false, true),
       guest("C", 1100, 3, true, true)},
      names({"mic", "rest", "A", "C"}),
      names({"mic", "rest", "A", "B", "C"}),
      names({"A", "B", "C"}),
      names({"mic", "A", "C"}),
      {{"A", names({"mic", "rest", "C"})}, {"B", names({"mic", "rest", "A", "C"})}, {"C", names({"mic", "rest", "A"})}},
  });
  // A loses the host, while B, being in talk, still hears the mic. The monitor drops the mic too,
  // as it is built from the program.
  rows.push_back(Row{
      "private talk: the host leaves the program",
      true,
      {mic(300), rest(500), guest("A", 700, 1, true, false), guest("B", 900, 2, false, true)},
      names({"rest", "A"}),
      names({"rest", "A", "B"}),
      names({"A", "B"}),
      names({"A"}),
      {{"A", names({"rest"})}, {"B", names({"mic", "rest", "A"})}},
  });
  // Both guests are in talk and off air, so they hear each other, yet neither reaches the program
  // or the voice bus.
  rows.push_back(Row{
      "two guests in talk, neither on air",
      false,
      {mic(300), rest(500), guest("A", 700, 1, false, true), guest("B", 900, 2, false, true)},
      names({"mic", "rest"}),
      names({"mic", "rest", "A", "B"}),
      names({"A", "B"}),
      names({"mic"}),
      {{"A", names({"mic", "rest", "B"})}, {"B", names({"mic", "rest", "A"})}},
  });
  for (auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Heard h = mixOnce(row.sources, false, row.priv);
    EXPECT_EQ(h.ambiguous, "");
    EXPECT_EQ(h.program, row.program);
    EXPECT_EQ(h.stream, row.program);  // the live tap carries exactly the program
    EXPECT_EQ(h.monitor, row.monitor);
    EXPECT_EQ(h.guestBus, row.guestBus);
    EXPECT_EQ(h.voice, row.voice);
    EXPECT_EQ(h.guests, row.guests);
  }
}

// Here out serves first as program and then as monitor feed, so only the order of steps in
// renderMix keeps B out of the stream.
TEST(AudioMix, MonitorDrivingTheMixAddsBackstageTalkAfterTheStreamTookTheProgram) {
  std::vector<Source> sources{mic(300), guest("A", 700, 1, true, false), guest("B", 900, 2, false, true)};
  const Heard h = mixOnce(sources, true);
  EXPECT_EQ(h.ambiguous, "");
  EXPECT_EQ(h.monitor, names({"mic", "A", "B"}));
  EXPECT_EQ(h.stream, names({"mic", "A"}));
}

TEST(AudioMix, SoloReplacesOnlyTheMonitor) {
  for (bool withGuest : {false, true}) {
    SCOPED_TRACE(withGuest ? "guest path" : "simple path");
    std::vector<Source> sources{mic(300), rest(500)};
    sources[0].solo = true;
    if (withGuest) sources.push_back(guest("A", 700, 1, true, false));
    Heard h = mixOnce(sources);
    EXPECT_EQ(h.monitor, names({"mic"}));
    EXPECT_EQ(h.program, withGuest ? names({"mic", "rest", "A"}) : names({"mic", "rest"}));
    if (withGuest) {
      EXPECT_EQ(h.guests["A"], names({"mic", "rest"}));
    }

    // mixOnce fills the rings again, so clearing them first leaves exactly one fresh tone in each,
    // whatever the first mix did not take.
    for (auto& s : sources) s.input->ring.clear();
    h = mixOnce(sources, true);
    EXPECT_EQ(h.monitor, names({"mic"}));
    EXPECT_EQ(h.stream, withGuest ? names({"mic", "rest", "A"}) : names({"mic", "rest"}));
  }
}

TEST(AudioMix, NinthGuestIsIgnored) {
  std::vector<Source> sources{mic(300)};
  const char* guestNames[] = {"g1", "g2", "g3", "g4", "g5", "g6", "g7", "g8", "g9"};
  // The tones run from 500 to 2100 Hz in steps of 200, apart from each other and from the mic's
  // 300.
  for (int i = 0; i < 9; ++i) sources.push_back(guest(guestNames[i], 500 + 200 * i, i + 1, true, false));
  const Heard h = mixOnce(sources);
  EXPECT_EQ(h.ambiguous, "");
  auto everyone = names({"mic", "g1", "g2", "g3", "g4", "g5", "g6", "g7", "g8"});
  EXPECT_EQ(h.program, everyone);
  for (int i = 0; i < 8; ++i) {
    auto others = everyone;
    others.erase(guestNames[i]);
    EXPECT_EQ(h.guests.at(guestNames[i]), others) << guestNames[i];
    EXPECT_EQ(h.guestRingFrames.at(guestNames[i]), kFrames);
  }
  EXPECT_EQ(h.guestRingFrames.at("g9"), 0);  // sent nothing
  // Its sound was not even taken from its ring.
  EXPECT_EQ(sources.back().input->ring.available(), kFrames);
}

TEST(AudioMix, LongRequestsMixTheFirst8192FramesAndSilenceTheRest) {
  for (bool withGuest : {false, true}) {
    SCOPED_TRACE(withGuest ? "guest path" : "simple path");
    auto state = std::make_shared<MixState>();
    auto master = std::make_shared<MasterProcessor>();
    // The exact comparisons below need samples that no limiter has touched.
    master->limiter = false;
    std::vector<Source> sources{rest(500)};
    // This guest is neither on air nor in talk: it forces the guest path but adds nothing to the
    // program, which stays at 0.25.
    if (withGuest) sources.push_back(guest("A", 700, 1, false, false));
    for (auto& s : sources) {
      std::vector<float> ones(2 * 10000, 0.25f);
      s.input->ring.write(ones.data(), 10000);
    }
    state->setEntries(entriesOf(sources));
    std::vector<float> out(2 * 10000, 7.0f);  // stale memory
    AudioMix::renderProgram(state, master)(out.data(), 10000);
    // Stops at the first wrong sample instead of reporting thousands of them.
    for (int64_t i = 0; i < 2 * 8192; ++i) ASSERT_EQ(out[i], 0.25f) << i;
    for (int64_t i = 2 * 8192; i < 2 * 10000; ++i) ASSERT_EQ(out[i], 0.0f) << i;
    EXPECT_EQ(sources[0].input->ring.available(), 10000 - 8192);
  }
}

TEST(AudioMix, DelayAndRingPlayersKeepTheirCushions) {
  auto state = std::make_shared<MixState>();
  auto master = std::make_shared<MasterProcessor>();
  Source s = rest(500);
  s.fill(1000);
  auto entries = entriesOf({s});
  entries[0].delay = 600;
  state->setEntries(entries);
  std::vector<float> out(2 * 480);
  AudioMix::renderProgram(state, master)(out.data(), 480);
  // Of 1000 frames, 600 are held back, so the request for 480 gets only the 400 above the delay.
  EXPECT_EQ(s.input->ring.available(), 600);

  auto monitorRing = std::make_shared<AudioRing>(1, 48000);
  std::vector<float> half(2 * 1000, 0.5f);
  monitorRing->write(half.data(), 1000);
  auto cell = std::make_shared<AudioMix::GainCell>(-6.0206f);
  AudioMix::playMonitorRing(monitorRing, cell)(out.data(), 480);
  EXPECT_NEAR(out[0], 0.25f, 1e-4);
  EXPECT_EQ(monitorRing->available(), 1000 - 480);
  cell.reset();  // the engine is gone: unity gain
  AudioMix::playMonitorRing(monitorRing, std::weak_ptr<AudioMix::GainCell>())(out.data(), 480);
  EXPECT_EQ(out[0], 0.5f);
  // The second request found 520 frames and took the 264 above the cushion of 256.
  EXPECT_EQ(monitorRing->available(), 256);  // the cushion stays
  auto guestRing = std::make_shared<AudioRing>(1, 48000);
  guestRing->write(half.data(), 1000);
  AudioMix::playGuestRing(guestRing)(out.data(), 480);
  AudioMix::playGuestRing(guestRing)(out.data(), 480);
  // The first call took 480 of the 1000 frames and left 520, so the second could take only 40
  // before reaching the cushion.
  EXPECT_EQ(guestRing->available(), 480);
  EXPECT_EQ(out[2 * 39], 0.5f);  // only 40 frames were above the cushion
  EXPECT_EQ(out[2 * 40], 0.0f);
}

// A channel removed while a block still mixes it stays alive for that block
// and is freed by the owner afterwards, never by the audio thread.
TEST(MixState, ReplacedEntriesAreFreedByTheOwnerOnceNoBlockHoldsThem) {
  MixState state;
  auto input = std::make_shared<AudioInput>();
  const std::weak_ptr<AudioInput> weak = input;
  state.setEntries({MixState::Entry{input}});
  // From here on only the state, and later the block, keeps the input alive, so the weak pointer
  // shows exactly when it is freed.
  input.reset();
  {
    const auto block = state.snapshot();
    state.setEntries({});
    // The block still sees the old list although the state already holds an empty one.
    ASSERT_EQ(block.entries->size(), 1u);
    EXPECT_FALSE(weak.expired());
  }
  EXPECT_FALSE(weak.expired());  // the block's end frees nothing
  state.reclaim();
  EXPECT_TRUE(weak.expired());
}

}  // namespace
}  // namespace pellavo
