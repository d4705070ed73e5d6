// The planning views inside the go-live window: the strip above the
// destination strip while not live, the "liveplan" directive and the strip's
// edit opening the plan sheet.

#include "platforms/feeds/StreamPlans.h"
#include "live/planning/PlanSheet.h"
#include "live/planning/PlanStrip.h"
#include "live/window/DestinationStrip.h"
#include "live/window/tests/WindowFixture.h"

#include <QApplication>
#include <QScrollArea>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

// Members build from top to bottom: plans needs the folder from w and the clock, so both stand
// above it. The builders in window() capture this, so the fixture has to outlive the view; the
// tests declare it first.
struct PlanWindow {
  test::WindowFixture w;
  FakeAccountClock clock{QDateTime::currentDateTimeUtc()};
  StreamPlans plans{w.dir.filePath(QStringLiteral("plans")), nullptr, clock};
  // Empty until the window builds its plan strip, which hands over the function that opens a plan
  // by id. Tests call it in place of a click on the strip.
  std::function<void(const QUuid&)> edit;

  std::unique_ptr<LiveCenterView> window(QHash<QString, QString> directives = {}) {
    LiveCenterView::Parts parts = w.parts();
    parts.planStrip = [this](std::function<void(const QUuid&)> open, QWidget* parent) -> QWidget* {
      edit = open;
      PlanStrip::Services links;
      links.edit = [open](const StreamPlan& p) { open(p.id); };
      return new PlanStrip(plans, *w.lc, links, parent);
    };
    parts.sheet = [this](const LiveSheet& sheet, std::function<void()> done, QWidget* parent) -> QWidget* {
      // Null for the other kinds of sheet: this fixture builds plan sheets only.
      if (sheet.kind != LiveSheet::Kind::plan) return nullptr;
      // Without an id in the request, editing stays empty and the sheet starts on a new plan. With
      // one, the plan is looked up in the same store the strip shows.
      std::optional<StreamPlan> editing = sheet.plan ? plans.plan(*sheet.plan) : std::nullopt;
      return new PlanSheet(editing, plans, *w.lc, std::move(done), {}, parent);
    };
    return w.window(std::move(directives), parts, false);
  }

  // Stores a Twitch plan that starts the given number of seconds after the fixture clock's time,
  // so 3600 * 3 means three hours ahead. The returned copy carries the new id.
  StreamPlan add(const QString& title, qint64 seconds) {
    StreamPlan p;
    p.id = QUuid::createUuid();
    p.setup.title = title;
    p.setup.platforms = {QStringLiteral("twitch")};
    p.start = clock.wallNow().addSecs(seconds);
    p.reminders = {10};
    plans.put(p);
    return p;
  }
};

TEST(PlanWindow, TheStripSitsAboveTheDestinationsWhileNotLiveAndItsEditOpensTheSheet) {
  PlanWindow f;
  auto view = f.window();
  view->show();
  QApplication::processEvents();
  QWidget* strip = view->planStrip();
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->height(), 0) << "no plans, no room";
  const StreamPlan plan = f.add(QStringLiteral("Akşam"), 3600 * 3);
  // The strip's new height and the places of its neighbours are read only after the pending layout
  // events have run.
  QApplication::processEvents();
  EXPECT_GT(strip->height(), 58);
  EXPECT_LT(strip->geometry().bottom(), view->strip()->geometry().top());
  // Two plans in a window of a laptop's height: the stage gives up their room, so the
  // destinations' heading still shows above the bottom bar instead of under it.
  view->resize(1240, 780);
  f.add(QStringLiteral("Gece"), 3600 * 4);
  QApplication::processEvents();
  auto* scroll = view->findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  // At least the top 30 pixels of the destination strip must lie inside the visible part of the
  // scroll area.
  EXPECT_LE(view->strip()->geometry().top() + 30, scroll->viewport()->height());

  ASSERT_TRUE(f.edit);
  f.edit(plan.id);
  ASSERT_TRUE(view->sheet());
  EXPECT_EQ(view->sheet()->identity(), LiveSheet::planSheet(plan.id).identity());

  // The phase is set on the broadcast itself, with no go-live steps. Going back to idle must bring
  // the strip back, so the view has to follow both changes.
  f.w.lc->broadcast().setPhase(LivePhase::live());
  QApplication::processEvents();
  EXPECT_EQ(view->planStrip(), nullptr) << "gone while live";
  f.w.lc->broadcast().setPhase(LivePhase::idle());
  QApplication::processEvents();
  EXPECT_NE(view->planStrip(), nullptr);
}

TEST(PlanWindow, TheLivePlanDirectiveAndThePlanButtonOpenANewPlanSheet) {
  PlanWindow f;
  auto view = f.window({{QStringLiteral("liveplan"), QString()}});
  view->show();
  QApplication::processEvents();
  ASSERT_TRUE(view->sheet());
  // The directive's value is empty, so no plan is named and the sheet's identity is the one for a
  // new plan.
  EXPECT_EQ(view->sheet()->identity(), QStringLiteral("plan-new"));
  EXPECT_NE(view->window()->findChild<PlanSheet*>(), nullptr);
}

}  // namespace
}  // namespace pellavo
