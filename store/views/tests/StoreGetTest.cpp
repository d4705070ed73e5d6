// The get button and what it starts: the look of each state, the state of an
// item from what the store holds, the action each state's click runs against
// the stand-in, and the library's split with its "update all".

#include "store/views/StoreGetButton.h"
#include "store/views/StorePages.h"
#include "store/views/StoreRows.h"
#include "store/views/tests/StoreViewsFixture.h"
#include "platform/gfx/WindowPng.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"
#include "kits/testing/KitKindsForTests.h"

#include <QDir>
#include <QVBoxLayout>

namespace pellavo::test {

namespace {

class StoreGetTest : public StoreViewsFixture {
 protected:
  // A store package installed here for `listing`, recording `digest` when given.
  void installHere(const QString& listing, const QString& version, std::optional<QString> digest) {
    // This writes to disk only, so a store center that already exists must run rebuildInstalled()
    // before it can count the package. The function returns void because ASSERT_TRUE needs that,
    // and a failure there leaves this helper but not the test that called it.
    KitManifest m;
    m.id = "store." + listing;
    m.version = version;
    m.title = "P";
    m.contents = {{"moment", "moments/a.json", "A", {}, {}, {}, {}, {}}};
    // The listing id and the optional digest go into the origin. With std::nullopt the package
    // still names its listing but has no digest to compare with the one on the store.
    m.origin = {"store", listing, digest};
    QDir().mkpath(storeFolder(listing) + "/moments");
    write(storeFolder(listing) + "/moments/a.json", "{}");
    ASSERT_TRUE(KitManifest::writeIntegrity(m, storeFolder(listing), test::allKitKinds()).ok());
  }
  // The count runs from the start of the test and is not reset between steps, so callers compare
  // totals: one install and one update of the same item give 2.
  int packageRequests(const QString& id) const { return requestsTo("/v1/store/items/" + id.toUtf8() + "/package"); }
};

}  // namespace

// An empty title in the table means the caller gave none, so the state's own text is expected. The
// rows with "Ekle" repeat three states to show where a caller's title wins: free shows it, while
// owned and working still show no text.
TEST_F(StoreGetTest, EachStateHasItsLookTitleAndHelp) {
  struct Case {
    StoreState state;
    std::optional<QString> title;
    QString shown;
    bool prominent;
    QString help;
  };
  const Case cases[] = {
      {StoreState::free, {}, localized("İndir"), true,
       localized("Hesabına ekler, bu bilgisayara kurar; anlar Anlar'a, sahneler Sahneler'e eklenir")},
      {StoreState::owned, {}, QString(), false, localized("Hesabında var; bu bilgisayara indir")},
      {StoreState::installed, {}, localized("Eklendi"), false, localized("Bu bilgisayarda kurulu; ayrıntıyı açar")},
      {StoreState::update, {}, localized("Güncelle"), true, localized("Yeni sürümü indirir")},
      {StoreState::working, {}, QString(), false, QString()},
      {StoreState::mine, {}, localized("Senin"), false, localized("Senin paketin")},
      // A caller's title replaces the state's, but never on the cloud or the spinner.
      {StoreState::free, QStringLiteral("Ekle"), QStringLiteral("Ekle"), true,
       localized("Hesabına ekler, bu bilgisayara kurar; anlar Anlar'a, sahneler Sahneler'e eklenir")},
      {StoreState::owned, QStringLiteral("Ekle"), QString(), false, localized("Hesabında var; bu bilgisayara indir")},
      {StoreState::working, QStringLiteral("Ekle"), QString(), false, QString()},
  };
  for (const Case& c : cases) {
    // Names the state in a failure message, since the checks below are the same lines for each row
    // of the table.
    SCOPED_TRACE(int(c.state));
    StoreGetButton button(c.state, c.title);
    EXPECT_EQ(button.shownTitle(), c.shown);
    EXPECT_EQ(button.prominent(), c.prominent);
    EXPECT_EQ(button.toolTip(), c.help);
    EXPECT_EQ(button.isEnabled(), c.state != StoreState::working);
    EXPECT_EQ(button.height(), 28);
    // Only the owned state may be as narrow as 40. The working state has no text either, yet it
    // must keep the 72 minimum of the states with text.
    EXPECT_GE(button.width(), c.state == StoreState::owned ? 40 : 72);
  }
}

TEST_F(StoreGetTest, TheStateFollowsWhatTheStoreHolds) {
  StoreCenter& s = makeStore();
  installHere("with-digest", "1.0.0", QString(64, 'a'));
  installHere("no-digest", "1.0", std::nullopt);
  // Both packages were written behind the center's back, so it has to read the folder again before
  // storeState() can find them.
  s.rebuildInstalled();
  struct Case {
    const char* name;
    QString id, version, sha;
    bool owned, mine;
    StoreState state;
  };
  // The ids choose what is on disk: "with-digest" and "no-digest" were installed above,
  // "elsewhere" was not. For an own item this alone makes the difference between installed and
  // owned. Without a recorded digest, 1.0 against 1.0.0 reads as an update.
  const Case cases[] = {
      {"not got", "elsewhere", "1.0.0", QString(64, 'f'), false, false, StoreState::free},
      {"on the account", "elsewhere", "1.0.0", QString(64, 'f'), true, false, StoreState::owned},
      {"installed, same digest, other version", "with-digest", "2.0.0", QString(64, 'a'), true, false,
       StoreState::installed},
      {"installed, other digest", "with-digest", "1.0.0", QString(64, 'b'), true, false, StoreState::update},
      {"installed without digest, 1.0 against 1.0.0", "no-digest", "1.0.0", QString(64, 'b'), false, false,
       StoreState::update},
      {"own item installed here", "with-digest", "1.0.0", QString(64, 'a'), false, true, StoreState::installed},
      {"own item without a record here", "elsewhere", "1.0.0", QString(64, 'f'), false, true, StoreState::owned},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreCenter::Item item;
    item.id = c.id;
    item.version = c.version;
    item.sha256 = c.sha;
    item.owned = c.owned;
    item.mine = c.mine;
    EXPECT_EQ(storeState(s, item), c.state);
  }
}

TEST_F(StoreGetTest, EachStatesClickStartsItsAction) {
  const QString free = listTransition("Bedava");
  const QString paid = listTransition("Parali", 1990);
  const QString owned = listTransition("Hesapta");
  signIn();
  // Acquired on the service directly, so the account holds the item while nothing is installed
  // here. It must come before the sync, which brings the ownership to the store center.
  service.acquire(token, owned);
  Switcher& sw = start();
  StoreCenter& s = makeStore();
  s.attach(sw);
  finish(s.sync());
  std::vector<QString> opened;
  StoreActions actions;
  actions.open = [&](const StoreCenter::Item& item) { opened.push_back(item.id); };
  actions.go = [](const StoreRoute&) {};
  QWidget host;
  // The rows are declared after their parent, so they are destroyed first and take themselves out
  // of it. Declared the other way round, the host would delete widgets that live on the stack.
  StoreCompactRow freeRow(listed(free), actions, false, s, &host);
  StoreCompactRow paidRow(listed(paid), actions, false, s, &host);
  StoreCompactRow ownedRow(listed(owned), actions, false, s, &host);
  EXPECT_EQ(freeRow.getButton()->state(), StoreState::free);
  EXPECT_EQ(paidRow.getButton()->state(), StoreState::free);
  EXPECT_EQ(ownedRow.getButton()->state(), StoreState::owned);

  // Free: the get runs; the row shows the spinner for as long as it does, then "Eklendi".
  service.holdPath = "/v1/store/items/" + free.toUtf8() + "/acquire";
  freeRow.getButton()->click();
  // A held request has reached the service but has no answer yet, which keeps the working state in
  // place long enough to check it.
  ASSERT_TRUE(waitUntil([&] { return service.held() == 1; }));
  EXPECT_EQ(freeRow.getButton()->state(), StoreState::working);
  // Taken while the spinner shows and compared after the install, so the row must not change its
  // height when the text comes back.
  const int height = freeRow.height();
  freeRow.getButton()->click();  // the spinner takes no click
  // The hold is lifted before the release, so that later requests to this path are answered
  // directly.
  service.holdPath.clear();
  service.release();
  ASSERT_TRUE(waitUntil([&] { return freeRow.getButton()->state() == StoreState::installed; }));
  EXPECT_EQ(freeRow.getButton()->shownTitle(), localized("Eklendi"));
  EXPECT_EQ(freeRow.height(), height);
  // Two clicks were made but one request went out, which shows that the click during the spinner
  // started nothing.
  EXPECT_EQ(requestsTo("/v1/store/items/" + free.toUtf8() + "/acquire"), 1);
  EXPECT_EQ(packageRequests(free), 1);

  // Installed: the click opens the item's page and fetches nothing.
  freeRow.getButton()->click();
  EXPECT_EQ(opened, std::vector<QString>{free});
  EXPECT_EQ(packageRequests(free), 1);

  // Owned: the cloud fetches and installs it.
  ownedRow.getButton()->click();
  ASSERT_TRUE(waitUntil([&] { return ownedRow.getButton()->state() == StoreState::installed; }));
  EXPECT_EQ(packageRequests(owned), 1);

  // Paid and not bought: the service refuses; the text stays and the button is as before.
  paidRow.getButton()->click();
  // Waits for both the recorded problem and an empty busy list, because the button's state is only
  // checked once the get has ended.
  ASSERT_TRUE(waitUntil([&] { return s.problems().contains(paid) && s.busy().isEmpty(); }));
  EXPECT_EQ(paidRow.getButton()->state(), StoreState::free);
  EXPECT_EQ(s.installed().count(paid), 0u);
  // Still the one opening from the installed row: neither the cloud nor the refused get opened a
  // page.
  EXPECT_EQ(opened.size(), 1u);
}

// There is no signIn() here, so the get has to stop on this side. The request count of 0 at the
// end shows that the service was not even asked.
TEST_F(StoreGetTest, SignedOutAGetLeavesItsTextAndNoSpinner) {
  const QString id = listTransition("Bedava");
  StoreCenter& s = makeStore();
  finish(s.sync());
  QWidget host;
  StoreCompactRow row(listed(id), {}, false, s, &host);
  row.getButton()->click();
  ASSERT_TRUE(waitUntil([&] { return s.problems().contains(id); }));
  EXPECT_EQ(s.problems().value(id), localized("Edinmek için önce yukarıdan hesabınla giriş yap."));
  EXPECT_EQ(row.getButton()->state(), StoreState::free);
  EXPECT_EQ(requestsTo("/v1/store/items/" + id.toUtf8() + "/acquire"), 0);
}

TEST_F(StoreGetTest, TheLibrarySplitsByThisComputerAndUpdatesAllOneAfterAnother) {
  const QString a = listTransition("Alfa"), b = listTransition("Beta"), c = listTransition("Gamma"),
                d = listTransition("Delta");
  signIn();
  Switcher& sw = start();
  StoreCenter& s = makeStore();
  s.attach(sw);
  finish(s.sync());
  // Each get is finished before the next begins, so a, b and c are installed with one package
  // fetch each. Item d is then acquired on the service alone and has none.
  for (const QString& id : {a, b, c}) finish(s.acquireItem(listed(id)));
  service.acquire(token, d);
  // New versions of two installed items on the store.
  ASSERT_TRUE(service.updatePackage(a, package("Alfa", {{"transitions/alfa.json", R"({"title":"T2"})"}},
                                               {{"transition", "transitions/alfa.json", "Alfa"}}, "1.1.0"),
                                    "1.1.0"));
  ASSERT_TRUE(service.updatePackage(c, package("Gamma", {{"transitions/gamma.json", R"({"title":"T2"})"}},
                                               {{"transition", "transitions/gamma.json", "Gamma"}}, "1.1.0"),
                                    "1.1.0"));
  // The library as the service lists it now: the new listings, one item only on the account.
  s.showLists(s.items(), s.home(), s.categories(), {listed(a), listed(b), listed(c), listed(d)});
  const StoreLibrarySplit split = splitLibrary(s);
  const auto ids = [](const std::vector<StoreCenter::Item>& items) {
    QStringList out;
    for (const auto& i : items) out << i.id;
    return out;
  };
  // Items a and c have 1.1.0 on the store, b is unchanged, and d has no package here. Each of the
  // four lands in one group only.
  EXPECT_EQ(ids(split.updates), (QStringList{a, c}));
  EXPECT_EQ(ids(split.here), QStringList{b});
  EXPECT_EQ(ids(split.elsewhere), QStringList{d});

  StoreNavigation& n = makeNav();
  n.select(StoreRoute::library());
  makeFront();
  ASSERT_TRUE(shows("storeLibrary"));
  auto* page = qobject_cast<StorePage*>(front->page());
  ASSERT_TRUE(page->header().subtitle);
  // The subtitle counts the whole library, 4 with d included, and not just the three items
  // installed here.
  EXPECT_EQ(*page->header().subtitle, localized("Hesabına eklediğin %lld paket", 4));
  QStringList sections;
  for (auto* h : page->findChildren<StoreSectionHeader*>()) sections << h->title();
  EXPECT_EQ(sections, (QStringList{localized("Güncellemeler"), localized("Bu bilgisayarda"),
                                   localized("Bu bilgisayarda değil")}));
  auto* updates = page->findChild<StoreSectionHeader*>(QStringLiteral("storeUpdates"));
  ASSERT_NE(updates->link(), nullptr);

  // One at a time: the second waits for the first to end.
  service.holdPath = "/v1/store/items/" + a.toUtf8() + "/package";
  updates->link()->click();
  ASSERT_TRUE(waitUntil([&] { return service.held() == 1; }));
  // The 1 is c's first install. While the package of a is held, a second fetch for c would mean
  // that the updates run side by side.
  EXPECT_EQ(packageRequests(c), 1);
  service.holdPath.clear();
  service.release();
  ASSERT_TRUE(waitUntil([&] { return s.updates().empty() && s.busy().isEmpty(); }));
  // Totals with the first installs: a and c have 1 + 1 = 2, b stays at 1, and d at 0 because
  // "update all" leaves items that are not on this computer alone.
  EXPECT_EQ(packageRequests(a), 2);
  EXPECT_EQ(packageRequests(b), 1);
  EXPECT_EQ(packageRequests(c), 2);
  EXPECT_EQ(packageRequests(d), 0);
}

TEST_F(StoreGetTest, AnEmptyLibraryAsksToSignInOrToStartFromDiscover) {
  listTransition("Alfa");
  StoreNavigation& n = makeNav();
  finish(store->sync());
  n.select(StoreRoute::library());
  makeFront();
  ASSERT_TRUE(shows("storeLibrary"));
  auto* note = front->page()->findChild<QLabel*>(QStringLiteral("storeNote"));
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->text(), localized("Kitaplığını görmek için hesabınla giriş yap."));
  // Signed out, the header has no count at all, rather than a count of zero.
  EXPECT_FALSE(qobject_cast<StorePage*>(front->page())->header().subtitle);
  signIn();
  // The old front is dropped and a new one built after signing in, so the second note is checked
  // on a fresh page and not on a refresh of the first.
  front.reset();
  makeFront();
  ASSERT_TRUE(shows("storeLibrary"));
  EXPECT_EQ(front->page()->findChild<QLabel*>(QStringLiteral("storeNote"))->text(),
            localized("Henüz paket edinmedin. Keşfet'ten başlayabilirsin."));
}

}  // namespace pellavo::test

namespace pellavo::test {

// A get that the install refused says why on the item's rows too, in place
// of the summary and the byline, until a get of the item succeeds.
TEST_F(StoreGetTest, ARefusedGetSaysWhyOnItsRows) {
  // The package asks for app version 99.0, which makes the install refuse it. The two references
  // below point into this pair, so it has to stay alive for the whole test.
  const auto listing = listRequiring("99.0");
  const QString& id = listing.first;
  const QString& folder = listing.second;
  signIn();
  StoreCenter& s = makeStore();
  s.attach(start());
  finish(s.sync());
  QWidget host;
  StoreLargeRow large(listed(id), {}, false, s, &host);
  StoreCompactRow compact(listed(id), {}, false, s, &host);
  host.resize(900, 300);
  // isVisible() is true only when the parents are shown as well, so the host must be on screen for
  // the later checks. The isHidden() checks look at the problem line's own flag alone.
  host.show();
  EXPECT_TRUE(large.problem()->isHidden());
  EXPECT_TRUE(compact.problem()->isHidden());
  compact.getButton()->click();
  ASSERT_TRUE(waitUntil([&] { return s.busy().isEmpty() && s.problems().contains(id); }));
  const QString why = localized("Bu paket Pellavo %@ ya da sonrasını istiyor. Uygulamayı güncelleyince kurabilirsin.", "99.0");
  // One get was started from the compact row, yet the large row must show the same text, since
  // both read the problem of the same item.
  for (StoreRowProblem* problem : {large.problem(), compact.problem()}) {
    EXPECT_TRUE(problem->isVisible());
    EXPECT_EQ(problem->text(), why);
    EXPECT_GT(problem->height(), 0);
  }
  EXPECT_EQ(large.getButton()->state(), StoreState::free);  // the spinner gave way again

  // The rows as pictures, in both languages and appearances (for looking at).
  const QString language = runningLanguage();
  const QString dir = qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS") ? qEnvironmentVariable("PELLAVO_SNAPSHOTS")
                                                                     : QStringLiteral(PELLAVO_SNAPSHOT_DIR);
  QDir().mkpath(dir);
  auto* column = new QVBoxLayout(&host);
  column->addWidget(&large);
  column->addWidget(&compact);
  for (const char* lang : {"tr", "en"}) {
    forTesting::setRunningLanguage(lang);
    // The problem is cleared and the get run again for each language, so that the refusal is
    // worded anew in the language just set.
    s.clearProblem(id);
    finish(s.acquireItem(listed(id)));
    for (Appearance a : {Appearance::dark, Appearance::light}) {
      StudioAppearance::shared().setAppearance(a);
      setWindowAppearance(&host, a);
      QPalette palette = qtPalette(a);
      palette.setColor(QPalette::Window, Palette::window.in(a));
      host.setPalette(palette);
      host.setAutoFillBackground(true);
      // Two languages and two appearances give four files, for example
      // "magaza-satir-reddedildi-tr-koyu.png" for Turkish in dark.
      const QString path = dir + "/magaza-satir-reddedildi-" + lang + (a == Appearance::dark ? "-koyu" : "-acik") + ".png";
      ASSERT_TRUE(gfx::writeWindowPng(&host, path).ok()) << path.toStdString();
    }
  }
  StudioAppearance::shared().setAppearance(Appearance::dark);
  forTesting::setRunningLanguage(language);

  // Lowers the required version from 99.0 to 0.1 and publishes the folder as 1.0.1, so the same
  // item can now be installed. The get that follows must clear the problem by itself, as
  // clearProblem() is not called here.
  requireApp(folder, "0.1");
  ASSERT_TRUE(service.updatePackage(id, folder, "1.0.1"));
  finish(s.acquireItem(listed(id)));
  EXPECT_TRUE(large.problem()->isHidden());
  EXPECT_TRUE(compact.problem()->isHidden());
  EXPECT_NE(compact.getButton()->state(), StoreState::working);
}

}  // namespace pellavo::test
