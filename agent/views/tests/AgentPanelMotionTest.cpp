#include "agent/views/AgentCards.h"
#include "agent/views/AgentChatComposer.h"
#include "agent/views/AgentChatHistory.h"
#include "agent/views/AgentChatPanel.h"
#include "agent/views/AgentMotion.h"
#include "agent/views/EffortCard.h"
#include "agent/views/ModelSelect.h"
#include "agent/views/tests/AgentPanelFixture.h"
#include "studio/widgets/Appearance.h"
#include "platform/gfx/WindowPng.h"
#include "studio/widgets/StudioMotion.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPointer>
#include <QTest>
#include <QUrl>
#include <QVariantAnimation>

namespace pellavo {
namespace {

using test::entry;
using test::install;

// The desktop's settings with animations turned off.
class StillDesktop : public PortalSettings {
 public:
  std::optional<QVariant> read(const QString&, const QString& key) override {
    if (key == QLatin1String("enable-animations")) return QVariant(false);
    return std::nullopt;
  }
};

// Every motion under `root` moved to `ms` after its start (a finished one
// stays at its end), then the deletions the ends asked for.
void advanceMotions(QObject* root, int ms) {
  for (auto* motion : root->findChildren<QVariantAnimation*>())
    if (motion->state() == QAbstractAnimation::Running) motion->setCurrentTime(std::min(ms, motion->duration()));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
void settleMotions(QObject* root) { advanceMotions(root, 1 << 20); }

int runningMotions(QObject* root) {
  int running = 0;
  for (auto* motion : root->findChildren<QVariantAnimation*>())
    if (motion->state() == QAbstractAnimation::Running) ++running;
  return running;
}

// Nothing is left half-drawn: no view under `root` drawn through a motion, no
// picture of a gone view still lying over it.
void expectSettled(QWidget* root) {
  int drawn = 0;
  for (QWidget* w : root->findChildren<QWidget*>())
    if (qobject_cast<MotionEffect*>(w->graphicsEffect())) ++drawn;
  EXPECT_EQ(drawn, 0);
  EXPECT_EQ(root->findChildren<MotionGhost*>().size(), 0);
  EXPECT_EQ(runningMotions(root), 0);
}

class PanelMotionTest : public test::PanelFixture {
 protected:
  void TearDown() override {
    StudioAppearance::shared().setSource(nullptr);
    test::PanelFixture::TearDown();
  }
  // A turn that has begun: its first step makes the conversation non-empty.
  void startTurn() {
    run_ = std::make_shared<AgentChat::Run>();
    chat_->adoptRunForTesting(run_);
    chat_->apply(AgentEvents::ToolStart{QStringLiteral("t1"), QStringLiteral("save_moment"), std::nullopt}, run_);
    chat_->flushStream();
  }
  void say(const QString& text) {
    chat_->apply(AgentEvents::Delta{text}, run_);
    chat_->flushStream();
  }
  QUrl picture(int i) {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(40 * i, 90, 200));
    const QString path = dir_.filePath(QStringLiteral("m%1.png").arg(i));
    EXPECT_TRUE(image.save(path));
    return QUrl::fromLocalFile(path);
  }
  std::shared_ptr<AgentChat::Run> run_;
};

TEST_F(PanelMotionTest, NewChatButtonScalesInAndOutAndTakesBackAnInterruptedExit) {
  AgentChatPanel& p = panel({install(AgentKind::claude, true)});
  QWidget* button = p.newChatButton();
  QWidget* header = button->parentWidget();
  EXPECT_TRUE(button->isHidden());
  startTurn();
  // Shown at once, drawn from nothing.
  EXPECT_FALSE(button->isHidden());
  EXPECT_DOUBLE_EQ(motionAmount(button), 0.0);
  advanceMotions(window_.get(), 60);
  const double partWay = motionAmount(button);
  EXPECT_GT(partWay, 0.0);
  EXPECT_LT(partWay, 1.0);
  // Cleared mid-way: hidden at once, its picture leaves from where it stood.
  chat_->clear();
  EXPECT_TRUE(button->isHidden());
  ASSERT_EQ(motionGhosts(header).size(), 1);
  EXPECT_DOUBLE_EQ(motionGhosts(header).front()->amount(), partWay);
  // Back before the picture is gone: the picture is taken back, the button
  // comes on from there, and ends whole.
  startTurn();
  EXPECT_FALSE(button->isHidden());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(motionGhosts(header).isEmpty());
  EXPECT_DOUBLE_EQ(motionAmount(button), partWay);
  settleMotions(window_.get());
  EXPECT_DOUBLE_EQ(motionAmount(button), 1.0);
  expectSettled(window_.get());
  // A plain exit leaves nothing behind.
  chat_->clear();
  settleMotions(window_.get());
  EXPECT_TRUE(button->isHidden());
  expectSettled(window_.get());
}

// What a person sees of the button on its way in: nothing at the start, a
// fainter button part-way, the whole button at the end.
TEST_F(PanelMotionTest, AnArrivingViewIsDrawnFromNothingToWhole) {
  AgentChatPanel& p = panel({install(AgentKind::claude, true)});
  QWidget* button = p.newChatButton();
  QWidget* header = button->parentWidget();
  startTurn();
  const QRect where = button->geometry();
  ASSERT_FALSE(where.isEmpty());
  const QImage start = header->grab(where).toImage();
  advanceMotions(window_.get(), 60);
  const QImage partWay = header->grab(where).toImage();
  settleMotions(window_.get());
  const QImage whole = header->grab(where).toImage();
  chat_->clear();
  settleMotions(window_.get());
  const QImage without = header->grab(where).toImage();
  EXPECT_EQ(start, without);
  EXPECT_NE(partWay, without);
  EXPECT_NE(partWay, whole);
  EXPECT_NE(whole, without);
}

TEST_F(PanelMotionTest, ScreensCrossFadeAndAChangeMidWayEndsOnTheLastScreen) {
  AgentChatPanel& p = panel({});
  settleMotions(window_.get());
  EXPECT_EQ(p.screen(), AgentPanelScreen::missing);
  setup_.adoptScanForTesting({{install(AgentKind::claude, true)}, {}});
  QWidget* chatScreen = p.screenWidget();
  EXPECT_EQ(chatScreen->objectName(), QStringLiteral("chatScreen"));
  // The old screen's picture over the new one, which comes in.
  ASSERT_EQ(motionGhosts(chatScreen->parentWidget()).size(), 1);
  EXPECT_DOUBLE_EQ(motionAmount(chatScreen), 0.0);
  advanceMotions(window_.get(), 80);
  // Signed out mid-way: one picture (of what showed then), the sign-in screen.
  setup_.adoptScanForTesting({{install(AgentKind::claude, false)}, {}});
  EXPECT_EQ(p.screen(), AgentPanelScreen::signIn);
  EXPECT_EQ(motionGhosts(chatScreen->parentWidget()).size(), 1);
  settleMotions(window_.get());
  EXPECT_NE(p.screenWidget(), chatScreen);
  EXPECT_DOUBLE_EQ(motionAmount(p.screenWidget()), 1.0);
  EXPECT_DOUBLE_EQ(motionAmount(chatScreen), 1.0);  // the page it left is not left faded
  expectSettled(window_.get());
}

TEST_F(PanelMotionTest, OnlyArrivingBlocksSlideIn) {
  AgentChatPanel& p = panel({install(AgentKind::claude, true)});
  startTurn();
  settleMotions(window_.get());
  ASSERT_EQ(p.history()->blockViews().size(), 1);
  say(QStringLiteral("Bir an hazırladım."));
  const QList<QWidget*> views = p.history()->blockViews();
  ASSERT_EQ(views.size(), 2);
  // The card was rebuilt in place and stands still; the reply comes in.
  EXPECT_DOUBLE_EQ(motionAmount(views[0]), 1.0);
  EXPECT_DOUBLE_EQ(motionAmount(views[1]), 0.0);
  // A reply that grows while it comes in keeps coming in, and is not restarted.
  advanceMotions(window_.get(), 60);
  const double partWay = motionAmount(views[1]);
  say(QStringLiteral(" Taslaklarda."));
  EXPECT_EQ(p.history()->blockViews()[1], views[1]);
  EXPECT_DOUBLE_EQ(motionAmount(views[1]), partWay);
  settleMotions(window_.get());
  expectSettled(window_.get());
}

TEST_F(PanelMotionTest, TheTrayComesUpAndGoesDownWholly) {
  AgentChatPanel& p = panel({install(AgentKind::claude, true)});
  AgentChatComposer* c = p.composer();
  ASSERT_TRUE(p.dropFiles({picture(0)}));
  EXPECT_TRUE(c->trayShown());
  auto* tray = c->findChild<QWidget*>(QStringLiteral("tray"));
  ASSERT_NE(tray, nullptr);
  EXPECT_LT(motionAmount(tray), 1.0);
  ASSERT_TRUE(test::waitUntil([&] { return chat_->preparing() == 0 && c->tiles() == 1; }));
  settleMotions(window_.get());
  expectSettled(window_.get());
  // A tile that stays while another goes keeps its loaded picture: it does not flash empty.
  ASSERT_TRUE(p.dropFiles({picture(4)}));
  ASSERT_TRUE(test::waitUntil([&] { return chat_->preparing() == 0 && c->tiles() == 2; }));
  QList<AgentAttachmentThumb*> thumbs = c->findChildren<AgentAttachmentThumb*>();
  ASSERT_EQ(thumbs.size(), 2);
  for (auto* thumb : thumbs) ASSERT_TRUE(test::waitUntil([&] { return thumb->loaded(); }));
  QPointer<AgentAttachmentThumb> second = thumbs[1];
  chat_->removeAttachment(chat_->pending().front().id);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_FALSE(second.isNull());
  EXPECT_TRUE(second->loaded());
  EXPECT_EQ(c->tiles(), 1);
  settleMotions(window_.get());
  expectSettled(window_.get());
  // The last tile removed: the tray hides at once and its picture leaves
  // over the chat screen, then nothing of it is left.
  chat_->removeAttachment(chat_->pending().front().id);
  EXPECT_FALSE(c->trayShown());
  EXPECT_EQ(motionGhosts(c->parentWidget()).size(), 1);
  settleMotions(window_.get());
  expectSettled(window_.get());
  // The drop overlay fades in and out and ends hidden.
  p.setDropping(true);
  p.setDropping(false);
  settleMotions(window_.get());
  EXPECT_FALSE(p.dropping());
  expectSettled(window_.get());
}

// With the desktop's animations off, every change stands at its end at once.
TEST_F(PanelMotionTest, ReducedMotionJumpsToTheEnd) {
  StudioAppearance::shared().setSource(std::make_unique<StillDesktop>());
  ASSERT_TRUE(StudioMotion::instant());
  AgentChatPanel& p = panel({});
  setup_.adoptScanForTesting({{install(AgentKind::claude, true)}, {}});
  EXPECT_EQ(p.screenWidget()->objectName(), QStringLiteral("chatScreen"));
  startTurn();
  say(QStringLiteral("Hazır."));
  EXPECT_FALSE(p.newChatButton()->isHidden());
  EXPECT_EQ(p.history()->blockViews().size(), 2);
  ASSERT_TRUE(p.dropFiles({picture(1)}));
  EXPECT_TRUE(p.composer()->trayShown());
  p.setDropping(true);
  expectSettled(window_.get());
  p.setDropping(false);
  chat_->clear();
  EXPECT_TRUE(p.newChatButton()->isHidden());
  expectSettled(window_.get());
  ASSERT_TRUE(test::waitUntil([&] { return chat_->preparing() == 0; }));
}

// After a release the knob glides from under the pointer to its stop; a stop
// chosen while it glides is where it ends.
TEST(AgentPickerMotion, TheKnobGlidesToItsStopAndEndsOnTheLastOne) {
  QWidget frame;
  EffortSlider* slider = nullptr;
  slider = new EffortSlider(5, 0, 0, [&slider](int i) { slider->setStops(5, i, 0); }, &frame);
  slider->resize(300, 30);
  frame.setAttribute(Qt::WA_DontShowOnScreen);
  frame.show();
  QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(20, 15));
  QTest::mouseMove(slider, QPoint(170, 15));
  const double released = *slider->dragX();
  QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(170, 15));
  const double resting = slider->knobX();
  EXPECT_NE(resting, released);
  EXPECT_DOUBLE_EQ(slider->drawnKnobX(), released);
  advanceMotions(&frame, 50);
  const double partWay = slider->drawnKnobX();
  EXPECT_GT(std::abs(partWay - released), 0.0);
  EXPECT_GT(std::abs(partWay - resting), 0.0);
  slider->setStops(5, 4, 0);  // another stop chosen elsewhere while it glides
  EXPECT_DOUBLE_EQ(slider->drawnKnobX(), partWay);
  settleMotions(&frame);
  EXPECT_DOUBLE_EQ(slider->drawnKnobX(), slider->knobX());
  EXPECT_DOUBLE_EQ(slider->knobX(), 4 * slider->step() + 3);
}

TEST(AgentPickerMotion, TheModelListFadesInUnlessItStartsOpenAndNeverStaysHalfDrawn) {
  QTemporaryDir home;
  Defaults settings(home.filePath(QStringLiteral("defaults.json")), {});
  AIChoiceStore store(settings, {{"motiontest.model.", "", "", "test"}, {"motiontest.effort.", "", "", "test"}});
  const auto listDrawn = [](QWidget& root) {
    for (QWidget* w : root.findChildren<QWidget*>())
      if (qobject_cast<MotionEffect*>(w->graphicsEffect())) return true;
    return false;
  };
  {
    ModelSelect select(AgentKind::claude, store, true);
    select.setAttribute(Qt::WA_DontShowOnScreen);
    select.show();
    EXPECT_TRUE(select.isOpen());
    EXPECT_FALSE(listDrawn(select));  // open from the start, without a transition
  }
  ModelSelect select(AgentKind::claude, store, false);
  select.setAttribute(Qt::WA_DontShowOnScreen);
  select.show();
  select.setOpen(true);
  EXPECT_TRUE(listDrawn(select));
  advanceMotions(&select, 40);
  select.choose(0);  // chosen while it still fades in
  EXPECT_FALSE(select.isOpen());
  settleMotions(&select);
  EXPECT_FALSE(listDrawn(select));
  EXPECT_EQ(runningMotions(&select), 0);
}

// The panel with every motion run to its end (not switched off), English,
// light and dark, for looking at.
TEST_F(PanelMotionTest, SnapshotsAfterTheMotionsSettle) {
  const QString dir = QStringLiteral(PELLAVO_SNAPSHOT_DIR);
  QDir().mkpath(dir);
  AgentChatPanel& p = panel({install(AgentKind::claude, true)});
  startTurn();
  say(QStringLiteral("Konfeti anı taslaklara kaydedildi."));
  ASSERT_TRUE(p.dropFiles({picture(2), picture(3)}));
  ASSERT_TRUE(test::waitUntil([&] { return chat_->preparing() == 0 && p.composer()->tiles() == 2; }));
  for (auto* thumb : p.findChildren<AgentAttachmentThumb*>())
    ASSERT_TRUE(test::waitUntil([&] { return thumb->loaded(); }));
  const auto shoot = [&](const QString& name) {
    settleMotions(window_.get());
    expectSettled(window_.get());
    for (Appearance a : {Appearance::light, Appearance::dark}) {
      setWindowAppearance(window_.get(), a);
      QApplication::processEvents();
      const QString path =
          dir + QLatin1Char('/') + name + (a == Appearance::light ? QStringLiteral("-acik.png") : QStringLiteral("-koyu.png"));
      EXPECT_TRUE(gfx::writeWidgetPng(window_.get(), path)) << path.toStdString();
    }
  };
  shoot(QStringLiteral("hareket-sonu"));
  p.setDropping(true);
  shoot(QStringLiteral("hareket-birak"));
  p.setDropping(false);
  settleMotions(window_.get());
}

}  // namespace
}  // namespace pellavo
