/*
 * Produces pictures of the phone pairing sheet, as a batch of stills in both appearances or as
 * timed frames of a real window playing a script. The environment decides which one runs. Either
 * way a throwaway server is built first, and the sheets are constructed on it. Stills take their
 * state from a Demo value and go through hostedPNG, whereas the live sheet follows events noted on
 * the server while UpdateLab pumps the event loop. The server has to outlive the windows whose
 * sheets refer to it.
 */
#include "app/labs/DeckLab.h"

#include "diagnostics/labs/windows/LabWindowTools.h"

#include "app/settings/SettingsBlocks.h"
#include "control/remote/RemoteServer.h"
#include "control/remote/views/DeckConnect.h"
#include "net/advertise/ServiceAdvertiser.h"
#include "platform/keychain/Keychain.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"
#include "support/Defaults.h"
#include "support/Localized.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>
#include <vector>

namespace pellavo {

namespace {

// The code the lab's pictures carry: never the user's own.
const QString kDeckLabCode = QStringLiteral("DECKDEMX42");
// The sample phone's name, as the interface language would show a phone's own.
QString deckLabPhone() { return localized("Yayıncının iPhone'u"); }

// The lab's server announces nothing and binds the loopback address only.
class DeckLabAdvertiser final : public net::ServiceAdvertiser {
 public:
  // The callback is dropped without being called, so no advertised name is ever reported back.
  void advertise(const QString&, const QString&, uint16_t, std::function<void(const QString&)>) override {}
  void withdraw() override {}
};

// A phone server over settings of its own in a folder that goes with the lab,
// with the demonstration code in a keychain that stays in memory: the user's
// code, remembered phones and choices are neither read nor changed.
struct DeckLabServer {
  // The declaration order matters: the server is built from the settings and must be destroyed
  // before them, and the settings file lives in the folder, which is removed last.
  QTemporaryDir folder;
  std::unique_ptr<Defaults> defaults;
  std::unique_ptr<RemoteServer> server;

  // The keychain is switched to memory before the code is written, and the code is there before
  // the server is constructed. Address and advertiser follow at once, ahead of any setEnabled
  // call.
  DeckLabServer() {
    keychainKeepInMemory();
    keychainWrite(kDeckLabCode, QStringLiteral("remote.code"));
    defaults = std::make_unique<Defaults>(folder.filePath(QStringLiteral("defaults.json")), QStringList());
    server = std::make_unique<RemoteServer>(nullptr, *defaults);
    server->listenAddress = QHostAddress::LocalHost;
    server->setAdvertiser(std::make_unique<DeckLabAdvertiser>());
  }
};

// Input for one still: name becomes the middle of the file name, as in pencere-indir-koyu.png,
// while step and phase are copied into the sheet's Demo.
struct DeckLabState {
  const char* name;
  DeckFlowStep step;
  DeckPhase phase;
};

// Built when drawn, after the interface language is fixed.
std::vector<DeckLabState> deckLabStates() {
  return {
      {"indir", DeckFlowStep::get, {}},
      {"eslestir", DeckFlowStep::pair, {}},
      {"baglaniyor", DeckFlowStep::pair, {DeckPhase::Kind::connecting, {}}},
      {"baglandi", DeckFlowStep::pair, {DeckPhase::Kind::done, deckLabPhone()}},
      {"olmadi", DeckFlowStep::pair, {DeckPhase::Kind::failed, {}}},
  };
}

QColor popoverGround(bool dark) {
  const float level = dark ? 0.17f : 0.97f;
  return QColor::fromRgbF(level, level, level);
}

// A window whose ground is one colour on every edge round its content.
QWidget* deckLabWindow(QWidget* content, const QColor& ground, int inset, Appearance appearance) {
  // Created without a parent, so it must be deleted explicitly. The layout makes the content its
  // child, and deleting the window deletes the content too.
  auto* window = new QWidget;
  window->setAttribute(Qt::WA_DontShowOnScreen);
  window->setGeometry(-4000, -4000, 400, 600);
  QPalette palette = qtPalette(appearance);
  palette.setColor(QPalette::Window, ground);
  window->setPalette(palette);
  window->setAutoFillBackground(true);
  auto* column = new QVBoxLayout(window);
  column->setContentsMargins(inset, inset, inset, inset);
  column->setSpacing(0);
  // The content keeps its own height at the top, and the stretch takes up whatever height is left
  // over.
  column->addWidget(content, 0, Qt::AlignTop);
  column->addStretch(1);
  return window;
}

// The live run: one real window, the scripted server events, and the
// window's frames taken as fast as they come while the script plays.
int deckLabLive(const QString& folder, bool settings, bool light) {
  UpdateLab::prepareLabRun();
  DeckLabServer lab;
  RemoteServer& server = *lab.server;
  const Appearance a = light ? Appearance::light : Appearance::dark;
  StudioAppearance::shared().setAppearance(a);
  QWidget* window = nullptr;
  DeckConnect* sheet = nullptr;  // the popover's, which the script moves to its pairing step
  if (settings) {
    // A server that is enabled or has been paired before opens the card on the pairing step;
    // otherwise it opens on the get step.
    const DeckFlowStep first = server.everPaired() || server.enabled() ? DeckFlowStep::pair : DeckFlowStep::get;
    auto* card = new SettingsCard;
    card->addRow(new DeckConnect(DeckPlace::settings, server, first, [] {}));
    window = deckLabWindow(card, Palette::window.in(a), 22, a);
    window->resize(704, 250);
  } else {
    sheet = new DeckConnect(DeckPlace::popover, server, DeckFlowStep::get, [] {
      std::fputs("kapandı\n", stdout);
    });
    window = deckLabWindow(sheet, popoverGround(!light), 0, a);
    window->resize(320, 470);
  }
  // Undoes the attribute set by deckLabWindow. It has to happen before show(), or no window would
  // appear on the screen.
  window->setAttribute(Qt::WA_DontShowOnScreen, false);
  window->setWindowTitle(QStringLiteral("Pellavo Deck"));
  window->move(160, 200);
  window->show();
  window->raise();
  window->activateWindow();
  UpdateLab::pumpEvents(0.8);

  // Created after the 0.8 s of events above, so the capture does not begin with the window still
  // being opened.
  UpdateLab::TimedFrames frames(window, folder);

  // The wait is spent before the action runs, so what an action changes stays in view for the
  // length of the following step's wait.
  struct Step {
    double wait;
    std::function<void()> then;
  };
  const auto connecting = [&server](bool on) { return [&server, on] { server.noteConnecting(on); }; };
  // Joining and leaving both ask deckLabPhone() for the name, so the phone that leaves is the one
  // that joined.
  const auto joins = [&server] { server.noteJoin(deckLabPhone()); };
  std::vector<Step> script;
  if (settings) {
    script = {{0.6, connecting(true)},
              {0.25, connecting(false)},
              {2.4, connecting(true)},
              {0.15, [&server] { server.noteRefusal(); }},
              {2.6, connecting(true)},
              {0.3, joins},
              {5, [&server] { server.noteLeave(deckLabPhone()); }},
              {2, connecting(true)},
              {0.3, joins},
              {2, [] {}}};
  } else {
    // The popover opens on the get step, so it is moved to pairing before a connection is noted.
    // The waits total 7.5 s, the last 3.2 s of them showing the joined phone. Only this script
    // uses sheet, which is null in settings mode.
    script = {{1.2, [sheet] { sheet->setStep(DeckFlowStep::pair); }},
              {1.6, connecting(true)},
              {1.5, joins},
              {3.2, [] {}}};
  }
  for (const Step& step : script) {
    UpdateLab::pumpEvents(step.wait);
    step.then();
  }
  const int written = frames.stop();
  std::fputs(QStringLiteral("kareler: %1\n").arg(written).toUtf8().constData(), stdout);
  // Deleted after the capture has stopped and while lab still exists, since the frames are taken
  // from this window and its sheet refers to the server.
  delete window;
  return 0;
}

}  // namespace

bool UpdateLab::deckPopoverPNG(const QString& name, DeckConnect* sheet, bool dark, const QColor& ground, const QString& folder) {
  const Appearance a = dark ? Appearance::dark : Appearance::light;
  return hostedPNG(name, deckLabWindow(sheet, ground, 0, a), folder, 4, 0.3);
}

// The fixed card width plus the inset on both sides gives 660 + 44 = 704, matching the live
// settings window.
bool UpdateLab::deckSettingsPNG(const QString& name, DeckConnect* sheet, bool dark, const QColor& ground, const QString& folder) {
  const Appearance a = dark ? Appearance::dark : Appearance::light;
  auto* card = new SettingsCard;
  card->addRow(sheet);
  card->setFixedWidth(660);
  return hostedPNG(name, deckLabWindow(card, ground, 22, a), folder, 4, 0.3);
}

bool deckLabLiveInSettings(const QString& value) { return value == QLatin1String("settings"); }

// With every write successful the result is 22: for each of the two appearances, 5 popovers, 4
// settings cards and 2 cards with phones. A failure counts as 0.
int UpdateLab::deckLab(const QString& folder) {
  prepareLabRun();
  DeckLabServer lab;
  RemoteServer& server = *lab.server;
  // Pairing is on in the pictures, and nothing listens.
  server.setEnabled(true);
  server.stopListening();
  int written = 0;
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const std::vector<DeckLabState> states = deckLabStates();
  for (bool dark : {true, false}) {
    // Set before this round's sheets are constructed; the ground colours and the dark flag below
    // are chosen from the same value and must stay in step with it.
    StudioAppearance::shared().setAppearance(dark ? Appearance::dark : Appearance::light);
    const QString look = dark ? QStringLiteral("koyu") : QStringLiteral("acik");
    const QColor ground = Palette::window.in(dark ? Appearance::dark : Appearance::light);
    for (const DeckLabState& state : states) {
      const DeckConnect::Demo demo{state.step, state.phase};
      const QString name = QLatin1String(state.name) + QLatin1Char('-') + look;
      written += deckPopoverPNG(QStringLiteral("pencere-") + name,
                                new DeckConnect(DeckPlace::popover, server, state.step, [] {}, demo), dark,
                                popoverGround(dark), folder);
    }
    for (const DeckLabState& state : states) {
      // The failed state is drawn in the popover only, so the settings cards number one fewer.
      if (state.phase.kind == DeckPhase::Kind::failed) continue;
      const DeckConnect::Demo demo{state.step, state.phase};
      const QString name = QLatin1String(state.name) + QLatin1Char('-') + look;
      written += deckSettingsPNG(QStringLiteral("ayarlar-") + name,
                                 new DeckConnect(DeckPlace::settings, server, state.step, [] {}, demo), dark, ground, folder);
    }
    // Shared by two cards that differ only in their phones: the first passes one name in the list,
    // the second an empty list and two known phones.
    const DeckConnect::Demo waiting{DeckFlowStep::pair, {}};
    written += deckSettingsPNG(QStringLiteral("ayarlar-bagli-") + look,
                               new DeckConnect(DeckPlace::settings, server, DeckFlowStep::pair, [] {}, waiting,
                                               QStringList{QStringLiteral("iPhone")}),
                               dark, ground, folder);
    // 420 s is 7 minutes and 172800 s is 2 days, both counted back from the single time read
    // before the loop.
    const std::vector<DeckKnown> known = {{QStringLiteral("iPhone"), now.addSecs(-420)},
                                          {QStringLiteral("iPad"), now.addSecs(-172800)}};
    written += deckSettingsPNG(QStringLiteral("ayarlar-kapali-") + look,
                               new DeckConnect(DeckPlace::settings, server, DeckFlowStep::pair, [] {}, waiting,
                                               QStringList(), known),
                               dark, ground, folder);
  }
  return written;
}

int UpdateLab::deckLabRun(const QString& folder) {
  // Only the variable's presence is tested, so an empty value also selects the live run, in its
  // popover form.
  if (qEnvironmentVariableIsSet("PELLAVO_DECKLAB_LIVE"))
    return deckLabLive(folder, deckLabLiveInSettings(qEnvironmentVariable("PELLAVO_DECKLAB_LIVE")),
                       qEnvironmentVariableIsSet("PELLAVO_DECKLAB_LIGHT"));
  deckLab(folder);
  return 0;
}

}  // namespace pellavo
