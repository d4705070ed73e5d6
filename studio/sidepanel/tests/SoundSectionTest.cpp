// The sound section and the quick sound popover over an engine whose channels
// the test adds: the listed sources, the master readout, muting, the device
// notice, the gain slider, clear voice, the master-gain check and the way to
// the mixer.

#include "platform/MediaClock.h"
#include "studio/mixer/MixerMath.h"
#include "studio/widgets/MeterLabel.h"
#include "studio/widgets/SwitchRow.h"
#include "studio/widgets/Popover.h"
#include "studio/navigation/Navigation.h"
#include "studio/sidepanel/AudioSection.h"
#include "studio/sidepanel/SimpleMicCard.h"
#include "studio/sidepanel/SimpleSoundPopover.h"
#include "studio/sidepanel/StageLevel.h"
#include "studio/sidepanel/UnstableDeviceNotice.h"
#include "studio/sidepanel/tests/SidePanelFixture.h"

#include <QImage>
#include <QSlider>
#include <QTest>

#include <cmath>

namespace pellavo {
namespace {

using sidetest::SidePanelTest;
using namespace quicksound;
using mixer::gainFromPosition;
using mixer::positionFromGain;

// Checks the sound section, the microphone card, the quick popover and their helper functions
// against an engine that has no sound server. Tests change the engine by its own calls or by
// clicks and then read the widgets, which have to follow without being told to refresh. Source
// meters are fed by storing a peak in the channel's processor and calling sample(). Rows are taken
// from rows() again after a change and not kept. Tests about order look at the state inside the
// signal, where it still shows.
TEST_F(SidePanelTest, SoundSectionListsFourSourcesThenACount) {
  AudioSection section(*switcher, *ac);
  EXPECT_TRUE(section.showsNoMicrophone());
  EXPECT_TRUE(section.rows().isEmpty());

  for (int i = 1; i <= 4; ++i) addMic(QStringLiteral("mic%1").arg(i));
  addMic(QStringLiteral("kapalı"), false);  // switched off in the mixer: not listed
  EXPECT_FALSE(section.showsNoMicrophone());
  EXPECT_EQ(section.rows().size(), 4);
  EXPECT_TRUE(section.moreText().isEmpty());

  // The fifth source adds no row, only the count: 5 shown sources less 4 rows gives +1.
  addMic(QStringLiteral("mic5"));
  EXPECT_EQ(section.rows().size(), 4);
  EXPECT_EQ(section.moreText(), QStringLiteral("+1 kaynak daha"));

  // Still switched on, but without its device it no longer counts, so four remain and the text
  // empties.
  ac->channel(QStringLiteral("mic5"))->setAvailable(false);  // its device went away
  EXPECT_EQ(shownSources(*ac).size(), 4);
  EXPECT_TRUE(section.moreText().isEmpty());
}

TEST_F(SidePanelTest, SystemSoundIsListedWhileOnEvenWithoutItsDevice) {
  ac->refreshDevices();  // no server: no devices, but the system channel
  AudioChannel* system = systemChannel(*ac);
  ASSERT_NE(system, nullptr);
  AudioSection section(*switcher, *ac);
  // The system channel is there but off, so it gets no row yet.
  EXPECT_TRUE(section.rows().isEmpty());
  ChannelSettings s = system->settings();
  s.enabled = true;
  ac->changeSettings(system, s);
  // A microphone in this state would leave the list; the system channel stays as long as it is on.
  system->setAvailable(false);
  ASSERT_EQ(section.rows().size(), 1);
  EXPECT_EQ(section.rows().front()->shownName(), QStringLiteral("Bilgisayar sesi"));
}

TEST(MasterDbText, RoundsAndHidesTheQuietAndTheMuted) {
  struct Case {
    bool muted;
    float peak;
    const char* text;
  };
  // −59 is still shown while −59.5 already gives the dash, and so do a missing number and a mute,
  // whatever the peak. Rounding goes to the nearest whole dB: −12.4 becomes −12, 2.6 becomes 3,
  // and −0.4 keeps its sign as −0.
  const Case cases[] = {
      {false, -59.5f, "—"}, {false, -59, "-59 dB"}, {false, -0.4f, "-0 dB"}, {false, -12.4f, "-12 dB"},
      {true, -3, "—"},      {false, NAN, "—"},      {false, 2.6f, "3 dB"},
  };
  for (const Case& c : cases) EXPECT_EQ(masterDbText(c.muted, c.peak), QString::fromUtf8(c.text)) << c.peak;
}

TEST_F(SidePanelTest, MutingTheMasterAndASource) {
  AudioChannel* mic = addMic(QStringLiteral("mic"));
  mic->input->processor.peakDb.store(-10);  // a running source reads its processor
  AudioSection section(*switcher, *ac);
  section.resize(300, 200);
  EXPECT_EQ(section.masterText(), QStringLiteral("Yayına giden ses"));

  QTest::mouseClick(section.muteButton(), Qt::LeftButton);
  EXPECT_TRUE(ac->masterMuted());
  EXPECT_EQ(section.masterText(), QStringLiteral("Yayın sessizde"));
  EXPECT_EQ(section.masterDb()->shown(), QStringLiteral("—"));
  EXPECT_EQ(section.masterLevel()->shownFraction(), 0);  // fed −90
  EXPECT_EQ(section.muteButton()->toolTip(), QStringLiteral("Sesi aç (Ctrl+Shift+M)"));
  QTest::mouseClick(section.muteButton(), Qt::LeftButton);
  EXPECT_FALSE(ac->masterMuted());
  EXPECT_EQ(section.muteButton()->toolTip(), QStringLiteral("Yayın sesini kapat (Ctrl+Shift+M)"));

  SourceRow* row = section.rows().front();
  // Reads the stored peak at once, without waiting for the meter clock.
  row->level()->sample();
  EXPECT_GT(row->level()->shownFraction(), 0.8);
  // The processor still holds −10, so the empty meter below comes from the mute and not from
  // silence.
  ChannelSettings s = mic->settings();
  s.muted = true;
  ac->changeSettings(mic, s);
  row = section.rows().front();  // a muted source keeps its row, its meter fed −90
  EXPECT_TRUE(row->muted());
  row->level()->sample();
  EXPECT_EQ(row->level()->shownFraction(), 0);
}

// A repaint of part of a source's row draws there what a whole paint does:
// the level's box alone, or any part of the symbol and the name.
TEST_F(SidePanelTest, PartsOfASourceRowRepaintAsTheWholeDoes) {
  addMic(QStringLiteral("Yaka Mikrofonu"));
  AudioSection section(*switcher, *ac);
  section.resize(300, 200);
  SourceRow* row = section.rows().front();
  row->resize(260, row->height());
  // Paints one part of the row into a clear picture of the row's full size. Using the part's
  // corner as the target offset puts it at its own place, so the same x and y can be compared with
  // the whole. The empty flags leave out child widgets and Qt's background, so the row's own
  // painting is what is compared.
  const auto drawn = [&](const QRect& part) {
    QImage image(row->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    row->render(&image, part.topLeft(), QRegion(part), QWidget::RenderFlags());
    return image;
  };
  const int w = row->width(), h = row->height();
  const QImage whole = drawn(row->rect());
  const int level = row->level()->x();
  // The level's box up to the right edge, a strip at the left edge, a slice 20 wide further in,
  // and the lower half, which cuts across the row.
  const QRect parts[] = {{level, 0, w - level, h}, {0, 0, 16, h}, {40, 0, 20, h}, {0, h / 2, w, h / 2}};
  for (const QRect& part : parts) {
    SCOPED_TRACE(part.x());
    const QImage image = drawn(part);
    // Counted inside the part alone; outside it the picture stays clear and would differ.
    int differing = 0;
    for (int y = part.top(); y <= part.bottom(); ++y)
      for (int x = part.left(); x <= part.right(); ++x) differing += image.pixel(x, y) != whole.pixel(x, y);
    EXPECT_EQ(differing, 0);
  }
  int inked = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < level; ++x) inked += qAlpha(whole.pixel(x, y)) > 200;
  EXPECT_GT(inked, 20);  // the symbol and the name are there to be lost
}

TEST_F(SidePanelTest, DeviceNoticeFollowsTheEngine) {
  AudioSection section(*switcher, *ac);
  EXPECT_EQ(section.notice(), nullptr);
  AudioDevice usb;
  usb.uid = QStringLiteral("usb-mic");
  usb.name = QStringLiteral("USB Mikrofon");
  usb.inputs = 1;
  AudioDevice builtIn;
  builtIn.uid = QStringLiteral("builtin");
  builtIn.name = QStringLiteral("Dahili");
  builtIn.inputs = 2;
  // The first list is the starting point, with the USB device absent.
  ac->checkFlapping({builtIn});
  // Odd steps plug the device in and even ones take it out: four changes, five seconds apart. The
  // last leaves it absent, so the notice has to name a device that is not in the current list.
  for (int change = 1; change <= 4; ++change) {
    clock.advance(5);
    ac->checkFlapping(change % 2 ? std::vector<AudioDevice>{builtIn, usb} : std::vector<AudioDevice>{builtIn});
  }
  ASSERT_NE(section.notice(), nullptr);
  EXPECT_TRUE(section.notice()->text().startsWith(QStringLiteral("USB Mikrofon sürekli bağlanıp kopuyor")));
  // 70 seconds without a change are enough, but the notice goes at the next check, so one is made
  // here.
  clock.advance(70);
  ac->checkFlapping({builtIn});
  EXPECT_EQ(section.notice(), nullptr);
}

TEST(QuickSoundGain, PositionAndGain) {
  struct Case {
    double gain;  // the slider put where this gain lies
    float stored;
  };
  // The slider runs from −36 to 6 dB, 42 in all. A gain of −1.1 lies at 34.9 / 42 ≈ 0.831 and is
  // stored as 0, as is 1.0, while 1.5 at 37.5 / 42 ≈ 0.893 is kept: positions close to 0 dB snap
  // to it.
  for (const Case& c : {Case{1.0, 0}, Case{-1.1, 0}, Case{1.5, 1.5f}, Case{-36, -36}, Case{6, 6}})
    EXPECT_NEAR(gainFromPosition((c.gain + 36) / 42), c.stored, 1e-4) << c.gain;
  // Gains outside the range stop at the ends of the slider.
  EXPECT_EQ(positionFromGain(12), 1);
  EXPECT_EQ(positionFromGain(-48), 0);
}

TEST_F(SidePanelTest, MicCardShowsAGainBeyondTheSliderWithoutRewritingIt) {
  AudioChannel* mic = addMic(QStringLiteral("mic"));
  ChannelSettings s = mic->settings();
  // 6 dB above the slider's top: the handle stands at its last step, and building the card must
  // not write 6 back into the settings.
  s.gainDb = 12;
  ac->changeSettings(mic, s);
  SimpleMicCard card(mic, *ac);
  EXPECT_EQ(card.gain()->value(), SimpleMicCard::kSliderSteps);
  EXPECT_EQ(mic->settings().gainDb, 12);
  // Position 37.5 / 42 ≈ 0.893. A real move does write, and it replaces the 12.
  card.moveGainTo((1.5 + 36) / 42);
  EXPECT_NEAR(mic->settings().gainDb, 1.5, 1e-4);

  // Aims at the switch inside its row, using the rectangle that the row reports.
  QTest::mouseClick(card.power(), Qt::LeftButton, {}, card.power()->switchRect().center().toPoint());
  EXPECT_FALSE(mic->settings().enabled);
  EXPECT_FALSE(card.showsLevel());
}

TEST_F(SidePanelTest, ClearVoiceFollowsItsTargetAndAlwaysSwitchesTheLimiterOn) {
  // Switched off before a toggle, so that the toggle has to be what switches it on.
  ac->setLimiter(false);
  toggleClearVoice(*ac);  // no microphone: only the limiter
  EXPECT_TRUE(ac->limiter());
  EXPECT_FALSE(clearVoiceOn(*ac));

  AudioChannel* first = addMic(QStringLiteral("birinci"), false);
  AudioChannel* second = addMic(QStringLiteral("ikinci"), false);
  EXPECT_EQ(clearVoiceTarget(*ac), first);  // none on: the first one
  ChannelSettings s = second->settings();
  s.enabled = true;
  // The second microphone alone is on and has the three stages, so the target moves to it although
  // the first comes earlier in the list.
  s.lowCut = s.gate = s.comp = true;
  ac->changeSettings(second, s);
  EXPECT_EQ(clearVoiceTarget(*ac), second);
  EXPECT_TRUE(clearVoiceOn(*ac));
  // Off again, because the next toggle turns clear voice off and must still switch the limiter on.
  ac->setLimiter(false);
  // The target has clear voice on, so this clears gate and compressor on both microphones, the one
  // that is off included.
  toggleClearVoice(*ac);
  for (AudioChannel* ch : {first, second}) {
    EXPECT_FALSE(ch->settings().gate);
    EXPECT_FALSE(ch->settings().comp);
  }
  EXPECT_TRUE(ac->limiter());

  toggleClearVoice(*ac);  // on: the whole preset on both
  for (AudioChannel* ch : {first, second}) {
    EXPECT_TRUE(ch->settings().lowCut && ch->settings().gate && ch->settings().comp);
    EXPECT_EQ(ch->settings().gateDb, -48);
    EXPECT_EQ(ch->settings().compDb, -22);
  }
  toggleClearVoice(*ac);  // and off again: low cut stays, at 90 Hz
  for (AudioChannel* ch : {first, second}) {
    EXPECT_TRUE(ch->settings().lowCut);
    EXPECT_EQ(ch->settings().lowCutHz, 90);
  }
  // Low cut is still on, so it does not count as clear voice by itself.
  EXPECT_FALSE(clearVoiceOn(*ac));
}

TEST_F(SidePanelTest, ShowingThePopoverRaisesAMasterBelowMinusThirty) {
  // The limit itself stays: −30.5 goes up to 0, while −30.0 is left alone.
  for (const auto& [before, after] : {std::pair{-30.5f, 0.0f}, std::pair{-30.0f, -30.0f}}) {
    ac->setMasterGainDb(before);
    SimpleSoundPopover popover(*ac, {});
    EXPECT_EQ(ac->masterGainDb(), before);  // only when it is shown
    popover.show();
    EXPECT_EQ(ac->masterGainDb(), after) << before;
  }
}

TEST_F(SidePanelTest, TheWayToTheMixerClosesThePopoverFirst) {
  addMic(QStringLiteral("mic1"));
  // Off, so the section gives it no row, but the popover still has a card for it.
  addMic(QStringLiteral("mic2"), false);
  QWidget window;
  window.resize(900, 700);
  auto* section = new AudioSection(*switcher, *ac, &window);
  section->setGeometry(600, 0, 300, 300);
  window.show();
  Navigation::of(*switcher).setIsEditing(true);
  QTest::mouseClick(section->sourceBox(), Qt::LeftButton);
  ASSERT_TRUE(section->quick());
  auto* popover = qobject_cast<SimpleSoundPopover*>(section->popover()->content());
  ASSERT_NE(popover, nullptr);
  EXPECT_EQ(popover->cards().size(), 2);
  // Compared with the engine's state: the install button is hidden just when the virtual
  // microphone is ready.
  EXPECT_EQ(popover->installButton()->isHidden(), ac->virtualMicReady());

  // Both start as true, so the checks fail if sectionChanged never comes. They are set inside the
  // signal because afterwards the popover is closed and editing is off whichever came first.
  bool popoverOpenAtSwitch = true;
  bool editingAtSwitch = true;
  QObject::connect(&Navigation::of(*switcher), &Navigation::sectionChanged, section, [&] {
    popoverOpenAtSwitch = section->quick();
    editingAtSwitch = Navigation::of(*switcher).isEditing();
  });
  QTest::mouseClick(popover->mixerButton(), Qt::LeftButton);
  EXPECT_EQ(Navigation::of(*switcher).section(), AppSection::audio);
  EXPECT_FALSE(popoverOpenAtSwitch);
  EXPECT_FALSE(editingAtSwitch);
  EXPECT_FALSE(section->quick());
}

}  // namespace
}  // namespace pellavo
