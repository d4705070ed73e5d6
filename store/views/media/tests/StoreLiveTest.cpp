// The live-preview registry over real widgets in a shown window: visible
// shares and the start threshold, the budget of twelve with leads outside it,
// the ranking, the conditions that pause everything, sheets, hidden windows,
// and refreshes coalesced to one per turn of the event loop.

#include "store/views/media/StoreLive.h"

#include "studio/widgets/InWindowSheet.h"
#include "studio/widgets/StudioMotion.h"
#include "test/support/WaitUntil.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

namespace pellavo::test {

namespace {

class FakeSurface : public QWidget, public StoreLiveSurface {
 public:
  FakeSurface(bool lead, QWidget* parent) : QWidget(parent), lead_(lead) {}
  ~FakeSurface() override { StoreLive::shared().unregisterSurface(this); }
  bool lead() const override { return lead_; }
  bool playing() const override { return playing_; }
  void play() override {
    playing_ = true;
    ++plays;
  }
  void pause() override {
    playing_ = false;
    ++pauses;
  }
  void stop() override {
    playing_ = false;
    ++stops;
  }
  int plays = 0, pauses = 0, stops = 0;

 protected:
  void showEvent(QShowEvent*) override { StoreLive::shared().registerSurface(this); }

 private:
  bool lead_;
  bool playing_ = false;
};

class StoreLiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wasInstant = StudioMotion::instant();
    StudioMotion::setInstant(false);
    saved = StoreLive::shared().services();
    StoreLive::shared().setPlayWhenInactive(true);
    StoreLive::shared().services().studioBusy = [this] { return busy; };
    StoreLive::shared().services().lowPower = [this] { return low; };
    window = std::make_unique<QWidget>();
    window->resize(800, 600);
  }
  void TearDown() override {
    window.reset();
    StoreLive::shared().refresh();
    StudioMotion::setInstant(wasInstant);
    StoreLive::shared().services() = saved;
    StoreLive::shared().setPlayWhenInactive(false);
  }
  void showWindow() {
    window->show();
    ASSERT_TRUE(waitUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }));
  }
  // Runs the queued pass, as the event loop would.
  void settle() {
    ASSERT_TRUE(waitUntil([] { return !StoreLive::shared().pending(); }));
    StoreLive::shared().refresh();
  }

  bool wasInstant = false;
  StoreLive::Services saved;
  bool busy = false;
  bool low = false;
  std::unique_ptr<QWidget> window;
};

}  // namespace

TEST_F(StoreLiveTest, VisibleShareStartsAtHalfAndKeepsWhatPlays) {
  // A 100 × 100 clip with the surface moved down inside it: y 50 shows half.
  auto* clip = new QWidget(window.get());
  clip->setGeometry(0, 0, 100, 100);
  auto* s = new FakeSurface(false, clip);
  s->setGeometry(0, 0, 100, 100);
  showWindow();
  const struct {
    int y;
    bool playingBefore;
    bool plays;
    bool stopped;
  } cases[] = {
      {50, false, true, false},   // exactly half starts
      {51, false, false, false},  // 0.49 does not start …
      {51, true, true, false},    // … but what plays keeps playing
      {99, true, true, false},    // down to any share
      {100, true, false, true},   // and is stopped at none
  };
  for (const auto& c : cases) {
    s->move(0, c.y);
    if (c.playingBefore) s->play();
    else s->pause();
    s->stops = 0;
    settle();
    EXPECT_EQ(s->playing(), c.plays) << "y " << c.y;
    EXPECT_EQ(s->stops > 0, c.stopped) << "y " << c.y;
  }
  s->setGeometry(0, 0, 1, 100);
  EXPECT_EQ(StoreLive::visibleShare(s), 0);
}

TEST_F(StoreLiveTest, TwelvePlayAndLeadsAreOutsideTheBudget) {
  std::vector<FakeSurface*> surfaces;
  for (int i = 0; i < 13; ++i) {
    surfaces.push_back(new FakeSurface(false, window.get()));
    surfaces.back()->setGeometry((i % 5) * 110, (i / 5) * 110, 100, 100);
  }
  showWindow();
  settle();
  int playing = 0;
  for (FakeSurface* s : surfaces) playing += s->playing();
  EXPECT_EQ(playing, 12);
  // Ranked by position: the last one, lowest in the window, waits.
  EXPECT_FALSE(surfaces.back()->playing());
  EXPECT_EQ(StoreLive::shared().counts().visible, 13);
  EXPECT_EQ(StoreLive::shared().counts().playing, 12);

  auto* lead = new FakeSurface(true, window.get());
  lead->setGeometry(600, 400, 100, 100);
  lead->show();
  settle();
  EXPECT_TRUE(lead->playing());
  EXPECT_EQ(StoreLive::shared().counts().visible, 14);
  EXPECT_EQ(StoreLive::shared().counts().playing, 13);
  // What plays keeps its place: the waiting one stays waiting.
  EXPECT_FALSE(surfaces.back()->playing());
}

TEST_F(StoreLiveTest, ConditionsPauseEveryVisibleSurface) {
  auto* a = new FakeSurface(false, window.get());
  a->setGeometry(0, 0, 100, 100);
  auto* lead = new FakeSurface(true, window.get());
  lead->setGeometry(200, 0, 100, 100);
  showWindow();
  settle();
  ASSERT_TRUE(a->playing() && lead->playing());

  const struct {
    const char* name;
    std::function<void(bool)> set;
  } conditions[] = {
      {"canlı/kayıt", [this](bool on) { busy = on; }},
      {"düşük güç", [this](bool on) { low = on; }},
      {"anında hareket", [](bool on) { StudioMotion::setInstant(on); }},
  };
  for (const auto& c : conditions) {
    c.set(true);
    a->stops = lead->stops = 0;
    settle();
    EXPECT_FALSE(a->playing()) << c.name;
    EXPECT_FALSE(lead->playing()) << c.name;
    EXPECT_EQ(a->stops + lead->stops, 0) << c.name << ": paused, not stopped";
    EXPECT_EQ(StoreLive::shared().counts().playing, 0) << c.name;
    c.set(false);
    settle();
    EXPECT_TRUE(a->playing() && lead->playing()) << c.name;
  }

  // A sheet over the window pauses what is behind it; closing it resumes.
  auto* content = new QLabel("sayfa");
  content->resize(400, 200);
  InWindowSheet* sheet = InWindowSheet::open(window.get(), content);
  settle();
  EXPECT_FALSE(a->playing());
  EXPECT_FALSE(lead->playing());
  EXPECT_EQ(a->stops, 0);
  sheet->dismiss();
  ASSERT_TRUE(waitUntil([&] { return !StoreLive::hasSheet(a); }));
  settle();
  EXPECT_TRUE(a->playing() && lead->playing());

  // A hidden window stops everything in it.
  window->hide();
  settle();
  EXPECT_GT(a->stops, 0);
  EXPECT_FALSE(lead->playing());
}

TEST_F(StoreLiveTest, ScrollingStopsWhatLeavesAndRefreshesAreCoalesced) {
  auto* area = new QScrollArea(window.get());
  area->setGeometry(0, 0, 300, 300);
  auto* page = new QWidget;
  page->resize(280, 2000);
  auto* top = new FakeSurface(false, page);
  top->setGeometry(0, 0, 100, 100);
  auto* low = new FakeSurface(false, page);
  low->setGeometry(0, 1500, 100, 100);
  area->setWidget(page);
  showWindow();
  settle();
  EXPECT_TRUE(top->playing());
  EXPECT_FALSE(low->playing());
  EXPECT_EQ(StoreLive::shared().counts().visible, 1);

  const int before = StoreLive::shared().refreshes();
  // Many scroll steps in one turn: one pass.
  for (int y = 100; y <= 1400; y += 100) area->verticalScrollBar()->setValue(y);
  EXPECT_TRUE(StoreLive::shared().pending());
  ASSERT_TRUE(waitUntil([] { return !StoreLive::shared().pending(); }));
  EXPECT_EQ(StoreLive::shared().refreshes(), before + 1);
  EXPECT_FALSE(top->playing());
  EXPECT_GT(top->stops, 0);
  EXPECT_TRUE(low->playing());
}

}  // namespace pellavo::test
