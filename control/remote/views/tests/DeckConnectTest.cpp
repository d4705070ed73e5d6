// The pairing sheet on a real phone server listening on loopback: phones with
// the wrong and the right code drive its phases; pictures of its states.

#include "control/remote/tests/RemoteServerFixture.h"
#include "control/remote/views/DeckConnect.h"
#include "platform/gfx/UiFont.h"
#include "platform/gfx/WindowPng.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioStyle.h"
#include "support/Localized.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QVBoxLayout>

namespace pellavo::test {
namespace {

using Kind = DeckPhase::Kind;

// Each test puts a DeckConnect on the fixture's server and moves it from one of two sides: the
// sheet's own setStep, or the server's news of a phone. News that comes over a socket needs the
// event loop, so those tests wait on phase(), while noteConnecting shows its effect at once.
// Destroying the sheet stands for closing it, and the server's state afterwards depends on who
// switched it on and whether a phone paired. The last test skips the phones and draws fixed demo
// states into PNG files.
class DeckConnectTest : public RemoteServerTest {};

TEST_F(DeckConnectTest, APopoverThatSwitchedTheServerOnShowsARefusalAndSwitchesItOffOnClosing) {
  // Held by pointer so that reset() can close the sheet in mid-test while the server lives on to
  // be asked.
  auto sheet = std::make_unique<DeckConnect>(DeckPlace::popover, *server, DeckFlowStep::get, [] {});
  EXPECT_FALSE(server->enabled());
  // Starting on get leaves the server off; the move to pair is what switches it on, and
  // enabledHere() remembers that this sheet did it.
  sheet->setStep(DeckFlowStep::pair);
  EXPECT_TRUE(server->enabled());
  EXPECT_TRUE(sheet->enabledHere());
  // enabled() answers at once, but the client below needs a port that is already being listened
  // on.
  ASSERT_TRUE(waitUntil([&] { return server->listening(); }));

  // The code is wrong on purpose: encryption is never reached, and this refused try is what brings
  // the sheet to failed.
  PhoneClient stranger(server->port(), QStringLiteral("ZZZZZZZZZZ"));
  EXPECT_FALSE(stranger.waitEncrypted());
  ASSERT_TRUE(waitUntil([&] { return sheet->phase().kind == Kind::failed; }));
  EXPECT_EQ(deckTextKey(sheet->view()), QStringLiteral("failed"));
  // The action stays on pair after a refusal because the server is still on, so the phone can scan
  // again without another step.
  EXPECT_EQ(deckActionKey(sheet->view()), QStringLiteral("pair"));
  // Under "could not connect" the status line waits for a new scan, not
  // green for the phone as if nothing had happened.
  const auto says = [&](const QString& text) {
    // The sheet is never shown here, so isVisible() would be false for its labels; isVisibleTo()
    // asks whether a label would show if the sheet did.
    for (const QLabel* label : sheet->findChildren<QLabel*>())
      if (label->text() == text && label->isVisibleTo(sheet.get())) return true;
    return false;
  };
  ASSERT_TRUE(waitUntil([&] { return says(localized("QR kodu yeniden okutmanı bekliyor")); }));
  // Checked only after the new text has appeared, so it can't pass merely because the sheet had
  // not redrawn yet.
  EXPECT_FALSE(says(localized("Telefon bekleniyor")));
  // The failure holds for 4.5 s and then the sheet waits again.
  ASSERT_TRUE(waitUntil([&] { return sheet->phase().kind == Kind::idle; }));
  ASSERT_TRUE(waitUntil([&] { return says(localized("Telefon bekleniyor")); }));

  // No phone paired, so closing takes back the switch-on made by setStep.
  sheet.reset();
  EXPECT_FALSE(server->enabled());
}

TEST_F(DeckConnectTest, AJoinShowsDoneAndThePopoverClosesItselfWhileAPhoneKeepsTheServerOn) {
  // On before the sheet exists, so this sheet is not the one that switched it on.
  server->setEnabled(true);
  ASSERT_TRUE(waitUntil([&] { return server->listening(); }));
  int closed = 0;
  // The callback only counts; the sheet asks to be closed, and its owner, here the test, destroys
  // it.
  auto sheet = std::make_unique<DeckConnect>(DeckPlace::popover, *server, DeckFlowStep::get, [&] { ++closed; });
  // Keep the phone in scope to the end: letting go of it disconnects it, as the next test does on
  // purpose.
  auto phone = pairedPhone(QStringLiteral("Ayşe'nin iPhone'u"));
  ASSERT_TRUE(waitUntil([&] { return sheet->phase().kind == Kind::done; }));
  EXPECT_EQ(sheet->phase().device, QStringLiteral("Ayşe'nin iPhone'u"));
  // The sheet began on get; the join alone carried it over to pair.
  EXPECT_EQ(sheet->step(), DeckFlowStep::pair);
  ASSERT_TRUE(waitUntil([&] { return closed == 1; }));
  sheet.reset();
  EXPECT_TRUE(server->enabled());
}

TEST_F(DeckConnectTest, APhonePairedFromThePopoverCanComeBackAfterItClosed) {
  auto sheet = std::make_unique<DeckConnect>(DeckPlace::popover, *server, DeckFlowStep::get, [] {});
  sheet->setStep(DeckFlowStep::pair);
  ASSERT_TRUE(waitUntil([&] { return server->listening(); }));
  auto phone = pairedPhone(QStringLiteral("Telefon"));
  ASSERT_TRUE(waitUntil([&] { return sheet->phase().kind == Kind::done; }));
  phone.reset();  // the phone locks its screen
  // Wait for the server to notice the phone leaving, so that the sheet closes with no device
  // connected and only the earlier pairing can keep the server on.
  ASSERT_TRUE(waitUntil([&] { return server->devices().isEmpty(); }));
  sheet.reset();
  // Unlike after the refused stranger in the first test, the popover leaves on what it switched
  // on, or the paired phone would find nothing to return to.
  EXPECT_TRUE(server->enabled());
  ASSERT_TRUE(server->listening());
  auto back = pairedPhone(QStringLiteral("Telefon"));
  EXPECT_EQ(server->devices(), QStringList{QStringLiteral("Telefon")});
}

TEST_F(DeckConnectTest, TheGetStepSpeaksOfAnyPhoneInBothLanguages) {
  // The running language is shared by the whole process, so it is put back at the end; the checks
  // between are EXPECTs, which don't return early past that.
  const QString running = runningLanguage();
  for (const char* language : {"en", "tr"}) {
    forTesting::setRunningLanguage(language);
    for (DeckPlace place : {DeckPlace::popover, DeckPlace::settings}) {
      // Built anew inside both loops so that its labels are made in the language just set.
      DeckConnect sheet(place, *server, DeckFlowStep::get, [] {});
      for (const QLabel* label : sheet.findChildren<QLabel*>())
        for (const char* word : {"iPhone", "iPad", "App Store", "Mac"})
          EXPECT_FALSE(label->text().contains(QLatin1String(word))) << language << ": " << label->text().toStdString();
    }
  }
  forTesting::setRunningLanguage(running);
}

TEST_F(DeckConnectTest, ASheetOpenedOnPairWithTheServerOffWaitsForTheButton) {
  // Being constructed on pair does not switch the server on, whereas setStep(pair) does; text and
  // action both offer the off state instead.
  DeckConnect sheet(DeckPlace::settings, *server, DeckFlowStep::pair, [] {});
  EXPECT_FALSE(server->enabled());
  EXPECT_EQ(deckTextKey(sheet.view()), QStringLiteral("off"));
  EXPECT_EQ(deckActionKey(sheet.view()), QStringLiteral("off"));
}

TEST_F(DeckConnectTest, GoingOnToPairingByItselfSwitchesTheServerOnAsAChoiceWould) {
  for (DeckPlace place : {DeckPlace::popover, DeckPlace::settings}) {
    // The popover pass ends with the server off and the settings pass with it on, so each pass
    // sets its own start.
    server->setEnabled(false);
    auto sheet = std::make_unique<DeckConnect>(place, *server, DeckFlowStep::get, [] {});
    // Stands in for a phone beginning to connect; the sheet reacts within the call, so the checks
    // need no wait.
    server->noteConnecting(true);
    EXPECT_EQ(sheet->phase().kind, Kind::connecting);
    EXPECT_EQ(sheet->step(), DeckFlowStep::pair);
    EXPECT_TRUE(server->enabled());
    // Only the popover takes it back when it closes.
    EXPECT_EQ(sheet->enabledHere(), place == DeckPlace::popover);
    server->noteConnecting(false);
    sheet.reset();
    // After closing, the popover's pass expects false and the settings pass true.
    EXPECT_EQ(server->enabled(), place == DeckPlace::settings);
  }
}

TEST_F(DeckConnectTest, WritesItsStatesInBothAppearances) {
  const QString dir = qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS") ? qEnvironmentVariable("PELLAVO_SNAPSHOTS")
                                                                     : QStringLiteral(PELLAVO_SNAPSHOT_DIR);
  QDir().mkpath(dir);
  QApplication::setStyle(new StudioStyle);
  QApplication::setFont(gfx::uiFont(13));
  server->setEnabled(true);
  ASSERT_TRUE(waitUntil([&] { return server->listening(); }));
  const QDateTime now = QDateTime::currentDateTimeUtc();
  // With the connected iPhone these make three rows: 20 s is under seenText's one-minute limit, 3
  // days is well past it.
  const std::vector<DeckKnown> known = {{QStringLiteral("Ayşe'nin iPad'i"), now.addSecs(-20)},
                                        {QStringLiteral("Eski iPhone"), now.addDays(-3)}};
  struct State {
    const char* name;
    DeckConnect::Demo demo;
    QStringList devices;
    std::vector<DeckKnown> known;
  };
  const State states[] = {
      {"al", {DeckFlowStep::get, {}}, {}, {}},
      {"eslestir", {DeckFlowStep::pair, {}}, {}, {}},
      {"baglaniyor", {DeckFlowStep::pair, {Kind::connecting, {}}}, {}, {}},
      {"baglanamadi", {DeckFlowStep::pair, {Kind::failed, {}}}, {}, {}},
      {"baglandi", {DeckFlowStep::pair, {Kind::done, QStringLiteral("Ayşe'nin iPhone'u")}}, {}, {}},
      {"cihazlar", {DeckFlowStep::pair, {}}, {QStringLiteral("Ayşe'nin iPhone'u")}, known},
  };
  for (Appearance a : {Appearance::dark, Appearance::light}) {
    // Shared by the whole process, hence the return to dark after the loops.
    StudioAppearance::shared().setAppearance(a);
    for (const State& s : states) {
      QWidget frame;
      frame.setAutoFillBackground(true);
      frame.setPalette(qtPalette(a));
      QPalette ground = frame.palette();
      ground.setColor(QPalette::Window, Palette::raised.in(a));
      frame.setPalette(ground);
      auto* layout = new QVBoxLayout(&frame);
      layout->setContentsMargins(18, 18, 18, 18);
      // The layout hands the sheet to frame, which deletes it at the end of each pass.
      layout->addWidget(new DeckConnect(DeckPlace::settings, *server, s.demo.step, [] {}, s.demo, s.devices, s.known));
      frame.resize(640, 210);
      frame.show();
      // Lets the layout and pending events run before the picture is taken.
      QApplication::processEvents();
      // The state "al" in dark gives deck-al-koyu.png, and its popover deck-popover-al-koyu.png;
      // six settings and five popover pictures for each appearance make 22.
      const QString path = dir + QStringLiteral("/deck-%1-%2.png").arg(QLatin1String(s.name),
                                                                        a == Appearance::dark ? QStringLiteral("koyu")
                                                                                              : QStringLiteral("acik"));
      const auto written = gfx::writeWidgetPng(&frame, path);
      ASSERT_TRUE(written.ok()) << written.failure().message.toStdString();
      if (!s.devices.isEmpty()) continue;  // the popover never lists devices
      DeckConnect popover(DeckPlace::popover, *server, s.demo.step, [] {}, s.demo);
      popover.setAutoFillBackground(true);
      QPalette raised = qtPalette(a);
      raised.setColor(QPalette::Window, Palette::raised.in(a));
      popover.setPalette(raised);
      popover.show();
      QApplication::processEvents();
      QString popoverPath = path;
      popoverPath.replace(QStringLiteral("/deck-"), QStringLiteral("/deck-popover-"));
      ASSERT_TRUE(gfx::writeWidgetPng(&popover, popoverPath).ok());
    }
  }
  StudioAppearance::shared().setAppearance(Appearance::dark);
}

}  // namespace
}  // namespace pellavo::test
