/*
 * Renders the phone pairing sheet for pictures, either as still PNGs or as one live window
 * captured through a scripted pairing. The command line turns the lab on and the environment
 * chooses between the two. Both modes build a private server first and give it to the sheets they
 * create. A still is fixed by a Demo value, while the live sheet is driven by events noted on the
 * server. Appearance is set before a sheet is made, and a window is deleted before the server its
 * sheet refers to.
 */
#include "app/lab/DeckLab.h"

#include "app/settings/SettingsBlocks.h"
#include "control/remote/RemoteServer.h"
#include "control/remote/views/DeckConnect.h"
#include "net/advertise/ServiceAdvertiser.h"
#include "platform/gfx/UiFont.h"
#include "platform/gfx/WindowPng.h"
#include "platform/keychain/Keychain.h"
#include "studio/look/Appearance.h"
#include "studio/look/Palette.h"
#include "studio/look/StudioStyle.h"
#include "support/Defaults.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>

namespace pellavo {

namespace {

// The code the lab's pictures carry: never the user's own.
const QString kDeckLabCode = QStringLiteral("DECKDEMX42");
const QString kDeckLabPhone = QStringLiteral("Yayıncının iPhone'u");

// The lab's server announces nothing and binds the loopback address only.
class DeckLabAdvertiser final : public net::ServiceAdvertiser {
 public:
  void advertise(const QString&, const QString&, uint16_t, std::function<void(const QString&)>) override {}
  void withdraw() override {}
};

// A phone server over settings of its own in a folder that goes with the lab,
// with the demonstration code in a keychain that stays in memory: the user's
// code, remembered phones and choices are neither read nor changed.
struct DeckLabServer {
  // Members are destroyed in reverse order: the server first, while the settings it points to
  // still exist, then the settings, and last the folder with its files. Keep this order.
  QTemporaryDir folder;
  std::unique_ptr<Defaults> defaults;
  std::unique_ptr<RemoteServer> server;

  // Memory mode comes first, so the write after it cannot land in the user's keychain. The code is
  // stored before the server is constructed, and the address and advertiser are set before a
  // caller can enable it.
  DeckLabServer() {
    keychainKeepInMemory();
    keychainWrite(kDeckLabCode, QStringLiteral("remote.code"));
    defaults = std::make_unique<Defaults>(folder.filePath(QStringLiteral("defaults.json")), QStringList());
    server = std::make_unique<RemoteServer>(nullptr, defaults.get());
    server->listenAddress = QHostAddress::LocalHost;
    server->setAdvertiser(std::make_unique<DeckLabAdvertiser>());
  }
};

struct DeckLabState {
  const char* name;
  DeckFlowStep step;
  DeckPhase phase;
};

// Reads kDeckLabPhone during its own initialisation, so it has to stay below that constant:
// objects at namespace scope in one file are initialised in the order of their definitions.
const DeckLabState kDeckLabStates[] = {
    {"indir", DeckFlowStep::get, {}},
    {"eslestir", DeckFlowStep::pair, {}},
    {"baglaniyor", DeckFlowStep::pair, {DeckPhase::Kind::connecting, {}}},
    {"baglandi", DeckFlowStep::pair, {DeckPhase::Kind::done, kDeckLabPhone}},
    {"olmadi", DeckFlowStep::pair, {DeckPhase::Kind::failed, {}}},
};

QColor popoverGround(bool dark) {
  const float level = dark ? 0.17f : 0.97f;
  return QColor::fromRgbF(level, level, level);
}

// A window whose ground is one colour on every edge round its content.
QWidget* deckLabWindow(QWidget* content, const QColor& ground, int inset, Appearance appearance) {
  auto* window = new QWidget;
  // Lets show() polish and lay out the widgets without a window appearing on the screen. The live
  // run clears it again.
  window->setAttribute(Qt::WA_DontShowOnScreen);
  QPalette palette = qtPalette(appearance);
  palette.setColor(QPalette::Window, ground);
  window->setPalette(palette);
  window->setAutoFillBackground(true);
  auto* column = new QVBoxLayout(window);
  column->setContentsMargins(inset, inset, inset, inset);
  column->setSpacing(0);
  // Top alignment and the stretch below it keep the content at its own height, so a taller window
  // gains ground at the bottom.
  column->addWidget(content, 0, Qt::AlignTop);
  column->addStretch(1);
  return window;
}

// The window sized to its content four times over, with the events of 0.3 s
// after each, then written; the "yazıldı" line comes from the writer.
bool deckLabPng(const QString& name, QWidget* window, const QString& folder) {
  window->setGeometry(-4000, -4000, 400, 600);
  // Showing the window and handling its events can change the size hint, so the size is taken
  // again on each pass. One picture therefore spends at least 4 times 0.3 s, or 1.2 s, here.
  for (int pass = 0; pass < 4; ++pass) {
    if (QLayout* layout = window->layout()) layout->activate();
    window->resize(window->sizeHint().expandedTo(window->minimumSizeHint()));
    if (pass == 0) window->show();
    labPumpEvents(0.3);
  }
  const auto written = gfx::writeWindowPng(window, QDir(folder).filePath(name + QStringLiteral(".png")));
  if (!written) std::fputs(("çizilemedi: " + name + QLatin1Char('\n')).toUtf8().constData(), stdout);
  // Gone at once: the sheet in it must not outlive the lab's server.
  delete window;
  return written.ok();
}

bool deckPopoverPng(const QString& name, DeckConnect* sheet, bool dark, const QString& folder) {
  const Appearance a = dark ? Appearance::dark : Appearance::light;
  return deckLabPng(name, deckLabWindow(sheet, popoverGround(dark), 0, a), folder);
}

// The card is 660 wide with 22 on either side, so the window comes to 704, the same width the live
// run gives its settings window.
bool deckSettingsPng(const QString& name, DeckConnect* sheet, bool dark, const QString& folder) {
  const Appearance a = dark ? Appearance::dark : Appearance::light;
  auto* card = new SettingsCard;
  card->addRow(sheet);
  card->setFixedWidth(660);
  return deckLabPng(name, deckLabWindow(card, Palette::window.in(a), 22, a), folder);
}

void prepareDeckLab() {
  if (!qobject_cast<StudioStyle*>(QApplication::style())) QApplication::setStyle(new StudioStyle);
  QApplication::setFont(gfx::uiFont(13));
  std::setvbuf(stdout, nullptr, _IONBF, 0);
}

// The live run: one real window, the scripted server events, and a frame
// written every 33 ms between the script's steps.
int deckLabLive(const QString& folder, bool settings, bool light) {
  prepareDeckLab();
  DeckLabServer lab;
  RemoteServer& server = *lab.server;
  const Appearance a = light ? Appearance::light : Appearance::dark;
  StudioAppearance::shared().setAppearance(a);
  QWidget* window = nullptr;
  if (settings) {
    const DeckFlowStep first = server.everPaired() || server.enabled() ? DeckFlowStep::pair : DeckFlowStep::get;
    auto* card = new SettingsCard;
    card->addRow(new DeckConnect(DeckPlace::settings, server, first, [] {}));
    window = deckLabWindow(card, Palette::window.in(a), 22, a);
    window->resize(704, 250);
  } else {
    auto* sheet = new DeckConnect(DeckPlace::popover, server, DeckFlowStep::get, [] {
      std::fputs("kapandı\n", stdout);
    });
    window = deckLabWindow(sheet, popoverGround(!light), 0, a);
    window->resize(320, 470);
  }
  window->setAttribute(Qt::WA_DontShowOnScreen, false);
  window->setWindowTitle(QStringLiteral("Pellavo Deck"));
  window->move(160, 200);
  window->show();
  window->raise();
  window->activateWindow();
  labPumpEvents(0.8);

  QElapsedTimer clock;
  clock.start();
  int frame = 0;
  QTimer capture;
  // About 30 frames a second at best. Ticks missed during a slow write are not made up, so the
  // elapsed time in each file name, not the index, tells the real spacing.
  capture.setInterval(33);
  QObject::connect(&capture, &QTimer::timeout, window, [&] {
    // Written without a line: the frames are many.
    (void)gfx::writeWidgetPng(window, QDir(folder).filePath(labFrameName(frame++, clock.elapsed())));
  });
  capture.start();

  struct Step {
    double wait;
    std::function<void()> then;
  };
  // Builds an action instead of performing it: connecting(true) in the script only returns a
  // closure, and the server is told when that step is reached.
  const auto connecting = [&server](bool on) { return [&server, on] { server.noteConnecting(on); }; };
  const auto joins = [&server] { server.noteJoin(kDeckLabPhone); };
  std::vector<Step> script;
  if (settings) {
    // One attempt drops after 0.25 s, one is refused after 0.15 s, and one joins, leaves 5 s later
    // and joins again. The waits add up to 15.6 s; the empty last step holds the final state for 2
    // s.
    script = {{0.6, connecting(true)},
              {0.25, connecting(false)},
              {2.4, connecting(true)},
              {0.15, [&server] { server.noteRefusal(); }},
              {2.6, connecting(true)},
              {0.3, joins},
              {5, [&server] { server.noteLeave(kDeckLabPhone); }},
              {2, connecting(true)},
              {0.3, joins},
              {2, [] {}}};
  } else {
    script = {{1.2, [] { DeckLabDriver::shared().setStep(DeckFlowStep::pair); }},
              {1.6, connecting(true)},
              {1.5, joins},
              {3.2, [] {}}};
  }
  // Each wait comes before its action and runs the event loop instead of sleeping, because the
  // capture timer and the repaints need their events delivered.
  for (const Step& step : script) {
    labPumpEvents(step.wait);
    step.then();
  }
  capture.stop();
  std::fputs(QStringLiteral("kareler: %1\n").arg(frame).toUtf8().constData(), stdout);
  delete window;
  return 0;
}

}  // namespace

void labPumpEvents(double seconds) {
  if (seconds <= 0) return;
  QElapsedTimer clock;
  clock.start();
  const qint64 until = qint64(seconds * 1000);
  while (clock.elapsed() < until) {
    const int left = int(until - clock.elapsed());
    QEventLoop loop;
    // Runs in slices of at most 50 ms, so 120 ms is spent as roughly 50, 50 and 20. The floor of 1
    // covers the clock reaching the end between the loop's test and the subtraction above.
    QTimer::singleShot(std::max(1, std::min(50, left)), &loop, &QEventLoop::quit);
    loop.exec();
  }
}

// Index 7 at 231 ms gives kare-007-00231.png. The widths are minimums: index 1000 is written in
// full, and from there on names no longer sort in capture order.
QString labFrameName(int index, qint64 milliseconds) {
  return QStringLiteral("kare-%1-%2.png").arg(index, 3, 10, QLatin1Char('0')).arg(milliseconds, 5, 10, QLatin1Char('0'));
}

bool deckLabLiveInSettings(const QString& value) { return value == QLatin1String("settings"); }

// Each appearance yields 5 popovers, 4 settings cards without the failed state, and 2 cards with
// phones, so the result is 22 when every write succeeds. A failed write adds 0.
int deckLab(const QString& folder) {
  prepareDeckLab();
  DeckLabServer lab;
  RemoteServer& server = *lab.server;
  // Pairing is on in the pictures, and nothing listens.
  server.setEnabled(true);
  server.stopListening();
  int written = 0;
  const QDateTime now = QDateTime::currentDateTimeUtc();
  for (bool dark : {true, false}) {
    // This setting is shared, so it changes before the round's sheets are created and has to agree
    // with the dark flag that picks each window's palette.
    StudioAppearance::shared().setAppearance(dark ? Appearance::dark : Appearance::light);
    const QString look = dark ? QStringLiteral("koyu") : QStringLiteral("acik");
    for (const DeckLabState& state : kDeckLabStates) {
      const DeckConnect::Demo demo{state.step, state.phase};
      const QString name = QLatin1String(state.name) + QLatin1Char('-') + look;
      written += deckPopoverPng(QStringLiteral("pencere-") + name,
                                new DeckConnect(DeckPlace::popover, server, state.step, [] {}, demo), dark, folder);
    }
    for (const DeckLabState& state : kDeckLabStates) {
      if (state.phase.kind == DeckPhase::Kind::failed) continue;
      const DeckConnect::Demo demo{state.step, state.phase};
      const QString name = QLatin1String(state.name) + QLatin1Char('-') + look;
      written += deckSettingsPng(QStringLiteral("ayarlar-") + name,
                                 new DeckConnect(DeckPlace::settings, server, state.step, [] {}, demo), dark, folder);
    }
    const DeckConnect::Demo waiting{DeckFlowStep::pair, {}};
    written += deckSettingsPng(QStringLiteral("ayarlar-bagli-") + look,
                               new DeckConnect(DeckPlace::settings, server, DeckFlowStep::pair, [] {}, waiting,
                                               QStringList{QStringLiteral("iPhone")}),
                               dark, folder);
    // The times lie 7 minutes and 2 days before now, which is read once so that both appearances
    // use the same moments.
    const std::vector<DeckKnown> known = {{QStringLiteral("iPhone"), now.addSecs(-420)},
                                          {QStringLiteral("iPad"), now.addSecs(-172800)}};
    written += deckSettingsPng(QStringLiteral("ayarlar-kapali-") + look,
                               new DeckConnect(DeckPlace::settings, server, DeckFlowStep::pair, [] {}, waiting,
                                               QStringList(), known),
                               dark, folder);
  }
  return written;
}

std::optional<int> updateLabFlags(const CommandLine& line) {
  const QStringList& args = line.arguments();
  const qsizetype at = args.indexOf(QStringLiteral("--decklab"));
  if (at < 0 || at + 1 >= args.size()) return std::nullopt;
  const QString folder = args.at(at + 1);
  (void)QDir().mkpath(folder);
  // Being set is enough: an empty value still starts the live run, with the popover.
  if (qEnvironmentVariableIsSet("PELLAVO_DECKLAB_LIVE"))
    return deckLabLive(folder, deckLabLiveInSettings(qEnvironmentVariable("PELLAVO_DECKLAB_LIVE")),
                       qEnvironmentVariableIsSet("PELLAVO_DECKLAB_LIGHT"));
  deckLab(folder);
  return 0;
}

}  // namespace pellavo
