/*
 * Checks what the application does from its command line to a running main window, mostly by
 * comparing journals that fake parts write into. RecordedStart drives PellavoApp through its early
 * steps, where a step that returns a status ends the start. RootFixture shows a main window over a
 * FakeWorld, whose start task goes on only after endFilm() sends the film's signal. Later tests
 * change the account gate, review requests and crash state under that window. The last one runs
 * the real program and reads its output.
 */
#include "app/shell/AppIdentity.h"
#include "app/shell/AppWindows.h"
#include "app/shell/PellavoApp.h"
#include "app/shell/RootView.h"
#include "app/shell/tests/Fakes.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "test/support/HarnessEnvironment.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace pellavo;
using pellavo::test::contains;
using pellavo::test::FakeWorld;
using pellavo::test::Journal;

namespace {

// Start-up parts whose every step only writes its name down.
struct RecordedStart {
  // The callbacks from parts() write here through a captured this, so a RecordedStart must stay in
  // place and outlive the app built from it.
  Journal journal;
  int switchersMade = 0;
  bool filmOn = true;
  bool handOff = false;
  QTemporaryDir dir;
  // Declared after dir because its path is taken from it.
  Defaults defaults{dir.path() + QStringLiteral("/defaults.json"), {}};

  AppParts parts() {
    AppParts p;
    p.defaults = &defaults;
    p.applyLanguage = [this] { journal.push_back("language"); };
    // A status ends the start with that exit code, while nullopt lets the next step run. The name
    // is written down first, so the journal also shows the step that ended it.
    p.crashCommandLine = [this](const CommandLine& line) -> std::optional<int> {
      journal.push_back("crash");
      if (line.has(QStringLiteral("--crashscan")) || line.value(QStringLiteral("--crashsend"))) return 0;
      return std::nullopt;
    };
    p.modes = [this](const CommandLine& line) -> std::optional<int> {
      journal.push_back("modes");
      // 3 differs from the 0 of the crash and hand-off steps, so the status tells which step ended
      // the start.
      if (line.hasModeFlag()) return 3;
      return std::nullopt;
    };
    p.singleInstance = [this](const CommandLine&) -> std::optional<int> {
      journal.push_back("single");
      if (handOff) return 0;
      return std::nullopt;
    };
    p.launchFilmEnabled = [this] {
      // Records the question itself: with the film off the journal still ends in "film?", just
      // without "sound".
      journal.push_back("film?");
      return filmOn;
    };
    p.prepareLaunchSound = [this] { journal.push_back("sound"); };
    p.makeSwitcher = [this] {
      // Counted and not journalled, so the tests can check how many were made apart from the order
      // of the steps.
      ++switchersMade;
      return std::make_unique<SwitcherModel>();
    };
    p.defaults = &defaults;
    return p;
  }
};

}  // namespace

TEST(StartUp, StepsRunInOrderAndModesEndTheProcessBeforeAnySwitcher) {
  struct Case {
    QStringList args;
    bool filmOn;
    bool handOff;
    Journal expected;
    std::optional<int> status;
  };
  // In the third row both flags are present, but the crash step sees --crashscan and returns 0.
  // The start ends there, so "modes" never gets into the journal even though --livetest is a mode
  // flag.
  const Case cases[] = {
      {{}, true, false, {"language", "crash", "modes", "single", "film?", "sound"}, std::nullopt},
      {{}, false, false, {"language", "crash", "modes", "single", "film?"}, std::nullopt},
      // The crash listing wins over every other mode flag.
      {{"--livetest", "x", "--crashscan"}, true, false, {"language", "crash"}, 0},
      {{"--crashsend", "https://example.invalid", "--kitcheck"}, true, false, {"language", "crash"}, 0},
      {{"--livetest", "rtmp://127.0.0.1/live"}, true, false, {"language", "crash", "modes"}, 3},
      // A running studio took the addresses: no launch sound, no windows.
      {{"pellavo://review/x"}, true, true, {"language", "crash", "modes", "single"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    RecordedStart recorded;
    recorded.filmOn = c.filmOn;
    recorded.handOff = c.handOff;
    PellavoApp app(recorded.parts());
    EXPECT_EQ(app.start(CommandLine(c.args)), c.status);
    EXPECT_EQ(recorded.journal, c.expected);
    EXPECT_EQ(recorded.switchersMade, 0);
    // Even a start that runs through to the end makes no window; that is left to showMainWindow().
    EXPECT_EQ(app.mainWindow(), nullptr);
  }
}

TEST(StartUp, SwitcherComesWithTheMainWindowOnly) {
  RecordedStart recorded;
  // Gets one entry per call of the hook, so comparing it with a single false checks both the
  // number of calls and the moment.
  std::vector<bool> hookSawVisible;
  AppParts parts = recorded.parts();
  parts.mainWindowWillShow = [&](QWidget& w) { hookSawVisible.push_back(w.isVisible()); };
  PellavoApp app(parts);
  ASSERT_FALSE(app.start(CommandLine({})).has_value());
  EXPECT_EQ(recorded.switchersMade, 0);
  MainWindow& window = app.showMainWindow();
  EXPECT_EQ(recorded.switchersMade, 1);
  EXPECT_TRUE(window.isVisible());
  app.opener().open(QStringLiteral("editor"));
  app.showMainWindow();
  EXPECT_EQ(recorded.switchersMade, 1);  // the editor and a second show share the one Switcher
  EXPECT_EQ(hookSawVisible, std::vector<bool>{false}) << "the film's hook gets the window once, before it shows";
}

TEST(StartUp, StreamPlansStartBeforeTheWindowsWithTheirDemoOnlyForASnapshot) {
  for (const bool demo : {false, true}) {
    RecordedStart recorded;
    // Both overrides write into the shared journal, which makes their order visible next to the
    // other steps.
    struct Plans : StreamPlansModel {
      Journal* j;
      void loadDemo() override { j->push_back("plans.demo"); }
      void start() override { j->push_back("plans.start"); }
    } plans;
    plans.j = &recorded.journal;
    AppParts parts = recorded.parts();
    parts.neighbours.plans = &plans;
    PellavoApp app(parts);
    QHash<QString, QString> options;
    // Only the key is set here; the option carries no text.
    if (demo) options.insert(QStringLiteral("plandemo"), QString());
    app.willFinishLaunching(options);
    // The demo has to be loaded before the start, and without the option it must not be loaded at
    // all.
    const Journal expected = demo ? Journal{"plans.demo", "plans.start"} : Journal{"plans.start"};
    EXPECT_EQ(recorded.journal, expected);
    EXPECT_EQ(recorded.switchersMade, 0);
  }
}

TEST(StartUp, IdentityIsFixedAtBuildTime) {
  // A lower-case word followed by at least two dotted parts: "a.b.C1" matches, "a.b" does not.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[a-z]+(\\.[a-zA-Z0-9]+){2,}$")).match(appId()).hasMatch()) << appId().toStdString();
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$")).match(appVersion()).hasMatch());
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+$")).match(appBuild()).hasMatch());
}

namespace {

// A root view inside a main window, over recording fakes.
struct RootFixture {
  // The order of the members matters: the opener is built from world, contents and defaults, and
  // the window uses the opener, so each must come after what it refers to.
  FakeWorld world;
  WindowContents contents;
  QTemporaryDir dir;
  Defaults defaults{dir.path() + QStringLiteral("/d.json"), {}};
  WindowOpener opener{world.sw, contents, QLocale(QStringLiteral("tr_TR")), defaults};
  std::unique_ptr<MainWindow> window;

  // The window goes first, while the world, contents and opener it was given still exist.
  ~RootFixture() { window.reset(); }
  void show() {
    // Built here and not with the fixture, so a test can set up the fakes before the window first
    // reads them.
    window = std::make_unique<MainWindow>(world.sw, world.neighbours(), contents, opener, QLocale(QStringLiteral("tr_TR")));
    window->show();
  }
  // The film's end resumes the start task from the event loop; after it the
  // task runs to its end in one go.
  void endFilm() {
    emit world.services.filmEnded();
    // A failed ASSERT leaves only this function; the calling test carries on and fails at its own
    // checks.
    ASSERT_TRUE(pellavo::test::waitUntil([&] { return contains(world.journal, "film:end"); }));
  }
  size_t count(const std::string& entry) const {
    return std::count(world.journal.begin(), world.journal.end(), entry);
  }
};

}  // namespace

TEST(StartTask, RunsOnceInOrderAfterTheFilmWithoutWaitingForItsOwnTasks) {
  RootFixture f;
  f.world.remote.on = true;
  f.show();
  // Nothing but the film has started while it plays.
  EXPECT_TRUE(contains(f.world.journal, "film:start"));
  EXPECT_FALSE(contains(f.world.journal, "vcam"));
  f.endFilm();

  // Keeps only what follows "film:end". The marker itself is left out, and so is the work done
  // when the window appeared.
  Journal started;
  bool afterFilm = false;
  for (const auto& entry : f.world.journal) {
    if (entry == "film:end") afterFilm = true;
    else if (afterFilm) started.push_back(entry);
  }
  // The remote was switched on above, so it gets its Switcher and then a start. The control server
  // was not, so "control.sw" stands without a "control.start" after it.
  const Journal expected = {"vcam", "audio", "captions", "moments", "scopes:start", "cursors", "pageScene.closeUp",
                            "warmUp:start", "datasources", "editorShortcuts", "zoom", "fonts", "remote.sw",
                            "remote.start", "control.sw"};
  EXPECT_EQ(started, expected);
  EXPECT_FALSE(contains(f.world.journal, "scopes:end"));  // nobody waited for it
  EXPECT_EQ(f.world.remote.given, &f.world.sw);
  EXPECT_EQ(f.world.control.given, &f.world.sw);
  // Lets the scopes task finish, which shows that it was still pending and had not been dropped.
  emit f.world.services.scopesLoaded();
  EXPECT_TRUE(pellavo::test::waitUntil([&] { return contains(f.world.journal, "scopes:end"); }));
}

TEST(StartTask, ServersStartOnlyWhenEnabled) {
  for (const auto& [remote, control] : {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
    SCOPED_TRACE(std::to_string(remote) + std::to_string(control));
    // A new fixture for each pair, since the start task runs only once per window.
    RootFixture f;
    f.world.remote.on = remote;
    f.world.control.on = control;
    f.show();
    f.endFilm();
    EXPECT_EQ(contains(f.world.journal, "remote.start"), remote);
    EXPECT_EQ(contains(f.world.journal, "control.start"), control);
    // A step before the servers, checked so that a missing start cannot simply mean that the task
    // never ran.
    EXPECT_TRUE(contains(f.world.journal, "fonts"));
  }
}

TEST(StartTask, SignedOutStartsNothingAndGateFlipsRunItOnce) {
  RootFixture f;
  // Set directly before the window exists, so it is the first value the root view sees; the later
  // setGate() calls change it while the window is up.
  f.world.account.current = Gate::signIn;
  f.show();
  RootView* root = f.window->rootView();
  EXPECT_FALSE(root->showsStudio());
  EXPECT_FALSE(contains(f.world.journal, "film:start"));
  EXPECT_FALSE(contains(f.world.journal, "audio"));
  // The appear work runs signed out too, in its order.
  const Journal appear = {"review.sw", "crash.check", "offerMove", "rehearse"};
  // search looks for the four entries as one unbroken run, so another entry between them would
  // fail the test as well.
  EXPECT_TRUE(std::search(f.world.journal.begin(), f.world.journal.end(), appear.begin(), appear.end()) != f.world.journal.end());

  f.world.account.setGate(Gate::studio);
  EXPECT_TRUE(root->showsStudio());
  f.endFilm();
  // Remembered so that the view shown after the suspension can be compared by identity.
  QWidget* studio = root->current();
  f.world.account.setGate(Gate::suspended);
  EXPECT_FALSE(root->showsStudio());
  f.world.account.setGate(Gate::studio);
  EXPECT_EQ(root->current(), studio);  // the studio view is kept, not made again
  // The gate reached studio twice, yet the film, the start task and the appear work each ran a
  // single time.
  EXPECT_EQ(f.count("film:start"), 1u);
  EXPECT_EQ(f.count("audio"), 1u);
  EXPECT_EQ(f.count("crash.check"), 1u);
}

TEST(RootView, FollowsWindowRequestsAndPendingCrashReports) {
  RootFixture f;
  f.show();
  f.endFilm();
  EXPECT_EQ(f.opener.window(QStringLiteral("review")), nullptr);  // the first value opens nothing
  f.world.review.raise();
  QWidget* review = f.opener.window(QStringLiteral("review"));
  ASSERT_NE(review, nullptr);
  // Hidden but not closed, so the next request has to bring back the same window and not make
  // another.
  review->hide();
  f.world.review.raise();
  EXPECT_EQ(f.opener.window(QStringLiteral("review")), review);
  EXPECT_TRUE(review->isVisible());

  EXPECT_EQ(f.count("crash.close"), 1u);  // run once for the first value
  f.world.crash.setPending(true);
  EXPECT_EQ(f.count("crash.show"), 1u);
  // Setting the same value again must not show the report a second time.
  f.world.crash.setPending(true);
  EXPECT_EQ(f.count("crash.show"), 1u);
  f.world.crash.setPending(false);
  EXPECT_EQ(f.count("crash.close"), 2u);
  review->close();
}

// The start task runs the colour self-check when the snapshot options hold "colorlab".
TEST(StartTask, RunsTheColourSelfCheckForTheColorlabOption) {
  // One folder for the program's home and one for its bench, so the run uses temporary places.
  QTemporaryDir home, bench;
  ASSERT_TRUE(home.isValid() && bench.isValid());
  QProcess process;
  // The snapshot ends the run at the latest; the test stops it once the summary is there.
  process.setProcessEnvironment(test::harnessEnvironment(home.path(), bench.path(), "colorlab;snap=renklab;snapdelay=60"));
  // Merged, so the summary is found whichever stream it is written to.
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(QStringLiteral(PELLAVO_BINARY), {});
  ASSERT_TRUE(process.waitForStarted(10000));
  QString out;
  // Matches the good summary as well as one that counts errors, such as "[renklab] 2 HATA", so a
  // failed self-check also ends the loop at once instead of waiting for the snapshot.
  const QRegularExpression summary(QStringLiteral("\\[renklab\\] (hepsi tamam|\\d+ HATA)"));
  // Reads in steps of at most a second and also stops when the process ends by itself; the read
  // after the loop picks up what was left.
  while (!out.contains(summary) && process.state() == QProcess::Running) {
    process.waitForReadyRead(1000);
    out += QString::fromUtf8(process.readAll());
  }
  out += QString::fromUtf8(process.readAll());
  // Asks the program to end and kills it only if it is still there after ten seconds.
  process.terminate();
  if (!process.waitForFinished(10000)) process.kill();
  // The good summary alone would not show that a check was skipped, so the single passes are
  // counted too.
  EXPECT_EQ(out.count(QStringLiteral("[renklab] tamam · ")), 12) << out.toStdString();
  EXPECT_TRUE(out.contains(QStringLiteral("[renklab] hepsi tamam"))) << out.toStdString();
}
