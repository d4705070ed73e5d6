// The update views in their states: what they say and offer, and pictures of
// each in dark and light for looking at.

#include "app/updater/GateUpdate.h"
#include "app/updater/UpdateButton.h"
#include "app/updater/UpdatePanel.h"
#include "app/updater/UpdateStatus.h"
#include "app/updater/tests/UpdateFixtures.h"
#include "platforms/account/AccountCenter.h"
#include "platforms/account/views/AccountGateView.h"
#include "platform/gfx/UiFont.h"
#include "platform/gfx/WindowPng.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioMotion.h"
#include "studio/widgets/StudioStyle.h"
#include "support/Localized.h"
#include "test/support/SettleMotions.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QImage>

namespace pellavo::updater::test {
namespace {

// The environment variable wins over the folder set at build time. The folder is created on each
// call, so callers can write into it directly.
QString snapshotDir() {
  const QString dir = qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS") ? qEnvironmentVariable("PELLAVO_SNAPSHOTS")
                                                                     : QStringLiteral(PELLAVO_SNAPSHOT_DIR);
  QDir().mkpath(dir);
  return dir;
}

// A complete offer with size, date and two lines of notes. Nothing is downloaded in these tests,
// so the digest only needs the right length of 64 characters.
Release offered() {
  Release r = release(QStringLiteral("0.2.0"), QStringLiteral("9"));
  r.url = QStringLiteral("https://cdn.pellavo.example/Pellavo-0.2.0-9.tar.gz");
  r.sha256 = QString(64, QLatin1Char('a'));
  r.bytes = 48'200'000;
  r.date = QStringLiteral("2026-12-12T10:00:00Z");
  r.notes = QStringLiteral("Yeni geçişler ve daha hızlı açılış.\nSohbet katmanında düzeltmeler.");
  return r;
}

// Puts the centre into each phase by hand and reads the button's icon and text, without building a
// widget.
TEST(UpdateViews, ButtonFaceFollowsThePhase) {
  CenterRig rig;
  auto center = rig.make();
  center->setLab(UpdateCenter::Lab{offered(), false, false});
  // The share is rounded down and held at 99: 999 of 1000 is 99.9 and shows %99, and so does 1000
  // of 1000, because preparing still follows. A total of 0 has no share to show and falls back to
  // the spinner.
  struct Case { UpdatePhase phase; bool mandatory; UpdateButtonIcon icon; QString text; };
  for (const Case& c : std::vector<Case>{
           {phase::Idle{}, false, UpdateButtonIcon::dot, QStringLiteral("Güncelleme")},
           {phase::Idle{}, true, UpdateButtonIcon::dot, QStringLiteral("Güncelleme gerekli")},
           {phase::Failed{QStringLiteral("x")}, false, UpdateButtonIcon::dot, QStringLiteral("Güncelleme")},
           {phase::Downloading{5, 0}, false, UpdateButtonIcon::spinner, QStringLiteral("Hazırlanıyor")},
           {phase::Downloading{1, 100}, false, UpdateButtonIcon::ring, QStringLiteral("%1")},
           {phase::Downloading{999, 1000}, false, UpdateButtonIcon::ring, QStringLiteral("%99")},
           {phase::Downloading{1000, 1000}, false, UpdateButtonIcon::ring, QStringLiteral("%99")},
           {phase::Preparing{}, false, UpdateButtonIcon::spinner, QStringLiteral("Hazırlanıyor")},
           {phase::Ready{}, false, UpdateButtonIcon::restart, QStringLiteral("Yeniden Başlat")},
       }) {
    // Set again for each case because the mandatory flag belongs to the lab and not to the phase.
    // It changes the text of an idle button from an offer to a demand.
    center->setLab(UpdateCenter::Lab{offered(), c.mandatory, false});
    center->showForSnapshot(c.phase, std::nullopt, std::nullopt, HandInstall::showArchive);
    const UpdateButtonFace face = updateButtonFace(*center);
    EXPECT_EQ(face.icon, c.icon) << describe(c.phase).toStdString();
    EXPECT_EQ(face.text, c.text) << describe(c.phase).toStdString();
  }
}

TEST(UpdateViews, TheDownloadShareIsWrittenAsTheInterfaceLanguageWritesIt) {
  CenterRig rig;
  auto center = rig.make();
  center->setLab(UpdateCenter::Lab{offered(), false, false});
  center->showForSnapshot(phase::Downloading{42, 100}, std::nullopt, std::nullopt, HandInstall::showArchive);
  // The running language is shared by the whole process, so it is remembered here and put back at
  // the end. The other tests compare Turkish texts.
  const QString running = runningLanguage();
  // Turkish writes the percent sign before the number and English after it. The face is computed
  // anew at each call, so the same centre gives both.
  for (const auto& [language, text] : {std::pair{"tr", "%42"}, std::pair{"en", "42%"}}) {
    forTesting::setRunningLanguage(QString::fromLatin1(language));
    EXPECT_EQ(updateButtonFace(*center).text, QString::fromLatin1(text)) << language;
  }
  forTesting::setRunningLanguage(running);
}

TEST(UpdateViews, TheButtonComesAndGoesScaledAndFadedAndItsCountRollsUp) {
  // Asks for real motions, since instant ones would leave no in-between state to check. If they
  // remain instant, the test is skipped.
  StudioMotion::setInstant(false);
  if (StudioMotion::instant()) GTEST_SKIP() << "the desktop asks for reduced motion";
  CenterRig rig;
  auto center = rig.make();
  center->setLab(UpdateCenter::Lab{offered(), false, false});
  center->showForSnapshot(phase::Downloading{12, 100}, std::nullopt, std::nullopt, HandInstall::showArchive);
  // Declared after the centre so that it is destroyed first and takes the button with it, while
  // the centre the button refers to still exists.
  QWidget host;
  host.resize(300, 60);
  auto* button = new UpdateButton(*center, &host);
  host.show();
  ASSERT_TRUE(button->isVisible());
  EXPECT_DOUBLE_EQ(button->appearance(), 1) << "there from the start: no entrance";
  // The resting picture at %12, kept to compare with after the digits have rolled.
  const QImage still = button->grab().toImage();

  // The percentage counts up: the changed digit rolls, and settles as if it never moved.
  struct Count {
    int64_t done;
    const char* text;
  };
  // From 12 to 13 one digit changes, from 13 to 20 both do, and a full download stops at %99.
  for (const Count& c : {Count{13, "%13"}, Count{20, "%20"}, Count{100, "%99"}}) {
    center->showForSnapshot(phase::Downloading{c.done, 100}, std::nullopt, std::nullopt, HandInstall::showArchive);
    EXPECT_EQ(updateButtonFace(*center).text, QString::fromLatin1(c.text));
    // The text is already the new one while the roll has not begun. Nothing has let time pass yet,
    // so it stands at exactly 0.
    EXPECT_DOUBLE_EQ(button->countRoll(), 0) << c.text;
    // At least one motion must have been running. Otherwise a button that jumps to the new number
    // would pass too.
    EXPECT_GE(pellavo::test::settleMotions(button), 1) << c.text;
    EXPECT_DOUBLE_EQ(button->countRoll(), 1) << c.text;
  }
  // Back to the share of the first picture. Once settled, the image must be equal pixel for pixel,
  // so the roll leaves no offset or half-faded digit behind.
  center->showForSnapshot(phase::Downloading{12, 100}, std::nullopt, std::nullopt, HandInstall::showArchive);
  pellavo::test::settleMotions(button);
  EXPECT_EQ(button->grab().toImage(), still);

  // Going: scaled and faded out, then hidden; offered again, it comes back in.
  center->setLab(std::nullopt);
  EXPECT_TRUE(button->isVisible()) << "it stays while it goes";
  EXPECT_GE(pellavo::test::settleMotions(button), 1);
  EXPECT_FALSE(button->isVisible());
  EXPECT_DOUBLE_EQ(button->appearance(), 0);
  // The button is visible at once so that its entrance can be seen. Its appearance reaches 1 only
  // when the motion has settled.
  center->setLab(UpdateCenter::Lab{offered(), false, false});
  EXPECT_TRUE(button->isVisible());
  EXPECT_GE(pellavo::test::settleMotions(button), 1);
  EXPECT_DOUBLE_EQ(button->appearance(), 1);
}

// Checks the panel's button titles in order and, separately, whether the primary action can be
// used.
TEST(UpdateViews, PrimaryAndSecondaryButtons) {
  CenterRig rig;
  auto center = rig.make();
  struct Case {
    const char* name;
    UpdatePhase phase;
    bool mandatory, live;
    HandInstall hand;
    QStringList titles;
    // False covers two cases: no primary action, as while downloading, and one that is shown but
    // disabled, as for a ready update during a live broadcast.
    bool primaryEnabled;
  };
  const auto archive = HandInstall::showArchive;
  for (const Case& c : std::vector<Case>{
           {"idle", phase::Idle{}, false, false, archive, {QStringLiteral("Sonra"), QStringLiteral("Güncelle")}, true},
           {"idle mandatory", phase::Idle{}, true, false, archive, {QStringLiteral("Güncelle")}, true},
           {"downloading", phase::Downloading{1, 10}, false, false, archive, {QStringLiteral("Durdur")}, false},
           {"preparing", phase::Preparing{}, false, false, archive, {QStringLiteral("Sonra")}, false},
           {"failed", phase::Failed{QStringLiteral("x")}, false, false, archive, {QStringLiteral("Sonra"), QStringLiteral("Yeniden Dene")}, true},
           {"ready", phase::Ready{}, false, false, archive, {QStringLiteral("Sonra"), QStringLiteral("Yeniden Başlat")}, true},
           {"ready live", phase::Ready{}, false, true, archive, {QStringLiteral("Sonra"), QStringLiteral("Yeniden Başlat")}, false},
           {"manual", phase::Manual{}, false, false, archive, {QStringLiteral("Sonra"), QStringLiteral("Arşivi Göster")}, true},
           {"manual package", phase::Manual{}, false, false, HandInstall::downloadPage,
            {QStringLiteral("Sonra"), QStringLiteral("İndirme Sayfasını Aç")}, true},
       }) {
    // The live flag comes from the lab here, not from the rig's liveNow.
    center->setLab(UpdateCenter::Lab{offered(), c.mandatory, c.live});
    center->showForSnapshot(c.phase, std::nullopt, std::nullopt, c.hand);
    // A new panel for each case, so its titles come from the state just set and not from an update
    // of an older panel.
    UpdatePanel panel(offered(), *center);
    EXPECT_EQ(panel.buttonTitles(), c.titles) << c.name;
    const auto primary = updatePrimaryAction(*center);
    // The optional is tested first, since some phases may have no action to ask.
    EXPECT_EQ(primary.has_value() && primary->enabled, c.primaryEnabled) << c.name;
  }
  // A release that needs a newer system: its sentence and a disabled primary.
  Release needy = offered();
  // The rig reports glibc 2.36, which is older than 9.0, so this release cannot run here.
  needy.minimumSystem = QStringLiteral("9.0");
  center->setLab(UpdateCenter::Lab{needy, false, false});
  center->showForSnapshot(phase::Idle{}, std::nullopt, std::nullopt, archive);
  // The action is still present, only disabled, which is why it can be read without a check.
  EXPECT_FALSE(updatePrimaryAction(*center)->enabled);
  EXPECT_EQ(updateStatusLine(*center).text, QStringLiteral("Bu sürüm glibc 9.0 ya da sonrasını istiyor."));
}

// The update-required screen offers what the panel offers: no button while
// the download runs, the status line above it, the package by hand only before.
TEST(UpdateViews, TheGateOffersThePanelsStepAndStatus) {
  CenterRig rig;
  auto center = rig.make();
  // Mandatory, as the screen is shown only for an update that is required.
  center->setLab(UpdateCenter::Lab{offered(), true, false});
  // button says whether the screen has a step to offer, and browser whether it also offers the
  // package as a download in the browser. The latter holds only for the idle phase, before a run
  // has begun.
  struct Case {
    UpdatePhase phase;
    bool button, browser;
  };
  const Case cases[] = {
      {phase::Idle{}, true, true},
      {phase::Downloading{10, 100}, false, false},
      {phase::Preparing{}, false, false},
      {phase::Ready{}, true, false},
      {phase::Failed{QStringLiteral("Olmadı.")}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(describe(c.phase).toStdString());
    center->showForSnapshot(c.phase, std::nullopt, std::nullopt, HandInstall::showArchive);
    const GateUpdateAction action = gateUpdateAction(*center);
    const auto primary = updatePrimaryAction(*center);
    // An empty title is how the action says that there is no button.
    EXPECT_EQ(!action.title.isEmpty(), c.button);
    // The two may differ in whether they offer anything, so titles are compared only when the
    // panel has a primary action.
    if (primary) {
      EXPECT_EQ(action.title, primary->title);
    }
    EXPECT_EQ(action.status, updateStatusLine(*center).text);
    EXPECT_EQ(action.browserDownload.has_value(), c.browser);
  }
  center->showForSnapshot(phase::Idle{}, std::nullopt, std::nullopt, HandInstall::showArchive);
  // The browser is sent to the release's own archive address.
  EXPECT_EQ(gateUpdateAction(*center).browserDownload, QUrl(*offered().url));

  // The screen follows the centre: a download that starts takes its button away.
  AccountSettings settings;
  // The account centre borrows the rig's defaults, so the rig has to outlive it. Background work
  // and watchers are off, which keeps the test to what it triggers itself.
  settings.defaults = rig.defaults.get();
  settings.background = false;
  settings.watchers = false;
  AccountCenter account(settings);
  account.applyGate(gate::UpdateRequired{offered()});
  AccountGateView gate(account, false);
  // Ties the gate to the centre. From here on a change of phase rebuilds the screen without a call
  // from the test.
  followUpdates(gate, *center);
  // Widgets removed with deleteLater remain children until their deletion event is handled. No
  // event loop runs here, so the events are delivered by hand before counting. Otherwise the old
  // buttons would be counted along with the new.
  const auto buttons = [&gate] {
    // The screen's old content goes later.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return gate.findChildren<GateButton*>().size();
  };
  // The count is compared with itself, so other buttons of the same type on the screen do not
  // matter.
  const qsizetype idle = buttons();
  center->showForSnapshot(phase::Downloading{10, 100}, std::nullopt, std::nullopt, HandInstall::showArchive);
  EXPECT_EQ(buttons(), idle - 1);
  EXPECT_TRUE(gate.texts().join('\n').contains(updateStatusLine(*center).text)) << gate.texts().join('\n').toStdString();
}

TEST(UpdateViews, StatusTextsAndSubtitle) {
  CenterRig rig;
  auto center = rig.make();
  center->setLab(UpdateCenter::Lab{offered(), false, true});
  // Ready during a live broadcast, with a note set as well: the sentence about the broadcast is
  // the one shown.
  center->showForSnapshot(phase::Ready{}, InstallPlan{QStringLiteral("/r")}, QStringLiteral("not"), HandInstall::showArchive);
  EXPECT_EQ(updateStatusLine(*center).text, QStringLiteral("Hazır. Yayın bitince yeniden başlatıp kurabilirsin."));
  // With the broadcast over, the note comes through and the line turns into a warning.
  center->setLab(UpdateCenter::Lab{offered(), false, false});
  EXPECT_EQ(updateStatusLine(*center).tone, StatusLine::Tone::warning);
  // A total of 0 gives no share to draw, so the bar sweeps and the text names no number.
  center->showForSnapshot(phase::Downloading{3, 0}, std::nullopt, std::nullopt, HandInstall::showArchive);
  EXPECT_TRUE(updateStatusLine(*center).indeterminate);
  EXPECT_EQ(updateStatusLine(*center).text, QStringLiteral("İndiriliyor…"));
  // On a bar 100 wide the moving piece is 28 wide and starts at -28, just outside the left edge,
  // so it slides in and does not pop up.
  const auto [x0, w] = ThinBar::sweep(100, 0);
  EXPECT_DOUBLE_EQ(x0, -28);
  EXPECT_DOUBLE_EQ(w, 28);
  // Just before the sweep of 1.4 ends, the piece is leaving at the right edge. Moving evenly over
  // the 128 units from -28 to 100, it would stand at 99.872, inside the tolerance of 0.2.
  EXPECT_NEAR(ThinBar::sweep(100, 1.4 * 0.999).first, 100, 0.2);
  // No build, no size and a date that cannot be read: the subtitle drops those parts and keeps the
  // current version.
  Release bare = release(QStringLiteral("0.2.0"));
  bare.date = QStringLiteral("dün");
  EXPECT_EQ(updateSubtitle(bare, QStringLiteral("0.1.0")), QStringLiteral("Şu an 0.1.0"));
  // Only the start is compared. 48,200,000 bytes begin with 48, and what follows depends on how
  // size and date are written.
  EXPECT_TRUE(updateSubtitle(offered(), QStringLiteral("0.1.0")).startsWith(QStringLiteral("Şu an 0.1.0 · 48")));
}

// Uses the offers themselves and no lab, so this covers the path from the service's signal to the
// button.
TEST(UpdateViews, ButtonComesAndGoesWithTheOffer) {
  CenterRig rig;
  auto center = rig.make();
  QWidget host;
  auto* button = new UpdateButton(*center, &host);
  host.show();
  EXPECT_FALSE(button->isVisible());
  rig.offers.latestRelease = offered();
  // Setting the field alone changes nothing on screen. The signal is what makes the centre and its
  // button look again.
  rig.offers.touch();
  EXPECT_TRUE(button->isVisible());
  EXPECT_EQ(button->toolTip(), QStringLiteral("Pellavo 0.2.0 (9) çıktı"));
  // A click opens the panel and also records the version as seen, in the form version (build).
  button->click();
  ASSERT_TRUE(button->panel());
  EXPECT_TRUE(button->panel()->isVisible());
  EXPECT_EQ(center->seen(), QStringLiteral("0.2.0 (9)"));
  rig.offers.latestRelease.reset();
  rig.offers.touch();
  pellavo::test::settleMotions(button);  // it goes with its scale-and-fade
  EXPECT_FALSE(button->isVisible());
  // When the offer goes, its panel must go too. It may be hidden or already deleted, and both are
  // accepted.
  EXPECT_FALSE(button->panel() && button->panel()->isVisible());
}

// Pictures of every state; look at them.
TEST(UpdateViews, WritesPictures) {
  // The application takes ownership of the style. Style and font are set before the first widget
  // is built, so the pictures are drawn with them.
  QApplication::setStyle(new StudioStyle);
  QApplication::setFont(gfx::uiFont(13));
  CenterRig rig;
  auto center = rig.make();
  struct ButtonState { const char* name; UpdatePhase phase; bool mandatory; };
  struct PanelState { const char* name; UpdatePhase phase; bool mandatory, live; HandInstall hand; std::optional<Release> release; };
  Release longNotes = offered();
  // Gives the optional an empty text, so the loop below starts from nothing instead of adding to
  // the short notes of the offer.
  longNotes.notes = QString();
  for (int i = 1; i <= 14; ++i) *longNotes.notes += QStringLiteral("• Değişiklik %1: sahneler, geçişler ve sohbet katmanı için küçük bir düzeltme.\n").arg(i);
  for (Appearance a : {Appearance::dark, Appearance::light}) {
    // The appearance is shared by the whole process, so it is set before the widgets are built and
    // put back after the loop.
    StudioAppearance::shared().setAppearance(a);
    const QString suffix = a == Appearance::dark ? QStringLiteral("-koyu") : QStringLiteral("-acik");
    // 31,000,000 of 48,200,000 bytes is 64.3 percent, so the downloading button shows %64 with its
    // ring partly filled.
    for (const ButtonState& s : std::vector<ButtonState>{{"yeni", phase::Idle{}, false}, {"zorunlu", phase::Idle{}, true},
                                                        {"iniyor", phase::Downloading{31'000'000, 48'200'000}, false},
                                                        {"hazir", phase::Ready{}, false}}) {
      center->setLab(UpdateCenter::Lab{offered(), s.mandatory, false});
      center->showForSnapshot(s.phase, std::nullopt, std::nullopt, HandInstall::showArchive);
      QWidget host;
      host.setPalette(qtPalette(a));
      // The host has to paint its own background from the palette, so that the button is seen on
      // the ground of its appearance.
      host.setAutoFillBackground(true);
      auto* row = new QHBoxLayout(&host);
      row->setContentsMargins(12, 10, 12, 10);
      row->addWidget(new UpdateButton(*center, &host));
      // The state and the suffix make up the name, for example guncelleme-dugme-yeni-koyu.png. A
      // later run writes to the same names.
      const auto written = gfx::writeWindowPng(&host, snapshotDir() + QStringLiteral("/guncelleme-dugme-%1%2.png").arg(QLatin1String(s.name), suffix));
      ASSERT_TRUE(written.ok());
    }
    // The panel states add the live broadcast, the two ways of installing by hand and the long
    // notes to the plain phases. An empty release stands for the usual offer.
    for (const PanelState& s : std::vector<PanelState>{
             {"bos", phase::Idle{}, false, false, HandInstall::showArchive, {}},
             {"iniyor", phase::Downloading{31'000'000, 48'200'000}, false, false, HandInstall::showArchive, {}},
             {"hazirlaniyor", phase::Preparing{}, false, false, HandInstall::showArchive, {}},
             {"hazir", phase::Ready{}, false, false, HandInstall::showArchive, {}},
             {"hazir-yayinda", phase::Ready{}, false, true, HandInstall::showArchive, {}},
             {"zorunlu", phase::Idle{}, true, false, HandInstall::showArchive, {}},
             {"zorunlu-yayinda", phase::Idle{}, true, true, HandInstall::showArchive, {}},
             {"hata", phase::Failed{QStringLiteral("Paketin imzası doğrulanamadı.")}, false, false, HandInstall::showArchive, {}},
             {"elle", phase::Manual{}, false, false, HandInstall::showArchive, {}},
             {"elle-paket", phase::Manual{}, false, false, HandInstall::downloadPage, {}},
             {"uzun-notlar", phase::Idle{}, false, false, HandInstall::showArchive, longNotes},
         }) {
      // The same release goes to the lab and to the panel, so the centre and the view speak of one
      // version.
      const Release shown = s.release.value_or(offered());
      center->setLab(UpdateCenter::Lab{shown, s.mandatory, s.live});
      // The plan names a fixed folder that is only displayed. Nothing is installed there.
      center->showForSnapshot(s.phase, InstallPlan{QStringLiteral("/home/ada/.local/opt/pellavo")}, std::nullopt, s.hand);
      UpdatePanel panel(shown, *center);
      panel.setPalette(qtPalette(a));
      const auto written = gfx::writeWindowPng(&panel, snapshotDir() + QStringLiteral("/guncelleme-panel-%1%2.png").arg(QLatin1String(s.name), suffix));
      ASSERT_TRUE(written.ok());
      // Reads the written file back, so the check covers the picture on disk and not only the
      // widget. Its width must be twice the panel's, which means two pixels for each unit of
      // layout.
      const QImage image(written.value());
      EXPECT_EQ(image.width(), 2 * UpdatePanel::kWidth) << s.name;
    }
  }
  // Back to dark, so that later tests in the same process do not inherit light from the last
  // round.
  StudioAppearance::shared().setAppearance(Appearance::dark);
}

}  // namespace
}  // namespace pellavo::updater::test
