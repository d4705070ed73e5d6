// The main window content on a real switcher: sections, the rail's cells,
// the selection action, the pages, the launch options and the harness options.

#include "app/content/tests/ContentAudio.h"
#include "app/content/ContentView.h"
#include "app/content/LaunchOptions.h"
#include "audio/analysis/AudioAnalyzer.h"
#include "app/content/RailCellLook.h"
#include "app/content/SideRail.h"
#include "live/golive/LiveFormatting.h"
#include "app/content/StudioContent.h"
#include "app/content/tests/SteppedActions.h"
#include "studio/navigation/Navigation.h"
#include "studio/stage/LiveLink.h"
#include "studio/widgets/MeterBar.h"
#include "studio/mixer/AVSyncCenter.h"
#include "studio/mixer/SyncSuggestionBanner.h"
#include "engine/switcher/tests/SwitcherFixture.h"
#include "support/Defaults.h"
#include "support/DiagnosticOptions.h"
#include "support/Localized.h"

#include "studio/widgets/Palette.h"
#include "test/support/HarnessEnvironment.h"
#include "test/support/SettleMotions.h"
#include "studio/widgets/StudioMotion.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QVariantAnimation>

using namespace pellavo;

namespace {

// Sends each section through rawValue and back through sectionFromRaw. The refused spellings show
// that the lookup is exact: another case, a space at either end, the empty string and an unknown
// word name no section.
TEST(AppSectionTest, RawValuesAreExact) {
  for (AppSection s : kAllSections) EXPECT_EQ(sectionFromRaw(rawValue(s)), s);
  // The round trip alone would still pass if a name changed in both directions at once, so one
  // spelling is pinned as a literal.
  EXPECT_EQ(rawValue(AppSection::market), "market");
  for (const char* bad : {"Stage", " stage", "stage ", "", "STAGE", "deck"})
    EXPECT_FALSE(sectionFromRaw(QString::fromUtf8(bad))) << bad;
}

// Each row gives railCellLook a set of inputs and the look it must return. The function works from
// the inputs alone, so the table needs no switcher and no window.
TEST(RailCellLookTest, Table) {
  // A fixed instant stands for the present, so the elapsed times below come out the same on every
  // run.
  const QDateTime now = QDateTime::fromSecsSinceEpoch(1000000, Qt::UTC);
  struct Case {
    const char* name;
    RailInputs in;
    bool selected, alert;
    QString caption;
    bool level;
    std::optional<int> badge;
  };
  // Fills in the section, the current section and the clock and leaves the rest at its defaults,
  // so each row sets only the inputs it is about.
  auto in = [&](AppSection section, AppSection current) {
    RailInputs r;
    r.section = section;
    r.current = current;
    r.now = now;
    return r;
  };
  std::vector<Case> cases;
  {
    // Editing moves the selected mark to scenes whatever the current section is: here audio is
    // current, yet scenes is selected and, in the next row, audio is not. The audio cell still
    // shows its level.
    RailInputs r = in(AppSection::scenes, AppSection::audio);
    r.editing = true;
    cases.push_back({"scenes selected while editing", r, true, false, sectionTitle(AppSection::scenes), false, {}});
    RailInputs r2 = in(AppSection::audio, AppSection::audio);
    r2.editing = true;
    cases.push_back({"current section not selected while editing", r2, false, false, sectionTitle(AppSection::audio), true, {}});
  }
  // The caption is now minus the start: 307 s is 5 min 7 s, and 3723 s is 1 h 2 min 3 s, which
  // adds the hour field. At -40 the start lies 40 s ahead, and the caption stays at 00:00 instead
  // of going negative.
  for (auto [secs, text] : {std::pair<int, const char*>{307, "05:07"}, {3723, "1:02:03"}, {-40, "00:00"}}) {
    RailInputs r = in(AppSection::live, AppSection::stage);
    r.phase = RailPhase::live;
    r.startedAt = now.addSecs(-secs);
    cases.push_back({text, r, false, true, QString::fromUtf8(text), false, {}});
  }
  {
    // Live without a start time shows 00:00, not the section's title. While starting, the cell
    // already alerts but keeps its title, because there is no time to count yet.
    RailInputs r = in(AppSection::live, AppSection::stage);
    r.phase = RailPhase::live;
    cases.push_back({"no start", r, false, true, "00:00", false, {}});
    RailInputs s = in(AppSection::live, AppSection::live);
    s.phase = RailPhase::starting;
    cases.push_back({"starting", s, true, true, sectionTitle(AppSection::live), false, {}});
    // Muting changes both the alert and the caption, and the level goes away: compare the audio
    // row above, which expects a level.
    RailInputs m = in(AppSection::audio, AppSection::stage);
    m.muted = true;
    cases.push_back({"muted", m, false, true, localized("Sessiz"), false, {}});
    // Two live cameras give a badge of 2, while zero gives an empty optional and not a badge
    // reading 0.
    RailInputs c = in(AppSection::cameras, AppSection::stage);
    c.liveCameras = 2;
    cases.push_back({"camera badge", c, false, false, sectionTitle(AppSection::cameras), false, 2});
    RailInputs z = in(AppSection::cameras, AppSection::cameras);
    cases.push_back({"no cameras, no badge", z, true, false, sectionTitle(AppSection::cameras), false, {}});
  }
  for (const Case& c : cases) {
    const RailCellLook look = railCellLook(c.in);
    EXPECT_EQ(look.selected, c.selected) << c.name;
    EXPECT_EQ(look.alert, c.alert) << c.name;
    EXPECT_EQ(look.caption, c.caption) << c.name;
    EXPECT_EQ(look.level, c.level) << c.name;
    EXPECT_EQ(look.cameraBadge, c.badge) << c.name;
  }
}

TEST(RailCellLookTest, CameraCountIgnoresSimulatedAndNotLive) {
  // Only the first camera counts. The second is live but simulated, the third is still connecting
  // and the fourth is offline, so four entries give 1.
  std::vector<CameraInfo> cameras(4);
  cameras[0].status = CameraInfo::Status::live();
  cameras[1].status = CameraInfo::Status::live();
  cameras[1].isSimulated = true;
  cameras[2].status = CameraInfo::Status::connecting();
  cameras[3].status = CameraInfo::Status::offline();
  EXPECT_EQ(liveCameraCount(cameras), 1);
}

TEST(MeterBarTest, FillFollowsTheClock) {
  // The bar pulls its reading through the lambda, so changing db has no effect on what is shown
  // until the clock ticks.
  float db = -90;
  MeterBarLook look;
  look.floor = -60;
  look.hotAbove = -6;
  MeterBar bar([&db] { return db; }, look);
  bar.resize(120, 6);
  bar.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
  db = -30;
  // Ticking the shared clock by hand makes the bar read db at once, with no wait for a timer. From
  // a floor of -60, a reading of -30 is halfway up: (-30 + 60) / 60 = 0.5. It is also below
  // hotAbove, so the bar is not hot.
  MeterClock::shared().tick();
  EXPECT_DOUBLE_EQ(bar.shownFraction(), 0.5);
  EXPECT_FALSE(bar.hot());
  // -3 lies above the -6 of hotAbove, so the same bar turns hot on the next tick.
  db = -3;
  MeterClock::shared().tick();
  EXPECT_TRUE(bar.hot());
  // A reading above 0 dB is held at a full bar: 10 over a floor of -60 would otherwise give 70 /
  // 60.
  EXPECT_DOUBLE_EQ(MeterBar::fraction(10, -60), 1.0);
}

// Sources whose attention and pane a test sets directly. Writing these fields emits no signal, so
// a cell that already exists has to be refreshed by hand to see the change.
class SettingsSources final : public RailSources {
 public:
  std::optional<RailSources::Attention> settingsAttention() const override { return want; }
  QString settingsPane() const override { return pane; }
  void setSettingsPane(const QString& p) override {
    pane = p;
    ++sets;
  }
  std::optional<RailSources::Attention> want;
  QString pane = QStringLiteral("general");
  // Counts writes to the pane, which tells a repeated write of the same value from no write.
  int sets = 0;
};

// A broadcast 1:24:04.4 in, on a clock of its own (the go-live engine's), far from the wall clock.
class OnAirSources final : public RailSources {
 public:
  RailPhase phase() const override { return RailPhase::live; }
  std::optional<QDateTime> startedAt() const override { return started; }
  // Derived from started and not from a running clock, so the elapsed time stands still: 5044.4 s
  // is 3600 + 24 × 60 + 4.4.
  QDateTime now() const override { return started.addMSecs(5044400); }
  QDateTime started = QDateTime::fromSecsSinceEpoch(1772395200, Qt::UTC);
};

// The sync banner follows a sync measurement of the test's own.
class ContentTest : public test::SwitcherTest {};

TEST_F(ContentTest, SelectionLeavesEditingAndAppliesTheAttentionRule) {
  Switcher& sw = start();
  SettingsSources sources;
  // The editor is opened first so that the selection has an edit to leave; the check after it
  // makes sure that it really was open.
  Navigation::of(sw).editScene();
  ASSERT_TRUE(Navigation::of(sw).isEditing());
  selectSection(sw, AppSection::scenes, sources);
  EXPECT_FALSE(Navigation::of(sw).isEditing());
  EXPECT_EQ(Navigation::of(sw).section(), AppSection::scenes);

  selectSection(sw, AppSection::settings, sources);
  EXPECT_EQ(sources.pane, "general") << "no pane needs the user: the last pane stays";
  sources.want = RailSources::Attention{QStringLiteral("output"), QStringLiteral("Pellavo Kamera bir adım bekliyor")};
  selectSection(sw, AppSection::settings, sources);
  EXPECT_EQ(sources.pane, "output");
  // The pane is already "output", so this selection must not write it again. Of the three
  // selections of settings, the first has no attention to follow and the last has nothing to
  // change, which leaves one write.
  selectSection(sw, AppSection::settings, sources);
  EXPECT_EQ(sources.sets, 1);
}

TEST_F(ContentTest, TheSettingsWarningMarkSaysWhatWaits) {
  Switcher& sw = start();
  SettingsSources sources;
  RailCell cell(AppSection::settings, sw, sources);
  EXPECT_EQ(cell.toolTip(), QString());
  const QString waits = QStringLiteral("Pellavo Kamera bir adım bekliyor");
  sources.want = RailSources::Attention{QStringLiteral("output"), waits};
  // The cell takes its look and its tooltip from the sources when it is refreshed. Both must carry
  // the attention's text, and the tooltip must become empty again when the attention is reset.
  cell.refresh();
  EXPECT_EQ(cell.look().attention, waits);
  EXPECT_EQ(cell.toolTip(), waits);
  sources.want.reset();
  cell.refresh();
  EXPECT_EQ(cell.toolTip(), QString()) << "no stale warning once nothing waits";
}

TEST_F(ContentTest, PagesFollowEditingAndSection) {
  Switcher& sw = start();
  RailSources sources;
  ContentView view(sw, sources, test::contentSync(), Defaults::shared());
  // Held through a QPointer because the view may delete a page when it swaps it out. The pointer
  // then reads null, and the comparison below never touches a dead widget.
  QPointer<QWidget> first = view.shown();
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->findChild<QWidget*>(QStringLiteral("missingPage")));
  Navigation::of(sw).setSection(AppSection::stage);
  EXPECT_EQ(view.shown(), first) << "the same section keeps its page";
  Navigation::of(sw).setSection(AppSection::audio);
  EXPECT_NE(view.shown(), first.data());
  // Editing takes precedence over the section: while it lasts, the view shows the editor and a
  // change of section does not replace it.
  Navigation::of(sw).editScene();
  EXPECT_TRUE(view.showsEditor());
  Navigation::of(sw).setSection(AppSection::market);
  EXPECT_TRUE(view.showsEditor()) << "the editor column whatever the section";
  // The section chosen during the edit was not lost. Once editing ends the editor goes, and the
  // rail marks market, which was set while the editor was showing.
  Navigation::of(sw).setIsEditing(false);
  EXPECT_FALSE(view.showsEditor());
  EXPECT_EQ(view.rail()->cell(AppSection::market)->look().selected, true);
}

// The rail's on-air clock is the go-live window's: the same start against the
// same clock, turning at the stream's second rather than a second of its own.
TEST_F(ContentTest, RailClockReadsTheBroadcastsClock) {
  Switcher& sw = start();
  OnAirSources sources;
  SideRail rail(sw, sources);
  // Checked twice on purpose: against formatClock, so the rail and the go-live side share one
  // format, and against a literal, so a change in that format shows up. The 0.4 s is dropped, not
  // rounded.
  EXPECT_EQ(rail.cell(AppSection::live)->look().caption, formatClock(5044.4));
  EXPECT_EQ(rail.cell(AppSection::live)->look().caption, "1:24:04");
  EXPECT_EQ(rail.msToNextTick(), msToNextClockSecond(sources.started, sources.now()));
  // At 5044.4 s the next whole second is 600 ms away. The expected wait is 601, one millisecond
  // past the turn, so a refresh at that moment already reads 1:24:05.
  EXPECT_EQ(rail.msToNextTick(), 601);
}

// The sync banner's row stays in the studio while the banner slides away,
// and only then gives its room back to the page.
TEST_F(ContentTest, TheSyncBannerRowWaitsForTheBannerToLeave) {
  // The slide has to take time here. With instant motion the row could hide as soon as the
  // suggestion goes, and the wait being tested would not exist.
  StudioMotion::setInstant(false);
  Switcher& sw = start();
  RailSources sources;
  ContentView view(sw, sources, test::contentSync(), Defaults::shared());
  Navigation::of(sw).setSection(AppSection::stage);
  auto* banner = view.findChild<SyncSuggestionBanner*>();
  ASSERT_TRUE(banner);
  // The row, not the banner, is what takes room from the page. isHidden() reads the widget's own
  // flag, so it works although this view is never shown; isVisible() would be false throughout.
  QWidget* row = banner->parentWidget();
  EXPECT_TRUE(row->isHidden());
  // This centre is shared by the whole process, so the suggestion set here has to be cleared
  // before the test ends, or a later view could find it still set.
  AVSyncCenter& center = test::contentSync();
  center.setSuggestion(AVSyncCenter::Suggestion{QStringLiteral("mic"), QStringLiteral("Mikrofon"), 90, 0});
  EXPECT_FALSE(row->isHidden());
  // Lets the banner finish arriving, so that clearing the suggestion starts its departure from
  // rest.
  test::settleMotions(&view);
  center.setSuggestion(std::nullopt);
  EXPECT_FALSE(row->isHidden()) << "gone before the banner could slide away";
  test::settleMotions(&view);
  EXPECT_TRUE(row->isHidden());
}

TEST_F(ContentTest, TheSelectionMarkerGlidesToTheNewSectionAndRestsOnItsCell) {
  StudioMotion::setInstant(false);
  // The desktop's own setting can keep motion instant even after setInstant(false). There would
  // then be no glide to observe, so the test is skipped.
  if (StudioMotion::instant()) GTEST_SKIP() << "the desktop asks for reduced motion";
  Switcher& sw = start();
  RailSources sources;
  ContentView view(sw, sources, test::contentSync(), Defaults::shared());
  view.resize(900, 700);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  SideRail* rail = view.rail();
  // The place where the marker should rest: the cell's rectangle drawn in by 6 pixels on the left
  // and the right, at full height. It is computed at each call, so it follows the current layout.
  const auto box = [&](AppSection s) { return QRectF(rail->cell(s)->geometry()).adjusted(6, 0, -6, 0); };
  Navigation::of(sw).setSection(AppSection::stage);
  test::settleMotions(&view);
  ASSERT_EQ(rail->marker(), box(AppSection::stage));

  struct Step {
    AppSection to;
    const char* name;
  };
  for (const Step& step : {Step{AppSection::audio, "down the rail"}, Step{AppSection::settings, "to the bottom cell"},
                           Step{AppSection::scenes, "back up"}}) {
    // The marker is read before the selection and again straight after it. Equal values show that
    // the glide begins at the drawn position; the count from settleMotions then shows that
    // something moved and the marker did not simply jump.
    const QRectF from = rail->marker();
    selectSection(sw, step.to, sources);
    EXPECT_EQ(rail->marker(), from) << step.name << ": it starts where it stood";
    EXPECT_GE(test::settleMotions(rail), 1) << step.name;
    EXPECT_EQ(rail->marker(), box(step.to)) << step.name;
  }
  // A change in the middle of a glide starts from where the marker is drawn.
  selectSection(sw, AppSection::stage, sources);
  // The loop left the marker on scenes, so this glide runs from there up to stage. The animation
  // is found by its object name, which the test therefore depends on.
  auto* glide = rail->findChild<QVariantAnimation*>(QStringLiteral("pellavoMotion_marker"));
  ASSERT_TRUE(glide);
  // Sets the animation to a fifth of its length without waiting, which leaves the marker strictly
  // between the two cells, as the two checks on its top edge confirm.
  glide->setCurrentTime(glide->duration() / 5);
  const QRectF between = rail->marker();
  EXPECT_GT(between.top(), box(AppSection::stage).top());
  EXPECT_LT(between.top(), box(AppSection::scenes).top());
  // Changes the target in mid-glide. The marker must stay where it was drawn, neither finishing
  // the old glide nor returning to its start, and then settle on cameras.
  selectSection(sw, AppSection::cameras, sources);
  EXPECT_EQ(rail->marker(), between);
  test::settleMotions(rail);
  EXPECT_EQ(rail->marker(), box(AppSection::cameras));

  // At rest the rail looks as it does without motion.
  const QImage sprung = rail->grab().toImage();
  StudioMotion::setInstant(true);
  // The detour through stage makes the marker move without animation and come back. Selecting
  // cameras while it is already selected would leave the old drawing in place and prove nothing.
  selectSection(sw, AppSection::stage, sources);
  selectSection(sw, AppSection::cameras, sources);
  EXPECT_EQ(rail->grab().toImage(), sprung);
  // The motion setting belongs to the process and not to this view, so instant mode is switched
  // off again for the tests that follow.
  StudioMotion::setInstant(false);
}

TEST_F(ContentTest, ARailCellsHoverFadesInAndOutAndRestsAsWithoutMotion) {
  StudioMotion::setInstant(false);
  if (StudioMotion::instant()) GTEST_SKIP() << "the desktop asks for reduced motion";
  Switcher& sw = start();
  RailSources sources;
  ContentView view(sw, sources, test::contentSync(), Defaults::shared());
  view.resize(900, 700);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  Navigation::of(sw).setSection(AppSection::stage);
  test::settleMotions(&view);
  RailCell* cell = view.rail()->cell(AppSection::scenes);
  // Taken after the motions have settled, as the reference that the cell must match again, pixel
  // for pixel, once the hover has gone.
  const QImage idle = cell->grab().toImage();
  struct Step {
    QEvent::Type event;
    double from, to;
  };
  QImage hovered;
  // The events are sent straight to the cell, so no real pointer is needed. After each one the
  // amount must still be at its old end, which shows a fade and not a jump, and must reach the
  // other end when settled.
  for (const Step& step : {Step{QEvent::Enter, 0, 1}, Step{QEvent::Leave, 1, 0}}) {
    if (step.event == QEvent::Enter) {
      QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), cell->mapToGlobal(QPointF(10, 10)));
      QApplication::sendEvent(cell, &enter);
    } else {
      QEvent leave(QEvent::Leave);
      QApplication::sendEvent(cell, &leave);
    }
    EXPECT_DOUBLE_EQ(cell->hoverAmount(), step.from);
    EXPECT_GE(test::settleMotions(cell), 1);
    EXPECT_DOUBLE_EQ(cell->hoverAmount(), step.to);
    // Grabbed only at full hover, so that the check after the loop can show that the hover changes
    // the drawing at all.
    if (step.to == 1) hovered = cell->grab().toImage();
  }
  EXPECT_NE(hovered, idle);
  EXPECT_EQ(cell->grab().toImage(), idle) << "back at rest it looks as before";
}

// Unlike the plain fields of the other sources, setMuted announces the change. The flag is set
// before the signal, so a listener that reads masterMuted() from its slot gets the new value.
class MutingSources final : public RailSources {
 public:
  bool masterMuted() const override { return muted; }
  void setMuted(bool on) {
    muted = on;
    emit changed();
  }
  bool muted = false;
};

TEST_F(ContentTest, APressFadesTheCellAndTheAudioSymbolSwaps) {
  StudioMotion::setInstant(false);
  if (StudioMotion::instant()) GTEST_SKIP() << "the desktop asks for reduced motion";
  Switcher& sw = start();
  MutingSources sources;
  ContentView view(sw, sources, test::contentSync(), Defaults::shared());
  view.resize(900, 700);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  Navigation::of(sw).setSection(AppSection::stage);
  test::settleMotions(&view);
  RailCell* cell = view.rail()->cell(AppSection::stage);  // already selected: the click changes nothing
  QEvent leave(QEvent::Leave);
  // Clears any hover the cell may have picked up when the window appeared, so that the picture
  // taken at rest holds neither hover nor press.
  QApplication::sendEvent(cell, &leave);
  test::settleMotions(cell);
  const QImage rest = cell->grab().toImage();
  QTest::mousePress(cell, Qt::LeftButton, {}, QPoint(30, 20));
  EXPECT_DOUBLE_EQ(cell->pressAmount(), 0) << "the fade starts where the label stood";
  auto* fade = cell->findChild<QVariantAnimation*>(QStringLiteral("pellavoMotion_press"));
  ASSERT_TRUE(fade);
  EXPECT_EQ(fade->duration(), 100);
  EXPECT_GE(test::settleMotions(cell), 1);
  EXPECT_DOUBLE_EQ(cell->pressAmount(), 1);
  EXPECT_NE(cell->grab().toImage(), rest);
  // A picture for checking by eye, saved only when the variable names a folder; the test's result
  // does not depend on it.
  if (qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS"))
    view.rail()->grab().save(qEnvironmentVariable("PELLAVO_SNAPSHOTS") + QStringLiteral("/rail-pressed.png"));
  QTest::mouseRelease(cell, Qt::LeftButton, {}, QPoint(30, 20));
  // The mouse events may have left a hover on the cell. Sending the leave again means that the
  // comparison with the resting picture is about the press alone.
  QApplication::sendEvent(cell, &leave);
  test::settleMotions(cell);
  EXPECT_DOUBLE_EQ(cell->pressAmount(), 0);
  EXPECT_EQ(cell->grab().toImage(), rest);

  RailCell* audio = view.rail()->cell(AppSection::audio);
  const QImage sounding = audio->grab().toImage();
  // The signal reaches the cell through the rail, with no refresh by hand. The swap starts at 0
  // and ends at 1, and unmuting must bring back exactly the picture taken before.
  sources.setMuted(true);
  EXPECT_DOUBLE_EQ(audio->symbolSwap(), 0);
  EXPECT_GE(test::settleMotions(audio), 1);
  EXPECT_DOUBLE_EQ(audio->symbolSwap(), 1);
  sources.setMuted(false);
  test::settleMotions(audio);
  EXPECT_EQ(audio->grab().toImage(), sounding);
}

TEST_F(ContentTest, LivePageRequests) {
  Switcher& sw = start();
  RailSources sources;
  LivePageRequest request;
  // Made before the view exists, so no change is left to be signalled later: the view has to find
  // the request already pending. Carrying it out clears the flag.
  request.setPending(true);
  ContentView view(sw, sources, test::contentSync(), Defaults::shared(), &request);
  view.show();
  EXPECT_EQ(Navigation::of(sw).section(), AppSection::live) << "a request made before the first show";
  EXPECT_FALSE(request.pending());
  Navigation::of(sw).setSection(AppSection::stage);
  Navigation::of(sw).editScene();
  // With the view on screen, a request acts at once: it leaves the editor, moves to live and
  // clears its flag, all before setPending returns.
  request.setPending(true);
  EXPECT_FALSE(Navigation::of(sw).isEditing());
  EXPECT_EQ(Navigation::of(sw).section(), AppSection::live);
  EXPECT_FALSE(request.pending());
}

class RecordingActions final : public test::SteppedActions {
 public:
  void setLightAppearance(bool light) override { calls.push_back(light ? "light" : "dark"); }
  void openEditorWindow() override { calls.push_back("editorWindow"); }
  LiveLink* stageLink() override { return link; }
  // Null unless a test supplies a link, so rows that are not about the stage format run without
  // one.
  LiveLink* link = nullptr;
};

TEST_F(ContentTest, NoLaunchOptionsTouchNothing) {
  Switcher& sw = start();
  RecordingActions actions;
  // The write count is taken after start(), so whatever the fixture saves while starting does not
  // count against the empty options.
  const int writes = defaults->writes();
  applyLaunchOptions({}, sw, actions);
  EXPECT_TRUE(actions.calls.empty());
  EXPECT_TRUE(actions.pending.empty());
  EXPECT_EQ(defaults->writes(), writes);
}

TEST_F(ContentTest, LaunchOptionRows) {
  struct Case {
    const char* options;
    std::vector<QString> calls;
    bool editing;
    AppSection section;
  };
  // Values are matched exactly: only "light" gives the light look, and "Cameras" moves nowhere.
  // When section and gallery are both given, the view ends on scenes. The editor number counts
  // from 1, so with three scenes 0 and 4 do nothing. With "inline" it edits in the main window,
  // and without it the separate window opens.
  const Case cases[] = {
      {"appearance=light", {"light"}, false, AppSection::stage},
      {"appearance=", {"dark"}, false, AppSection::stage},
      {"appearance=Light", {"dark"}, false, AppSection::stage},
      {"section=cameras;gallery", {}, false, AppSection::scenes},
      {"section=Cameras", {}, false, AppSection::stage},
      {"editor=0;inline", {}, false, AppSection::stage},
      {"editor=4;inline", {}, false, AppSection::stage},
      {"editor=2;inline", {}, true, AppSection::stage},
      {"editor=2", {"editorWindow"}, false, AppSection::stage},
      {"livefail=twitch", {"[deneme] livefail: bu sürümde yok"}, false, AppSection::stage},
  };
  for (const Case& c : cases) {
    Switcher& sw = start();
    sw.sceneList().setScenes({test::makeScene("A"), test::makeScene("B"), test::makeScene("C")});
    // Every row begins on stage and outside the editor, so a state left by the row before cannot
    // pass for this row's result.
    Navigation::of(sw).setIsEditing(false);
    Navigation::of(sw).setSection(AppSection::stage);
    RecordingActions actions;
    applyLaunchOptions(parseUiSnapshotOptions(QString::fromUtf8(c.options)), sw, actions);
    EXPECT_EQ(actions.calls, c.calls) << c.options;
    EXPECT_EQ(Navigation::of(sw).isEditing(), c.editing) << c.options;
    EXPECT_EQ(Navigation::of(sw).section(), c.section) << c.options;
  }
}

TEST_F(ContentTest, AudioDemoCountsAsSoundArriving) {
  Switcher& sw = start();
  RecordingActions actions;
  // The demo flag is global to the process. It must be off beforehand for the next check to mean
  // anything, and it is put back at the end so that other tests do not run with demo sound.
  ASSERT_FALSE(AudioAnalyzer::demo.load());
  applyLaunchOptions(parseUiSnapshotOptions(QStringLiteral("section=cameras;audiodemo")), sw, actions);
  EXPECT_TRUE(AudioAnalyzer::demo.load());
  AudioAnalyzer::demo = false;
}

TEST_F(ContentTest, UnpinHidesOnlyValidNumbersWithoutSaving) {
  Switcher& sw = start();
  sw.sceneList().setScenes({test::makeScene("A"), test::makeScene("B"), test::makeScene("C")});
  RecordingActions actions;
  // Of the four pieces only "2" names a scene. Numbers count from 1, so it hides B at index 1; "x"
  // is no number, the third piece is empty, and 9 is past the three scenes.
  applyLaunchOptions({{QStringLiteral("unpin"), QStringLiteral("2,x,,9")}}, sw, actions);
  ASSERT_EQ(sw.stageHidden().size(), 1);
  EXPECT_TRUE(sw.stageHidden().contains(sw.sceneList().scenes()[1].id.toString(QUuid::WithoutBraces)));
  // The hidden set is marked as transient, which sets it apart from a choice that the user made
  // and wants kept.
  EXPECT_TRUE(sw.stageHiddenTransient);
}

TEST_F(ContentTest, TourWithoutScenesKeepsItsRhythm) {
  Switcher& sw = start();
  sw.sceneList().setScenes({});
  RecordingActions actions;
  applyLaunchOptions({{QStringLiteral("tour"), QString()}}, sw, actions);
  // Runs well past the last step. The expected list has times 3 s apart from 6 to 24: lines are
  // logged at 6, 12, 15 and 21, while 9, 18 and 24 keep their place with nothing logged. Nothing
  // may follow 24.
  actions.advance(100);
  const std::vector<QString> want = {"@6",  "[tur] Sahneler", "@9",  "@12", "[tur] Önizleme", "@15",
                                     "[tur] Sahneler",        "@18", "@21", "[tur] Önizleme", "@24"};
  EXPECT_EQ(actions.calls, want);
  EXPECT_EQ(Navigation::of(sw).section(), AppSection::stage);
}

TEST_F(ContentTest, FormatOptionSetsTheStageFormat) {
  Switcher& sw = start();
  struct Case {
    const char* value;
    OutputFormat format;
  };
  // A value that names no format changes nothing.
  LiveLink link{Defaults::shared()};
  // The order of the rows matters, because they share one link. "Both" with a capital names no
  // format, so it must leave the "tall" set by the row before it.
  for (const Case& c : {Case{"tall", OutputFormat::tall}, Case{"Both", OutputFormat::tall}, Case{"both", OutputFormat::both},
                        Case{"wide", OutputFormat::wide}}) {
    RecordingActions actions;
    actions.link = &link;
    applyLaunchOptions({{QStringLiteral("format"), QString::fromUtf8(c.value)}}, sw, actions);
    EXPECT_EQ(link.format(), c.format) << c.value;
    EXPECT_TRUE(actions.calls.empty()) << c.value;
  }
}

TEST(SnapshotHarnessTest, DefaultDelayWaitsForTheStageHooks) {
  struct Case {
    const char* options;
    double delay;
  };
  // A plain snapshot waits 1.5 s, stripscroll raises that to 3.0 and layers to 3.5. With both, the
  // longer wait is used and not a sum, and the order of the options makes no difference.
  for (const Case& c : {Case{"snap=a", 1.5}, Case{"snap=a;stripscroll=400", 3.0}, Case{"snap=a;layers=demo", 3.5},
                        Case{"layers=1;stripscroll=2;snap=a", 3.5}})
    EXPECT_EQ(defaultSnapDelay(parseUiSnapshotOptions(QString::fromUtf8(c.options))), c.delay) << c.options;
}

// A pair needs two numbers with the first smaller than the second. A reversed pair, a single
// number and equal ends give an empty result, which callers must check for.
TEST(LaunchOptionsTest, TimePairs) {
  EXPECT_FALSE(timePair("10-5"));
  EXPECT_FALSE(timePair("5"));
  EXPECT_FALSE(timePair("5-5"));
  EXPECT_EQ(timePair("5-10"), (std::pair{5.0, 10.0}));
}

TEST(HarnessOptionsTest, ActiveOnlyUnderTheHarnessAndStreamsOnlyToLoopback) {
  // The arguments are the bench folder, the keychain switch and the option text. Without a folder,
  // with the keychain on, or without any text, the result is empty.
  EXPECT_TRUE(harnessOptions(nullptr, "off", "snap=a").isEmpty());
  EXPECT_TRUE(harnessOptions("/tmp", "on", "snap=a").isEmpty());
  EXPECT_TRUE(harnessOptions("/tmp", "off", nullptr).isEmpty());
  // The empty piece and the piece with no name before "=" are dropped. A bare word such as "sim"
  // is kept as an option without a value, which leaves two entries.
  const auto o = harnessOptions("/tmp", "off", "snap=a;;=x;sim");
  EXPECT_EQ(o.size(), 2);
  EXPECT_TRUE(o.contains("sim"));
  struct Case {
    const char* server;
    bool kept;
  };
  for (const Case& c : {Case{"rtmp://127.0.0.1/live", true}, Case{"rtmp://LOCALHOST:1935/a", true},
                        Case{"rtmp://[::1]/a", true}, Case{"localhost:1935", true},
                        Case{"rtmp://example.com/live", false}, Case{"rtmp://127.0.0.2/live", false},
                        Case{"rtmp://localhost.evil.com/a", false}}) {
    const auto p = parseUiSnapshotOptions(QStringLiteral("streamto=%1|key").arg(QLatin1String(c.server)));
    EXPECT_EQ(p.contains("streamto"), c.kept) << c.server;
  }
}

}  // namespace

namespace {

class FakeRecorder final : public LaunchActions::Recorder {
 public:
  void startRecording() override {
    ++starts;
    // With works set to false the call is counted but no recording begins, which imitates a
    // recorder that fails to start without reporting it.
    if (works) recording = true;
  }
  void stop() override {
    ++stops;
    recording = false;
  }
  bool isRecording() const override { return recording; }
  bool works = true;
  bool recording = false;
  int starts = 0, stops = 0;
};

class RecorderActions final : public LaunchActions {
 public:
  void setLightAppearance(bool) override {}
  // Only stores the step. Nothing happens until runAll, so a test can apply options that cover
  // many seconds and finish at once.
  void after(double seconds, std::function<void()> step) override { steps.push_back({seconds, std::move(step)}); }
  void openEditorWindow() override {}
  void log(const QString& line) override { lines.push_back(line); }
  Recorder* recorder() override { return &fake; }
  void runAll() {
    // Steps are queued in the order of the options, not of time, so they are sorted first. The
    // stable sort keeps steps with the same time in the order they were queued.
    std::stable_sort(steps.begin(), steps.end(), [](auto& a, auto& b) { return a.first < b.first; });
    // A step run from here must not call after(): adding to the vector while this loop walks it
    // could invalidate the references it holds.
    for (auto& [at, step] : steps) {
      lines.push_back(QStringLiteral("@%1").arg(at));
      step();
    }
  }
  std::vector<std::pair<double, std::function<void()>>> steps;
  std::vector<QString> lines;
  FakeRecorder fake;
};

TEST_F(ContentTest, MeasuredRecording) {
  Switcher& sw = start();
  struct Case {
    const char* value;
    bool works;
    std::vector<QString> lines;
  };
  // A reversed pair is dropped on its own: "10-5" gives no steps, and "30-25" does not disturb the
  // two good pairs before it. When the recorder fails to start, the log says so, and the stop
  // still runs at its time.
  const Case cases[] = {
      {"10-5", true, {}},
      {"5-10", true, {"@5", "[ölçüm] kayıt başladı", "@10", "[ölçüm] kayıt durdu"}},
      {"5-10", false, {"@5", "[ölçüm] kayıt başladı (başlamadı)", "@10", "[ölçüm] kayıt durdu"}},
      {"5-10,12-20,30-25",
       true,
       {"@5", "[ölçüm] kayıt başladı", "@10", "[ölçüm] kayıt durdu", "@12", "[ölçüm] kayıt başladı", "@20",
        "[ölçüm] kayıt durdu"}},
  };
  for (const Case& c : cases) {
    // Made anew for each row, so that steps, log lines and the recorder's state do not carry over.
    RecorderActions actions;
    actions.fake.works = c.works;
    applyLaunchOptions({{QStringLiteral("record"), QString::fromUtf8(c.value)}}, sw, actions);
    actions.runAll();
    EXPECT_EQ(actions.lines, c.lines) << c.value;
  }
}

}  // namespace

namespace {

// The real binary under the harness: one option run, one PNG, status 0.
TEST(SnapshotHarnessTest, WritesTheLightCamerasPageAndQuits) {
  QTemporaryDir home, bench;
  ASSERT_TRUE(home.isValid() && bench.isValid());
  QFile::setPermissions(home.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  QProcess process;
  // The snap value becomes the name of the PNG in the bench folder, and snapdelay replaces the
  // default wait to keep the run short.
  const QProcessEnvironment env = test::harnessEnvironment(
      home.path(), bench.path(), "section=cameras;appearance=light;snap=kameralar;snapdelay=0.2");
  process.setProcessEnvironment(env);
  process.start(QStringLiteral(PELLAVO_BINARY), {});
  // The program has to quit by itself after the snapshot. If it does not, the wait gives up after
  // 60 s and the program's error output is shown.
  ASSERT_TRUE(process.waitForFinished(60000)) << process.readAllStandardError().toStdString();
  // Checked apart from the exit code, because QProcess gives no meaningful exit code for a process
  // that crashed.
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  const QImage shot(bench.filePath("kameralar.png"));
  ASSERT_FALSE(shot.isNull());
  // Well inside the content pane, away from the header and the notice.
  EXPECT_EQ(shot.pixelColor(shot.width() * 3 / 4, shot.height() * 3 / 4).rgb(), Palette::window.light);
}

// The sample sign-in reply pages of the launch options, written by the studio itself.
TEST(SnapshotHarnessTest, WritesTheSampleSignInPages) {
  QTemporaryDir home, bench;
  ASSERT_TRUE(home.isValid() && bench.isValid());
  QFile::setPermissions(home.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  // Neither of these two folders exists yet, so the run also shows that the studio creates the
  // path before writing the pages.
  const QString pages = home.filePath("sayfalar/giris");
  QProcess process;
  process.setProcessEnvironment(
      test::harnessEnvironment(home.path(), bench.path(), "oauthpages=" + pages + ";snap=giris;snapdelay=0.2"));
  process.start(QStringLiteral(PELLAVO_BINARY), {});
  ASSERT_TRUE(process.waitForFinished(60000)) << process.readAllStandardError().toStdString();
  EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  const QStringList written = QDir(pages).entryList(QDir::Files, QDir::Name);
  EXPECT_EQ(written.size(), 6) << written.join(' ').toStdString();
  for (const QString& name : written) {
    QFile page(QDir(pages).filePath(name));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    // The tag is matched without its closing bracket, so that attributes such as a language are
    // allowed.
    EXPECT_TRUE(page.readAll().contains("<html")) << name.toStdString();
  }
}

// The audio page with its demo rows and the staged clap measurement: the
// measurement panel opens on the first demo row and shows the camera picture
// drawn from the file the run was given.
TEST(SnapshotHarnessTest, WritesTheAudioPageWithTheStagedClapMeasurement) {
  QTemporaryDir home, bench;
  ASSERT_TRUE(home.isValid() && bench.isValid());
  // The home also serves as XDG_RUNTIME_DIR below, and such a folder must be accessible to its
  // owner alone.
  QFile::setPermissions(home.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  QImage camera(320, 180, QImage::Format_RGB32);
  // A strong, flat magenta, chosen so that the picture can be recognised by exact colour in the
  // finished snapshot.
  camera.fill(QColor(255, 0, 255));
  const QString cameraFile = home.filePath("cam.png");
  ASSERT_TRUE(camera.save(cameraFile));
  QProcess process;
  // Starts empty, so the program sees just the variables listed here and none of the user's own
  // settings. PATH is the one value carried over.
  QProcessEnvironment env;
  env.insert("PATH", qEnvironmentVariable("PATH"));
  env.insert("HOME", home.path());
  env.insert("XDG_CONFIG_HOME", home.filePath("config"));
  env.insert("XDG_DATA_HOME", home.filePath("data"));
  env.insert("XDG_RUNTIME_DIR", home.path());
  env.insert("TMPDIR", home.path());
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("PELLAVO_BENCH", bench.path());
  env.insert("PELLAVO_KEYCHAIN", "off");
  env.insert("PELLAVO_UIDO", "section=audio;appearance=dark;audiorows;clapdemo=failed;clapimg=" + cameraFile +
                                 ";snap=ses;snapdelay=2.5");
  process.setProcessEnvironment(env);
  process.start(QStringLiteral(PELLAVO_BINARY), {});
  ASSERT_TRUE(process.waitForFinished(60000)) << process.readAllStandardError().toStdString();
  EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  // Converted to a format without transparency, so that pixelColor gives opaque colours that can
  // equal the magenta being looked for.
  const QImage shot = QImage(bench.filePath("ses.png")).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(shot.isNull());
  int cameraPixels = 0;
  for (int y = 0; y < shot.height(); y += 4)
    for (int x = 0; x < shot.width(); x += 4) cameraPixels += shot.pixelColor(x, y) == QColor(255, 0, 255);
  // At ratio 2 the picture covers 576 × 324 pixels, which gives 144 × 81 = 11664 samples. The
  // threshold is about a sixth of that, so a partly covered picture passes but a few stray pixels
  // do not.
  EXPECT_GT(cameraPixels, 2000);  // the 288×162 picture at ratio 2, sampled every 4 pixels
}

}  // namespace
