// CPU time of one 10 ms mix block (480 frames) as a fraction of real time:
// the simple path with 2, 8 and 16 channels, and the guest path with eight
// guests; and the capture-side processing of one channel with everything on.

#include "audio/dsp/ChannelProcessor.h"
#include "audio/mix/AudioMix.h"
#include "audio/sfx/SFX.h"
#include "audio/tap/LiveAudioTap.h"

#include <time.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace pellavo;

namespace {

constexpr int64_t kFrames = 480;
constexpr int kBlocks = 20000;

double threadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

std::vector<float> tone(double hz) {
  std::vector<float> v(2 * kFrames);
  for (int64_t i = 0; i < kFrames; ++i) v[2 * i] = v[2 * i + 1] = float(0.1 * std::sin(2 * M_PI * hz * double(i) / 48000));
  return v;
}

struct Setup {
  std::shared_ptr<MixState> state = std::make_shared<MixState>();
  std::shared_ptr<MasterProcessor> master = std::make_shared<MasterProcessor>();
  std::vector<std::shared_ptr<AudioInput>> inputs;
  std::vector<std::shared_ptr<GuestLine>> guests;
  // The drain's reader of the mix's program sound, as while streaming.
  int tapReader = state->liveTap().addReader();
};

Setup make(int channels, int guests) {
  Setup s;
  MixState::Entries entries;
  for (int i = 0; i < channels; ++i) {
    auto in = std::make_shared<AudioInput>();
    s.inputs.push_back(in);
    entries.push_back(MixState::Entry{in, 0, false, nullptr, i % 2 == 0});
  }
  for (int g = 0; g < guests; ++g) {
    auto line = std::make_shared<GuestLine>();
    line->input = std::make_shared<AudioInput>();
    line->slot = g + 1;
    line->onAir = g % 2 == 0;
    line->talk = g % 3 == 0;
    s.guests.push_back(line);
    s.inputs.push_back(line->input);
    entries.push_back(MixState::Entry{line->input, 960, false, line, false});
  }
  s.state->setEntries(std::move(entries));
  if (guests > 0) s.state->setGuestRing(std::make_shared<AudioRing>(1, 48000));
  return s;
}

// Outside the timed part, the readers drain what the mix wrote, as the encoder
// and the devices do; a ring nobody drains would stop taking writes.

double perBlock(Setup& s, const RenderFn& render, AudioRing* monitorRing = nullptr,
                const std::function<void()>& between = {}) {
  const auto block = tone(440);
  std::vector<float> out(2 * kFrames);
  std::vector<float> drain(2 * kFrames);
  double spent = 0;
  for (int b = 0; b < kBlocks; ++b) {
    for (auto& in : s.inputs) in->ring.write(block.data(), kFrames);  // the capture threads' part
    const double t0 = threadSeconds();
    render(out.data(), kFrames);
    spent += threadSeconds() - t0;
    for (auto& g : s.guests) g->toGuest->read(drain.data(), kFrames, 0);  // the guests' device
    s.state->liveTap().read(s.tapReader, drain.data(), kFrames);
    if (monitorRing) monitorRing->read(drain.data(), kFrames, 0);
    if (between) between();
  }
  return spent / kBlocks;
}

void report(const char* name, double seconds) {
  std::printf("%-44s %8.2f µs per 10 ms block  %6.4f of real time\n", name, seconds * 1e6, seconds / 0.010);
}

}  // namespace

int main() {
  for (int channels : {2, 8, 16}) {
    Setup s = make(channels, 0);
    char name[64];
    std::snprintf(name, sizeof name, "mix, %d channels (simple path)", channels);
    report(name, perBlock(s, AudioMix::renderProgram(s.state, s.master)));
  }
  {
    // Effects and beds: a bed of four loops and one of a single loop play
    // throughout; an effect starts every block, so one plays while the one
    // before fades (a new effect always fades the older ones).
    auto clipOf = [](const QString& id, double hz, bool fromStart) {
      const int64_t frames = 48000 * 10;
      std::vector<float> c(static_cast<size_t>(frames));
      for (int64_t i = 0; i < frames; ++i) c[i] = float(0.05 * std::sin(2 * M_PI * hz * double(i) / 48000));
      return Clip{id, std::make_shared<const ClipSamples>(c.data(), frames, c.data(), frames), 1.0f, fromStart, {}};
    };
    Setup s = make(16, 0);
    SFX& sfx = s.state->effects();
    sfx.bed("music", {clipOf("a", 220, true), clipOf("b", 330, false), clipOf("c", 440, false), clipOf("d", 550, false)},
            true, 0.5, 0.5);
    sfx.bed("room", {clipOf("e", 110, false)}, true, 0.5, 0.5);
    const Clip effects[] = {clipOf("x", 880, true)};
    report("mix, 16 channels + effects + 2 beds (5 loops)", perBlock(s, AudioMix::renderProgram(s.state, s.master), nullptr,
                                                                     [&] { sfx.play(effects[0]); }));
    sfx.stop();
    sfx.bed("music", {}, false, 0.02, 0.02);
    sfx.bed("room", {}, false, 0.02, 0.02);
  }
  {
    Setup s = make(2, 8);
    report("mix, 2 channels + 8 guests (guest path)", perBlock(s, AudioMix::renderProgram(s.state, s.master)));
    auto ring = std::make_shared<AudioRing>(1, 48000);
    report("  the same on the virtual mic, monitor ring fed",
           perBlock(s, AudioMix::renderOnDevice(s.state, s.master, true, ring), ring.get()));
  }
  {
    ChannelProcessor p;
    p.gate = true;
    p.comp = true;
    auto block = tone(440);
    double spent = 0;
    for (int b = 0; b < kBlocks; ++b) {
      const double t0 = threadSeconds();
      p.process(block.data(), kFrames);
      spent += threadSeconds() - t0;
    }
    report("capture processing, one channel, all stages on", spent / kBlocks);
  }
  return 0;
}
