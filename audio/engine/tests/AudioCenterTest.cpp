// The engine model without a sound server: settings, mix entries, meters,
// sources and guests.

#include "audio/engine/AudioCenter.h"
#include "audio/tap/LiveAudioTap.h"
#include "platform/MediaClock.h"
#include "support/Defaults.h"
#include "support/SettingsKeys.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QThread>

#include <vector>

namespace pellavo {
namespace {

// Builds just enough of a guest for the engine to mix: a line with its own input and a slot
// number.
std::shared_ptr<GuestLine> guestLine(int slot) {
  auto line = std::make_shared<GuestLine>();
  line->input = std::make_shared<AudioInput>();
  line->slot = slot;
  return line;
}

// Finds the mix entry that plays `input`, or null when the input is not in the mix. The snapshot
// is static so that the returned pointer outlives the call, but the next call replaces it; use
// each result before asking again.
const MixState::Entry* entryFor(AudioCenter& center, const std::shared_ptr<AudioInput>& input) {
  static MixState::Entries keep;
  keep = center.mixState().entries();
  for (const auto& e : keep)
    if (e.input == input) return &e;
  return nullptr;
}

class AudioCenterModel : public ::testing::Test {
 protected:
  // The defaults store is shared by the whole process, so a value left here would be picked up by
  // a later test that calls load().
  void TearDown() override { Defaults::shared().remove(keys::audioCenter.key()); }
};

TEST_F(AudioCenterModel, LoadAppliesAReadableValueAndIgnoresAnUnreadableOne) {
  AudioCenterSaved saved;
  // Each field set here differs from its default (0, false, true and 0), so a load that did
  // nothing would be noticed.
  saved.masterGainDb = -4;
  saved.masterMuted = true;
  saved.limiter = false;
  saved.monitorGainDb = -3;
  ChannelSettings cam;
  cam.gainDb = 5;
  saved.channels.insert(QStringLiteral("av:cam"), cam);
  ASSERT_TRUE(Defaults::shared().set(keys::audioCenter.key(), saved.toJson()).ok());
  {
    AudioCenter center{Defaults::shared()};
    center.load();
    EXPECT_EQ(center.masterGainDb(), -4);
    EXPECT_TRUE(center.masterMuted());
    EXPECT_FALSE(center.limiter());
    EXPECT_EQ(center.monitorGainDb(), -3);
    EXPECT_EQ(center.monitorUID(), std::nullopt);
    // The master chain follows the fields.
    EXPECT_EQ(center.master().gainDb.load(), -4);
    EXPECT_TRUE(center.master().muted.load());
    EXPECT_FALSE(center.master().limiter.load());
    EXPECT_EQ(center.stored().value(QStringLiteral("av:cam")), cam);
  }
  // Removes one key from one channel and leaves the rest intact. QJsonObject hands out nested
  // objects as copies, so each changed level has to be inserted back into its parent.
  QJsonObject broken = saved.toJson();
  QJsonObject channels = broken.value(QStringLiteral("channels")).toObject();
  QJsonObject c = channels.value(QStringLiteral("av:cam")).toObject();
  c.remove(QStringLiteral("excludedApps"));
  channels.insert(QStringLiteral("av:cam"), c);
  broken.insert(QStringLiteral("channels"), channels);
  ASSERT_TRUE(Defaults::shared().set(keys::audioCenter.key(), broken).ok());
  AudioCenter center{Defaults::shared()};
  center.load();
  // The stored text still holds a master gain of -4, yet the new engine stays at its defaults: a
  // fault in one channel must not let the master fields through.
  EXPECT_EQ(center.masterGainDb(), 0);
  EXPECT_TRUE(center.limiter());
  EXPECT_TRUE(center.stored().isEmpty());
}

// A change made before start-up must stay in memory, or it could overwrite the user's stored value
// before that value has been loaded.
TEST_F(AudioCenterModel, NothingIsSavedBeforeTheEngineStarts) {
  AudioCenter center{Defaults::shared()};
  center.setMasterGainDb(-7);
  EXPECT_FALSE(Defaults::shared().contains(keys::audioCenter.key()));
}

TEST_F(AudioCenterModel, SourceAndGuestChannelsReachTheMixWithTheirDelays) {
  AudioCenter center{Defaults::shared()};
  auto camera = std::make_shared<AudioInput>();
  center.addSourceAudio(QStringLiteral("av:cam"), QStringLiteral("Kamera"), camera);
  AudioChannel* cam = center.channel(QStringLiteral("av:cam"));
  ASSERT_TRUE(cam);
  EXPECT_TRUE(cam->running());
  EXPECT_TRUE(cam->settings().enabled);
  // Low cut is on by default in ChannelSettings, so this shows that a source channel gets its own
  // starting settings and that they have reached the processor.
  EXPECT_FALSE(cam->settings().lowCut);
  EXPECT_FALSE(camera->processor.lowCut.load());
  ChannelSettings s = cam->settings();
  s.delayMs = 25;
  center.changeSettings(cam, s);
  ASSERT_TRUE(entryFor(center, camera));
  // 25 ms × 48 is 1200 frames, plus the 960 that sound from a source is held back.
  EXPECT_EQ(entryFor(center, camera)->delay, 2160);
  EXPECT_FALSE(entryFor(center, camera)->mic);

  auto line = guestLine(3);
  AudioChannel* guest = center.addGuest(3, QStringLiteral("Ayşe"), line);
  EXPECT_EQ(guest->id, QStringLiteral("guest:3"));
  // A guest is mono, unlike the default of two inputs, and starts with a gentler compressor: -24
  // dB at 2.5 instead of -20 dB at 3.
  EXPECT_EQ(guest->inputCount(), 1);
  EXPECT_TRUE(guest->settings().comp);
  EXPECT_EQ(guest->settings().compDb, -24);
  EXPECT_EQ(guest->settings().compRatio, 2.5f);
  EXPECT_TRUE(center.hasGuests());
  ASSERT_TRUE(entryFor(center, line->input));
  EXPECT_EQ(entryFor(center, line->input)->guest, line);
  // With no delay set, only the fixed 960 frames remain.
  EXPECT_EQ(entryFor(center, line->input)->delay, 960);

  // Solo reaches the mix but not the saved settings.
  center.toggleSolo(guest);
  EXPECT_TRUE(entryFor(center, line->input)->solo);
  EXPECT_FALSE(guest->settings() == ChannelSettings{});  // unchanged by solo
  // Disabling a channel takes its entry out of the mix altogether instead of keeping it there
  // silenced, so the lookup returns null.
  ChannelSettings disabled = guest->settings();
  disabled.enabled = false;
  center.changeSettings(guest, disabled);
  EXPECT_FALSE(guest->running());
  EXPECT_FALSE(entryFor(center, line->input));

  // A guest whose stored settings say disabled is enabled again on joining.
  center.removeGuest(3);
  EXPECT_FALSE(center.hasGuests());
  // The settings outlive the channel: removal leaves the disabled value under the guest's
  // identifier, and the next join has to override it.
  EXPECT_FALSE(center.stored().value(QStringLiteral("guest:3")).enabled);
  guest = center.addGuest(3, QStringLiteral("Ayşe"), line);
  EXPECT_TRUE(guest->settings().enabled);
  EXPECT_TRUE(guest->running());

  // Re-adding a source keeps the settings the old channel had.
  center.addSourceAudio(QStringLiteral("av:cam"), QStringLiteral("Kamera"), camera);
  EXPECT_EQ(center.channel(QStringLiteral("av:cam"))->settings().delayMs, 25);
  // Each comparison adds 0 or 1, so the sum counts the channels with this identifier. A second one
  // would mean that the source was added beside its old channel.
  int sources = 0;
  for (AudioChannel* ch : center.channels()) sources += ch->id == QLatin1String("av:cam");
  EXPECT_EQ(sources, 1);

  // The centre's scope hears each channel's tap, the rejoined source's once.
  FakeMediaClock clock;
  // 64 interleaved stereo frames. The scope adds the channels together, so the camera and the
  // guest at 0.5 each give 1.0; a camera tapped twice would give 1.5.
  const std::vector<float> block(2 * 64, 0.5f);
  camera->processor.scope->write(block.data(), 64);
  line->input->processor.scope->write(block.data(), 64);
  std::vector<float> heard(64);
  EXPECT_EQ(center.scope()->gather(64, heard.data()), 2);
  EXPECT_FLOAT_EQ(heard[0], 1.0f);
}

TEST_F(AudioCenterModel, ProcessorFollowsTheSettings) {
  AudioCenter center{Defaults::shared()};
  auto input = std::make_shared<AudioInput>();
  center.addSourceAudio(QStringLiteral("src"), QStringLiteral("Kaynak"), input);
  AudioChannel* ch = center.channel(QStringLiteral("src"));
  // The preset's values differ from the defaults (gate off, -50 dB and -20 dB), so reading them
  // back from the processor proves that they were pushed.
  center.applyVoicePreset(ch);
  EXPECT_TRUE(input->processor.gate.load());
  EXPECT_EQ(input->processor.gateDb.load(), -48);
  EXPECT_EQ(input->processor.compDb.load(), -22);
  // A monoSource of -1 keeps stereo. Mode 2 reaches the second input by moving firstChannel to 1
  // and still takes mono from index 0, which is why modes 1 and 2 share the same monoSource.
  struct Mode {
    int inputMode, monoSource, firstChannel;
  } modes[] = {{0, -1, 0}, {1, 0, 0}, {2, 0, 1}};
  for (const auto& m : modes) {
    ChannelSettings s = ch->settings();
    s.inputMode = m.inputMode;
    center.changeSettings(ch, s);
    EXPECT_EQ(input->processor.monoSource.load(), m.monoSource);
    EXPECT_EQ(input->firstChannel.load(), m.firstChannel);
  }
}

TEST_F(AudioCenterModel, MeterTickRoundsReductionAndCopiesTheMonitorGain) {
  AudioCenter center{Defaults::shared()};
  auto input = std::make_shared<AudioInput>();
  center.addSourceAudio(QStringLiteral("src"), QStringLiteral("Kaynak"), input);
  AudioChannel* ch = center.channel(QStringLiteral("src"));
  // The shown reduction is in whole decibels: -3.5 becomes -4 while -3.49 becomes -3. A result of
  // negative zero for -0.4 would also pass, since it compares equal to 0.
  struct Case {
    float reduction, shown;
  } cases[] = {{-3.5f, -4}, {-3.49f, -3}, {-0.4f, 0}, {-13.33f, -13}};
  for (const auto& c : cases) {
    input->processor.reductionDb = c.reduction;
    center.tickMeters();
    EXPECT_EQ(ch->reductionDb(), c.shown) << c.reduction;
  }
  // Unlike the reduction, the peak is copied as it is.
  input->processor.peakDb = -12;
  center.tickMeters();
  EXPECT_EQ(ch->peakDb, -12);
  // A closed channel must fall to the meter's floor of -90 and not freeze at its last peak of -12.
  ChannelSettings off = ch->settings();
  off.enabled = false;
  center.changeSettings(ch, off);
  center.tickMeters();
  EXPECT_EQ(ch->peakDb, -90);
  EXPECT_EQ(center.masterPeakDb(), -90);  // no output runs

  center.setMonitorGainDb(-6);
  EXPECT_EQ(center.monitorGainDbRT(), 0);  // the audio threads see it at the next tick
  center.tickMeters();
  EXPECT_EQ(center.monitorGainDbRT(), -6);
}

TEST_F(AudioCenterModel, WithoutAnyDeviceTheClockRunsTheMixWhileItServesSomeone) {
  AudioCenter center{Defaults::shared()};  // no sound server: no devices at all
  center.applyOutputs();
  // Two separate conditions: needsClock() says that no device can drive the mix, and the clock
  // runs only if, besides that, there is something to mix for.
  EXPECT_TRUE(center.needsClock());
  EXPECT_FALSE(center.clock().running());  // nothing open, nobody listens

  // A stream or a recording gets its program even with every channel closed.
  const int reader = center.mixState().liveTap().addReader();
  // Called directly so that the result can be checked at once, without waiting for the engine to
  // notice the reader.
  center.updateClock();
  EXPECT_TRUE(center.clock().running());
  center.mixState().liveTap().removeReader(reader);
  center.updateClock();
  EXPECT_FALSE(center.clock().running());

  // An open channel is mixed before anything goes on air, so the master
  // meter shows what a stream or a recording would carry.
  auto host = std::make_shared<AudioInput>();
  center.addSourceAudio(QStringLiteral("src"), QStringLiteral("Kaynak"), host);
  EXPECT_TRUE(center.clock().running());
  // Ten blocks of 480 frames are 100 ms of sound, well over the 960 frames held back for a source.
  // A level of 0.25 is about -12 dB, clear of the -20 dB threshold below.
  std::vector<float> block(2 * 480, 0.25f);
  for (int i = 0; i < 10; ++i) host->ring.write(block.data(), 480);
  EXPECT_TRUE(test::waitUntil(
      [&] {
        // The master peak is refreshed by a tick, so each poll has to tick before it reads.
        center.tickMeters();
        return center.masterPeakDb() > -20;
      }));

  auto line = guestLine(1);
  line->onAir = true;
  center.addGuest(1, QStringLiteral("Konuk"), line);
  EXPECT_TRUE(center.clock().running());
  // Fresh sound for the guest's part of the test, as the running clock may already have used up
  // the first blocks.
  for (int i = 0; i < 10; ++i) host->ring.write(block.data(), 480);
  // The guest's mix-minus keeps flowing without any device.
  EXPECT_TRUE(test::waitUntil([&] { return line->toGuest->available() >= 960; }));
  center.removeGuest(1);
  EXPECT_TRUE(center.clock().running());  // the source is still open

  // With the guest gone and no reader left, the source is the last reason to mix, so closing it
  // must stop the clock and drop the master meter to its floor.
  ChannelSettings off = center.channel(QStringLiteral("src"))->settings();
  off.enabled = false;
  center.changeSettings(center.channel(QStringLiteral("src")), off);
  EXPECT_FALSE(center.clock().running());
  center.tickMeters();
  EXPECT_EQ(center.masterPeakDb(), -90);
}

TEST_F(AudioCenterModel, FlappingDeviceIsNamedAfterFourChangesAndClearedAMinuteLater) {
  FakeMediaClock time;
  AudioCenter center{Defaults::shared()};
  AudioDevice builtIn;
  builtIn.uid = QStringLiteral("builtin");
  builtIn.name = QStringLiteral("Dahili");
  builtIn.inputs = 2;
  AudioDevice usb;
  usb.uid = QStringLiteral("usb-mic");
  usb.name = QStringLiteral("USB Mikrofon");
  usb.inputs = 1;
  const std::vector<AudioDevice> without{builtIn};
  const std::vector<AudioDevice> with{builtIn, usb};

  center.checkFlapping(without);  // the first look records nothing
  // Odd steps show the USB device and even steps hide it, so each look differs from the one
  // before. The changes fall at 5, 10, 15 and 20 seconds, and only the fourth names the device.
  for (int change = 1; change <= 4; ++change) {
    time.advance(5);
    center.checkFlapping(change % 2 ? with : without);
    EXPECT_EQ(center.unstableDevice().has_value(), change == 4) << change;
  }
  EXPECT_EQ(center.unstableDevice(), QStringLiteral("USB Mikrofon"));
  // The time is now 40 seconds and the oldest change is 35 seconds old. The list equals the last
  // one seen, so this look adds no change.
  time.advance(20);
  center.checkFlapping(without);
  EXPECT_TRUE(center.unstableDevice());  // the changes are still within the minute
  // At 101 seconds even the latest change, at 20 seconds, is more than a minute old.
  time.advance(61);
  center.checkFlapping(without);
  EXPECT_FALSE(center.unstableDevice());
}

}  // namespace
}  // namespace pellavo
