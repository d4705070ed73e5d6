// The sound section over the real engine and a private sound server: a tone
// played into a null sink that a channel captures moves that source's meter,
// and muting the master empties the master meter.

#include "audio/devices/tests/PulseDaemon.h"
#include "audio/engine/AudioCenter.h"
#include "audio/testing/TestSignals.h"
#include "studio/widgets/MeterClock.h"
#include "studio/sidepanel/AudioSection.h"
#include "studio/sidepanel/StageLevel.h"
#include "studio/sidepanel/tests/SidePanelFixture.h"
#include "test/support/WaitUntil.h"
#include "audio/engine/tests/EnginePulseSuite.h"

#include <QSignalSpy>
#include <QTest>

#include <vector>

namespace pellavo {
namespace {

// Runs the sound section on the engine and sound server that the whole suite shares, started
// before its first test and stopped after its last. The tone goes from pacat into a null sink,
// from the sink's monitor into a channel, and from the channel's processor through the meter ticks
// to the source's row and the master level. Server, engine and player work in their own time, so
// each stage is waited for before the next is used. What the test loads, switches on or mutes is
// undone at its end.
class SoundPulse : public sidetest::SidePanelTest {
 public:
  static void SetUpTestSuite() { test::EnginePulseSuite::start(); }
  static void TearDownTestSuite() { test::EnginePulseSuite::stop(); }
  static std::unique_ptr<PulseDaemon>& daemon() { return test::EnginePulseSuite::daemon(); }
};

TEST_F(SoundPulse, AToneMovesItsSourceMeterAndMutingEmptiesTheMaster) {
  // The suite's engine, not the fixture's `ac`, which has no sound server.
  AudioCenter& engine = test::EnginePulseSuite::engine();
  // PulseAudio gives a null sink a monitor source, here panelmic.monitor, which plays the part of
  // the microphone.
  const int mic = daemon()->loadModule(QStringLiteral("module-null-sink"),
                                       QStringLiteral("sink_name=panelmic rate=48000 channels=2"));
  // With this sink present the engine reports its virtual microphone as ready; the last check sees
  // that end once the sink is unloaded.
  const int vmic = daemon()->loadModule(QStringLiteral("module-null-sink"),
                                        QStringLiteral("sink_name=PellavoAudio_UID rate=48000 channels=2"));
  ASSERT_GE(mic, 0);
  ASSERT_GE(vmic, 0);
  ASSERT_TRUE(test::waitUntil([&] { return engine.channel(QStringLiteral("panelmic.monitor")) && engine.virtualMicReady(); }));
  AudioChannel* ch = engine.channel(QStringLiteral("panelmic.monitor"));
  ChannelSettings s = ch->settings();
  s.enabled = true;
  engine.changeSettings(ch, s);
  // Both have to run: the channel feeds the source's meter and the program feeds the master's.
  ASSERT_TRUE(test::waitUntil([&] { return ch->running() && engine.program().state().running; }));

  // The clock is shared, so the unique connection keeps a repeated run from ticking it twice for
  // one signal.
  QObject::connect(&engine, &AudioCenter::metersTicked, &MeterClock::shared(), &MeterClock::tick, Qt::UniqueConnection);
  QWidget window;
  window.resize(320, 400);
  auto* section = new AudioSection(*switcher, engine, &window);
  section->setGeometry(0, 0, 320, 400);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  SourceRow* row = nullptr;
  // Found by its channel, since the engine may list other sources as well.
  for (SourceRow* r : section->rows())
    if (r->channel() == ch) row = r;
  ASSERT_NE(row, nullptr);
  // Empty before the tone starts, so a later rise comes from the tone.
  EXPECT_EQ(row->level()->shownFraction(), 0);

  // Raw input carries no header, so format, rate and channel count here must match the block
  // written below.
  auto tone = daemon()->launch(QStringLiteral("pacat"),
                               {QStringLiteral("--device=panelmic"), QStringLiteral("--raw"),
                                QStringLiteral("--format=float32le"), QStringLiteral("--rate=48000"),
                                QStringLiteral("--channels=2"), QStringLiteral("--latency-msec=20")});
  // One second in stereo: 2 × 48000 = 96000 floats, or 384000 bytes. Written four times, it gives
  // four seconds of tone.
  std::vector<float> block(2 * 48000);
  testsignals::sine(block.data(), 48000, 1000, 0.5, 0);
  const QByteArray bytes(reinterpret_cast<const char*>(block.data()), qsizetype(block.size() * sizeof(float)));
  for (int i = 0; i < 4; ++i) tone->write(bytes);
  // The processor's peak first, the drawn meter after it, so a failure shows which stage stopped.
  ASSERT_TRUE(test::waitUntil([&] { return ch->input->processor.peakDb.load() > -30; }));
  // How soon is a speed figure (bench/mixer): a loaded machine may delay the
  // mix by a few ticks, so only that the meter follows is checked here.
  ASSERT_TRUE(test::waitUntil([&] { return row->level()->shownFraction() > 0.3; }));
  QSignalSpy ticks(&engine, &AudioCenter::metersTicked);

  ASSERT_TRUE(test::waitUntil([&] { return section->masterLevel()->shownFraction() > 0.3; }));
  QTest::mouseClick(section->muteButton(), Qt::LeftButton);
  EXPECT_TRUE(engine.masterMuted());
  // The master meter is read after a tick that follows the mute; ticks from before it don't count.
  ticks.clear();
  ASSERT_TRUE(ticks.wait(pellavo::test::kTestLimitMs));
  EXPECT_EQ(section->masterLevel()->shownFraction(), 0);
  EXPECT_EQ(section->masterText(), QStringLiteral("Yayın sessizde"));
  // The engine outlives this test, so the mute is taken back.
  QTest::mouseClick(section->muteButton(), Qt::LeftButton);

  tone->kill();
  tone->waitForFinished(2000);
  // The channel is switched off before the sink it captures is unloaded.
  s.enabled = false;
  engine.changeSettings(ch, s);
  window.hide();
  daemon()->unloadModule(vmic);
  daemon()->unloadModule(mic);
  // Waits until the engine has noticed, so that a following test doesn't find the microphone still
  // reported as ready.
  ASSERT_TRUE(test::waitUntil([&] { return !engine.virtualMicReady(); }));
}

}  // namespace
}  // namespace pellavo
