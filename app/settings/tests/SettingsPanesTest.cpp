// The studio's own settings panes: general, the frame-rate row, output,
// transition, remote and privacy, each over fakes of its neighbours.

#include "app/settings/FrameRateRow.h"
#include "app/settings/GeneralSettings.h"
#include "app/settings/OutputPane.h"
#include "app/settings/PrivacySettings.h"
#include "app/settings/RemoteSettings.h"
#include "app/settings/SettingsBlocks.h"
#include "app/settings/TransitionSettings.h"
#include "app/settings/tests/SettingsFakes.h"
#include "output/settings/OutputSettings.h"
#include "studio/widgets/ResolutionPicker.h"
#include "studio/widgets/SolidButton.h"
#include "studio/widgets/SpinRing.h"
#include "app/settings/tests/MotionSwitch.h"
#include "test/support/LogCapture.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>

#include "support/Localized.h"

namespace pellavo::test {
namespace {

// Makes motion instant so that a check can follow a click directly. The switch is process-wide,
// hence the reset in the destructor. The stored language matches the running one, so the panes
// open with no restart pending.
class PanesTest : public SettingsTest {
 protected:
  PanesTest() {
    setMotionInstant(true);
    (void)defaults->set(QStringLiteral("app.language"), QStringLiteral("tr"));
  }
  ~PanesTest() override { setMotionInstant(false); }
};

// ---- General

TEST_F(PanesTest, ChoosingAnotherLanguageStoresItAtOnceAndOffersTheRestart) {
  GeneralSettings pane(n);
  pane.show();
  const QString inForce = localized("Uygulamanın ve mağazadaki paketlerin dili.");
  EXPECT_EQ(pane.languageRow()->noteText(), inForce);
  // isVisibleTo asks whether the button would show if the pane did, so the answer does not depend
  // on the window system.
  EXPECT_FALSE(pane.restartButton()->isVisibleTo(&pane));
  // Selects by the language code kept as item data, so the test does not rely on the order of the
  // entries.
  pane.languagePicker()->setCurrentIndex(pane.languagePicker()->findData(QStringLiteral("en")));
  EXPECT_EQ(defaults->string(QStringLiteral("app.language")), QStringLiteral("en"));
  // The choice goes to the studio's own key, and the platform's language list stays unwritten.
  EXPECT_FALSE(defaults->contains(QStringLiteral("AppleLanguages")));
  // Still Turkish although English was just chosen, since the running language does not change
  // until the restart.
  EXPECT_EQ(pane.languageRow()->noteText(), QStringLiteral("Pellavo yeniden başlayınca geçerli olur."));
  EXPECT_TRUE(pane.restartButton()->isVisibleTo(&pane));
  EXPECT_TRUE(pane.restartButton()->isEnabled());
  pane.restartButton()->click();
  EXPECT_EQ(relaunches, 1);

  activity->set(true, false);
  EXPECT_FALSE(pane.restartButton()->isEnabled());
  EXPECT_EQ(pane.restartButton()->toolTip(), QStringLiteral("Yayın sürerken yeniden başlatılmaz; yayın bitince yeniden başlat."));
  // Qt ignores click() on a disabled button, so the count must stay at 1.
  pane.restartButton()->click();
  EXPECT_EQ(relaunches, 1);
  activity->set(false, false);
  EXPECT_TRUE(pane.restartButton()->isEnabled());
  EXPECT_TRUE(pane.restartButton()->toolTip().isEmpty());

  // Going back to the running language leaves nothing to restart for, so the first note returns
  // and the button hides again.
  pane.languagePicker()->setCurrentIndex(pane.languagePicker()->findData(QStringLiteral("tr")));
  EXPECT_EQ(defaults->string(QStringLiteral("app.language")), QStringLiteral("tr"));
  EXPECT_EQ(pane.languageRow()->noteText(), inForce);
  EXPECT_FALSE(pane.restartButton()->isVisibleTo(&pane));
}

// Never chosen, the language is the desktop's, the one the studio runs in: shown as it is, with no restart offered.
TEST_F(PanesTest, WithoutAChosenLanguageThePickerShowsTheRunningOne) {
  // The fixture stored "tr" in its constructor, and removing it reaches the case where nothing was
  // chosen.
  defaults->remove(QStringLiteral("app.language"));
  const QString before = runningLanguage();
  for (const char* running : {"tr", "en"}) {
    SCOPED_TRACE(running);
    forTesting::setRunningLanguage(QString::fromLatin1(running));
    GeneralSettings pane(n);
    pane.show();
    EXPECT_EQ(pane.languagePicker()->currentData().toString(), QString::fromLatin1(running));
    EXPECT_EQ(pane.languageRow()->noteText(), localized("Uygulamanın ve mağazadaki paketlerin dili."));
    EXPECT_FALSE(pane.restartButton()->isVisibleTo(&pane));
    // Selecting the entry that is shown at first must not count as a choice. If it were stored, a
    // later change of the desktop's language would no longer be followed.
    EXPECT_FALSE(defaults->contains(QStringLiteral("app.language"))) << "nothing chosen, nothing stored";
  }
  forTesting::setRunningLanguage(before);
}

TEST_F(PanesTest, TheFilmSwitchHidesItsRowsAndTheReplayChangesNoSetting) {
  // The fixture sets no playLaunchFilm, so this pane has nothing to call: its button is disabled
  // and says why. The second pane is built after the function is set.
  GeneralSettings absent(n);
  EXPECT_FALSE(absent.playButton()->isEnabled());
  EXPECT_EQ(absent.playButton()->toolTip(), QStringLiteral("Bu sürümde henüz yok."));

  int plays = 0;
  n.playLaunchFilm = [&] { ++plays; };
  GeneralSettings pane(n);
  pane.show();
  EXPECT_TRUE(pane.filmToggle()->isOn());
  EXPECT_TRUE(pane.soundToggle()->isOn());
  EXPECT_EQ(pane.filmCard()->shownRows().size(), 3u);
  pane.playButton()->click();
  EXPECT_EQ(plays, 1);
  // Playing the film again must leave both keys unwritten, so the toggles keep showing their
  // defaults.
  EXPECT_FALSE(defaults->contains(QStringLiteral("launch.film")));
  EXPECT_FALSE(defaults->contains(QStringLiteral("launch.sound")));

  // The sound goes off before the film does. Hiding its row and showing it again must then bring
  // back that off value, not the default of on.
  pane.soundToggle()->toggle()->click();
  pane.filmToggle()->toggle()->click();
  EXPECT_EQ(defaults->boolean(QStringLiteral("launch.film")), false);
  EXPECT_EQ(pane.filmCard()->shownRows(), std::vector<QWidget*>{pane.filmToggle()});
  pane.filmToggle()->toggle()->click();
  EXPECT_FALSE(pane.soundToggle()->isOn());
  EXPECT_EQ(defaults->boolean(QStringLiteral("launch.sound")), false);
}

// ---- Frame rate

class FrameRateTest : public PanesTest {
 protected:
  // OutputRate is shared by the process and now holds a pointer to this fixture's defaults. The
  // destructor sets it to null before the base classes destroy them, and the reset on both sides
  // keeps one test's rate out of the next.
  FrameRateTest() {
    OutputRate::useSettings(&*defaults);
    resetOutputRateForTesting();
  }
  ~FrameRateTest() override {
    OutputRate::useSettings(nullptr);
    resetOutputRateForTesting();
  }
};

TEST_F(FrameRateTest, SixtyIsSavedLoggedAndSignalledOnce) {
  FrameRateRow row(*activity);
  EXPECT_EQ(row.fps(), 30);
  QSignalSpy changed(&OutputRate::shared(), &OutputRate::changed);
  LogCapture log;
  row.choose(60);
  // Choosing the rate already in force must do nothing, so the log line and the signal below are
  // each counted once for two calls.
  row.choose(60);
  EXPECT_EQ(log.count(QStringLiteral("[çıkış] kare hızı 60")), 1);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(defaults->integer(QStringLiteral("output.fps")), 60);
  EXPECT_TRUE(row.noteText()->startsWith(QStringLiteral("Oyun ve hızlı hareket")));

  // A later row opens on the stored rate.
  resetOutputRateForTesting();
  FrameRateRow again(*activity);
  EXPECT_EQ(again.fps(), 60);
  EXPECT_EQ(again.picker()->selection(), 1);
}

TEST_F(FrameRateTest, ABroadcastOrARecordingLocksTheRow) {
  FrameRateRow row(*activity);
  const QString locked = QStringLiteral("Yayın ya da kayıt sürerken değiştirilemez.");
  struct Step {
    bool live, recording, locked;
  };
  // The steps overlap on purpose: recording alone, both, live alone, recording alone, then
  // neither. The lock must hold while either activity goes on, and the end of one must not free
  // the row while the other runs.
  for (const Step& s : {Step{false, true, true}, Step{true, true, true}, Step{true, false, true},
                        Step{false, true, true}, Step{false, false, false}}) {
    activity->set(s.live, s.recording);
    EXPECT_EQ(row.picker()->isEnabled(), !s.locked) << s.live << s.recording;
    EXPECT_EQ(row.noteText() == locked, s.locked) << s.live << s.recording;
  }
  activity->set(false, true);
  // Calls choose directly and so goes past the disabled picker. The row itself has to refuse the
  // change, and the rate stays at 30.
  row.choose(60);
  EXPECT_EQ(OutputRate::fps(), 30);
}

// ---- Output

class OutputPaneTest : public PanesTest {
 protected:
  OutputPaneTest() { start(); }
};

TEST_F(OutputPaneTest, EveryCameraStateHasItsTextAndStep) {
  using S = VirtualCameraStep;
  // One row of expectations for each step: the text, the button and its look, whether the row
  // counts as working, and whether the output pane asks for attention.
  struct Case {
    S step;
    const char* detail;
    const char* button;  // "": none, "ring": the progress ring
    bool solid;
    bool ok;
    bool attention;
  };
  // Ready and sending differ: a ready camera still shows the preparing text and is not ok, and
  // sending alone marks the row as working. Attention is raised where the user has something to
  // do, but not for notInstalled, where the setup is simply still on offer.
  const Case cases[] = {
      {S::notInstalled, "Tek seferlik kurulum gerekir", "Kur", true, false, false},
      {S::installing, "Hazırlanıyor…", "", false, false, false},
      {S::needsApproval, "Sistem ayarlarından onay bekliyor", "İzin Ver", false, false, true},
      {S::disabled, "Sistem ayarlarında kapalı", "Aç", false, false, true},
      {S::stuck, "Kamera yardımcısı yarıda kaldı. Onar'a bas; yardımcı yeniden başlatılır, bilgisayarı yeniden "
                 "başlatman gerekmez.", "Onar", true, false, true},
      {S::repairing, "Onarılıyor…", "ring", false, false, false},
      {S::needsRelaunch, "Kamera çalışıyor; görünmesi için Pellavo'yu yeniden aç.", "Yeniden Aç", false, false, true},
      {S::needsRestart, "Bilgisayarı yeniden başlatınca hazır olur. Kamera sürücüsü güncellendi ama yeniden "
                        "başlatmadan yüklenemiyor.", "", false, false, true},
      {S::ready, "Hazırlanıyor…", "", false, false, false},
      {S::sending, "Çalışıyor ve görüntü gönderiyor", "", false, true, false},
      {S::failed, "disk dolu", "Yeniden Dene", false, false, true},
  };
  OutputPane pane(*switcher, n);
  for (const Case& c : cases) {
    // The failure text is passed for the failed step alone, and the row must show it unchanged as
    // its detail.
    camera->set(c.step, c.step == S::failed ? QStringLiteral("disk dolu") : QString());
    SettingsStatusRow& row = *pane.cameraRow();
    EXPECT_EQ(row.detail(), QString::fromUtf8(c.detail)) << c.detail;
    EXPECT_EQ(row.ok(), c.ok) << c.detail;
    EXPECT_EQ(settingsAttention(SettingsPane::output, camera->current).has_value(), c.attention) << c.detail;
    const QString button = QString::fromUtf8(c.button);
    // The action is asked for again after each change, because its kind depends on the step: no
    // widget, a progress ring or a button.
    if (button.isEmpty()) {
      EXPECT_EQ(row.action(), nullptr) << c.detail;
    } else if (button == QLatin1String("ring")) {
      EXPECT_NE(qobject_cast<SpinRing*>(row.action()), nullptr) << c.detail;
    } else {
      auto* pressed = qobject_cast<QAbstractButton*>(row.action());
      // Stops the test here, since the checks below would otherwise go through a null pointer.
      ASSERT_NE(pressed, nullptr) << c.detail;
      EXPECT_EQ(pressed->text(), button);
      EXPECT_EQ(qobject_cast<SolidButton*>(pressed) != nullptr, c.solid) << c.detail;
      EXPECT_TRUE(pressed->isEnabled()) << c.detail;
    }
  }
  // Each step's button calls its own action.
  struct Press {
    S step;
    // A pointer to the counter lets one loop check different actions. Counts are compared with the
    // value just before the click, as notInstalled and failed share installs: the first press
    // takes it from 0 to 1, the second from 1 to 2.
    int FakeCamera::*count;
  };
  for (const Press& p : {Press{S::notInstalled, &FakeCamera::installs}, Press{S::failed, &FakeCamera::installs},
                         Press{S::stuck, &FakeCamera::repairs}, Press{S::needsRelaunch, &FakeCamera::relaunches}}) {
    camera->set(p.step);
    const int before = (*camera).*p.count;
    qobject_cast<QAbstractButton*>(pane.cameraRow()->action())->click();
    EXPECT_EQ((*camera).*p.count, before + 1);
  }
  // The same failed state that marks the output pane must not mark the general one.
  EXPECT_EQ(settingsAttention(SettingsPane::general, {S::failed, {}}), std::nullopt);
}

TEST_F(OutputPaneTest, RelaunchWaitsForTheBroadcastAndAbsentActionsAreDisabled) {
  OutputPane pane(*switcher, n);
  camera->set(VirtualCameraStep::needsRelaunch);
  // The camera's step stays at needsRelaunch throughout. The broadcast alone disables the button,
  // and its end enables it again without another camera signal.
  activity->set(true, false);
  EXPECT_FALSE(pane.cameraRow()->action()->isEnabled());
  activity->set(false, false);
  EXPECT_TRUE(pane.cameraRow()->action()->isEnabled());

  // Built without the fakes, so the pane falls back on the services that SettingsServices brings
  // itself. Both rows still offer their setup step, but disabled and with a tooltip giving the
  // reason.
  SettingsServices base(*defaults);
  OutputPane bare(*switcher, base);
  EXPECT_EQ(bare.cameraRow()->detail(), QStringLiteral("Tek seferlik kurulum gerekir"));
  for (QWidget* action : {bare.cameraRow()->action(), bare.microphoneRow()->action()}) {
    EXPECT_FALSE(action->isEnabled());
    EXPECT_EQ(action->toolTip(), QStringLiteral("Bu sürümde henüz yok."));
  }
  // An absent camera reads as not installed, which raises no attention mark.
  EXPECT_FALSE(settingsAttention(SettingsPane::output, base.camera->state()));
}

TEST_F(OutputPaneTest, AFailureTextIsShownAsItIsInEnglishToo) {
  // The failure text comes from the camera service and is not looked up for translation, so it
  // stays Turkish. The button's English label proves that the language did change.
  forTesting::setRunningLanguage(QStringLiteral("en"));
  OutputPane pane(*switcher, n);
  camera->set(VirtualCameraStep::failed, QStringLiteral("Kurulum başarısız: modül yok"));
  EXPECT_EQ(pane.cameraRow()->detail(), QStringLiteral("Kurulum başarısız: modül yok"));
  EXPECT_EQ(qobject_cast<QAbstractButton*>(pane.cameraRow()->action())->text(), QStringLiteral("Try Again"));
}

TEST_F(OutputPaneTest, ARecentRepairAddsTheReopenHint) {
  const QString plain = QStringLiteral("Çalışıyor ve görüntü gönderiyor");
  struct Case {
    std::optional<double> secondsAgo;
    bool hint;
  };
  // The hint lasts for 1800 seconds, end excluded: a repair 1799 seconds ago still counts and one
  // 1800 seconds ago does not. A repair at this very moment counts, while a missing date or one 60
  // seconds in the future does not.
  for (const Case& c : {Case{1799, true}, Case{0, true}, Case{1800, false}, Case{std::nullopt, false},
                        Case{-60, false}}) {
    if (c.secondsAgo) (void)defaults->set(QStringLiteral("vcam.repairedAt"), now.toSecsSinceEpoch() - *c.secondsAgo);
    else defaults->remove(QStringLiteral("vcam.repairedAt"));
    EXPECT_EQ(repairedRecently(*defaults, now), c.hint) << c.secondsAgo.value_or(-1);
    // Set without a signal, which is enough here because the pane is built afterwards and reads
    // the state as it opens.
    camera->current = {VirtualCameraStep::sending, {}};
    OutputPane pane(*switcher, n);
    EXPECT_EQ(pane.cameraRow()->detail() != plain, c.hint) << c.secondsAgo.value_or(-1);
  }
  // The date may also be written as text.
  (void)defaults->set(QStringLiteral("vcam.repairedAt"), now.addSecs(-10).toString(Qt::ISODateWithMs));
  EXPECT_TRUE(repairedRecently(*defaults, now));
}

TEST_F(OutputPaneTest, TheCaptionFollowsTheResolutionAndTheMicrophoneItsReadiness) {
  OutputPane pane(*switcher, n);
  // The third option is uhd, and the picker's click must reach the program. The caption joins that
  // resolution's explanation with a fixed sentence about the virtual camera.
  pane.resolutionPicker()->options()[2]->click();
  EXPECT_EQ(switcher->program().outputResolution(), OutputResolution::uhd);
  EXPECT_EQ(pane.caption(), explanation(OutputResolution::uhd) + QStringLiteral(" Sanal kamera her zaman 1080p gönderir."));
  // The other direction: a change made on the program moves the picker to its second option.
  switcher->program().setOutputResolution(OutputResolution::qhd);
  EXPECT_EQ(pane.resolutionPicker()->selection(), 1);

  EXPECT_EQ(pane.microphoneRow()->detail(), QStringLiteral("Tek seferlik kurulum gerekir"));
  EXPECT_FALSE(pane.microphoneRow()->ok());
  // The fake counts the install without becoming ready, so the row changes through setReady and
  // its signal alone. Once ready, the row has no action left.
  qobject_cast<QAbstractButton*>(pane.microphoneRow()->action())->click();
  EXPECT_EQ(mic->installs, 1);
  mic->setReady(true);
  EXPECT_EQ(pane.microphoneRow()->detail(), QStringLiteral("Çalışıyor ve ses gönderiyor"));
  EXPECT_TRUE(pane.microphoneRow()->ok());
  EXPECT_EQ(pane.microphoneRow()->action(), nullptr);
}

// ---- Transition

TransitionStyle kitStyle(const QString& id, double seconds) {
  TransitionKitRun item;
  // The run carries the same id as the style around it, so both point to one kit.
  item.id = id;
  return TransitionStyle{id, QStringLiteral("Perde"), QStringLiteral("Perde iner."), seconds, item};
}

class TransitionPaneTest : public PanesTest {
 protected:
  TransitionPaneTest() {
    // The kit is put in place before start(), so the switcher already knows its style when it
    // comes up.
    services.kits = {kitStyle(QStringLiteral("kit:perde/perde"), 1.5)};
    start();
  }
};

TEST_F(TransitionPaneTest, TheDurationRowFollowsTheStyle) {
  TransitionSettings pane(*switcher, *kits);
  // A cut takes no time, so the card shows the style row alone. The fade and the kit bring in the
  // duration row as the second one.
  pane.pick(QStringLiteral("cut"));
  EXPECT_EQ(pane.styleCard()->shownRows().size(), 1u);
  EXPECT_EQ(pane.styleRow()->noteText(), QStringLiteral("Sahne bir anda değişir."));
  pane.pick(QStringLiteral("fade"));
  EXPECT_EQ(pane.styleCard()->shownRows().size(), 2u);
  pane.pick(QStringLiteral("kit:perde/perde"));
  EXPECT_EQ(pane.styleCard()->shownRows().size(), 2u);
  // The slider counts tenths of a second, so the kit's own 1.5 seconds stand at 15.
  EXPECT_EQ(pane.durationSlider()->value(), 15);
  EXPECT_EQ(pane.durationLabel()->text(), localized("%.1f sn", 1.5));
  EXPECT_EQ(pane.stylePicker()->currentData().toString(), QStringLiteral("kit:perde/perde"));
  // A stale stored id shows as the fade, and the stored value stays.
  services.kits.clear();
  // With the kits cleared, this id matches no known style. The picker falls back to the fade for
  // display, and writing that back would lose the user's choice if the kit returned.
  switcher->program().setTransitionStyle(QStringLiteral("kit:gone/gone"));
  EXPECT_EQ(pane.pickerValue(), QStringLiteral("fade"));
  EXPECT_EQ(pane.stylePicker()->currentData().toString(), QStringLiteral("fade"));
  EXPECT_EQ(switcher->program().transitionStyle(), QStringLiteral("kit:gone/gone"));
}

TEST_F(TransitionPaneTest, TheSliderKeepsItsBoundsAndTenthSteps) {
  TransitionSettings pane(*switcher, *kits);
  QSlider& slider = *pane.durationSlider();
  EXPECT_EQ(slider.singleStep(), 1);
  struct Case {
    int set, shown;
    double seconds;
  };
  // The slider runs from 2 to 30 tenths. A 1 is raised to 2 and gives 0.2 seconds, 31 is lowered
  // to 30 and gives 3.0, and 17 passes through as 1.7. The program and the label must both follow
  // the corrected value.
  for (const Case& c : {Case{1, 2, 0.2}, Case{2, 2, 0.2}, Case{17, 17, 1.7}, Case{30, 30, 3.0}, Case{31, 30, 3.0}}) {
    slider.setValue(c.set);
    EXPECT_EQ(slider.value(), c.shown);
    EXPECT_DOUBLE_EQ(switcher->program().duration(), c.seconds);
    EXPECT_EQ(pane.durationLabel()->text(), localized("%.1f sn", c.seconds));
  }
  // Pins the decimal comma once as plain text, since the label checks above build their expected
  // text with the same function as the pane.
  EXPECT_EQ(localized("%.1f sn", 0.2), QStringLiteral("0,2 sn"));
}

TEST_F(TransitionPaneTest, InstalledKitsAreListedWithTheirSettingsAndCanBeRemoved) {
  EXPECT_EQ(TransitionSettings(*switcher, *kits).kitPart()->isVisibleTo(nullptr), false);
  kits->items = {InstalledTransition{QStringLiteral("kit:perde/perde"), QStringLiteral("Perde"),
                                     QStringLiteral("store.perde"), false, 2},
                 InstalledTransition{QStringLiteral("kit:mine/iris"), QStringLiteral("İris"), std::nullopt, false, 0}};
  TransitionSettings pane(*switcher, *kits);
  pane.show();
  // Installed kits alone bring no settings card. It is made when one of them becomes the chosen
  // style.
  EXPECT_EQ(pane.kitPart()->findChild<QWidget*>(QStringLiteral("kitSettings")), nullptr);
  pane.pick(QStringLiteral("kit:perde/perde"));
  ASSERT_NE(pane.kitPart()->findChild<QWidget*>(QStringLiteral("kitSettings")), nullptr);
  const int before = int(compositor.states.size());
  // Plays the part of a changed kit setting by calling what the pane passed to makeItemSettings.
  // The compositor must get a new state, and the check allows more than one.
  kits->onChange();
  EXPECT_GT(int(compositor.states.size()), before);

  QString styleAtRemoval;
  // Notes the style at the moment the kit is about to go. Removing an unused kit leaves the style
  // alone, but removing the chosen one must first move the program to the fade, or it would point
  // to a kit that is gone.
  kits->onRemove = [&] { styleAtRemoval = switcher->program().transitionStyle(); };
  pane.remove(QStringLiteral("kit:mine/iris"));
  EXPECT_EQ(styleAtRemoval, QStringLiteral("kit:perde/perde"));
  pane.remove(QStringLiteral("kit:perde/perde"));
  EXPECT_EQ(styleAtRemoval, QStringLiteral("fade"));
  EXPECT_EQ(kits->removed, (std::vector<QString>{QStringLiteral("kit:mine/iris"), QStringLiteral("kit:perde/perde")}));
  // One step for each of the two removals.
  EXPECT_EQ(pane.revision(), 2);
  // Handles pending events first, so the check sees the pane after the list has settled. With both
  // kits gone, the whole part hides.
  QApplication::processEvents();
  EXPECT_FALSE(pane.kitPart()->isVisibleTo(&pane));
}

TEST(TransitionOriginTest, TheOriginLineNamesWhereAKitCameFrom) {
  // This test has no fixture, so it saves the running language and restores it at the end by
  // itself.
  const QString language = runningLanguage();
  forTesting::setRunningLanguage(QStringLiteral("tr"));
  FakeKits kits;
  kits.creators.insert(QStringLiteral("store.official"), StoreCreator{QStringLiteral("Pellavo"), true});
  kits.creators.insert(QStringLiteral("store.ayse"), StoreCreator{QStringLiteral("Ayşe"), false});
  struct Case {
    std::optional<QString> origin;
    QString line;
  };
  // A creator marked true gets the official wording and another one is named. An unknown store
  // origin keeps the store wording without a name, agent.draft counts as the user's own work, and
  // no origin gives an empty line.
  for (const Case& c : {Case{QStringLiteral("store.official"), QStringLiteral("Pellavo'nun resmî paketi")},
                        Case{QStringLiteral("store.ayse"), QStringLiteral("Mağazadan: Ayşe")},
                        Case{QStringLiteral("store.unknown"), QStringLiteral("Mağazadan")},
                        Case{QStringLiteral("agent.draft"), QStringLiteral("Ürettiklerim")},
                        Case{std::nullopt, QString()}}) {
    InstalledTransition item{QStringLiteral("kit:a/b"), QStringLiteral("B"), c.origin, false, 0};
    EXPECT_EQ(transitionOriginLine(item, kits), c.line) << c.origin.value_or(QStringLiteral("-")).toStdString();
  }
  forTesting::setRunningLanguage(language);
}

// ---- Remote

TEST_F(PanesTest, ThePairingBlockOpensOnGetUntilTheRemoteWasAllowed) {
  FakeRemote server;
  {
    RemoteSettings pane(server);
    // The server is off and was not paired yet, so the block opens on get. Allowing it in this
    // pane does not count until the next pane is built.
    EXPECT_EQ(pane.openedOn(), DeckStep::get);
    pane.allowToggle()->toggle()->click();
    EXPECT_TRUE(server.running);
  }
  RemoteSettings again(server);
  // The server is on but still not paired, which shows that being allowed is enough to open on
  // pair.
  EXPECT_EQ(again.openedOn(), DeckStep::pair);
  again.allowToggle()->toggle()->click();
  EXPECT_FALSE(server.running);
  // Switching the remote off stops the server and leaves the pairing block in place.
  EXPECT_NE(again.findChild<QWidget*>(QStringLiteral("pairingBlock")), nullptr);
  server.paired = true;
  // Now the server is off and paired, so a past pairing is enough by itself as well.
  EXPECT_EQ(RemoteSettings(server).openedOn(), DeckStep::pair);
  // Three panes made three blocks. Neither of the two toggle clicks built another one.
  EXPECT_EQ(server.steps, (std::vector<DeckStep>{DeckStep::get, DeckStep::pair, DeckStep::pair}));
}

// ---- Privacy

class PrivacyPaneTest : public PanesTest {
 protected:
  PrivacyPaneTest() { start(); }
};

TEST_F(PrivacyPaneTest, WordsAreSplitTrimmedAndShownAsTheGuardKeepsThem) {
  guard->enabled = true;
  PrivacySettings pane(*switcher, n);
  struct Case {
    const char* typed;
    const char* shown;
  };
  // The pane splits at the commas and the guard decides what stays. "ab" and the blank piece are
  // dropped and the rest trimmed, "abc" falls one character short, and an empty field clears the
  // list left by the case before it.
  for (const Case& c : {Case{"ab, ,  gizli proje  ,, müşteri adı ", "gizli proje, müşteri adı"},
                        Case{"abcd, abc", "abcd"}, Case{"", ""}}) {
    pane.wordsField()->setText(QString::fromUtf8(c.typed));
    // The signal is sent directly and commits the text without a real key press. The field is then
    // filled again from the guard's list, not from what was typed.
    emit pane.wordsField()->edit()->returnPressed();
    EXPECT_EQ(pane.wordsField()->text(), QString::fromUtf8(c.shown)) << c.typed;
  }
  // The split drops empty pieces but not short ones: the one-letter words stay here, as the length
  // is the guard's rule.
  EXPECT_EQ(splitGuardWords(QStringLiteral("a,,b,")), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

TEST_F(PrivacyPaneTest, LeavingTheFieldCommitsAndEnteringItDoesNot) {
  guard->enabled = true;
  PrivacySettings pane(*switcher, n);
  pane.wordsField()->setText(QStringLiteral("müşteri"));
  // Focus events are sent straight to the field, so the test needs no active window. Entering must
  // not commit, or a half-edited list could replace the stored one.
  QFocusEvent in(QEvent::FocusIn);
  QApplication::sendEvent(pane.wordsField()->edit(), &in);
  EXPECT_EQ(guard->wordSets, 0);
  QFocusEvent out(QEvent::FocusOut);
  QApplication::sendEvent(pane.wordsField()->edit(), &out);
  EXPECT_EQ(guard->wordSets, 1);
  EXPECT_EQ(guard->list, QStringList{QStringLiteral("müşteri")});
}

TEST_F(PrivacyPaneTest, TurningTheGuardOffHidesItsPartsAndKeepsTheirValues) {
  // The guard's fields are filled before the pane is built, so it opens with these values and no
  // signal is needed.
  guard->enabled = true;
  guard->strict = true;
  guard->list = {QStringLiteral("gizli")};
  PrivacySettings pane(*switcher, n);
  pane.show();
  EXPECT_TRUE(pane.strictToggle()->isVisibleTo(&pane));
  pane.guardToggle()->toggle()->click();
  EXPECT_FALSE(guard->enabled);
  EXPECT_FALSE(pane.strictToggle()->isVisibleTo(&pane));
  EXPECT_FALSE(pane.wordsCard()->isVisibleTo(&pane));
  // Hiding the strict row must not write to it, and turning the guard on again shows the same
  // strictness and words.
  EXPECT_TRUE(guard->strict);
  pane.guardToggle()->toggle()->click();
  EXPECT_TRUE(pane.strictToggle()->isOn());
  EXPECT_EQ(pane.wordsField()->text(), QStringLiteral("gizli"));

  // Switched elsewhere: the pane follows once the rescan's notice comes.
  guard->switchElsewhere(false, false);
  EXPECT_FALSE(pane.guardToggle()->isOn());
  EXPECT_FALSE(pane.wordsCard()->isVisibleTo(&pane));
  // The guard comes back on with strict off, so the pane has to take the new value over the one it
  // showed before.
  guard->switchElsewhere(true, false);
  EXPECT_TRUE(pane.guardToggle()->isOn());
  EXPECT_FALSE(pane.strictToggle()->isOn());
}

TEST_F(PrivacyPaneTest, TheCameraSwitchIsTheInverseOfCamerasOff) {
  PrivacySettings pane(*switcher, n);
  EXPECT_TRUE(pane.camerasToggle()->isOn());
  // The row shows cameras as on while the stored flag means off, so switching the row off must
  // store true.
  pane.camerasToggle()->toggle()->click();
  EXPECT_TRUE(switcher->cameraList().camerasOff());
  EXPECT_EQ(defaults->boolean(QStringLiteral("cameras.off")), true);
  // Changed on the camera list instead of in the pane, and the row must return to on by itself.
  switcher->cameraList().setCamerasOff(false);
  EXPECT_TRUE(pane.camerasToggle()->isOn());
  pane.sleepToggle()->toggle()->click();
  EXPECT_FALSE(switcher->cameraList().camerasAutoSleep());
}

TEST_F(PrivacyPaneTest, AbsentServicesShowTheirStoredValuesAndWriteNothing) {
  (void)defaults->set(QStringLiteral("diagnostics.mode"), QStringLiteral("never"));
  (void)defaults->set(QStringLiteral("screen.includeSelf"), true);
  (void)defaults->set(QStringLiteral("secretGuard.enabled"), true);
  (void)defaults->set(QStringLiteral("secretGuard.words"), QJsonArray{QStringLiteral("gizli")});
  // Built without the fakes, so the values shown come from the defaults written above, and the
  // controls are disabled because no service would act on them.
  SettingsServices base(*defaults);
  PrivacySettings pane(*switcher, base);
  EXPECT_EQ(pane.crashPicker()->currentData().toString(), QStringLiteral("never"));
  EXPECT_FALSE(pane.crashPicker()->isEnabled());
  EXPECT_TRUE(pane.shareToggle()->isOn());
  EXPECT_FALSE(pane.shareToggle()->toggle()->isEnabled());
  EXPECT_TRUE(pane.guardToggle()->isOn());
  EXPECT_FALSE(pane.guardToggle()->toggle()->isEnabled());
  EXPECT_EQ(pane.wordsField()->text(), QStringLiteral("gizli"));
  pane.wordsField()->setText(QStringLiteral("başka söz"));
  // Commits by hand, as leaving the field would. The new words must not reach the defaults while
  // the guard is absent, so the stored list keeps its single word.
  pane.commitWords();
  EXPECT_EQ(defaults->stringList(QStringLiteral("secretGuard.words")), QStringList{QStringLiteral("gizli")});
  defaults->remove(QStringLiteral("diagnostics.mode"));
  // With no stored mode the picker shows "ask", and a new pane is built because the first one read
  // the old value.
  EXPECT_EQ(PrivacySettings(*switcher, base).crashPicker()->currentData().toString(), QStringLiteral("ask"));
}

}  // namespace
}  // namespace pellavo::test
