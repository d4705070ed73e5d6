#include "app/settings/InteractionSettings.h"
#include "app/settings/MomentsSettings.h"
#include "app/settings/SettingsBlocks.h"
#include "onair/interactions/testing/InteractionTestSupport.h"
#include "studio/widgets/HeaderButton.h"
#include "support/DefaultsFrozen.h"
#include "support/Localized.h"

#include <QComboBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

using interaction::testing::TestCenter;
using interaction::testing::TestLibrary;

struct InteractionPaneFixture : ::testing::Test {
  void SetUp() override { defaultsFrozen = true; }
  void TearDown() override {
    for (auto* run : t.center.runs()) t.center.end(run);
    defaultsFrozen = false;
  }
  InteractionSettingsServices services() {
    InteractionSettingsServices l;
    l.streaming = [this] { return streaming; };
    l.watchStreaming = [this](QObject*, std::function<void()> changed) { watchers.push_back(std::move(changed)); };
    return l;
  }
  void setStreaming(bool on) {
    streaming = on;
    for (auto& w : watchers) w();
  }
  TestCenter t;
  bool streaming = false;
  std::vector<std::function<void()>> watchers;
};

TEST_F(InteractionPaneFixture, WithoutItemsOnlyTheStoreCardShows) {
  TestLibrary lib(0);
  InteractionSettings pane(t.center, nullptr, *lib.library, services(), nullptr);
  EXPECT_TRUE(pane.showsEmptyCard());
  EXPECT_TRUE(pane.blocks().isEmpty());
}

TEST_F(InteractionPaneFixture, TheStoreButtonIsTheMomentsPanesAndOpensTheStore) {
  TestLibrary lib(0);
  int stores = 0;
  InteractionSettingsServices l = services();
  l.openStore = [&] { ++stores; };
  InteractionSettings pane(t.center, nullptr, *lib.library, l, nullptr);
  QAbstractButton* store = nullptr;
  for (QAbstractButton* button : pane.findChildren<QAbstractButton*>())
    if (button->text() == localized("Mağazaya Git")) store = button;
  ASSERT_NE(store, nullptr);
  EXPECT_NE(qobject_cast<HeaderButton*>(store), nullptr) << "the capsule the moments pane shows";
  EXPECT_EQ(store->size(), HeaderButton(localized("Mağazaya Git"), QStringLiteral("bag")).sizeHint());
  store->click();
  EXPECT_EQ(stores, 1);
}

TEST_F(InteractionPaneFixture, TheTrialIsRefusedWhileStreamingAndStartsFakeChatOtherwise) {
  TestLibrary lib(1);
  lib.serve(t.center);
  InteractionSettings pane(t.center, nullptr, *lib.library, services(), nullptr);
  ASSERT_EQ(pane.blocks().size(), 1);
  InteractionItemBlock* block = pane.blocks().first();
  setStreaming(true);
  EXPECT_FALSE(block->trialButton()->isEnabled());
  EXPECT_EQ(block->trialButton()->toolTip(), localized("Yayındayken denenmez: deneme yayın görüntüsüne düşer."));
  EXPECT_TRUE(block->startButton()->isEnabled());
  setStreaming(false);
  ASSERT_TRUE(block->trialButton()->isEnabled());
  block->trialButton()->click();
  ASSERT_EQ(t.center.runs().size(), 1);
  EXPECT_TRUE(t.center.runs().first()->simulated);
  EXPECT_FALSE(block->trialButton()->isVisibleTo(block));
  EXPECT_TRUE(block->endButton()->isVisibleTo(block));
  block->endButton()->click();
  EXPECT_TRUE(t.center.runs().isEmpty());
}

TEST_F(InteractionPaneFixture, TheChatSwitchNeedsThePermission) {
  const struct {
    QJsonArray permissions;
    bool shown;
  } cases[] = {{QJsonArray{"chat"}, true}, {QJsonArray{}, false}};
  for (const auto& c : cases) {
    TestLibrary lib(1, {}, c.permissions);
    InteractionSettings pane(t.center, nullptr, *lib.library, services(), nullptr);
    EXPECT_EQ(pane.blocks().first()->chatToggle() != nullptr, c.shown);
  }
}

TEST_F(InteractionPaneFixture, PlaceAndSizeMoveARunningRunAtOnce) {
  TestLibrary lib(1, {}, {"chat"}, QJsonObject{{"at", "right"}, {"w", 0.8}, {"h", 0.5}, {"margin", 0.03}});
  lib.serve(t.center);
  InteractionSettings pane(t.center, nullptr, *lib.library, services(), nullptr);
  InteractionItemBlock* block = pane.blocks().first();
  // The size slider says its value beside it, and follows it.
  EXPECT_EQ(block->shownSize(), InteractionItemBlock::sizeText(block->sizeValue()));
  block->startButton()->click();
  ASSERT_EQ(t.center.runs().size(), 1);
  auto* run = t.center.runs().first();
  block->choosePlace(QStringLiteral("topLeft"));
  EXPECT_EQ(run->place().at, QStringLiteral("topLeft"));
  {
    interaction::InteractionExchange& exchange = *t.center.exchange();
    std::lock_guard guard(exchange.lock);
    ASSERT_EQ(exchange.placed.size(), 1u);
    EXPECT_EQ(exchange.placed.front().first.at, QStringLiteral("topLeft"));
  }
  block->setSize(1.5);
  EXPECT_NEAR(run->place().w, 1.2, 1e-9);  // stored as computed, above 1
  EXPECT_NEAR(run->place().h, 0.75, 1e-9);
  EXPECT_NEAR(block->sizeValue(), 1.5, 1e-9);
  EXPECT_EQ(block->shownSize(), localized("%%%@", QStringLiteral("150")));
  block->setChat(true);
  EXPECT_TRUE(run->allowChat());
}

TEST(InteractionPlaceNames, EveryNameHasItsCaption) {
  EXPECT_EQ(interactionPlaceNames().size(), 9);
  EXPECT_EQ(interactionPlaceLabel(QStringLiteral("topLeft")), localized("Sol üst"));
  EXPECT_EQ(interactionPlaceLabel(QStringLiteral("başka")), localized("Sağ alt"));
}

}  // namespace
}  // namespace pellavo
