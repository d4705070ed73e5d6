// The settings screen: the route, the sidebar's search, the attention rule,
// the pages the router builds and the building blocks' separators and marks.

#include "app/settings/AppSettingsView.h"
#include "app/settings/OutputPane.h"
#include "app/settings/SettingsBlocks.h"
#include "app/settings/SettingsRoute.h"
#include "app/settings/SettingsSidebar.h"
#include "app/settings/tests/SettingsFakes.h"
#include "studio/widgets/Palette.h"
#include "app/settings/tests/MotionSwitch.h"

#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>

namespace pellavo::test {
namespace {

// Drives the settings screen with fakes and checks what a user would see. A SettingsRoute holds
// the current pane; the sidebar's search, the camera's attention rule and setPane() move it, and
// AppSettingsView shows the page for wherever it stands. The screen tests share the fixture's
// route, so they read the outcome from the route, the sidebar's model and the view together. The
// drawing tests grab a widget into an image and judge it by pixel colours, which is why motion is
// made instant before anything is built.
TEST(SettingsRouteTest, StartsFromTheHarnessOptionAndNotifiesOnlyRealChanges) {
  struct Case {
    const char* option;  // null: no "settings" key
    SettingsPane start;
  };
  // The match is exact: "GENERAL" is not "general" and falls back to output, as do an empty value
  // and a missing key.
  for (const Case& c : {Case{"general", SettingsPane::general}, Case{"GENERAL", SettingsPane::output},
                        Case{"", SettingsPane::output}, Case{nullptr, SettingsPane::output}}) {
    // The unrelated key keeps the map non-empty, so the null case tests a missing "settings" key
    // and not merely an empty map.
    QHash<QString, QString> options{{QStringLiteral("appearance"), QStringLiteral("dark")}};
    if (c.option) options.insert(QStringLiteral("settings"), QString::fromUtf8(c.option));
    SettingsRoute route(options);
    EXPECT_EQ(route.pane(), c.start) << (c.option ? c.option : "(none)");
    // The spy is attached after construction, so it counts what setPane() announces and not the
    // choice of the starting pane.
    QSignalSpy spy(&route, &SettingsRoute::paneChanged);
    route.setPane(c.start);
    EXPECT_EQ(spy.count(), 0);
    // The target must differ from the start or no signal is due. None of the cases starts on
    // privacy, so each of them moves there.
    route.setPane(SettingsPane::privacy == c.start ? SettingsPane::api : SettingsPane::privacy);
    EXPECT_EQ(spy.count(), 1);
  }
}

TEST(SettingsPaneTest, GroupsHoldEveryPaneOnce) {
  // The groups are flattened and sorted, then compared with the full list: a pane in two groups
  // makes the vector too long, a forgotten one too short. This relies on kAllSettingsPanes being
  // in ascending enum order.
  std::vector<SettingsPane> seen;
  for (const auto& group : settingsPaneGroups()) seen.insert(seen.end(), group.begin(), group.end());
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, std::vector<SettingsPane>(kAllSettingsPanes.begin(), kAllSettingsPanes.end()));
  // The raw name is what the harness option carries, so each pane must survive the trip to its
  // name and back.
  for (SettingsPane pane : kAllSettingsPanes) EXPECT_EQ(settingsPaneFromRaw(rawValue(pane)), pane);
}

// Holds the one route that the view under test works on. A view made by show() belongs to the test
// body and is gone before the fixture's route, switcher and neighbours are.
class SettingsScreenTest : public SettingsTest {
 protected:
  SettingsScreenTest() {
    // Set before start() and before any view exists, so that grabs show end states and not a frame
    // on the way there.
    setMotionInstant(true);
    start();
  }
  // The switch outlives the test, so it is put back for whatever runs next in the process.
  ~SettingsScreenTest() override { setMotionInstant(false); }

  // The route is set before the view is built, so the view opens on that pane instead of moving to
  // it. The pane is a request: a waiting camera may move the route on, so callers check
  // route.pane() afterwards.
  std::unique_ptr<AppSettingsView> show(SettingsPane pane) {
    route.setPane(pane);
    auto view = std::make_unique<AppSettingsView>(*switcher, route, n);
    view->resize(1100, 760);
    view->show();
    return view;
  }
  // Turns the sidebar's rows into plain strings in their order: a pane gives its raw name, a
  // spacer "-", and the remaining kind, the "no result" row, "none".
  std::vector<QString> listed(const SettingsSidebar& sidebar) {
    std::vector<QString> rows;
    for (const auto& row : sidebar.model()->rows())
      rows.push_back(row.kind == SettingsPaneList::Row::Kind::pane    ? rawValue(row.pane)
                     : row.kind == SettingsPaneList::Row::Kind::spacer ? QStringLiteral("-")
                                                                       : QStringLiteral("none"));
    return rows;
  }

  SettingsRoute route{{}};
};

// The cases run in order on one view, and each starts from the route the one before it left.
// "Deck" finds remote and api and keeps api selected because "Stream Deck" had already led there.
TEST_F(SettingsScreenTest, SearchSelectsASingleMatchAndKeepsThePageOtherwise) {
  auto view = show(SettingsPane::general);
  SettingsSidebar& sidebar = *view->sidebar();
  const std::vector<QString> groups = listed(sidebar);
  // Thirteen rows count panes and spacers together. The size is asserted first because the next
  // lines index into the vector.
  ASSERT_EQ(groups.size(), 13u);
  EXPECT_EQ(groups[0], QStringLiteral("output"));
  EXPECT_EQ(groups[3], QStringLiteral("-"));
  struct Case {
    const char* query;
    std::vector<QString> rows;
    SettingsPane pane;  // the route afterwards
    bool selected;      // a row is selected
  };
  const Case cases[] = {
      // Trimmed and lower-cased the Turkish way: İ folds to i.
      {" GİZ ", {QStringLiteral("privacy")}, SettingsPane::privacy, true},
      {"Stream Deck", {QStringLiteral("api")}, SettingsPane::api, true},
      {"Deck", {QStringLiteral("remote"), QStringLiteral("api")}, SettingsPane::api, true},
      {"xyz", {QStringLiteral("none")}, SettingsPane::api, false},
  };
  for (const Case& c : cases) {
    // The filter, the route and the page are all expected to follow inside setText(); no events
    // are processed before the checks.
    sidebar.searchField()->setText(QString::fromUtf8(c.query));
    EXPECT_EQ(listed(sidebar), c.rows) << c.query;
    EXPECT_EQ(route.pane(), c.pane) << c.query;
    EXPECT_EQ(sidebar.selectedPane().has_value(), c.selected) << c.query;
    EXPECT_EQ(view->shownPane(), c.pane) << c.query;
  }
  // "No result" cannot be chosen.
  EXPECT_EQ(sidebar.model()->flags(sidebar.model()->index(0)), Qt::NoItemFlags);
  // The empty search had no selected row but left the route on api, so clearing the field brings
  // back the full list with api selected again.
  sidebar.searchField()->clear();
  EXPECT_EQ(listed(sidebar), groups);
  EXPECT_EQ(sidebar.selectedPane(), SettingsPane::api);
}

// The counterpart of the "Deck" case above: general is not among the two matches, and with more
// than one match the search does not pick for the user.
TEST_F(SettingsScreenTest, TwoMatchesFromAnotherPaneSelectNothing) {
  auto view = show(SettingsPane::general);
  view->sidebar()->searchField()->setText(QStringLiteral("Deck"));
  EXPECT_EQ(route.pane(), SettingsPane::general);
  EXPECT_FALSE(view->sidebar()->selectedPane());
  EXPECT_EQ(view->shownPane(), SettingsPane::general);
}

TEST_F(SettingsScreenTest, EnglishTitlesAreSearchedInEnglish) {
  // Set before the view is built. The query shows the difference: lower-cased the Turkish way,
  // "PRIV" becomes "prıv" with a dotless ı and would miss "Privacy".
  forTesting::setRunningLanguage(QStringLiteral("en"));
  auto view = show(SettingsPane::output);
  view->sidebar()->searchField()->setText(QStringLiteral(" PRIV"));
  EXPECT_EQ(listed(*view->sidebar()), std::vector<QString>{QStringLiteral("privacy")});
  EXPECT_EQ(route.pane(), SettingsPane::privacy);
  EXPECT_EQ(title(SettingsPane::privacy), QStringLiteral("Privacy"));
}

TEST_F(SettingsScreenTest, ACameraWaitingForTheUserOpensOutputWithTheMark) {
  struct Case {
    VirtualCameraStep step;
    SettingsPane shown;
    bool marked;
  };
  for (const Case& c : {Case{VirtualCameraStep::needsApproval, SettingsPane::output, true},
                        Case{VirtualCameraStep::notInstalled, SettingsPane::general, false}}) {
    // The step is in place before show() builds the view. show() also puts the route back on
    // general, so the move to output in the first case does not carry into the second.
    camera->current = {c.step, {}};
    auto view = show(SettingsPane::general);
    EXPECT_EQ(route.pane(), c.shown);
    EXPECT_EQ(view->shownPane(), c.shown);
    // rowOf() is dereferenced unchecked, which holds here because no search is hiding the output
    // row.
    const QModelIndex outputRow = view->sidebar()->model()->index(*view->sidebar()->model()->rowOf(SettingsPane::output));
    EXPECT_EQ(outputRow.data(Qt::ToolTipRole).toString(),
              c.marked ? QStringLiteral("Pellavo Kamera bir adım bekliyor") : QString());
    // The mark is drawn at the row's trailing end.
    const QImage shot = view->grab().toImage();
    const QRect row = view->sidebar()->rowRect(SettingsPane::output);
    // The sample point is tied to the row's geometry, 26 pixels in from the right edge and 3 above
    // the middle. Moving or resizing the mark in the sidebar means adjusting it here.
    const QColor mark = shot.pixelColor(row.right() - 26, row.center().y() - 3);
    // Strong red and green with little blue is yellow. Comparing with c.marked also proves that
    // the unmarked row has no yellow there.
    EXPECT_EQ(mark.red() > 200 && mark.green() > 150 && mark.blue() < 80, c.marked) << mark.name().toStdString();
  }
}

// The snapshot harness's pane stays, camera or not: its picture must not
// depend on how soon the camera's state arrives.
TEST_F(SettingsScreenTest, APaneNamedByTheHarnessKeepsItsPlace) {
  camera->current = {VirtualCameraStep::needsApproval, {}};
  // A route of its own, because the pane has to come from the option. The same camera step moves a
  // route whose pane was set through setPane(), as the test above shows.
  SettingsRoute named({{QStringLiteral("settings"), QStringLiteral("general")}});
  auto view = std::make_unique<AppSettingsView>(*switcher, named, n);
  view->show();
  EXPECT_EQ(named.pane(), SettingsPane::general);
  EXPECT_EQ(view->shownPane(), SettingsPane::general);
}

// One view stays open while the route walks through the panes, so this also covers replacing a
// page that is already showing.
TEST_F(SettingsScreenTest, TheRouterBuildsEachPaneAndANoticeForMissingOnes) {
  auto view = show(SettingsPane::output);
  for (SettingsPane pane : kAllSettingsPanes) {
    route.setPane(pane);
    ASSERT_EQ(view->shownPane(), pane);
    // The notice is recognised by its object name, and it must appear exactly where
    // hasSettingsPage() says there is no page. Both kinds of page need a "paneTitle" label.
    const bool missing = view->page()->findChild<QWidget*>(QStringLiteral("missingSettings")) != nullptr;
    EXPECT_EQ(missing, !hasSettingsPage(pane, n)) << rawValue(pane).toStdString();
    EXPECT_EQ(view->page()->findChild<QLabel*>(QStringLiteral("paneTitle"))->text(), title(pane));
  }
  // The remote pane joins once its server is among the neighbours.
  EXPECT_FALSE(hasSettingsPage(SettingsPane::remote, n));
  // The neighbour is added after the view was built, so the view has to see the fixture's own n
  // and not an earlier copy.
  n.remote = std::make_shared<FakeRemote>();
  // setPane() announces real changes alone, so the page is rebuilt here only if the loop above
  // ended on a pane other than remote.
  route.setPane(SettingsPane::remote);
  EXPECT_EQ(view->page()->findChild<QWidget*>(QStringLiteral("missingSettings")), nullptr);
  EXPECT_NE(view->page()->findChild<QWidget*>(QStringLiteral("pairingBlock")), nullptr);
}

// Rows of a card, found by probing one column for the separator's colour.
int separatorsDrawn(SettingsCard& card, Appearance a) {
  const QImage image = card.grab().toImage();
  const QColor rule = SettingsCard::separatorColor(a);
  const QColor ground = Palette::raised.in(a);
  auto blend = [&](double c, double g) { return c * rule.alphaF() + g * (1 - rule.alphaF()); };
  const int expected = static_cast<int>(std::lround(blend(rule.red(), ground.red())));
  int lines = 0;
  // Two pixel rows are skipped at the top and bottom to keep the card's edges out of the count. A
  // tolerance of 2 absorbs rounding, and pixels equal to the ground are refused in case the mixed
  // colour lies that close to it. Each matching pixel row counts as one, so a separator must be
  // one image pixel tall.
  for (int y = 2; y < image.height() - 2; ++y)
    if (std::abs(image.pixelColor(20, y).red() - expected) <= 2 && image.pixelColor(20, y) != ground) ++lines;
  return lines;
}

TEST_F(SettingsScreenTest, CardsDrawOneSeparatorBetweenEachTwoShownRows) {
  for (Appearance a : {Appearance::dark, Appearance::light}) {
    StudioAppearance::shared().setAppearance(a);
    struct Case {
      int rows;
      int hidden;  // -1: none
      int separators;
    };
    // Hiding the middle of three rows must leave one line, not two, and hiding the last must leave
    // none trailing below the second.
    for (const Case& c : {Case{3, -1, 2}, Case{1, -1, 0}, Case{3, 1, 1}, Case{3, 2, 1}}) {
      SettingsCard card;
      std::vector<SettingsRow*> rows;
      for (int i = 0; i < c.rows; ++i) {
        rows.push_back(new SettingsRow(QStringLiteral("Satır"), std::nullopt));
        card.addRow(rows.back());
      }
      // Hidden before the size hint is read, so the card's height fits the rows that remain.
      if (c.hidden >= 0) rows[c.hidden]->hide();
      card.resize(400, card.sizeHint().height());
      card.show();
      EXPECT_EQ(separatorsDrawn(card, a), c.separators) << c.rows << " rows, hidden " << c.hidden;
    }
  }
  // The appearance is shared by the whole process and the loop ends on light.
  StudioAppearance::shared().setAppearance(Appearance::dark);
}

TEST_F(SettingsScreenTest, StatusRowsShowACheckWhenOkAndTheMarkOtherwise) {
  for (bool ok : {true, false}) {
    SettingsStatusRow row(QStringLiteral("Pellavo Kamera"));
    row.setStatus(ok, QStringLiteral("ayrıntı"));
    row.resize(400, 50);
    row.show();
    const QImage image = row.grab().toImage();
    const QRect mark = row.markRect();
    // Left of the centre both drawings are filled with their circle's colour.
    const QColor c = image.pixelColor(mark.center().x() - 4, mark.center().y());
    // The two ranges cannot overlap, as green needs red below 120 and yellow needs it above 200. A
    // mark in some third colour fails one of the two expectations.
    const bool green = c.green() > 150 && c.red() < 120;
    const bool yellow = c.red() > 200 && c.green() > 150 && c.blue() < 80;
    EXPECT_EQ(green, ok) << c.name().toStdString();
    EXPECT_EQ(yellow, !ok) << c.name().toStdString();
  }
}

}  // namespace
}  // namespace pellavo::test
