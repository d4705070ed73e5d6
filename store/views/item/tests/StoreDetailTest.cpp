// The item page against the stand-in: its main action by state and what each
// one starts, the removal confirmation, the contents' states with the one-item
// add, the facts, and the load warning and feature names from the listing.

#include "kits/previews/KitCost.h"
#include "store/views/item/StoreDetail.h"
#include "store/views/tests/StoreViewsFixture.h"
#include "studio/widgets/HeaderButton.h"
#include "studio/widgets/InWindowSheet.h"
#include "studio/widgets/SmallPill.h"
#include "kits/testing/KitKindsForTests.h"

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace pellavo::test {

namespace {

// Runs one item page at a time under a host widget. The two callbacks given to the page only count
// closes and collect creator names, so a close request does not destroy the page and a test can go
// on reading it afterwards.
class StoreDetailTest : public StoreViewsFixture {
 protected:
  // A store package installed here for `listing`, of items (type, path).
  void installHere(const QString& listing, const std::vector<std::pair<QString, QString>>& items,
                   std::optional<QString> digest = QString(64, 'a')) {
    // The manifest records the same version, 1.0.0, as the listings the tests build, so the digest
    // is what tells an installed copy from a newer listing. The store takes no notice until
    // rebuildInstalled() is called after this.
    KitManifest m;
    m.id = "store." + listing;
    m.version = "1.0.0";
    m.title = "P";
    for (const auto& [type, path] : items) {
      m.contents.push_back({type, path, "A", {}, {}, {}, {}, {}});
      write(storeFolder(listing) + "/" + path, R"({"title":"A"})");
    }
    m.origin = {"store", listing, digest};
    // A failed ASSERT here returns from this helper only. The test that called it carries on, with
    // the failure recorded.
    ASSERT_TRUE(KitManifest::writeIntegrity(m, storeFolder(listing), test::allKitKinds()).ok());
  }
  // A second call builds the new page before the old one is destroyed, and references returned
  // earlier are dangling from then on. With no Switcher the page is given null.
  StoreDetail& page(const QString& id, Switcher* sw = nullptr) {
    detail = std::make_unique<StoreDetail>(
        sw, id, [this] { ++closes; }, [this](const StoreCenter::Creator& c) { creators << c.name; }, *store,
        kits, host.get());
    return *detail;
  }
  // Searches the whole page by object name and gives null when nothing matches, so the tests use
  // it both to reach a part and to show that it is absent. Look a part up again after a state
  // change, since the page may have replaced it.
  template <class T = QWidget>
  T* part(const char* name) const {
    return detail->findChild<T*>(QString::fromLatin1(name));
  }
  // Null both when no confirmation is open and when it has no button with that text. The title
  // must be the localized one, as the button's own text is compared.
  QPushButton* confirmButton(const QString& title) const {
    if (!detail->confirmation()) return nullptr;
    for (auto* b : detail->confirmation()->findChildren<QPushButton*>())
      if (b->text() == title) return b;
    return nullptr;
  }
  void SetUp() override {
    host = std::make_unique<QWidget>();
    host->resize(1000, 800);
    host->show();
  }
  void TearDown() override {
    // The page goes first because it was built with the host as its last argument. The member
    // order gives the same sequence if this is not reached.
    detail.reset();
    host.reset();
  }

  std::unique_ptr<QWidget> host;
  std::unique_ptr<StoreDetail> detail;
  int closes = 0;
  QStringList creators;
};

}  // namespace

// Calls storeDetailAction() directly with items that are never listed, so no page or service reply
// plays a part. Only the installed packages and the item's own fields decide.
TEST_F(StoreDetailTest, TheMainActionFollowsTheItemsState) {
  StoreCenter& s = makeStore();
  // One package holds just a transition and the other adds a scene. That scene alone turns
  // installedRemovable into installed in the table below.
  installHere("kaldirilir", {{"transition", "transitions/a.json"}});
  installHere("sahneli", {{"transition", "transitions/a.json"}, {"scene", "scenes/a.json"}});
  s.rebuildInstalled();
  struct Case {
    const char* name;
    QString id, sha;
    bool owned, mine;
    StoreDetailAction action;
  };
  // The first value equals the digest installHere() records by default, the second does not. For
  // "kaldirilir", owned in both rows, the first therefore gives installedRemovable and the second
  // update. The same mismatch on an item marked mine gives ownMenu, so ownership by the user is
  // decided before the update.
  const QString same(64, 'a'), other(64, 'b');
  const Case cases[] = {
      {"not owned", "baska", other, false, false, StoreDetailAction::get},
      {"owned, not installed", "baska", other, true, false, StoreDetailAction::get},
      {"installed, removable", "kaldirilir", same, true, false, StoreDetailAction::installedRemovable},
      {"installed with a scene", "sahneli", same, true, false, StoreDetailAction::installed},
      {"update waiting", "kaldirilir", other, true, false, StoreDetailAction::update},
      {"mine, installed", "kaldirilir", other, false, true, StoreDetailAction::ownMenu},
      {"mine, neither installed nor published here", "baska", other, false, true, StoreDetailAction::get},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreCenter::Item item;
    item.id = c.id;
    item.version = "1.0.0";
    item.sha256 = c.sha;
    item.owned = c.owned;
    item.mine = c.mine;
    EXPECT_EQ(storeDetailAction(s, item), c.action);
  }
}

// Follows one listing through the whole circle: get, spinner, installed, a dismissed removal, a
// confirmed removal and get again. Each part relies on the state the one before it left.
TEST_F(StoreDetailTest, GetShowsTheSpinnerThenRemovalAsksFirst) {
  const QString id = listTransition("Kivilcim");
  signIn();
  Switcher& sw = start();
  StoreCenter& s = makeStore();
  s.attach(sw);
  finish(s.sync());
  StoreDetail& d = page(id, &sw);
  ASSERT_TRUE(d.found());
  EXPECT_EQ(d.shownAction(), StoreDetailAction::get);
  auto* get = part<HeaderButton>("storeDetailGet");
  ASSERT_TRUE(get);
  EXPECT_EQ(get->text(), localized("İndir"));

  // The get runs; while the store holds it the area shows only the spinner.
  service.holdPath = "/v1/store/items/" + id.toUtf8() + "/acquire";
  get->click();
  // Once the service holds the request the get cannot finish, so the spinner can be checked
  // without racing against the reply.
  ASSERT_TRUE(waitUntil([&] { return service.held() == 1; }));
  EXPECT_EQ(d.shownAction(), StoreDetailAction::spinner);
  EXPECT_TRUE(part("storeDetailSpinner"));
  service.holdPath.clear();
  service.release();
  // The end of the get reaches the page through the event loop, so the new action has to be waited
  // for. The package has no scene, hence the removable form.
  ASSERT_TRUE(waitUntil([&] { return d.shownAction() == StoreDetailAction::installedRemovable; }));
  EXPECT_EQ(part<QLabel>("storeDetailNote")->text(),
            localized("İçindekiler sahnelerine ve anlarına eklendi; yayındaki görüntü değişmedi."));

  // Dismissed: nothing leaves.
  auto* remove = part<HeaderButton>("storeDetailRemove");
  ASSERT_TRUE(remove);
  remove->click();
  // The click only opens the question. The package is still installed until the confirming button
  // is pressed.
  EXPECT_TRUE(d.confirmRemove());
  ASSERT_TRUE(confirmButton(localized("Vazgeç")));
  confirmButton(localized("Vazgeç"))->click();
  EXPECT_FALSE(d.confirmRemove());
  EXPECT_EQ(s.installed().count(id), 1u);
  EXPECT_TRUE(QDir(storeFolder(id)).exists());

  // Confirmed: it leaves this computer and the page offers the get again.
  part<HeaderButton>("storeDetailRemove")->click();
  ASSERT_TRUE(confirmButton(localized("Kaldır")));
  confirmButton(localized("Kaldır"))->click();
  EXPECT_FALSE(d.confirmRemove());
  // The package and its folder are gone as soon as the click returns, so these checks need no
  // wait. The page's own action is waited for below because it may follow in a later turn.
  EXPECT_EQ(s.installed().count(id), 0u);
  EXPECT_FALSE(QDir(storeFolder(id)).exists());
  ASSERT_TRUE(waitUntil([&] { return d.shownAction() == StoreDetailAction::get; }));
  EXPECT_TRUE(part<HeaderButton>("storeDetailGet"));
}

TEST_F(StoreDetailTest, AFailedGetShowsItsTextInTheHeader) {
  const QString id = listTransition("Parali", 1990);
  signIn();
  StoreCenter& s = makeStore();
  finish(s.sync());
  // Opened without a Switcher, unlike the test above: this get ends in a problem before anything
  // would be added to scenes.
  StoreDetail& d = page(id);
  part<HeaderButton>("storeDetailGet")->click();
  // Waits for both the problem and an empty busy list. With the problem alone the item might still
  // count as busy, and the action checked at the end could be the spinner.
  ASSERT_TRUE(waitUntil([&] { return s.problems().contains(id) && s.busy().isEmpty(); }));
  auto* problem = part<QLabel>("storeDetailProblem");
  EXPECT_EQ(problem->text(), s.problems().value(id));
  EXPECT_FALSE(problem->isHidden());
  // After the failure the page offers the get again, so the user can retry from the same place.
  EXPECT_EQ(d.shownAction(), StoreDetailAction::get);
}

TEST_F(StoreDetailTest, TheOwnPackageOffersOnlyWithdrawalWhichCloses) {
  signIn();
  StoreCenter& s = makeStore();
  StoreCenter::Item item;
  item.id = "benim";
  item.title = "Benim";
  item.version = "1.0.0";
  item.sha256 = QString(64, 'b');  // differs from the installed copy: still no "Güncelle"
  item.mine = true;
  installHere("benim", {{"transition", "transitions/a.json"}});
  s.rebuildInstalled();
  // Puts the item straight into the store's lists with no sync, so the service knows nothing of
  // "benim". The installed copy has to be in place and rebuilt before the page reads its state.
  s.showLists({item}, std::nullopt, {}, {});
  StoreDetail& d = page("benim");
  EXPECT_EQ(d.shownAction(), StoreDetailAction::ownMenu);
  auto* menu = part<QToolButton>("storeDetailOwnMenu");
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->text(), localized("Senin paketin"));
  EXPECT_FALSE(part("storeDetailRemove"));
  EXPECT_FALSE(part("storeDetailGet"));
  EXPECT_EQ(part<QLabel>("storeDetailNote")->text(),
            localized("Mağazada yayında. Taslağın değişirse Ürettiklerim'den güncellersin."));
  // The menu must hold exactly one action, since the test triggers the first one without looking
  // at its text.
  ASSERT_EQ(menu->menu()->actions().size(), 1);
  // The stand-in does not list it: the withdrawal fails, and the page closes all the same.
  menu->menu()->actions().front()->trigger();
  // The counter rises while the page object lives on, because the fixture's close callback does
  // nothing else. The problem is kept in the store, where it outlasts the page.
  ASSERT_TRUE(waitUntil([&] { return closes == 1; }));
  EXPECT_EQ(requestsTo("/v1/store/items/benim"), 1);
  EXPECT_TRUE(s.problems().contains("benim"));
}

TEST_F(StoreDetailTest, AnUnknownIdShowsNotFoundWithClose) {
  makeStore();
  StoreDetail& d = page("yok");
  EXPECT_FALSE(d.found());
  // Taken by type and not by name: the first header button on a page that found no item is the one
  // that closes it.
  auto* close = d.findChild<HeaderButton*>();
  ASSERT_TRUE(close);
  close->click();
  EXPECT_EQ(closes, 1);
}

TEST_F(StoreDetailTest, TheEklePillAddsOnlyThatItem) {
  const QString id = service.addPackage(
      package("Ikili", {{"transitions/a.json", R"({"title":"A"})"}, {"transitions/b.json", R"({"title":"B"})"}},
              {{"transition", "transitions/a.json", "A"}, {"transition", "transitions/b.json", "B"}}));
  signIn();
  Switcher& sw = start();
  StoreCenter& s = makeStore();
  s.attach(sw);
  finish(s.sync());
  StoreDetail& d = page(id, &sw);
  EXPECT_FALSE(d.findChild<SmallPill*>());  // no state before installation
  // Installs through the store and not through the page's button, so this test depends only on how
  // the page reacts to the package being there.
  finish(s.acquireItem(*s.item(id)));
  ASSERT_EQ(s.installed().count(id), 1u);
  // The get added both; take one out again so that its row offers "Ekle".
  auto& port = ports["transition"];
  // Both transitions must have arrived, or erasing the second entry below would step past the end.
  ASSERT_EQ(port.entries.size(), 2u);
  // A copy, so its id stays good whatever the later install does to the list.
  const KitLibraryEntry kept = port.entries.front();
  port.entries.erase(port.entries.begin() + 1);
  // Erasing from the list tells nobody. The signal is what makes the page look at the library
  // again and offer the missing item.
  emit kits.packagesChanged();
  ASSERT_TRUE(waitUntil([&] { return d.findChild<SmallPill*>(QStringLiteral("storeDetailAddOne")) != nullptr; }));
  auto pills = d.findChildren<SmallPill*>(QStringLiteral("storeDetailAddOne"));
  ASSERT_EQ(pills.size(), 1);
  EXPECT_EQ(pills.front()->title(), localized("Ekle"));
  EXPECT_EQ(d.findChildren<QWidget*>(QStringLiteral("storeDetailAdded")).size(), 1);
  // Read just before the click, so that installs made by the earlier get are left out of the
  // comparison.
  const size_t installsBefore = port.installs.size();
  pills.front()->click();
  ASSERT_EQ(port.installs.size(), installsBefore + 1);
  // One new install with an id other than the kept one shows that the pill added the missing item
  // and did not install the whole package again.
  EXPECT_NE(port.installs.back().id, kept.id);
  ASSERT_TRUE(waitUntil([&] { return d.findChildren<QWidget*>(QStringLiteral("storeDetailAdded")).size() == 2; }));
}

TEST_F(StoreDetailTest, FactsWarningsAndFeaturesComeFromTheListing) {
  StoreCenter& s = makeStore();
  StoreCenter::Item item;
  item.id = "yerel";
  item.kind = "transition";
  item.title = "Kıvılcım";
  item.version = "2.1.0";
  item.acquisitions = 1000000;
  // Neither tag is a load tag. Both appear as readable names joined by a middle dot, and no cost
  // warning is built.
  item.features = {"tracking", "voice"};
  s.showLists({item}, std::nullopt, {}, {});
  StoreDetail& d = page("yerel");
  ASSERT_TRUE(d.found());
  QStringList facts;
  for (auto* l : d.findChildren<QLabel*>(QStringLiteral("storeDetailFact"))) facts << l->text();
  // The facts are read by position below, so the number and order of the labels matter. A count of
  // 1000000 is shown with Turkish grouping as 1.000.000, and an item with no price set reads as
  // free.
  ASSERT_EQ(facts.size(), 4);
  EXPECT_EQ(facts[0], QStringLiteral("1.000.000"));
  EXPECT_EQ(facts[1], QStringLiteral("2.1.0"));
  EXPECT_EQ(facts[3], localized("Ücretsiz"));
  ASSERT_TRUE(part<QLabel>("storeDetailFeatures"));
  EXPECT_EQ(part<QLabel>("storeDetailFeatures")->text(), kitFeatureLabels(item.features).join(" · "));
  EXPECT_FALSE(part("storeDetailCostWarning"));  // no load tag: no estimate
}

TEST_F(StoreDetailTest, TheLoadWarningFollowsTheEstimateForThisComputer) {
  StoreCenter& s = makeStore();
  // One millisecond a reference here: a tag of N tenths costs N / 10 ms.
  forgetMacSpeedReference();
  // The reference has to be forgotten first, or an earlier measurement could be returned in place
  // of the 1.0 given here. With it fixed, the result does not depend on the speed of the machine
  // running the test.
  ASSERT_EQ(macSpeedReference(*storeDefaults, [] { return 1.0; }), 1.0);
  struct Case {
    const char* tag;
    bool shown;
  };
  // At this reference the tags mean 10, 14, 20 and 40 ms. The warning is absent at 14 and present
  // at 20, so the limit lies somewhere between them.
  const Case cases[] = {{"load-100", false}, {"load-140", false}, {"load-200", true}, {"load-400", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    StoreCenter::Item item;
    item.id = "yerel";
    item.title = "Ağır";
    item.features = {QString::fromLatin1(c.tag)};
    // The same id is listed again with another tag each time, and a fresh page is built to read
    // it.
    s.showLists({item}, std::nullopt, {}, {});
    StoreDetail& d = page("yerel");
    ASSERT_TRUE(d.found());
    auto* warning = part<QLabel>("storeDetailCostWarning");
    EXPECT_EQ(warning != nullptr, c.shown);
    if (warning) {
      EXPECT_EQ(warning->text(), kitCostWarning(item.features, *storeDefaults).value_or(QString()));
    }
  }
  // Estimates of 20 and 40 ms both give a warning, but with different wording, so the text depends
  // on how heavy the item is.
  const auto mild = kitCostWarning({"load-200"}, *storeDefaults), sharp = kitCostWarning({"load-400"}, *storeDefaults);
  ASSERT_TRUE(mild && sharp);
  EXPECT_NE(*mild, *sharp);
  // The reference outlives this test, so it is dropped here to keep the fixed 1 ms from reaching
  // later ones.
  forgetMacSpeedReference();
}

}  // namespace pellavo::test

namespace pellavo::test {

TEST_F(StoreDetailTest, OpeningFromThePagesShowsTheSheetAndTheCreatorLinkLeavesIt) {
  const QString id = listTransition("Acilan");
  synced();
  StoreFront& f = makeFront();
  const auto item = store->item(id);
  ASSERT_TRUE(item);
  nav->actions().open(*item);
  // This page belongs to the front and is not the fixture's own `detail`, so part() and
  // confirmButton() cannot be used on it.
  StoreDetail* shown = f.detail();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->id(), id);
  EXPECT_TRUE(shown->isVisible());
  // A second opening replaces the first.
  nav->actions().open(*item);
  ASSERT_TRUE(f.detail());
  // The old pointer is only compared and never followed, since its page may already be gone.
  EXPECT_NE(f.detail(), shown);
  auto* link = f.detail()->findChild<QAbstractButton*>(QStringLiteral("storeDetailCreator"));
  ASSERT_TRUE(link);
  link->click();
  // The link does two things at once: it closes the sheet and moves the navigation to the creator,
  // whose name must match the item's.
  EXPECT_FALSE(f.detail());
  EXPECT_EQ(nav->current().kind, StoreRoute::Case::creator);
  ASSERT_TRUE(store->creator());
  EXPECT_EQ(store->creator()->name, item->creator.name);
  // The creator link again from the creator's page: still one creator page on top.
  const size_t depth = nav->stack().size();
  nav->actions().open(*item);
  f.detail()->findChild<QAbstractButton*>(QStringLiteral("storeDetailCreator"))->click();
  EXPECT_EQ(nav->stack().size(), depth);
  EXPECT_EQ(nav->current().kind, StoreRoute::Case::creator);
}

}  // namespace pellavo::test

namespace pellavo::test {

// Escape closes the item page wherever the window's focus is: on nothing,
// or on the page behind the sheet. Also run under a window manager.
TEST_F(StoreDetailTest, EscapeClosesThePageWhereverTheFocusIs) {
  const QString id = listTransition("Acilan");
  synced();
  StoreFront& f = makeFront();
  f.activateWindow();
  // Keyboard focus only takes effect in an active window, so both cases below would mean nothing
  // before this.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
  const auto item = store->item(id);
  ASSERT_TRUE(item);
  for (const bool behind : {false, true}) {
    SCOPED_TRACE(behind ? "focus behind the sheet" : "no focus");
    nav->actions().open(*item);
    ASSERT_TRUE(f.detail());
    // Opening the page may have given focus to something inside it. Clearing that makes the first
    // case truly one without focus.
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    QWidget* target = &f;
    if (behind) {
      target = f.page();
      target->setFocusPolicy(Qt::StrongFocus);
      target->setFocus();
    }
    QTest::keyClick(target, Qt::Key_Escape);
    // An EXPECT and not an ASSERT, so the second case still runs when the first one fails.
    EXPECT_TRUE(waitUntil([&] { return f.detail() == nullptr; }));
  }
}

}  // namespace pellavo::test
