// The store section as a whole: the tab it opens on, a page another pane
// asked for taken at the next showing only, the back stack, the search pause,
// the store sync for the signed-in user followed by the library load, and the
// publish sheet of a draft.

#include "store/marketplace/views/MarketplaceView.h"
#include "store/marketplace/views/MyCreationsView.h"
#include "store/marketplace/views/tests/MarketplaceFixture.h"
#include "store/views/StoreFront.h"
#include "store/views/StoreNavigation.h"
#include "studio/navigation/Navigation.h"

#include <QLineEdit>

namespace pellavo::test {

namespace {

class MarketplaceViewTest : public MarketplaceFixture {
 protected:
  MarketplaceView& market(QHash<QString, QString> snapshot = {}, bool accountButton = false) {
    if (!store) makeStore();
    MarketplaceView::Services s;
    s.account = account.get();
    s.route = &route;
    s.defaults = storeDefaults.get();
    s.snapshot = std::move(snapshot);
    if (accountButton)
      s.accountButton = [](QWidget* parent) {
        auto* button = new QWidget(parent);
        button->setObjectName(QStringLiteral("account"));
        return button;
      };
    view = std::make_unique<MarketplaceView>(sw, lib, *store, s);
    view->resize(1400, 900);
    view->show();
    return *view;
  }
  int libraryLoads() const { return requestsTo("/v1/store/library"); }

  Switcher* sw = nullptr;
  MarketRoute route;
  std::unique_ptr<MarketplaceView> view;
};

}  // namespace

TEST_F(MarketplaceViewTest, OpensOnTheStoredTab) {
  struct Row {
    std::optional<QString> stored;
    StoreRoute::Case root;
  };
  for (const Row& row : {Row{std::nullopt, StoreRoute::Case::mine}, Row{"mine", StoreRoute::Case::mine},
                         Row{"store", StoreRoute::Case::discover}, Row{"other", StoreRoute::Case::discover}}) {
    if (row.stored) (void)storeDefaults->set("market.tab", *row.stored);
    else storeDefaults->remove("market.tab");
    MarketplaceView& m = market();
    EXPECT_EQ(m.navigation().base().kind, row.root) << row.stored.value_or("none").toStdString();
    EXPECT_EQ(m.mine() != nullptr, row.root == StoreRoute::Case::mine);
  }
  // Leaving for the store stores the tab; a snapshot's tab is never stored.
  MarketplaceView& m = market();
  m.navigation().select(StoreRoute::discover());
  EXPECT_EQ(storeDefaults->string("market.tab"), "store");
  MarketplaceView& held = market({{"markettab", "mine"}});
  EXPECT_EQ(held.navigation().base().kind, StoreRoute::Case::mine);
  held.navigation().select(StoreRoute::library());
  EXPECT_EQ(storeDefaults->string("market.tab"), "store");
}

TEST_F(MarketplaceViewTest, PendingRouteOpensAtTheNextShowing) {
  MarketplaceView& m = market();
  EXPECT_EQ(m.navigation().current().kind, StoreRoute::Case::mine);
  // Written while on screen: nothing yet.
  route.pending = StoreRoute::category("uyarilar");
  EXPECT_EQ(m.navigation().current().kind, StoreRoute::Case::mine);
  m.hide();
  m.show();
  EXPECT_EQ(m.navigation().current(), StoreRoute::category("uyarilar"));
  EXPECT_FALSE(route.pending);
}

TEST_F(MarketplaceViewTest, ShowMarketLeavesEditingForTheSection) {
  Switcher& s = start();
  Navigation::of(s).setIsEditing(true);
  MarketplaceView::showMarket(s, route, StoreRoute::category("sohbetler"));
  EXPECT_FALSE(Navigation::of(s).isEditing());
  EXPECT_EQ(Navigation::of(s).section(), AppSection::market);
  EXPECT_EQ(route.pending, StoreRoute::category("sohbetler"));
}

TEST_F(MarketplaceViewTest, BackStackAndSearchPause) {
  (void)storeDefaults->set("market.tab", "store");
  MarketplaceView& m = market();
  StoreNavigation& nav = m.navigation();
  nav.go(StoreRoute::collection("new"));
  nav.go(StoreRoute::category("gecisler"));
  nav.go(StoreRoute::collection("trending"));
  ASSERT_EQ(nav.stack().size(), 3u);
  // Three pages up: the back step names the second.
  ASSERT_TRUE(nav.backStep());
  EXPECT_EQ(nav.backStep()->title, "Kategori");
  nav.backStep()->run();
  nav.back();
  EXPECT_EQ(nav.backStep()->title, "Keşfet");
  // Mine from a pushed page replaces the root.
  nav.go(StoreRoute::mine());
  EXPECT_TRUE(nav.stack().empty());
  EXPECT_EQ(nav.base().kind, StoreRoute::Case::mine);

  nav.select(StoreRoute::discover());
  const int before = requestsTo("/v1/store/items");
  auto* field = m.front()->sidebar()->searchField();
  for (const char* typed : {"n", "ne", "neo", "neon"}) field->setText(QString::fromUtf8(typed));
  EXPECT_TRUE(nav.searchPending());
  EXPECT_EQ(nav.current().kind, StoreRoute::Case::discover);
  ASSERT_TRUE(waitUntil([&] { return nav.current().kind == StoreRoute::Case::search; }));
  EXPECT_EQ(nav.stack().size(), 1u);
  ASSERT_TRUE(waitUntil([&] { return requestsTo("/v1/store/items") > before; }));
  EXPECT_EQ(store->query(), "neon");
  field->setText("  ");
  EXPECT_TRUE(nav.stack().empty());
}

TEST_F(MarketplaceViewTest, SignedInUserSyncsThenLoadsTheLibrary) {
  signIn();
  makeStore();
  MarketplaceView& m = market();
  ASSERT_TRUE(waitUntil([&] { return libraryLoads() >= 1; }));
  EXPECT_EQ(m.syncs(), 1);
  EXPECT_TRUE(m.refreshing());
  // The sync ran before the library load: the store's own listings were asked first.
  const auto requests = service.maker().requests();
  int firstLibrary = -1, lastSync = -1;
  for (int i = 0; i < requests.size(); ++i) {
    if (requests[i].path == "/v1/store/library" && firstLibrary < 0) firstLibrary = i;
    if (requests[i].path.startsWith("/v1/store/items") && firstLibrary < 0) lastSync = i;
  }
  EXPECT_GE(lastSync, 0);
  EXPECT_LT(lastSync, firstLibrary);
  // Signing out changes the key: the task runs again.
  account->signOut();
  ASSERT_TRUE(waitUntil([&] { return m.syncs() == 2; }));
  m.hide();
  EXPECT_FALSE(m.refreshing());
}

TEST_F(MarketplaceViewTest, PublishOpensTheSheetOfTheDraftAndTheSnapshotOptionDoesSoOnShowing) {
  threeDrafts();
  MarketplaceView& m = market({{"publishsheet", ""}});
  ASSERT_TRUE(waitUntil([&] { return m.publishing().has_value(); }));
  EXPECT_EQ(*m.publishing(), lib.packages().front().manifest.id);
  m.publish(spark);
  EXPECT_EQ(m.publishing(), spark);
}

TEST_F(MarketplaceViewTest, AccountButtonOverTheStorePagesOnly) {
  MarketplaceView& m = market({}, true);
  QWidget* account = nullptr;
  for (QWidget* w : m.findChildren<QWidget*>(QStringLiteral("account")))
    if (w->parentWidget() == &m) account = w;
  ASSERT_TRUE(account);
  // The mine page has its own corner, with the chat toggle.
  EXPECT_TRUE(account->isHidden());
  m.navigation().select(StoreRoute::discover());
  EXPECT_FALSE(account->isHidden());
  m.navigation().go(StoreRoute::collection("new"));
  EXPECT_FALSE(account->isHidden());
}

}  // namespace pellavo::test
