// The draft views over a temporary packages root with three drafts: the
// cover cut and the captions, the chip colours, the filter counts and what a
// filter leaves, the card's controls per state, the detail's store action per
// state, adding a draft for good, the Trash after its confirmation, and the
// fresh mark of a draft the agent saves again.

#include "store/marketplace/views/DraftCards.h"
#include "store/marketplace/views/DraftDetail.h"
#include "store/marketplace/views/MyCreationsView.h"
#include "store/marketplace/views/tests/MarketplaceFixture.h"
#include "studio/widgets/InWindowSheet.h"
#include "studio/widgets/Palette.h"

#include <QApplication>
#include <QAbstractButton>
#include <QMenu>
#include <QPushButton>

namespace pellavo::test {

namespace {

using Case = DraftStoreStatus::Case;
using Group = DraftStoreStatus::Group;

// Lets the test tables name just a case and still get a full state. Version, flag and rejection
// reason are fixed here, so a test that varies them, as DetailStoreActionPerState does for a
// rejection, builds the state itself.
DraftStoreStatus stateOf(Case c) {
  switch (c) {
    case Case::withdrawn: return DraftStoreStatus::withdrawn("1.0.0");
    case Case::waiting: return DraftStoreStatus::waiting("1.0.0", false);
    case Case::inReview: return DraftStoreStatus::inReview("1.0.0", false);
    case Case::rejected: return DraftStoreStatus::rejected("1.0.0", QStringLiteral("Yüzü kapatıyor"), false);
    case Case::live: return DraftStoreStatus::live("1.0.0");
    case Case::liveChanged: return DraftStoreStatus::liveChanged("1.0.0");
    case Case::notSent: return DraftStoreStatus::notSent();
    case Case::sending: return DraftStoreStatus::sending();
  }
  // Reached just for a value outside the enumerators. The switch has no default label, so a
  // compiler that checks switches can still point out a newly added case.
  return DraftStoreStatus::notSent();
}

// Fixture for the draft views. The hooks that page() installs capture this and read sw and states_
// when they are called, not when they are made, so SetUpSwitcher() has to run before page(). view
// is declared after states_ and is therefore destroyed before the map that its store hook reads.
class DraftViewsTest : public MarketplaceFixture {
 protected:
  void SetUp() override {
    makeStore();
    threeDrafts();
  }
  // A page whose store states are the test's, by draft id.
  MyCreationsView& page(std::map<QString, DraftStoreStatus> states = {}) {
    // The map is replaced before the new view is built, because the storeStatus hook may be asked
    // during construction. On a second call the earlier view still exists until the assignment to
    // view below, and a reference returned for it is dead after that.
    states_ = std::move(states);
    MyCreationsView::Services h;
    h.status = [this](const KitLibrary::Scene& s, const KitLibrary::Package& p) {
      return lib.itemStatus(s, p, *sw);
    };
    // Keeps a failure's text in problems instead of failing on the spot, so a test can assert that
    // the list is empty and print what went wrong. With false as the last argument the transition
    // port records its saves as true, which CardAddPutsEveryItemInForGood checks.
    h.add = [this](const KitLibrary::Scene& s, const KitLibrary::Package& p) {
      const auto failure = lib.add(s, p, *sw, false);
      if (failure) problems << *failure;
    };
    h.publish = [this](const QString& id) { published << id; };
    h.openListing = [this](const StoreCenter::Item& item) { listings << item.id; };
    h.storeStatus = [this](const KitLibrary::Package& p) -> std::optional<DraftStoreStatus> {
      const auto it = states_.find(p.manifest.id);
      // A draft that the map doesn't name counts as not sent rather than as having no state, so a
      // test lists just the drafts that differ. An empty optional would mean something else: a
      // card without chip and store control.
      return it == states_.end() ? DraftStoreStatus::notSent() : it->second;
    };
    view = std::make_unique<MyCreationsView>(std::move(h), lib, *store, *storeDefaults);
    view->resize(1400, 900);
    view->show();
    return *view;
  }
  // Searches the cards on the page at this moment, so a draft that the filter hides gives null.
  // Look a card up again after a refresh or reload instead of keeping the pointer.
  DraftGalleryCard* card(const QString& id) const {
    for (DraftGalleryCard* c : view->cards())
      if (c->package().manifest.id == id) return c;
    return nullptr;
  }
  // Finds the confirming button by its object name in every top-level window, so it doesn't matter
  // which window holds the sheet. The visibility test skips buttons in hidden windows; null means
  // that no confirmation is showing.
  static QPushButton* confirmButton() {
    for (QWidget* w : QApplication::topLevelWidgets())
      for (QPushButton* b : w->findChildren<QPushButton*>(QStringLiteral("destructive")))
        if (b->isVisible()) return b;
    return nullptr;
  }
  // Not a GoogleTest hook despite its name: a test calls it itself, before page() or before making
  // hooks that dereference sw. A second call keeps the switcher already started.
  void SetUpSwitcher() {
    if (!sw) sw = &start();
  }

  // Points at the object start() returns by reference; the fixture class doesn't own it here. Null
  // until SetUpSwitcher().
  Switcher* sw = nullptr;
  std::map<QString, DraftStoreStatus> states_;
  std::unique_ptr<MyCreationsView> view;
  QStringList published, listings, problems;
};

}  // namespace

TEST_F(DraftViewsTest, CoverCutsOneFrameOfMomentAndTransitionSheets) {
  struct Row {
    QString id;
    QSize size;
    QPoint sample;  // a pixel of the cut, in the sheet's coordinates
  };
  // Counted in columns of 400 from the left edge, x 1300 falls in the fourth one (1200 to 1599),
  // so a cut that just took the sheet's first cell would sample elsewhere. The scene row expects
  // the full 1600 by 900 picture instead.
  for (const Row& row : {Row{spark, {400, 405}, {1300, 10}}, Row{neon, {400, 405}, {1300, 10}},
                         Row{studio, {1600, 900}, {10, 10}}}) {
    SCOPED_TRACE(row.id.toStdString());
    const KitLibrary::Package& p = pkg(row.id);
    // Has to be fatal, since front() on an empty vector below is undefined.
    ASSERT_FALSE(p.scenes.empty());
    const QImage cut = draft::cover(p);
    EXPECT_EQ(cut.size(), row.size);
    // Compares colours, not positions: the studio row sets (5, 5) of the cut against (10, 10) of
    // the sheet. The test thus relies on the fixture's pictures having one colour around the
    // sampled points.
    EXPECT_EQ(cut.pixel(5, 5), p.scenes.front().preview.pixel(row.sample));
  }
  KitLibrary::Package empty;
  EXPECT_TRUE(draft::cover(empty).isNull());
}

TEST_F(DraftViewsTest, CaptionsAndCombinedStatus) {
  // A single item is captioned with its kind, here "An"; two items, and also none, give a count.
  EXPECT_EQ(draft::contentsCaption(pkg(spark)), "An");
  EXPECT_EQ(draft::contentsCaption(pkg(neon)), "2 öğe");
  KitLibrary::Package none;
  EXPECT_EQ(draft::contentsCaption(none), "0 öğe");
  // The agent's name from the client; the time only from an internet date and time.
  const QDateTime now = QDateTime::fromString("2026-01-02T00:00:00Z", Qt::ISODate);
  EXPECT_TRUE(draft::metaLine(pkg(neon), now).startsWith("2 öğe · Codex · ")) << draft::metaLine(pkg(neon), now).toStdString();
  // A copy, so the changed times below don't reach the package that the library holds.
  KitLibrary::Package fractional = pkg(studio);
  // Fractional seconds are not accepted, and neither is the time without a zone further down. In
  // both cases the line drops the time together with its separator and leaves just the caption.
  fractional.manifest.provenance.updated = "2026-01-01T00:00:00.5Z";
  EXPECT_EQ(draft::metaLine(fractional, now), "Sahne");
  fractional.manifest.provenance.updated = "2026-01-01T00:00:00";
  EXPECT_EQ(draft::metaLine(fractional, now), "Sahne");

  using S = KitLibrary::Status;
  struct Row {
    std::vector<S> items;
    S expected;
  };
  // The order of strength is changed, then fresh, then added: one changed item decides for the
  // package even beside a fresh one. An empty package counts as added, so it has nothing left to
  // offer.
  for (const Row& row : {Row{{}, S::added}, Row{{S::added, S::added}, S::added}, Row{{S::added, S::fresh}, S::fresh},
                         Row{{S::added, S::changed}, S::changed}, Row{{S::fresh, S::changed}, S::changed}}) {
    KitLibrary::Package p;
    for (size_t i = 0; i < row.items.size(); ++i) p.scenes.push_back({QString::number(i), {}, {}, {}, {}, {}});
    // Each scene's id is its index as text, made in the loop above, and is turned back here to
    // find the status in the row.
    const auto status = [&](const KitLibrary::Scene& s) { return row.items[size_t(s.id.toInt())]; };
    EXPECT_EQ(draft::combinedStatus(p, status), row.expected);
  }
}

TEST_F(DraftViewsTest, ChipLabelsAndColoursPerState) {
  struct Row {
    Case state;
    QString label;
    std::optional<QColor> mark;
  };
  const QColor grey(255, 255, 255, 140);
  const QColor amber = Palette::warning.in(Appearance::dark);
  const QColor green = Palette::success.in(Appearance::dark);
  // The rejected chip takes Palette::live(), while a draft that is live in the store gets the
  // green of Palette::success; the two are easy to mix up. Sending has no mark colour at all,
  // hence the empty optional.
  for (const Row& row : {Row{Case::withdrawn, "Geri çekildi", grey}, Row{Case::notSent, "Gönderilmedi", grey},
                         Row{Case::waiting, "Onay bekliyor", amber}, Row{Case::inReview, "İnceleniyor", amber},
                         Row{Case::rejected, "Reddedildi", Palette::live()}, Row{Case::live, "Yayında", green},
                         Row{Case::liveChanged, "Yayında · değişti", green},
                         Row{Case::sending, "Gönderiliyor", std::nullopt}}) {
    DraftStatusChip chip(stateOf(row.state));
    EXPECT_EQ(chip.label(), row.label);
    EXPECT_EQ(chip.markColor(), row.mark) << row.label.toStdString();
  }
}

TEST_F(DraftViewsTest, FilterCountsAndWhatAFilterLeaves) {
  SetUpSwitcher();
  // studio is left out on purpose and falls back to not sent, which gives that group its count of
  // 1.
  MyCreationsView& v = page({{neon, stateOf(Case::live)}, {spark, stateOf(Case::waiting)}});
  const auto counts = v.counts();
  EXPECT_EQ(counts.at(Group::live), 1);
  EXPECT_EQ(counts.at(Group::pending), 1);
  EXPECT_EQ(counts.at(Group::notSent), 1);
  // A group without drafts has no key in the map, so at() would throw for it. The filter bar fills
  // the gap itself and shows "Reddedildi · 0".
  EXPECT_FALSE(counts.count(Group::rejected));
  auto* bar = qobject_cast<DraftFilterBar*>(v.filterBar());
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->entries(), QStringList({"Tümü · 3", "Gönderilmedi · 1", "Onay bekliyor · 1", "Yayında · 1", "Reddedildi · 0"}))
      << bar->entries().join("|").toStdString();
  EXPECT_EQ(v.cards().size(), 3u);

  // The index follows the order of entries(): 0 is the unfiltered entry, 1 not sent, 2 pending, 3
  // live. Reordering the bar's entries changes what this call picks.
  bar->choose(3);  // live
  // A choice made in the bar may reach the cards after choose() returns, so the test waits here;
  // setFilter() below is expected to take effect at once.
  ASSERT_TRUE(waitUntil([&] { return v.cards().size() == 1; }));
  EXPECT_EQ(v.cards().front()->package().manifest.id, neon);
  v.setFilter(Group::rejected);
  EXPECT_TRUE(v.cards().empty());
  EXPECT_EQ(v.noMatchText(), "Reddedildi durumunda taslak yok.");
  v.setFilter(std::nullopt);
  EXPECT_EQ(v.cards().size(), 3u);
  // The four items are neon's two plus one each from spark and studio.
  EXPECT_EQ(v.subtitle(), "3 taslak paket · 4 öğe");
}

TEST_F(DraftViewsTest, NarrowFilterBarGivesWayToTheMenu) {
  DraftFilterBar bar({{Group::live, 2}}, 5, std::nullopt);
  EXPECT_EQ(bar.entries().at(3), "Yayında · 2");
  EXPECT_EQ(bar.entries().at(4), "Reddedildi · 0");
  bar.resize(1400, 30);
  bar.show();
  EXPECT_TRUE(bar.segmented());
  bar.resize(240, 30);
  EXPECT_FALSE(bar.segmented());
  std::optional<Group> chosen;
  // chosen starts empty, which is also the value for no filter, so the test picks a real group to
  // prove that the signal came. The bar is narrow by now: the index means the same in the menu
  // form as in the segmented one.
  QObject::connect(&bar, &DraftFilterBar::filterChosen, [&](std::optional<Group> g) { chosen = g; });
  bar.choose(2);
  EXPECT_EQ(chosen, Group::pending);
}

TEST_F(DraftViewsTest, CardControlsPerState) {
  SetUpSwitcher();
  struct Row {
    Case state;
    QString normal, compact;  // "" none, "…" the spinner
  };
  const std::vector<Row> rows{{Case::notSent, "Mağazaya Gönder", "Gönder"}, {Case::withdrawn, "Mağazaya Gönder", "Gönder"},
                              {Case::liveChanged, "Güncellemeyi Gönder", "Gönder"},
                              {Case::rejected, "Gerekçeyi Gör", "Gerekçe"}, {Case::sending, "…", "…"},
                              {Case::waiting, "", ""}, {Case::inReview, "", ""}, {Case::live, "", ""}};
  for (const Row& row : rows)
    for (bool compact : {false, true}) {
      int opened = 0, publishes = 0;
      // The braces fill the card's callbacks by position: opening, an empty one, publishing. Both
      // lambdas count into locals declared before the card, which therefore outlive it.
      DraftGalleryCard c(pkg(neon), stateOf(row.state), KitLibrary::Status::fresh, false, compact,
                         {[&] { ++opened; }, {}, [&] { ++publishes; }});
      EXPECT_EQ(c.storeText(), compact ? row.compact : row.normal);
      ASSERT_TRUE(c.chip());
      // The cast gives null both for a missing control and for one that isn't a button, so states
      // without a store button skip the click and are judged by storeText() alone.
      if (auto* b = qobject_cast<QAbstractButton*>(c.storeControl())) {
        b->click();
        // The rejected card opens the detail, where the reason is; the others publish.
        EXPECT_EQ(opened, row.state == Case::rejected ? 1 : 0);
        EXPECT_EQ(publishes, row.state == Case::rejected ? 0 : 1);
      }
    }
  // No store state: no chip and no store control.
  DraftGalleryCard bare(pkg(neon), std::nullopt, KitLibrary::Status::fresh, false, false, {});
  EXPECT_FALSE(bare.chip());
  EXPECT_EQ(bare.storeText(), "");

  // The add control by library state; the normal form's help counts the items.
  struct AddRow {
    QString id;
    KitLibrary::Status library;
    bool compact;
    QString text, help;
  };
  const QString few = "Kendi sahnelerine, anlarına… ekler; yayındaki görüntü değişmez";
  const QString all = "Paketteki bütün öğeleri sahnelerine, anlarına… ekler";
  const QString changed = "Taslak, eklediğinden sonra değişti; yeni halini ekler";
  // The help that speaks of the whole package needs both the normal form and more than one item:
  // neon with two items gets it, neon in compact form and spark with its single item don't. A
  // changed draft has its own help in either form, and an added one has none.
  for (const AddRow& row : {AddRow{neon, KitLibrary::Status::fresh, false, "Ekle", all},
                            AddRow{neon, KitLibrary::Status::fresh, true, "Ekle", few},
                            AddRow{spark, KitLibrary::Status::fresh, false, "Ekle", few},
                            AddRow{spark, KitLibrary::Status::changed, false, "Güncelle", changed},
                            AddRow{spark, KitLibrary::Status::changed, true, "Güncelle", changed},
                            AddRow{spark, KitLibrary::Status::added, false, "Eklendi", ""}}) {
    DraftGalleryCard c(pkg(row.id), std::nullopt, row.library, false, row.compact, {});
    EXPECT_EQ(c.addText(), row.text);
    EXPECT_EQ(c.addHelp(), row.help);
  }
}

TEST_F(DraftViewsTest, CardAddPutsEveryItemInForGood) {
  SetUpSwitcher();
  MyCreationsView& v = page();
  DraftGalleryCard* c = card(neon);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->addText(), "Ekle");
  // One click has to add both of neon's items, which is why two installs and two saves are
  // expected below.
  qobject_cast<QAbstractButton*>(c->addControl())->click();
  EXPECT_TRUE(problems.isEmpty()) << problems.join("|").toStdString();
  ASSERT_EQ(ports["transition"].installs.size(), 2u);
  EXPECT_EQ(ports["transition"].saves, std::vector<bool>({true, true}));
  // The card draws the library state it was given, so the page must be refreshed after an add
  // before "Eklendi" can show. The card is then looked up anew.
  v.refresh();
  ASSERT_TRUE(card(neon));
  EXPECT_EQ(card(neon)->addText(), "Eklendi");
  // Nothing left to add: the menu offers no "Ekle".
  std::unique_ptr<QMenu> menu(v.menuFor(neon, nullptr));
  QStringList entries;
  for (QAction* a : menu->actions())
    if (!a->isSeparator()) entries << a->text();
  EXPECT_EQ(entries, QStringList({"Ayrıntıları Aç", "Mağazaya Gönder…", "Çöp'e Taşı…"}));
}

TEST_F(DraftViewsTest, MenuOffersOneStoreEntryPerState) {
  SetUpSwitcher();
  struct Row {
    Case state;
    QString entry;  // "" none
  };
  for (const Row& row : {Row{Case::notSent, "Mağazaya Gönder…"}, Row{Case::withdrawn, "Mağazaya Gönder…"},
                         Row{Case::liveChanged, "Güncellemeyi Gönder…"}, Row{Case::rejected, "Düzeltip Gönder…"},
                         Row{Case::sending, ""}, Row{Case::waiting, ""}, Row{Case::live, ""}}) {
    // No review record and no listing in the store: withdraw and the listing are not offered.
    MyCreationsView& v = page({{spark, stateOf(row.state)}});
    std::unique_ptr<QMenu> menu(v.menuFor(spark, nullptr));
    QStringList entries;
    for (QAction* a : menu->actions())
      if (!a->isSeparator()) entries << a->text();
    // The list is built in menu order, with the store entry between "Ekle" and the trash.
    // Comparing whole lists also catches an extra entry or a changed order.
    QStringList expected{"Ayrıntıları Aç", "Ekle"};
    if (!row.entry.isEmpty()) expected << row.entry;
    expected << "Çöp'e Taşı…";
    EXPECT_EQ(entries, expected) << int(row.state);
  }
}

TEST_F(DraftViewsTest, DetailStoreActionPerState) {
  SetUpSwitcher();
  struct Row {
    Case state;
    // Read for rejected rows only; the other states come from stateOf(). The two rejected rows
    // show that the flag doesn't change the action's text.
    bool update;
    QString action;
  };
  for (const Row& row : {Row{Case::notSent, false, "Mağazaya Gönder"}, Row{Case::withdrawn, false, "Mağazaya Gönder"},
                         Row{Case::rejected, false, "Düzeltip Gönder"}, Row{Case::rejected, true, "Düzeltip Gönder"},
                         Row{Case::liveChanged, false, "Güncellemeyi Gönder"}, Row{Case::live, false, "Mağazada Gör"},
                         Row{Case::waiting, false, ""}, Row{Case::sending, false, ""}}) {
    int publishes = 0, listings = 0;
    DraftDetail::Services h;
    h.status = [this](const KitLibrary::Scene& s, const KitLibrary::Package& p) { return lib.itemStatus(s, p, *sw); };
    const DraftStoreStatus state = row.state == Case::rejected
                                       ? DraftStoreStatus::rejected("1.0.0", QStringLiteral("Kalite"), row.update)
                                       : stateOf(row.state);
    h.store = [state](const KitLibrary::Package&) { return state; };
    h.publish = [&] { ++publishes; };
    h.openListing = [&] { ++listings; };
    DraftDetail d(neon, h, lib, *store);
    EXPECT_TRUE(d.found());
    EXPECT_EQ(d.storeAction(), row.action) << int(row.state);
    if (auto* b = qobject_cast<QAbstractButton*>(d.storeActionButton())) b->click();
    EXPECT_EQ(listings, row.state == Case::live ? 1 : 0);
    // The condition groups as (no action or live) ? 0 : 1. A rejected draft does publish from
    // here, unlike on its card, where the same state opens the detail first.
    EXPECT_EQ(publishes, row.action.isEmpty() || row.state == Case::live ? 0 : 1);
  }
  // Without a store state there is no store section at all.
  DraftDetail::Services none;
  DraftDetail d(neon, none, lib, *store);
  EXPECT_FALSE(d.band());
  EXPECT_EQ(d.kindLine(), "2 öğe");
  // Checks the prefix alone, because a time follows. studio's line starts with "Taslak" where
  // neon's names the agent.
  EXPECT_TRUE(d.madeByLine().startsWith("Codex ile hazırlandı · ")) << d.madeByLine().toStdString();
  DraftDetail s(studio, none, lib, *store);
  EXPECT_TRUE(s.madeByLine().startsWith("Taslak · "));
  EXPECT_EQ(s.kindLine(), "Sahne");
}

TEST_F(DraftViewsTest, DetailRowsAddForGoodAndMissingDraftShowsNotFound) {
  SetUpSwitcher();
  DraftDetail::Services h;
  h.status = [this](const KitLibrary::Scene& s, const KitLibrary::Package& p) { return lib.itemStatus(s, p, *sw); };
  // The result is dropped because the test reads the outcome from the port's installs instead.
  h.add = [this](const KitLibrary::Scene& s, const KitLibrary::Package& p) { (void)lib.add(s, p, *sw, false); };
  int closes = 0;
  h.close = [&] { ++closes; };
  DraftDetail d(neon, h, lib, *store);
  auto rows = d.rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_FALSE(rows[0]->last());
  EXPECT_TRUE(rows[1]->last());
  EXPECT_EQ(rows[0]->needs(), "Geçiş · sahne değişirken oynar");
  EXPECT_EQ(rows[0]->controlText(), "Ekle");
  // A row adds its own item alone, so one install is expected here where the card's button gives
  // two.
  qobject_cast<QAbstractButton*>(rows[0]->control())->click();
  ASSERT_EQ(ports["transition"].installs.size(), 1u);
  EXPECT_TRUE(ports["transition"].saves.front());
  d.refresh();
  // The row follows its item's state once the caller's state changes.
  lib.reload();
  // Fetched again after the reload, since the row pointers taken earlier may no longer be on the
  // sheet.
  rows = d.rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(DraftRow::addedHelp("look"), "Filtrelerinde");
  EXPECT_EQ(DraftRow::addedHelp("scene"), "Sahnelerinde");

  // An unknown id still builds a usable sheet: it reports not found and keeps a working close
  // button, so the user isn't stuck in it.
  DraftDetail missing("local.nothing", h, lib, *store);
  EXPECT_FALSE(missing.found());
  auto* close = missing.findChild<QAbstractButton*>(QStringLiteral("draftClose"));
  ASSERT_TRUE(close);
  close->click();
  EXPECT_EQ(closes, 1);
}

TEST_F(DraftViewsTest, TrashAfterConfirmationMovesTheFolder) {
  SetUpSwitcher();
  // On Linux the user's trash lies under this directory, so the draft lands in the test's work
  // folder and not in the real trash. The variable holds for the whole process and is unset at the
  // end of the test.
  qputenv("XDG_DATA_HOME", work.filePath("data").toLocal8Bit());
  MyCreationsView& v = page();
  // Copied, because the package that holds the path leaves the library once the draft is in the
  // trash.
  const QString folder = pkg(spark).dir;
  ASSERT_TRUE(QFileInfo::exists(folder));
  v.openDetail(spark);
  ASSERT_TRUE(v.detail());
  v.detail()->askTrash();
  ASSERT_TRUE(v.detail()->confirmation());
  // Cancelling leaves the draft and the sheet.
  v.detail()->confirmation()->dismiss();
  // The confirmation goes away some time after dismiss() returns. Asking again before that could
  // find the old one still in place.
  ASSERT_TRUE(waitUntil([&] { return !v.detail()->confirmation(); }));
  EXPECT_TRUE(QFileInfo::exists(folder));
  v.detail()->askTrash();
  QPushButton* act = confirmButton();
  ASSERT_TRUE(act);
  act->click();
  // The sheet closes first, then the folder goes to the trash and the library forgets it.
  EXPECT_FALSE(QFileInfo::exists(folder));
  EXPECT_EQ(lib.packages().size(), 2u);
  ASSERT_TRUE(waitUntil([&] { return !v.detail(); }));
  EXPECT_EQ(v.cards().size(), 2u);
  qunsetenv("XDG_DATA_HOME");
}

TEST_F(DraftViewsTest, DraftSavedAgainIsMarkedFresh) {
  SetUpSwitcher();
  MyCreationsView& v = page();
  // Drafts already there when the page opens are not marked; the mark needs a change against what
  // the page has seen.
  EXPECT_TRUE(v.fresh().isEmpty());
  // Saves the same draft again with a later time. This is a function call; draft:: elsewhere names
  // a namespace, and a name before :: is looked up without regard to functions.
  draft("Neon", {{"transition", "transitions/a.json", "Açılış"}}, "2026-02-01T00:00:00Z");
  lib.reload();
  // Proves first that the reload read the new time, so a missing mark below can't be blamed on a
  // stale package.
  ASSERT_EQ(pkg(neon).manifest.provenance.updated, "2026-02-01T00:00:00Z");
  EXPECT_EQ(v.fresh(), QSet<QString>({neon}));
  ASSERT_TRUE(card(neon));
  EXPECT_TRUE(card(neon)->fresh());
  EXPECT_FALSE(card(spark)->fresh());
  ASSERT_TRUE(waitUntil([&] { return v.fresh().isEmpty(); }));
}

TEST_F(DraftViewsTest, ChatColumnAndWidths) {
  SetUpSwitcher();
  MyCreationsView& v = page();
  EXPECT_TRUE(v.chatOpen());
  // isHidden() tells whether the column itself was hidden, whatever its parents' state, which
  // isVisible() would mix in.
  EXPECT_FALSE(v.chatColumn()->isHidden());
  EXPECT_FALSE(v.invite());
  v.setChatOpen(false);
  EXPECT_TRUE(v.chatColumn()->isHidden());
  EXPECT_TRUE(v.invite());
  EXPECT_EQ(storeDefaults->boolean("ai.chat.open"), false);
  auto* open = v.invite()->findChild<QAbstractButton*>(QStringLiteral("chatInviteOpen"));
  ASSERT_TRUE(open);
  open->click();
  EXPECT_TRUE(v.chatOpen());

  struct Row {
    double chat, area, panel;
  };
  // Area 0 means no layout yet, so just the limits apply: 1000 becomes 560, 100 becomes 300 and
  // 360 stays. With an area of 800 the wanted 560 shrinks to 411, leaving 389 beside it; with 600
  // the panel stops at its lowest width, 300.
  for (const Row& r : {Row{1000, 0, 560}, Row{100, 0, 300}, Row{360, 0, 360}, Row{560, 800, 411}, Row{560, 600, 300}})
    EXPECT_EQ(MyCreationsView::panelWidth(r.chat, r.area), r.panel) << r.chat << " " << r.area;
  // The limit itself belongs to the normal form: 539 is compact, 540 isn't.
  EXPECT_TRUE(MyCreationsView::compact(539));
  EXPECT_FALSE(MyCreationsView::compact(540));
}

TEST_F(DraftViewsTest, EmptyLibraryShowsTheEmptyStateWithTheHintOfTheChat) {
  SetUpSwitcher();
  // Deleting the folders doesn't change the library's list, so pkg() still finds the later ids in
  // this loop; the reload after it empties the list before the page is built.
  for (const QString& id : {neon, spark, studio}) QDir(pkg(id).dir).removeRecursively();
  lib.reload();
  MyCreationsView& v = page();
  EXPECT_TRUE(v.emptyState());
  EXPECT_FALSE(v.filterBar());
  EXPECT_TRUE(v.cards().empty());
  EXPECT_EQ(v.emptyHint(), "Sağdaki sohbette ne istediğini söyle; yapay zekanın kaydettiği her şey burada belirir.");
  // The hint depends on whether the chat is open, and the page must replace it at once, without a
  // reload.
  v.setChatOpen(false);
  EXPECT_EQ(v.emptyHint(), "Sohbeti aç ve ne istediğini söyle; yapay zekanın kaydettiği her şey burada belirir.");
  EXPECT_EQ(v.subtitle(), "Kendi yapay zekanla hazırladığın taslaklar");
}

}  // namespace pellavo::test
