/*
 * Feeds synthetic sound into a session and checks which windows it measures and when it counts a
 * clap. The fixture starts the session at once; blocks of constant level then go through the
 * input's own capture step with invented start times. No test waits, so the results are read right
 * after each feed.
 */
#include "audio/avsync/AVSyncSession.h"
#include "audio/devices/AudioInput.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pellavo {
namespace {

// A block of `frames` frames at a constant level in dB (both sides equal).
std::vector<float> block(int64_t frames, double db) {
  // Amplitude, not power: -20 dB gives 10^-1 = 0.1 in every sample.
  const float a = float(std::pow(10.0, db / 20));
  return std::vector<float>(size_t(frames) * 2, a);
}

// The callbacks hold this, so a fixture must stay where it was built. The session is declared
// after the taps and so released before them, while its remove callback still has a list to clear.
struct Fixture {
  std::shared_ptr<AudioInput> input = std::make_shared<AudioInput>();
  std::vector<AVSyncSession::FrameTap> taps;
  std::shared_ptr<AVSyncSession> session;
  int reports = 0;
  int lastReport = 0;
  explicit Fixture(AVSync::Kind kind = AVSync::Kind::clap) {
    AVSyncSession::FrameTaps t;
    t.set = [this](const QString&, AVSyncSession::FrameTap tap) { taps.push_back(std::move(tap)); };
    t.remove = [this](const QString&) { taps.clear(); };
    session = AVSyncSession::make(kind, QStringLiteral("av:cam"), input, t);
    session->onClap = [this](int n) {
      ++reports;
      lastReport = n;
    };
    session->start();
  }
  // Through the input's capture step, as the device would.
  void feed(const std::vector<float>& samples, double t0) {
    input->deliverCapture(samples.data(), 2, int64_t(samples.size() / 2), t0);
  }
};

TEST(AVSyncSession, CutsBlocksIntoWholeWindows) {
  Fixture f;
  // 500 frames hold two windows of 240, with 20 left over. Each window is stamped at its middle,
  // 2.5 and 7.5 ms after the block's start.
  f.feed(block(500, -100), 10.0);
  f.feed(block(200, -20), 11.0);  // shorter than a window: nothing
  const auto s = f.session->snapshot();
  ASSERT_EQ(s.audio.size(), 2u);
  EXPECT_NEAR(s.audio[0].t, 10.0025, 1e-9);
  EXPECT_NEAR(s.audio[1].t, 10.0075, 1e-9);
  EXPECT_NEAR(s.audio[0].v, -100, 1e-3);  // silence sits at the floor
}

TEST(AVSyncSession, CountsClapsByTheirRise) {
  // A clap must pass -32 dB and rise 18 dB over the loudest of the three windows before it. In the
  // 6 dB ramp, -28 is 18 over the window three back but only 6 over the loudest, so it does not
  // count.
  const struct {
    const char* name;
    std::vector<double> levels;  // one 240-frame window each, 5 ms apart
    int claps;
  } cases[] = {
      {"first loud window", {-20}, 1},
      {"just under -32 dB", {-60, -60, -60, -32.05}, 0},
      {"just over -32 dB", {-60, -60, -60, -31.95}, 1},
      {"rise just under 18 dB", {-40, -40, -40, -22.05}, 0},
      {"rise just over 18 dB", {-40, -40, -40, -21.95}, 1},
      {"6 dB a window", {-70, -64, -58, -52, -46, -40, -34, -28, -22, -16, -10, -4}, 0},
      {"reference is the loudest of three", {-60, -20, -60, -60, -30}, 1},
  };
  for (const auto& c : cases) {
    Fixture f;
    double t = 1.0;
    for (double db : c.levels) {
      f.feed(block(240, db), t);
      t += 0.005;
    }
    EXPECT_EQ(f.session->claps(), c.claps) << c.name;
  }
}

TEST(AVSyncSession, ReportsOncePerBlockAndStopsListening) {
  Fixture f;
  // A block without a clap reports nothing; each block with one reports the total.
  f.feed(block(4800, -80), 5.0);
  EXPECT_EQ(f.reports, 0);
  std::vector<float> samples = block(4800, -80);
  const auto loud = block(480, -10);
  // Interleaved stereo: frame 2400 is index 4800, so the loud part starts 50 ms into the block, at
  // 5.15 s and again at 5.55 s.
  std::copy(loud.begin(), loud.end(), samples.begin() + 2 * 2400);
  f.feed(samples, 5.1);
  f.feed(samples, 5.5);
  EXPECT_EQ(f.session->claps(), 2);
  EXPECT_EQ(f.reports, 2);
  EXPECT_EQ(f.lastReport, 2);
  // Two claps 0.25 s apart count once.
  Fixture g;
  g.feed(block(240, -10), 1.0);
  g.feed(block(240, -80), 1.2);
  g.feed(block(240, -10), 1.25);
  EXPECT_EQ(g.session->claps(), 1);

  ASSERT_EQ(f.taps.size(), 1u);
  PixelBufferRef dark = PixelBuffer::make(64, 36, PixelFormat::bgra);
  PixelBufferRef light = PixelBuffer::make(64, 36, PixelFormat::bgra);
  for (int y = 0; y < 36; ++y) std::memset(light->row(y), 255, size_t(light->planeRowBytes(0)));
  f.taps[0](dark, 5.0);
  f.taps[0](light, 5.04);
  EXPECT_EQ(f.session->snapshot().video.size(), 1u);

  const size_t windows = f.session->snapshot().audio.size();
  f.session->stop();
  EXPECT_TRUE(f.taps.empty());
  // The input still takes this block; the unchanged window count shows that the session no longer
  // listens.
  f.feed(block(480, -10), 9.0);
  EXPECT_EQ(f.session->snapshot().audio.size(), windows);
}

}  // namespace
}  // namespace pellavo
