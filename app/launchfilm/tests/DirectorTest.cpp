// The director on a fake clock with offscreen windows: whether the film plays,
// its skips, its planned end, replay, the snapshot's frozen film, a missing
// screen, and the start task's wait.

#include "app/launchfilm/LaunchFilmDirector.h"
#include "app/launchfilm/LaunchFilmView.h"
#include "app/launchfilm/LaunchFilmWindow.h"
#include "app/launchfilm/LaunchSettings.h"
#include "app/launchfilm/LaunchSound.h"
#include "platform/MediaClock.h"
#include "engine/switcher/SwitcherTimers.h"
#include "support/Defaults.h"
#include "support/SettingsKeys.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

// Stands in for the real sound without opening a stream: it records each start time and counts the
// fades, so tests can compare them with the film's clock.
class FakeSound final : public LaunchSound {
 public:
  explicit FakeSound(const Defaults& d) : LaunchSound(d, QString()) {}
  void prepare() override {}
  void play(double startAt) override { plays.push_back(startAt); }
  void fadeOut() override { ++fades; }
  std::vector<double> plays;
  int fades = 0;
};

// Drives one director whose environment mostly reads the fixture's fields at the moment of the
// call. A test therefore picks its case by setting filmOn, splash or screen before it attaches the
// window. Time moves only through run().
class Director : public ::testing::Test {
 protected:
  Director() : defaults(dir.filePath("defaults.json"), {}), sound(defaults) {
    LaunchFilmDirector::Environment env;
    env.shouldPlay = [this] { return filmOn; };
    env.splashTime = [this] { return splash; };
    env.calm = [] { return false; };
    env.soundOn = [this] { return soundOn; };
    env.screenFor = [this](QWidget*) { return screen; };
    director = std::make_unique<LaunchFilmDirector>(timers, env, &sound);
    main.resize(640, 400);
  }
  // The director goes first because it was handed the timers, the sound and the main window.
  ~Director() override { director.reset(); }

  // Moves the clock in display-sized steps, running what falls due.
  void run(double seconds) {
    // Takes 16 ms steps while a whole one fits, then sets the clock to the exact end: run(0.1)
    // makes six steps to 0.096 s and a last one of 4 ms.
    const double end = MediaClock::now() + seconds;
    while (MediaClock::now() + 0.016 <= end) {
      clock.advance(0.016);
      timers.runDue();
    }
    clock.set(end);
    timers.runDue();
    // A coroutine waiting for a signal resumes from the event loop.
    QCoreApplication::processEvents();
  }
  // Attaches the main window and runs until the film's picture has begun.
  void attachAndBegin() {
    director->attach(&main);
    main.show();
    run(0.2);
    ASSERT_NE(director->film(), nullptr);
    ASSERT_TRUE(director->film()->startedAt());
  }
  double filmTime() const { return MediaClock::now() - *director->film()->startedAt(); }
  // Needs a film that has begun, and a `t` not before the current film time, because run() sets
  // the clock to the target.
  void runToFilmTime(double t) { run(*director->film()->startedAt() + t - MediaClock::now()); }
  // Hidden means both fully transparent and deaf to the mouse. During a reveal the window can take
  // clicks before it is fully opaque, so mainHidden() and mainRestored() can both be false.
  bool mainHidden() const {
    return main.windowOpacity() == 0 && main.testAttribute(Qt::WA_TransparentForMouseEvents);
  }
  bool mainRestored() const {
    return main.windowOpacity() == 1 && !main.testAttribute(Qt::WA_TransparentForMouseEvents);
  }

  // Members are destroyed in reverse order, so the clock, the timers and the window all outlive
  // the director declared last.
  FakeMediaClock clock;
  ManualTimers timers;
  QTemporaryDir dir;
  Defaults defaults;
  FakeSound sound;
  bool filmOn = true;
  bool soundOn = true;
  std::optional<double> splash;
  QScreen* screen = QGuiApplication::primaryScreen();
  QWidget main;
  std::unique_ptr<LaunchFilmDirector> director;
};

// The wait is ready straight from awaitStart(), without another turn of the event loop, so a start
// without a film is not delayed.
TEST_F(Director, FilmOffShowsNothingAndTheStartGoesOnAtOnce) {
  filmOn = false;
  director->attach(&main);
  main.show();
  run(1);
  EXPECT_EQ(director->panel(), nullptr);
  EXPECT_TRUE(director->passed());
  EXPECT_TRUE(mainRestored());
  auto wait = director->awaitStart();
  EXPECT_TRUE(wait.isReady());
}

// Walks through a whole showing. The checks sit just before and just after each planned moment, so
// a shift of a few hundredths of a second in the schedule fails here.
TEST_F(Director, ANormalShowingRevealsAtItsEndAndTheWatchdogStaysQuiet) {
  director->attach(&main);
  EXPECT_TRUE(mainHidden()) << "the window waits hidden for the film";
  main.show();
  auto wait = director->awaitStart();
  run(0.2);
  ASSERT_NE(director->panel(), nullptr);
  EXPECT_FALSE(director->panel()->opaque());
  ASSERT_TRUE(director->clock());
  ASSERT_EQ(sound.plays.size(), 1u);
  EXPECT_EQ(sound.plays[0], *director->clock()) << "sound and picture start together";

  // The pair 0.5 and 0.56 encloses the moment at which the start is let go.
  runToFilmTime(0.5);
  EXPECT_FALSE(wait.isReady());
  runToFilmTime(0.56);
  EXPECT_TRUE(wait.isReady()) << "the studio starts 0.55 s into the film";

  runToFilmTime(4.6);
  EXPECT_FALSE(director->lastReveal());
  EXPECT_TRUE(main.testAttribute(Qt::WA_TransparentForMouseEvents));
  runToFilmTime(4.66);
  // The reveal begins between 4.6 and 4.66 s and is given 0.55 s, so the panel must be gone by
  // 4.66 + 0.55 = 5.21 s.
  EXPECT_EQ(director->lastReveal(), 0.55);
  // The main window takes clicks as soon as the reveal begins, while the panel is still on screen.
  EXPECT_FALSE(main.testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_NE(director->panel(), nullptr);
  runToFilmTime(5.21);
  EXPECT_EQ(director->panel(), nullptr);
  EXPECT_TRUE(mainRestored());
  // A planned end lets the clip play out; only a skip fades it.
  EXPECT_EQ(sound.fades, 0);

  // run() counts the showings, so an unchanged number after the long wait shows that nothing was
  // started again.
  const int showings = director->run();
  run(10);  // past the watchdog
  EXPECT_EQ(director->run(), showings);
  EXPECT_TRUE(mainRestored());
}

TEST_F(Director, SkipsFreezeThePictureAndRevealQuickly) {
  struct Case {
    const char* name;
    std::function<void(LaunchFilmDirector&, LaunchFilmView&)> skip;
  };
  const Case cases[] = {
      {"a click", [](LaunchFilmDirector&, LaunchFilmView& v) { QTest::mouseClick(&v, Qt::LeftButton); }},
      {"a key", [](LaunchFilmDirector&, LaunchFilmView& v) { QTest::keyClick(&v, Qt::Key_Space); }},
      {"leaving the active state",
       [](LaunchFilmDirector& d, LaunchFilmView&) { d.applicationStateChanged(Qt::ApplicationInactive); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous director is destroyed before the next is built, so two never hold the same
    // window at once. The sound is shared by the cases, hence the reset of its fade count.
    director = nullptr;
    sound.fades = 0;
    LaunchFilmDirector::Environment env;
    env.shouldPlay = [] { return true; };
    env.splashTime = [] { return std::nullopt; };
    env.calm = [] { return false; };
    env.soundOn = [] { return true; };
    env.screenFor = [this](QWidget*) { return screen; };
    director = std::make_unique<LaunchFilmDirector>(timers, env, &sound);
    attachAndBegin();
    runToFilmTime(2.0);
    LaunchFilmView* view = director->film();
    c.skip(*director, *view);
    EXPECT_TRUE(view->leaving());
    // A skip reveals in 0.25 s instead of the 0.55 s of a planned end.
    EXPECT_EQ(director->lastReveal(), 0.25);
    EXPECT_EQ(sound.fades, 1);
    EXPECT_FALSE(main.testAttribute(Qt::WA_TransparentForMouseEvents));
    run(0.1);
    // The clock has moved on by 0.1 s here, yet the film time must stay at the moment of the skip.
    EXPECT_NEAR(view->filmTime(), 2.0, 1e-9) << "the picture stops where it was";
    EXPECT_NE(director->panel(), nullptr);
    // This makes 0.1 + 0.18 = 0.28 s since the skip, just past the planned close.
    run(0.18);
    EXPECT_EQ(director->panel(), nullptr) << "closed 0.27 s after the skip";
    EXPECT_TRUE(mainRestored());
    // Runs beyond the film's planned end so that timers left from this showing fall due before the
    // next case uses the same timers.
    run(6);
  }
}

TEST_F(Director, AClickBeforeTheFilmBeganMeansItNeverPlays) {
  director->attach(&main);
  main.show();
  // After 0.07 s the view exists but its picture has not begun, which is the gap this test needs.
  run(0.07);
  ASSERT_NE(director->film(), nullptr);
  ASSERT_FALSE(director->film()->startedAt());
  QTest::mouseClick(director->film(), Qt::LeftButton);
  EXPECT_EQ(director->lastReveal(), 0.25);
  run(0.3);
  EXPECT_EQ(director->panel(), nullptr);
  // The director's clock and the sound are set going by the film's beginning, so a skip before it
  // leaves the clock empty and no start recorded.
  EXPECT_FALSE(director->clock());
  EXPECT_TRUE(sound.plays.empty());
  EXPECT_TRUE(mainRestored());
}

TEST_F(Director, ReplayPlaysAgainButNeverOverAShowingOrAFullScreenWindow) {
  attachAndBegin();
  const int first = director->run();
  const double clockAtLaunch = *director->clock();
  // This request comes while the first showing is on screen and must be dropped, not kept for
  // later: the count is still the same afterwards.
  director->replay();
  run(0.3);
  EXPECT_EQ(director->run(), first) << "a showing is on screen";
  runToFilmTime(5.3);
  ASSERT_EQ(director->panel(), nullptr);

  director->playNow();
  // The panel must be absent at 0.1 s and present at 0.25 s, so the main window's fade-out has to
  // end between the two.
  run(0.1);
  EXPECT_EQ(director->panel(), nullptr) << "the window fades out first";
  run(0.15);
  EXPECT_TRUE(mainHidden());
  ASSERT_NE(director->panel(), nullptr);
  EXPECT_EQ(director->run(), first + 1);
  run(0.3);
  EXPECT_EQ(director->clock(), clockAtLaunch) << "a replay keeps the launch's clock";
  EXPECT_EQ(sound.plays.size(), 2u);
  // film() now returns the second showing's view, so this time counts from the replay's own
  // beginning and not from the launch.
  runToFilmTime(5.3);
  EXPECT_EQ(director->panel(), nullptr);
  EXPECT_TRUE(mainRestored());

  // A full-screen main window refuses the replay outright; neither a panel nor a new count may
  // appear.
  main.setWindowState(Qt::WindowFullScreen);
  director->replay();
  run(0.5);
  EXPECT_EQ(director->panel(), nullptr);
  EXPECT_EQ(director->run(), first + 1);
}

TEST_F(Director, ASnapshotFreezesTheFilmOpaqueSilentAndForGood) {
  // The frozen time has to be set before attach(), where the showing is set up.
  splash = 2.5;
  director->attach(&main);
  main.show();
  auto wait = director->awaitStart();
  EXPECT_TRUE(wait.isReady());
  run(0.1);
  ASSERT_NE(director->panel(), nullptr);
  EXPECT_TRUE(director->panel()->opaque());
  EXPECT_EQ(director->panel()->windowOpacity(), 1.0);
  LaunchFilmView* view = director->film();
  QTest::mouseClick(view, Qt::LeftButton);
  director->applicationStateChanged(Qt::ApplicationInactive);
  // Twenty seconds go far beyond both the planned end and the watchdog, so a timer armed by
  // mistake would show itself here.
  run(20);
  EXPECT_NE(director->panel(), nullptr) << "no skip, no watchdog";
  EXPECT_EQ(view->filmTime(), 2.5);
  EXPECT_TRUE(sound.plays.empty());
  // The main window stays hidden for good, since a frozen film has no reveal.
  EXPECT_TRUE(mainHidden()) << main.windowOpacity() << main.testAttribute(Qt::WA_TransparentForMouseEvents);
}

// "splash" with a value that is no number: the film plays as usual, even in a
// snapshot run, with the settings' own rules deciding.
TEST_F(Director, ASplashThatIsNoNumberPlaysTheFilm) {
  const QHash<QString, QString> options{{QStringLiteral("splash"), QStringLiteral("x")},
                                        {QStringLiteral("snap"), QStringLiteral("film")}};
  ASSERT_TRUE(defaults.set(QStringLiteral("launch.film"), false).ok());
  // "splash" makes the film play even though the setting is stored as false. Its value "x" gives
  // no time, so the film runs instead of freezing.
  filmOn = shouldPlayLaunchFilm(options, defaults);
  splash = splashTime(options);
  attachAndBegin();
  EXPECT_FALSE(director->panel()->opaque());
  runToFilmTime(5.3);
  EXPECT_EQ(director->panel(), nullptr);
  EXPECT_TRUE(mainRestored());
}

// Attaching hides the main window for the film, so when there is no screen to show it on, the
// window must be restored and the waiting start released.
TEST_F(Director, NoScreenGivesTheWindowBack) {
  screen = nullptr;
  director->attach(&main);
  main.show();
  auto wait = director->awaitStart();
  run(0.2);
  EXPECT_EQ(director->panel(), nullptr);
  EXPECT_TRUE(mainRestored());
  EXPECT_TRUE(director->passed());
  EXPECT_TRUE(wait.isReady());
}


TEST_F(Director, TheStartWaitsAtMostThreeSecondsForAFilmThatNeverBegins) {
  director->attach(&main);
  main.show();
  auto wait = director->awaitStart();
  run(0.07);
  ASSERT_NE(director->film(), nullptr);
  // A main thread so busy that the film never finds it smooth enough… and the
  // film view goes away before it begins.
  delete director->film();
  // The first check comes 0.07 + 2.9 = 2.97 s after the wait began and the next at 3.17 s, one on
  // each side of the three-second limit.
  run(2.9);
  EXPECT_FALSE(wait.isReady());
  run(0.2);
  EXPECT_TRUE(wait.isReady());
  auto second = director->awaitStart();
  EXPECT_TRUE(second.isReady()) << "only the first call waits";
  run(8);
  EXPECT_EQ(director->panel(), nullptr) << "the watchdog closed the empty showing";
  EXPECT_TRUE(mainRestored());
}

// Attaching the same window again gives up the wait, while a different window changes neither the
// director's main window nor the wait.
TEST_F(Director, ALaterAttachOfTheSameWindowEndsTheWaitAndAnotherWindowIsIgnored) {
  QWidget other;
  director->attach(&main);
  auto wait = director->awaitStart();
  director->attach(&other);
  EXPECT_EQ(director->mainWindow(), &main);
  EXPECT_FALSE(wait.isReady());
  director->attach(&main);
  // The waiting coroutine resumes from the event loop, so its events have to be processed before
  // the wait is ready.
  QCoreApplication::processEvents();
  EXPECT_TRUE(director->passed());
  EXPECT_TRUE(wait.isReady());
}

TEST(LaunchSettings, BoolSettingAndWhetherTheFilmPlays) {
  QTemporaryDir dir;
  Defaults defaults(dir.filePath("defaults.json"), {});
  struct Case {
    const char* name;
    QJsonValue stored;  // undefined: missing
    bool value;
  };
  // The list is the case for the fallback: a type without a Boolean reading gives the key's own
  // default, true, whatever the list holds.
  const Case cases[] = {
      {"missing", QJsonValue::Undefined, true},
      {"true", true, true},
      {"false", false, false},
      {"zero", 0, false},
      {"non-zero number", 2.5, true},
      {"text YES", "YES", true},
      {"text true", "true", true},
      {"text 1", "1", true},
      {"text 0", "0", false},
      {"text no", "no", false},
      {"empty text", "", false},
      {"a list", QJsonArray{false}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(defaults.set(QStringLiteral("launch.film"), c.stored).ok());
    EXPECT_EQ(boolSetting(defaults, keys::launchFilm), c.value);
    // Empty options mean an ordinary run, where the stored setting decides. The next two checks
    // show that any snapshot option overrides it, in either direction.
    EXPECT_EQ(shouldPlayLaunchFilm({}, defaults), c.value);
    EXPECT_TRUE(shouldPlayLaunchFilm({{QStringLiteral("splash"), QStringLiteral("x")}}, defaults));
    EXPECT_FALSE(shouldPlayLaunchFilm({{QStringLiteral("section"), QStringLiteral("cameras")}}, defaults))
        << "another snapshot never waits for a film";
  }
  using Options = QHash<QString, QString>;
  EXPECT_EQ(splashTime(Options{{QStringLiteral("splash"), QStringLiteral("2.5")}}), 2.5);
  EXPECT_EQ(splashTime(Options{{QStringLiteral("splash"), QStringLiteral("x")}}), std::nullopt);
  EXPECT_EQ(splashTime(Options{{QStringLiteral("splash"), QStringLiteral("inf")}}), std::nullopt);
  EXPECT_EQ(splashTime(Options{}), std::nullopt);
}

}  // namespace
}  // namespace pellavo
