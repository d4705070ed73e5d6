// The channel and master strips over the real engine: every edit reaches the
// channel's processor and the saved mixer settings, and the strips follow
// the engine's state.

#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"
#include "studio/mixer/AVSyncCenter.h"
#include "studio/mixer/AmountPopover.h"
#include "studio/mixer/ChannelStrip.h"
#include "studio/mixer/Fader.h"
#include "studio/mixer/Knob.h"
#include "studio/mixer/KnobCell.h"
#include "studio/mixer/LampRow.h"
#include "studio/mixer/LEDMeter.h"
#include "studio/mixer/MasterStrip.h"
#include "studio/mixer/MixerText.h"
#include "studio/mixer/PadButton.h"
#include "studio/mixer/PowerButton.h"
#include "studio/mixer/StatusDisplay.h"
#include "studio/mixer/tests/MixerPulseFixture.h"
#include "test/support/SettleMotions.h"

#include "studio/widgets/Palette.h"
#include "support/SettingsKeys.h"

#include <QAbstractButton>
#include <QJsonDocument>
#include <QMenu>
#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QTest>
#include <QToolButton>
#include <QVariantAnimation>

namespace pellavo {
namespace {

using mixertest::MixerPulse;

// Finds the mix entry fed by the channel's input, or null when the mix has none. The entries are
// copied into a static so that the returned pointer stays valid after the return; the next call
// overwrites them, so the pointer must not be kept across calls.
const MixState::Entry* entryOf(AudioCenter& ac, const AudioChannel* ch) {
  static MixState::Entries keep;
  keep = ac.mixState().entries();
  for (const auto& e : keep)
    if (e.input == ch->input) return &e;
  return nullptr;
}

TEST_F(MixerPulse, EveryStripEditReachesTheProcessorAndTheSavedSettings) {
  AudioChannel* ch = addSource(QStringLiteral("av:strip-edits"));
  ChannelStrip strip(ac(), sync(), *ch, timers_, apps_);
  strip.resize(ChannelStrip::kWidth, 760);
  strip.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip));
  // Held by reference, so each check below reads the processor's present value.
  const ChannelProcessor& p = ch->input->processor;

  // One edit made through the strip's controls, with a check on the settings and a check on the
  // audio side. The settings check is applied twice, to the live settings and to the saved ones.
  struct Edit {
    const char* what;
    std::function<void()> act;
    std::function<bool(const ChannelSettings&)> stored;
    std::function<bool()> processed;
  };
  // The edits run in this order on one channel and add up. The lamps and the mute pad toggle, so
  // repeating an entry would switch its setting back off.
  const std::vector<Edit> edits = {
      {"fader drag to the top", [&] { QTest::mousePress(strip.fader(), Qt::LeftButton, {}, QPoint(20, 0)); },
       [](const ChannelSettings& s) { return s.gainDb == 12; }, [&] { return p.gainDb.load() == 12; }},
      {"mute pad", [&] { QTest::mouseClick(strip.mutePad(), Qt::LeftButton); },
       [](const ChannelSettings& s) { return s.muted; }, [&] { return p.muted.load(); }},
      {"low cut lamp", [&] { strip.lamp(0)->clickToggle(); }, [](const ChannelSettings& s) { return s.lowCut; },
       [&] { return p.lowCut.load(); }},
      {"gate lamp", [&] { strip.lamp(1)->clickToggle(); }, [](const ChannelSettings& s) { return s.gate; },
       [&] { return p.gate.load(); }},
      {"gate amount",
       [&] {
         // The press lands 20 pixels beyond the right end of the slider, so the amount has to stop
         // at its upper bound of -30 dB. The popover is closed again before the next edit.
         strip.lamp(1)->openAmount();
         auto* popover = qobject_cast<AmountPopover*>(strip.lamp(1)->popover()->content());
         AmountSlider* slider = popover->slider();
         QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(slider->width() + 20, 9));
         strip.lamp(1)->popover()->dismiss();
       },
       [](const ChannelSettings& s) { return s.gateDb == -30; }, [&] { return p.gateDb.load() == -30; }},
      {"pan knob", [&] { strip.panKnob()->dragTo(-75, 0); }, [](const ChannelSettings& s) { return s.pan == -1; },
       [&] { return p.pan.load() == -1; }},
      {"delay knob", [&] { strip.delayKnob()->dragTo(50, 0); },
       [](const ChannelSettings& s) { return s.delayMs == 170; },
       [&] { return entryOf(ac(), ch) && entryOf(ac(), ch)->delay == delayFrames(170, true); }},
      {"delay preset", [&] { strip.chooseDelayPreset(260); }, [](const ChannelSettings& s) { return s.delayMs == 260; },
       [&] { return entryOf(ac(), ch)->delay == delayFrames(260, true); }},
  };
  for (const Edit& e : edits) {
    e.act();
    EXPECT_TRUE(e.stored(ch->settings())) << e.what;
    // Reading the saved settings flushes them first, so an edit still waiting to be written is
    // seen as well. The assert guards the dereference two lines on.
    const auto s = saved(ch->id);
    ASSERT_TRUE(s) << e.what;
    EXPECT_TRUE(e.stored(*s)) << e.what;
    EXPECT_TRUE(e.processed()) << e.what;
  }
  // The compressor's amount never touches the ratio.
  strip.lamp(2)->clickToggle();
  // This time the press falls 20 pixels left of the slider and gives its other bound, -12 dB,
  // while the ratio stays at 3.
  strip.lamp(2)->openAmount();
  auto* comp = qobject_cast<AmountPopover*>(strip.lamp(2)->popover()->content());
  QTest::mousePress(comp->slider(), Qt::LeftButton, {}, QPoint(-20, 9));
  EXPECT_FLOAT_EQ(ch->settings().compDb, -12);
  EXPECT_FLOAT_EQ(ch->settings().compRatio, 3);
  // The lamp shows no figure until a reduction is reported. The figure is then written with the
  // real minus sign U+2212, so a plain hyphen would not match.
  EXPECT_EQ(strip.lamp(2)->detail(), std::nullopt);
  ch->setReductionDb(-6);
  EXPECT_EQ(strip.lamp(2)->detail(), QStringLiteral("\u22126"));
}

TEST_F(MixerPulse, ClearVoiceSwitchesAllThreeAndBackLeavingTheLowCut) {
  AudioChannel* ch = addSource(QStringLiteral("av:strip-clear"));
  ChannelStrip strip(ac(), sync(), *ch, timers_, apps_);
  ChannelSettings s = ch->settings();
  // The start differs from the clear voice values on purpose: a low cut at 200 Hz, a gate at -60
  // dB and a ratio of 8. Were they equal, the test could not tell whether the key writes them.
  s.lowCut = true;
  s.lowCutHz = 200;
  s.gateDb = -60;
  s.compRatio = 8;
  ch->setSettings(s);
  // The low cut alone is not enough to count as clear voice.
  EXPECT_FALSE(strip.isClearVoice());
  QTest::mouseClick(strip.clearVoice(), Qt::LeftButton);
  const ChannelSettings on = ch->settings();
  EXPECT_TRUE(on.lowCut && on.gate && on.comp);
  EXPECT_EQ(std::tuple(on.lowCutHz, on.gateDb, on.compDb, on.compRatio), std::tuple(90.0f, -48.0f, -22.0f, 3.0f));
  EXPECT_TRUE(strip.isClearVoice());
  // Compares an optional with the settings, so a channel missing from the saved data fails here
  // too.
  EXPECT_EQ(saved(ch->id), on);
  QTest::mouseClick(strip.clearVoice(), Qt::LeftButton);
  const ChannelSettings off = ch->settings();
  // The way back switches off the gate and the compressor but does not restore the earlier state:
  // the low cut stays on, at 90 Hz and not at the former 200.
  EXPECT_TRUE(off.lowCut);
  EXPECT_FALSE(off.gate || off.comp);
  EXPECT_EQ(off.lowCutHz, 90);
  EXPECT_FALSE(ch->input->processor.gate.load());
  // Three lamps switched on one by one make it clear voice too.
  for (int i = 1; i < 3; ++i) strip.lamp(i)->clickToggle();
  // The loop switched on lamps 1 and 2, the gate and the compressor, while the low cut was still
  // on. The state is read from the three switches and does not depend on the key having been
  // pressed.
  EXPECT_TRUE(strip.isClearVoice());
}

TEST_F(MixerPulse, PowerListenAndTheLooksThatFollow) {
  AudioChannel* ch = addSource(QStringLiteral("av:strip-power"));
  ChannelStrip strip(ac(), sync(), *ch, timers_, apps_);
  ASSERT_TRUE(ch->running());
  // The whole saved mixer object as text, so that listening can be shown to leave it unchanged
  // byte for byte.
  const QByteArray before = QJsonDocument(Defaults::shared().value(keys::audioCenter.key()).toObject()).toJson();

  // Listening: reaches the mix, is not saved, wins the stripe even when closed.
  QTest::mouseClick(strip.listenPad(), Qt::LeftButton);
  EXPECT_TRUE(ch->solo());
  ASSERT_TRUE(entryOf(ac(), ch));
  EXPECT_TRUE(entryOf(ac(), ch)->solo);
  EXPECT_EQ(QJsonDocument(Defaults::shared().value(keys::audioCenter.key()).toObject()).toJson(),
            before);
  // The warning colour marks a channel being listened to. It is checked again after the channel is
  // closed, where it has to win over the closed look.
  EXPECT_EQ(strip.stripeColour(), Palette::warning.in(Appearance::dark));

  QTest::mouseClick(strip.power(), Qt::LeftButton);  // off, through the input
  EXPECT_FALSE(ch->settings().enabled);
  EXPECT_FALSE(ch->running());
  EXPECT_FALSE(saved(ch->id)->enabled);
  EXPECT_EQ(strip.stripeColour(), Palette::warning.in(Appearance::dark));
  EXPECT_EQ(strip.statusText()->text(), QStringLiteral("Kapalı"));
  // Sections 1 to 4 are locked and dimmed. Section 0 is left out because it holds the power
  // button, which must stay usable to open the strip again.
  for (int i = 1; i < 5; ++i) {
    EXPECT_FALSE(strip.section(i)->isEnabled()) << i;
    auto* dim = qobject_cast<QGraphicsOpacityEffect*>(strip.section(i)->graphicsEffect());
    ASSERT_TRUE(dim) << i;
    EXPECT_DOUBLE_EQ(dim->opacity(), 0.35);
  }
  EXPECT_TRUE(strip.power()->isEnabled());
  EXPECT_FALSE(strip.meter()->leds()->active());

  QTest::mouseClick(strip.listenPad(), Qt::LeftButton);  // pads of a closed strip do not react
  EXPECT_TRUE(ch->solo());
  // Listening is ended through the engine, because the pad of the closed strip does not react.
  // With it gone, the stripe can show what a muted closed strip looks like.
  ac().toggleSolo(ch);
  ChannelSettings muted = ch->settings();
  muted.muted = true;
  ch->setSettings(muted);
  EXPECT_EQ(strip.stripeColour(), QColor(Qt::transparent));  // a muted closed strip shows none

  QTest::mouseClick(strip.power(), Qt::LeftButton);
  EXPECT_TRUE(ch->running());
  // Open again but still muted: the stripe takes the live colour all the same, and the mute shows
  // in the status text and the inactive meter.
  EXPECT_EQ(strip.stripeColour(), Palette::live());
  EXPECT_EQ(strip.statusText()->text(), QStringLiteral("Sessizde"));
  EXPECT_TRUE(strip.section(3)->isEnabled());
  EXPECT_FALSE(strip.meter()->leds()->active());  // muted

  // Unplugged is a stronger state than closed: the head is dimmed as well, to 0.5, and the power
  // button is locked, since there is no device to open.
  ch->setAvailable(false);
  EXPECT_EQ(strip.statusText()->text(), QStringLiteral("Bağlı değil"));
  EXPECT_FALSE(strip.power()->isEnabled());
  auto* head = qobject_cast<QGraphicsOpacityEffect*>(strip.section(0)->graphicsEffect());
  ASSERT_TRUE(head);
  EXPECT_DOUBLE_EQ(head->opacity(), 0.5);
  // Plugged in again before the fixture removes the channel from the shared engine.
  ch->setAvailable(true);
}

TEST_F(MixerPulse, OpeningAndClosingSpringsTheDimmingToWhereInstantStands) {
  AudioChannel* ch = addSource(QStringLiteral("av:strip-spring"));
  ChannelStrip strip(ac(), sync(), *ch, timers_, apps_);
  // A section without an opacity effect is drawn at full strength, so a missing effect reads as 1.
  const auto opacity = [&](int i) {
    auto* dim = qobject_cast<QGraphicsOpacityEffect*>(strip.section(i)->graphicsEffect());
    return dim ? dim->opacity() : 1.0;
  };
  EXPECT_DOUBLE_EQ(strip.openAmount(), 1.0) << "a new strip stands open at once";
  StudioMotion::setInstant(false);
  // The desktop's reduced motion setting wins over the request above; the spring checks would then
  // find nothing to settle.
  if (StudioMotion::instant()) GTEST_SKIP() << "the desktop asks for reduced motion";

  struct Step {
    bool power;
    double amount, opacity;
  };
  // Closing comes first and opening second, so each step starts from the resting place of the one
  // before: from 1 to 0 with opacity 0.35, then back to 1 and full opacity.
  for (const Step& step : {Step{false, 0.0, 0.35}, Step{true, 1.0, 1.0}}) {
    const double from = strip.openAmount();
    strip.setPower(step.power);
    // Right after the change the drawn amount has not moved, while the controls are already
    // enabled or disabled. Only the look is animated, never the state.
    EXPECT_DOUBLE_EQ(strip.openAmount(), from) << "the change starts where the strip stood";
    EXPECT_EQ(strip.section(3)->isEnabled(), step.power) << "the controls follow at once";
    EXPECT_GE(test::settleMotions(&strip), 1);
    EXPECT_DOUBLE_EQ(strip.openAmount(), step.amount);
    for (int i = 1; i < 5; ++i) EXPECT_DOUBLE_EQ(opacity(i), step.opacity) << i;
  }
  // Halfway a close the sections are between the two looks.
  strip.setPower(false);
  // Searches direct children only, so a motion of the same name inside a nested widget cannot be
  // picked up by mistake.
  auto* spring = strip.findChild<QVariantAnimation*>(QStringLiteral("pellavoMotion_open"), Qt::FindDirectChildrenOnly);
  ASSERT_TRUE(spring);
  // Set by hand to a quarter of its length, which gives a look strictly between 0.35 and 1
  // whatever the speed of the machine.
  spring->setCurrentTime(spring->duration() / 4);
  EXPECT_GT(opacity(2), 0.35);
  EXPECT_LT(opacity(2), 1.0);
  test::settleMotions(&strip);
  strip.setPower(true);
  test::settleMotions(&strip);
}

TEST_F(MixerPulse, TheClearVoiceKeyAndADelayPresetSpringToWhereABuiltStripStands) {
  AudioChannel* ch = addSource(QStringLiteral("av:strip-keys"));
  ChannelStrip strip(ac(), sync(), *ch, timers_, apps_);
  strip.resize(strip.sizeHint().width(), 700);
  strip.show();
  StudioMotion::setInstant(false);
  if (StudioMotion::instant()) GTEST_SKIP() << "the desktop asks for reduced motion";
  // Kept as the reference for the way back: after the second press the key has to match it pixel
  // for pixel.
  const QImage off = strip.clearVoice()->grab().toImage();

  strip.pressClearVoice();
  EXPECT_TRUE(strip.isClearVoice()) << "the settings change at once";
  // The setting is already on while the drawn amount is still 0, so the two have to be read
  // separately.
  EXPECT_DOUBLE_EQ(strip.clearAmount(), 0) << "the key turns from where it stood";
  auto* turn = strip.findChild<QVariantAnimation*>(QStringLiteral("pellavoMotion_clear"), Qt::FindDirectChildrenOnly);
  ASSERT_TRUE(turn);
  turn->setCurrentTime(turn->duration() / 8);
  const QImage between = strip.clearVoice()->grab().toImage();
  test::keepForEye(between, "mixer-clear-turning");
  EXPECT_NE(between, off);
  test::settleMotions(&strip);
  EXPECT_DOUBLE_EQ(strip.clearAmount(), 1);
  {
    // At rest it looks as the key of a strip built with clear voice on.
    ChannelStrip built(ac(), sync(), *ch, timers_, apps_);
    // Given the same size as the first strip, because the two images can be equal only if the keys
    // are laid out alike.
    built.resize(strip.size());
    built.show();
    EXPECT_DOUBLE_EQ(built.clearAmount(), 1);
    EXPECT_EQ(strip.clearVoice()->grab().toImage(), built.clearVoice()->grab().toImage());
  }
  strip.pressClearVoice();
  test::settleMotions(&strip);
  EXPECT_EQ(strip.clearVoice()->grab().toImage(), off);

  // A preset springs the knob; the commit that follows leaves it on its way.
  Knob* knob = strip.delayKnob();
  // The knob keeps two figures: value is where it is heading and drawn is where it stands on
  // screen. The preset moves the first at once and leaves the second at its start.
  const double from = knob->drawn();
  strip.chooseDelayPreset(200);
  EXPECT_FLOAT_EQ(ch->settings().delayMs, 200);
  // The knob covers 0 to 500 ms, so 200 ms stands at 200 / 500 = 0.4.
  EXPECT_DOUBLE_EQ(knob->value(), 0.4);
  EXPECT_DOUBLE_EQ(knob->drawn(), from);
  if (auto* glide = knob->findChild<QVariantAnimation*>(QStringLiteral("pellavoMotion_knob"))) {
    glide->setCurrentTime(glide->duration() / 8);
    test::keepForEye(strip.grab().toImage(), "mixer-strip-preset-gliding");
  }
  // At least one motion must still be under way, which shows that writing the new delay into the
  // channel did not cut the glide short.
  EXPECT_GE(test::settleMotions(knob), 1);
  EXPECT_DOUBLE_EQ(knob->drawn(), 0.4);
  // A value set from outside while it glides stops it there.
  strip.chooseDelayPreset(0);
  // This change comes through the channel while the knob is gliding towards 0. The knob has to
  // jump to 120 / 500 = 0.24.
  ChannelSettings s = ch->settings();
  s.delayMs = 120;
  ch->setSettings(s);
  EXPECT_DOUBLE_EQ(knob->drawn(), 0.24);
  // Nothing left to settle means the glide was really stopped; otherwise it would go on and pull
  // the knob away from the new value.
  EXPECT_EQ(test::settleMotions(knob), 0);
  EXPECT_DOUBLE_EQ(knob->drawn(), 0.24);
}

TEST_F(MixerPulse, ListenHelpFollowsTheHeadphonesAndTheInputMenuItsRules) {
  AudioChannel* one = addSource(QStringLiteral("av:strip-one"), 1);
  AudioChannel* two = addSource(QStringLiteral("av:strip-two"), 2);
  ChannelStrip oneStrip(ac(), sync(), *one, timers_, apps_);
  ChannelStrip twoStrip(ac(), sync(), *two, timers_, apps_);
  // Without a headphone device the help first asks for one to be chosen. It changes with the
  // engine's monitor device and back again, on a strip that already exists.
  EXPECT_TRUE(twoStrip.listenPad()->toolTip().contains(QStringLiteral("Önce sağdaki KULAKLIK")));
  ac().setMonitorUIDText(QStringLiteral("desktop"));
  EXPECT_EQ(twoStrip.listenPad()->toolTip(),
            QStringLiteral("Kulaklığında yalnız bu kaynağı dinle; yayına giden ses değişmez."));
  ac().setMonitorUIDText(QString());
  EXPECT_TRUE(twoStrip.listenPad()->toolTip().contains(QStringLiteral("Önce sağdaki KULAKLIK")));

  EXPECT_TRUE(oneStrip.inputMenu()->isHidden());
  EXPECT_FALSE(twoStrip.inputMenu()->isHidden());
  EXPECT_EQ(twoStrip.inputMenu()->text(), QStringLiteral("Giriş 1+2"));
  // Its text colour follows an appearance change while the strip is shown.
  const Appearance before = StudioAppearance::shared().appearance();
  // Both appearances are set in turn, so at least one is a real change wherever the test started.
  // The colour is looked up in the style sheet in its #AARRGGBB form.
  for (const Appearance a : {Appearance::light, Appearance::dark}) {
    StudioAppearance::shared().setAppearance(a);
    EXPECT_TRUE(twoStrip.inputMenu()->styleSheet().contains(Palette::secondary(a).name(QColor::HexArgb)))
        << twoStrip.inputMenu()->styleSheet().toStdString();
  }
  // The appearance is shared by the whole process, so the one found at the start is put back.
  StudioAppearance::shared().setAppearance(before);
  twoStrip.inputMenu()->menu()->actions()[2]->trigger();  // [0] is the section title
  // The mode counts the inputs from 1 while the processor's source counts from 0, so input 1 is
  // mode 1 and source 0.
  EXPECT_EQ(two->settings().inputMode, 1);
  EXPECT_EQ(saved(two->id)->inputMode, 1);
  EXPECT_EQ(two->input->processor.monoSource.load(), 0);
  EXPECT_EQ(twoStrip.inputMenu()->text(), QStringLiteral("Giriş 1"));
  ChannelSettings off = two->settings();
  off.enabled = false;
  ac().changeSettings(two, off);
  EXPECT_TRUE(twoStrip.inputMenu()->isHidden());  // only while open

  AudioChannel* system = nullptr;
  for (AudioChannel* ch : ac().channels())
    if (ch->isSystem) system = ch;
  ASSERT_TRUE(system);
  ChannelStrip systemStrip(ac(), sync(), *system, timers_, apps_);
  EXPECT_TRUE(systemStrip.inputMenu()->isHidden());
  EXPECT_FALSE(systemStrip.delayCell()->actionButton());  // no measurement for the system sound
  // Four titles against six for an ordinary source, whose delay cell also has the measurement
  // button that the system sound lacks.
  EXPECT_EQ(systemStrip.delayMenuTitles().size(), 4);
  EXPECT_TRUE(oneStrip.delayCell()->actionButton());
  EXPECT_EQ(oneStrip.delayMenuTitles().size(), 6);
}

TEST_F(MixerPulse, MasterStripReadsAndWritesTheEngine) {
  FakeMediaClock clock;
  MasterStrip master(ac(), timers_);
  master.resize(MasterStrip::kWidth, 760);
  master.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&master));
  // The readout's timer runs while the strip is shown; the end of the test checks that hiding
  // stops it.
  ASSERT_TRUE(master.status()->ticking());

  // The mute is set on the engine and read from the strip, then lifted by the pad and read from
  // the engine, so both directions are covered.
  ac().setMasterMuted(true);
  EXPECT_EQ(master.status()->status().label, QStringLiteral("SESSİZDE"));
  EXPECT_TRUE(master.mutePad()->isOn());
  EXPECT_EQ(master.mutePad()->title(), QStringLiteral("YAYIN SESSİZDE"));
  EXPECT_FALSE(master.meter()->leds()->active());
  QTest::mouseClick(master.mutePad(), Qt::LeftButton);
  EXPECT_FALSE(ac().masterMuted());
  EXPECT_EQ(master.mutePad()->title(), QStringLiteral("TÜMÜNÜ SUSTUR"));

  // The press falls 50 pixels below the fader, so the gain stops at its lower bound of -60 dB. The
  // label uses the real minus sign.
  QTest::mousePress(master.fader(), Qt::LeftButton, {}, QPoint(20, master.fader()->height() + 50));
  EXPECT_FLOAT_EQ(ac().masterGainDb(), -60);
  EXPECT_EQ(master.gainLabel()->text(), QStringLiteral("\u221260.0 dB"));
  // A double click returns the fader to 0 dB wherever it is made; here it is near the top, far
  // from the zero position it sets.
  QTest::mouseDClick(master.fader(), Qt::LeftButton, {}, QPoint(20, 10));
  EXPECT_FLOAT_EQ(ac().masterGainDb(), 0);
  EXPECT_EQ(master.gainLabel()->text(), QStringLiteral("Normal"));

  ac().setLimiter(false);
  EXPECT_EQ(master.limiterDetail(), std::nullopt);
  QTest::mouseClick(master.limiterButton(), Qt::LeftButton);
  EXPECT_TRUE(ac().limiter());

  // Headphones: off until a device is chosen; the knob maps onto −40…+6 dB.
  ac().setMonitorUIDText(QString());
  EXPECT_EQ(master.headphones()->valueText(), QStringLiteral("Kapalı"));
  EXPECT_FALSE(master.headphoneKnob()->isEnabled());
  const int desktop = master.listenPicker()->findData(QStringLiteral("desktop"));
  // Index 0 is the entry for no headphones and findData gives -1 for a missing item, so a usable
  // device has to lie above 0.
  ASSERT_GT(desktop, 0);
  EXPECT_EQ(master.listenPicker()->itemText(0), QStringLiteral("Kapalı"));
  // Setting the index from code does not emit activated, which Qt keeps for a choice made by the
  // user. The signal is therefore sent by hand.
  master.listenPicker()->setCurrentIndex(desktop);
  emit master.listenPicker()->activated(desktop);
  EXPECT_EQ(ac().monitorUIDText(), QStringLiteral("desktop"));
  EXPECT_TRUE(master.headphoneKnob()->isEnabled());
  // The drag is long enough to bring the knob to its upper end, +6 dB.
  master.headphoneKnob()->dragTo(150, 0);
  EXPECT_FLOAT_EQ(ac().monitorGainDb(), 6);
  // The drag is ended before the reset, as a user would let go of the knob first.
  master.headphoneKnob()->dragEnd();
  master.headphoneKnob()->resetValue();
  EXPECT_FLOAT_EQ(ac().monitorGainDb(), 0);
  EXPECT_EQ(master.headphones()->valueText(), QStringLiteral("+0 dB"));
  // Headphones are switched off again because the monitor device belongs to the shared engine.
  ac().setMonitorUIDText(QString());

  // The readout's bands with the hold, on the 0.25 s tick.
  const bool anyOpen = std::any_of(ac().channels().begin(), ac().channels().end(), [](AudioChannel* c) {
    // Open means switched on and plugged in, the same rule the page uses for its count of open
    // sources.
    return c->settings().enabled && c->available();
  });
  ASSERT_TRUE(anyOpen);  // the server's default input
  // With a channel open but nothing playing, the readout has to report silence.
  EXPECT_EQ(master.status()->status().label, QStringLiteral("SES YOK"));
  int bandRepaints = 0;
  // Eight ticks of 0.25 s make two seconds of silence. The band is compared across each tick, so
  // even a change that later reverts would be counted.
  for (int i = 0; i < 8; ++i) {
    const int band = master.status()->band();
    clock.advance(0.25);
    timers_.runDue();
    bandRepaints += band != master.status()->band();
  }
  EXPECT_LE(master.status()->held(), -50);
  EXPECT_EQ(bandRepaints, 0);
  master.hide();
  EXPECT_FALSE(master.status()->ticking());
}

}  // namespace
}  // namespace pellavo
