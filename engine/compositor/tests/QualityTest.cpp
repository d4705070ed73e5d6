#include "engine/compositor/tests/CompositorTestSupport.h"

#include <gtest/gtest.h>

namespace pellavo::test {
namespace {

// Runs ticks whose program render takes `ms` virtual milliseconds until the
// clock reaches `until`; returns the clock time of the first switch seen.
std::optional<double> runUntil(EngineFixture& f, double ms, double until, bool wantLowPower,
                               std::optional<double>* firstOver = nullptr, double threshold = 0) {
  f.renderer->defaultCost = ms / 1000;
  while (f.clock.now() < until) {
    f.step();
    if (firstOver && !*firstOver && f.engine->frameMS() > threshold) *firstOver = f.clock.now();
    if (f.engine->lowPower() == wantLowPower) return f.clock.now();
  }
  return std::nullopt;
}

TEST(AdaptiveQuality, SlowTicksSwitchToLowPowerAfterASecondAndBackAfterTen) {
  EngineFixture f;
  CompositorState s;
  s.program = sceneNamed("program");
  s.renderPreview = false;
  f.engine->setState(s);
  const double born = f.clock.now();
  // Slow from the start: nothing is judged during the first four seconds.
  std::optional<double> firstOver;
  const auto down = runUntil(f, 40, born + 30, true, &firstOver, 26);
  ASSERT_TRUE(down && firstOver);
  EXPECT_GT(*firstOver, born + 4);
  EXPECT_GT(*down - *firstOver, 1.0);
  EXPECT_LT(*down - *firstOver, 1.0 + 2.0 / 30 + 0.05);
  const QString line = f.log.last();
  EXPECT_TRUE(line.startsWith("[birleştirici] kare ")) << line.toStdString();
  EXPECT_TRUE(line.contains(" ms: düşük güç (ışıma, bulanıklık kapalı; küçük resimler seyrek) · program "))
      << line.toStdString();
  EXPECT_TRUE(line.contains(" · sanalKamera ") && line.contains(" · dikey+önizleme ")) << line.toStdString();

  // Fast again: the two seconds after a switch are not judged, then more
  // than ten seconds below 14 ms bring full quality back.
  std::optional<double> firstGood;
  f.renderer->defaultCost = 0.010;
  while (f.clock.now() < *down + 2.0) f.step();
  const auto up = runUntil(f, 10, *down + 40, false, nullptr, 0);
  ASSERT_TRUE(up);
  EXPECT_GT(*up - *down, 12.0);
  EXPECT_TRUE(f.log.last().startsWith("[birleştirici] kare ") && f.log.last().endsWith(" ms: tam kalite"));
  (void)firstGood;
}

TEST(AdaptiveQuality, NoSwitchInTheFirstSeconds) {
  EngineFixture f;
  CompositorState s;
  s.program = sceneNamed("program");
  s.renderPreview = false;
  f.engine->setState(s);
  f.renderer->defaultCost = 0.150;
  while (f.clock.now() < 1000 + 4.0) {
    f.step();
    ASSERT_FALSE(f.engine->lowPower());
  }
}

TEST(AdaptiveQuality, LowPowerReachesTheRendererTheFramesAndThePersonMatte) {
  std::vector<bool> matteLowPower;
  CompositorServices n;
  n.personMatte = [&](bool lowPower) {
    matteLowPower.push_back(lowPower);
    return 12.5;
  };
  EngineFixture f(30, n);
  CompositorState s;
  s.program = sceneNamed("program");
  s.renderPreview = false;
  f.engine->setState(s);
  ASSERT_TRUE(runUntil(f, 60, 1030, true));
  bool lowPowerFrame = false;
  f.engine->subscribe("test.lp", [&](const ProgramFrame& frame) { lowPowerFrame = frame.lowPower; });
  f.subscribed.push_back("test.lp");
  f.step();
  EXPECT_TRUE(lowPowerFrame);
  EXPECT_TRUE(f.renderer->calls.back().setup.lowPower);
  // The matte heard full quality first and low power on the last tick, and
  // its time reaches the timing log.
  ASSERT_FALSE(matteLowPower.empty());
  EXPECT_FALSE(matteLowPower.front());
  EXPECT_TRUE(matteLowPower.back());
  EXPECT_DOUBLE_EQ(f.engine->perf().matteMs, 12.5);
}

TEST(PerfLog, AveragesCountTheirOwnSamplesPerStage) {
  FakeMediaClock clock(50);
  PerfLog perf(true);
  QStringList lines;
  auto log = [&](const QString& l) { lines << l; };
  // 60 frames a second: stages 0 and 1 on every tick, the others on every second.
  for (int tick = 1; tick <= 240; ++tick) {
    perf.t0 = clock.now();
    clock.advance(0.004);
    perf.lap(0);
    clock.advance(0.002);
    perf.lap(1);
    if (tick % 2 == 0) {
      clock.advance(0.001);
      perf.lap(4);
      clock.advance(0.003);
      perf.lap(2);
      perf.t0 = clock.now();
      clock.advance(0.001);
      perf.lap(3);
      perf.report(log);
    }
    clock.advance(1.0 / 60 - 0.011);
  }
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0].startsWith("[perf] ort/en uzun ms: program 4.0/4.0 · sanalKamera 2.0/2.0 · düzenleyici 3.0/3.0 · "
                                  "küçükResim 1.0/1.0 · dikey+önizleme 1.0/1.0 ("))
      << lines[0].toStdString();
  EXPECT_TRUE(lines[0].contains(
      " kare) · ses en yüksek 0.00 (-120 dB, 0 kanal) · planlı 0 · yeniden 0 · ekran kartı 0 MB · geç tik 0"))
      << lines[0].toStdString();
  EXPECT_FALSE(lines[0].contains("kodlayıcı"));  // no outputs to tell
}

TEST(PerfLog, TheThreeLagsAreReportedApart) {
  FakeMediaClock clock(50);
  PerfLog perf(true);
  int asked = 0;
  perf.beforeReport = [&](PerfLog& p) {
    ++asked;
    p.encoderSkipped = 4;
    p.networkDropped = 9;
  };
  perf.lateTicks = 3;
  QStringList lines;
  for (int i = 0; i < 100; ++i) {
    clock.advance(1.0 / 30);
    perf.report([&](const QString& l) { lines << l; });
  }
  ASSERT_EQ(lines.size(), 1);
  EXPECT_EQ(asked, 1);  // only when a report is due
  EXPECT_TRUE(lines[0].endsWith(" · geç tik 3 · kodlayıcı atladı 4 · ağda düşen 9")) << lines[0].toStdString();
  EXPECT_EQ(perf.lateTicks, 0);
}

TEST(PerfLog, OffWritesNothingButKeepsRunningAverages) {
  FakeMediaClock clock(50);
  PerfLog perf(false);
  QStringList lines;
  for (int i = 0; i < 200; ++i) {
    perf.t0 = clock.now();
    clock.advance(0.02);
    perf.lap(0);
    perf.report([&](const QString& l) { lines << l; });
  }
  EXPECT_TRUE(lines.isEmpty());
  EXPECT_NEAR(perf.recent[0], 20.0, 0.01);
  EXPECT_TRUE(perf.recentSummary().startsWith("program 20.0 · sanalKamera 0.0"));
}

TEST(PersistentFailures, AnEmptyProgramPoolIsLoggedRateLimited) {
  EngineFixture f;
  // A scene without a static key: every tick wants a new buffer.
  CompositorState s;
  s.program = sceneNamed("live");
  f.engine->setState(s);
  std::vector<PixelBufferRef> held;  // a subscriber that never lets go drains the pool
  f.engine->subscribe("test.hold", [&](const ProgramFrame& frame) { held.push_back(frame.buffer); });
  f.subscribed.push_back("test.hold");
  auto failures = [&] {
    return f.log.filter(QStringLiteral("[birleştirici] program için boş tampon yok")).size();
  };
  f.step(16 + 29);  // the pool holds 16; 29 empty ticks are not yet persistent
  EXPECT_EQ(failures(), 0);
  f.step();
  EXPECT_EQ(failures(), 1);
  EXPECT_EQ(f.log.last(), QStringLiteral("[birleştirici] program için boş tampon yok (30 karedir)"));
  f.step(30 * 9);
  EXPECT_EQ(failures(), 1);
  f.step(31);
  EXPECT_EQ(failures(), 2);
  EXPECT_EQ(f.engine->counters().programSkipped, 30 + 30 * 9 + 31);
}

}  // namespace
}  // namespace pellavo::test
