// The store front against the stand-in: each route to its page, the back
// step and its names, the faces of a store that is loading, closed or
// failing (with its retry), the search pause and a named list.

#include "store/views/StoreVocabulary.h"
#include "store/views/tests/StoreViewsFixture.h"

#include <QAbstractButton>
#include <QLayout>
#include <QShortcut>

namespace pellavo::test {

namespace {

class StoreRoutesTest : public StoreViewsFixture {};

}  // namespace

TEST_F(StoreRoutesTest, EachRouteShowsItsPage) {
  listTransition("Alfa");
  listTransition("Beta");
  addCategories();
  synced();
  StoreNavigation& n = makeNav();
  n.select(StoreRoute::discover());
  makeFront();
  ASSERT_TRUE(shows("storeDiscover"));
  EXPECT_EQ(pageTitle(), localized("Keşfet"));

  struct Case {
    const char* name;
    StoreRoute route;
    const char* page;
    QString title;
  };
  const Case cases[] = {
      {"category", StoreRoute::category("gecisler"), "storeList", "Geçişler"},
      {"unknown category", StoreRoute::category("yok"), "storeList", localized("Kategori")},
      {"section", StoreRoute::collection("trending"), "storeList", localized("Şu an popüler")},
      {"unknown collection", StoreRoute::collection("yok"), "storeList", localized("Koleksiyon")},
      {"library", StoreRoute::library(), "storeLibrary", localized("Kitaplığım")},
      {"mine", StoreRoute::mine(), "minePage", QString()},
      {"discover", StoreRoute::discover(), "storeDiscover", localized("Keşfet")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    n.select(c.route);
    ASSERT_TRUE(shows(QString::fromLatin1(c.page)));
    if (!c.title.isEmpty()) {
      EXPECT_EQ(pageTitle(), c.title);
    }
  }

  // A category lists only its own kind once its listing is in; an unknown
  // collection shows its empty text.
  n.select(StoreRoute::category("gecisler"));
  ASSERT_TRUE(waitUntil([&] { return storeListCurrent(*store) && store->kind() == "transition"; }));
  ASSERT_TRUE(shows("storeList"));
  EXPECT_EQ(front->page()->findChildren<StoreLargeRow*>().size(), 2);
  n.go(StoreRoute::collection("yok"));
  ASSERT_TRUE(shows("storeList"));
  auto* note = front->page()->findChild<QLabel*>(QStringLiteral("storeNote"));
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->text(), localized("Bu dizide henüz paket yok."));
}

TEST_F(StoreRoutesTest, BackNamesTheStepBeforeAndCtrlBracketTakesIt) {
  listTransition("Alfa");
  addCategories();
  synced();
  StoreNavigation& n = makeNav();
  n.select(StoreRoute::discover());
  makeFront();
  EXPECT_FALSE(n.backStep());
  n.go(StoreRoute::category("gecisler"));
  n.go(StoreRoute::collection("new"));
  n.go(StoreRoute::collection("new"));  // the current route: nothing
  ASSERT_EQ(n.stack().size(), 2u);
  ASSERT_TRUE(n.backStep());
  EXPECT_EQ(n.backStep()->title, "Geçişler");
  ASSERT_TRUE(shows("storeList"));
  auto* page = qobject_cast<StorePage*>(front->page());
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->backShortcut(), nullptr);
  EXPECT_EQ(page->backShortcut()->key(), QKeySequence(Qt::CTRL | Qt::Key_BracketLeft));
  emit page->backShortcut()->activated();
  EXPECT_EQ(n.current(), StoreRoute::category("gecisler"));
  EXPECT_EQ(n.motion(), StoreNavigation::Motion::pop);
  ASSERT_TRUE(n.backStep());
  EXPECT_EQ(n.backStep()->title, localized("Keşfet"));
  n.backStep()->run();
  EXPECT_FALSE(n.backStep());
  EXPECT_EQ(n.current(), StoreRoute::discover());
  ASSERT_TRUE(shows("storeDiscover"));
  // A root page has no back control and no shortcut.
  EXPECT_EQ(qobject_cast<StorePage*>(front->page())->backShortcut(), nullptr);

  // The library is a root: going there from a pushed page empties the stack and the search.
  n.go(StoreRoute::collection("new"));
  n.setSearch("yok");
  n.go(StoreRoute::library());
  EXPECT_TRUE(n.stack().empty());
  EXPECT_EQ(n.base(), StoreRoute::library());
  EXPECT_EQ(n.search(), QString());
  EXPECT_EQ(n.motion(), StoreNavigation::Motion::fade);
}

TEST_F(StoreRoutesTest, FacesFollowThePhaseAndRetryLoadsAgain) {
  listTransition("Alfa");
  StoreNavigation& n = makeNav();
  n.select(StoreRoute::discover());
  makeFront();
  // Before the first sync the store is idle: the loading face, not an empty store.
  EXPECT_EQ(front->page()->objectName(), "storeLoading");

  service.open = false;
  synced();
  ASSERT_TRUE(shows("storeMessage"));
  auto* title = front->page()->findChild<QLabel*>(QStringLiteral("storeMessageTitle"));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text(), localized("Mağaza henüz açılmadı"));
  // The whole explanation shows, in both languages: a wrapped text centred in
  // its column was given the height of two lines and lost the rest.
  front->resize(900, 600);
  front->show();
  auto* body = front->page()->findChild<QLabel*>(QStringLiteral("storeMessageText"));
  ASSERT_NE(body, nullptr);
  const QString language = runningLanguage();
  for (const char* shown : {"tr", "en"}) {
    forTesting::setRunningLanguage(shown);
    body->setText(localized("Başkalarının yayımladığı sahneler, anlar ve efektler burada listelenecek. Şimdilik kendi "
                            "yapay zekanla ürettiklerin Ürettiklerim'de durur."));
    QCoreApplication::sendPostedEvents();
    front->page()->layout()->activate();
    EXPECT_GE(body->height(), body->heightForWidth(body->width())) << shown;
  }
  forTesting::setRunningLanguage(language);
  auto* button = front->page()->findChild<QAbstractButton*>(QStringLiteral("storeMessageButton"));
  ASSERT_NE(button, nullptr);
  button->click();
  EXPECT_EQ(n.current(), StoreRoute::mine());
  ASSERT_TRUE(shows("minePage"));
  // A refresh of the store leaves the creations page as it is.
  const int builds = front->builds();
  service.open = true;
  finish(store->sync());
  EXPECT_EQ(front->builds(), builds);

  // A failed store shows the service's own words and tries again on the button.
  service.open = true;
  service.listReply = testing::StandInReply{500, R"({"error":{"code":"down","message":"Bakımdayız."}})"};
  StoreCenter failing(StoreCenter::Settings{[a = account.get()]() -> AccountCenter& { return *a; }, storeDefaults.get()});
  StoreNavigation failingNav(failing, *storeDefaults);
  failingNav.select(StoreRoute::discover());
  StoreFront failed(failingNav, kits, {nullptr, [] { return std::vector<KitLibrary::Package>{}; }});
  finish(failing.sync());
  ASSERT_TRUE(waitUntil([&] { return failed.page()->objectName() == "storeMessage"; }));
  EXPECT_EQ(failed.page()->findChild<QLabel*>(QStringLiteral("storeMessageText"))->text(), "Bakımdayız.");
  EXPECT_EQ(failed.page()->findChild<QLabel*>(QStringLiteral("storeMessageTitle"))->text(),
            localized("Mağazaya ulaşılamadı"));
  service.listReply.reset();
  failed.page()->findChild<QAbstractButton*>(QStringLiteral("storeMessageButton"))->click();
  ASSERT_TRUE(waitUntil([&] { return failed.page()->objectName() == "storeDiscover"; }));
}

TEST_F(StoreRoutesTest, ThreeQuickLettersSendOneSearchAndAnEmptyFieldGoesBack) {
  const QString winter = listTransition("Kis");
  service.listing(winter)->item["title"] = QStringLiteral("Kış Işığı");
  listTransition("Alfa");
  synced();
  StoreNavigation& n = makeNav();
  n.select(StoreRoute::discover());
  makeFront();
  const auto searches = [&] {
    int count = 0;
    for (const auto& r : service.maker().requests())
      if (r.path == "/v1/store/items" && QUrlQuery(QString::fromUtf8(r.query)).hasQueryItem("q")) ++count;
    return count;
  };
  QLineEdit* field = front->sidebar()->searchField();
  field->setText("k");
  field->setText("kı");
  field->setText("kış");
  EXPECT_TRUE(n.searchPending());
  EXPECT_TRUE(n.stack().empty());
  ASSERT_TRUE(waitUntil([&] { return n.current() == StoreRoute::search(); }));
  ASSERT_TRUE(waitUntil([&] { return storeListCurrent(*store) && !store->refreshing(); }));
  EXPECT_EQ(searches(), 1);
  EXPECT_EQ(store->query(), "kış");
  ASSERT_TRUE(shows("storeList"));
  EXPECT_EQ(pageTitle(), QString(QChar(0x201C)) + "kış" + QChar(0x201D));
  EXPECT_EQ(front->page()->findChildren<StoreLargeRow*>().size(), 1);
  EXPECT_EQ(n.stack().size(), 1u);

  // More letters change the same page's query without pushing another.
  field->setText("kış ı");
  ASSERT_TRUE(waitUntil([&] { return store->query() == "kış ı"; }));
  EXPECT_EQ(n.stack().size(), 1u);

  // Only spaces count as empty: back at once.
  field->setText("  ");
  EXPECT_TRUE(n.stack().empty());
  EXPECT_EQ(n.current(), StoreRoute::discover());
  ASSERT_TRUE(shows("storeDiscover"));

  // Choosing a root clears the field.
  field->setText("alfa");
  ASSERT_TRUE(waitUntil([&] { return n.current() == StoreRoute::search(); }));
  ASSERT_TRUE(front->sidebar()->choose(localized("Kitaplığım")));
  EXPECT_EQ(field->text(), QString());
  EXPECT_EQ(n.current(), StoreRoute::library());
}

TEST_F(StoreRoutesTest, TheRememberedTabChoosesTheFirstRootAndFollowsARequestForTheStore) {
  StoreNavigation& first = makeNav();
  EXPECT_EQ(first.base(), StoreRoute::mine());  // nothing stored: the user's creations
  first.select(StoreRoute::category("gecisler"));
  EXPECT_EQ(storeDefaults->string("market.tab"), "store");
  StoreNavigation again(*store, *storeDefaults);
  EXPECT_EQ(again.base(), StoreRoute::discover());
  first.select(StoreRoute::mine());
  EXPECT_EQ(storeDefaults->string("market.tab"), "mine");
  // The new-scene gallery's link to the store asks for the store tab.
  ASSERT_TRUE(storeDefaults->set("market.tab", QStringLiteral("store")).ok());
  EXPECT_EQ(first.current(), StoreRoute::discover());
}

TEST_F(StoreRoutesTest, ANamedListOpensAsItsCategoryOnce) {
  addCategories();
  synced();
  StoreNavigation& n = makeNav();
  std::optional<QString> wanted = QStringLiteral("gecisler");
  n.takeWanted(wanted);
  EXPECT_FALSE(wanted.has_value());
  EXPECT_EQ(n.current(), StoreRoute::category("gecisler"));
  EXPECT_EQ(store->kind(), "transition");
  n.go(StoreRoute::collection("new"));
  n.takeWanted(wanted);  // nothing named: the store stays
  EXPECT_EQ(n.current(), StoreRoute::collection("new"));
}

TEST_F(StoreRoutesTest, TheSidebarListsOpenCategoriesSoonOnesApartAndShowsDiscoverUnderPushedPages) {
  addCategories();
  synced();
  StoreNavigation& n = makeNav();
  n.select(StoreRoute::discover());
  makeFront();
  QStringList titles;
  QStringList unchoosable;
  for (const StoreSidebar::Row& r : front->sidebar()->rows()) {
    titles << r.title;
    if (!r.route && !r.section) unchoosable << r.title;
  }
  EXPECT_EQ(titles, (QStringList{localized("Keşfet"), "Geçişler", "Anlar", localized("Senin"), localized("Kitaplığım"),
                                 localized("Ürettiklerim"), localized("Yakında"), "Mercekler"}));
  EXPECT_EQ(unchoosable, QStringList{"Mercekler"});
  EXPECT_FALSE(front->sidebar()->choose("Mercekler"));
  EXPECT_EQ(StoreSidebar::selectedRow(StoreRoute::creator()), StoreRoute::discover());
  EXPECT_EQ(StoreSidebar::selectedRow(StoreRoute::category("anlar")), StoreRoute::category("anlar"));
}

}  // namespace pellavo::test

namespace pellavo::test {

// In English every kind reads as its own word: a look is a "Look", never the
// View menu's word, in the row byline and in the item page's content list.
TEST_F(StoreRoutesTest, KindCaptionsReadAsTheirKindsInEnglish) {
  const QString language = runningLanguage();
  forTesting::setRunningLanguage("en");
  const struct {
    const char* kind;
    const char* label;
    const char* title;
  } kinds[] = {
      {"moment", "Moment", "Moment"},     {"scene", "Scene", "Scene"},
      {"transition", "Transition", "Transition"}, {"look", "Look", "Look"},
      {"lens", "Lens", "Lens"},           {"background", "Background", "Background"},
      {"page", "Page", "Page"},           {"interaction", "Interaction", "Interaction"},
      {"chat", "Chat Look", "Chat look"}, {"alert", "Alert", "Alert"},
  };
  for (const auto& k : kinds) {
    EXPECT_EQ(storeKindLabel(k.kind), k.label) << k.kind;
    EXPECT_EQ(sceneKindTitle(k.kind), k.title) << k.kind;
  }
  // The menu keeps its own word.
  EXPECT_EQ(localized("Görünüm"), "View");
  forTesting::setRunningLanguage(language);
  EXPECT_EQ(storeKindLabel("look"), language == "en" ? "Look" : "Görünüm");
}

}  // namespace pellavo::test
