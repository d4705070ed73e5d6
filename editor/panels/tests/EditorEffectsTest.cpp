// The effects catalogue over small kit lists and a stand-in store: the tiles
// of each kind, the drag text and its way back, and applying tiles to a real
// document.

#include "editor/document/EditorDocument.h"
#include "editor/panels/tests/PanelProject.h"
#include "editor/panels/EditorEffects.h"
#include "support/Localized.h"

#include <QCoroTask>

#include <gtest/gtest.h>

using namespace pellavo;
using namespace pellavo::paneltest;
using Kind = EditorEffects::Kind;

namespace {

// The lists differ on purpose: wipe brings its own length of 1.5 and plain none, and the moment
// and the lens name a symbol while the looks do not. Each list is a function, so a test can change
// what the library holds after the catalogue is built.
EditorKitItems kitItems() {
  EditorKitItems items;
  items.transitions = [] {
    return std::vector<EditorKitItem>{{"kit:k1/wipe", "Silme", {}, 0, 1.5}, {"kit:k1/plain", "Düz", {}, 0, {}}};
  };
  items.moments = [] { return std::vector<EditorKitItem>{{"kit:k1/zoom", "Yakın Çekim", "bolt", 0, {}}}; };
  items.looks = [] {
    return std::vector<EditorKitItem>{{"kit:k1/warm", "Sıcak", {}, 0, {}}, {"kit:k1/cold", "Soğuk Işık", {}, 0, {}}};
  };
  items.lenses = [] { return std::vector<EditorKitItem>{{"kit:k1/glass", "Cam", "eyeglasses", 0, {}}}; };
  return items;
}

class FakeStore final : public EditorStoreSource {
 public:
  // A kind without an entry yields nullopt, which stands for a failed fetch; an empty vector is a
  // fetch that worked and found nothing.
  QMap<Kind, std::optional<std::vector<EditorEffects::StoreItem>>> lists;
  // From a store item's id to the id its installed kit goes by: "42" to "k1" turns its tiles into
  // "kit:k1/…".
  QHash<QString, QString> packages;
  bool signedInNow = true;
  // Runs inside acquire(), so a test can look at the catalogue in the middle of an install and
  // make the installed kit appear.
  std::function<void(const EditorEffects::StoreItem&)> onAcquire;
  QHash<QString, QString> problems;
  int fetches = 0;

  QCoro::Task<std::optional<std::vector<EditorEffects::StoreItem>>> fetch(Kind kind) override {
    // Counted before the answer is looked up, so failed fetches count too. One is added per kind,
    // not per load.
    ++fetches;
    co_return lists.value(kind);
  }
  void rebuildInstalled() override {}
  QHash<QString, QString> installed() const override { return packages; }
  bool signedIn() const override { return signedInNow; }
  QCoro::Task<void> acquire(EditorEffects::StoreItem item) override {
    if (onAcquire) onAcquire(item);
    co_return;
  }
  std::optional<QString> problem(const QString& item) const override {
    if (problems.contains(item)) return problems.value(item);
    return std::nullopt;
  }
  QCoro::Task<std::optional<QImage>> picture(QString, bool, int) override { co_return std::nullopt; }
};

// Keeps the order of the tiles, so comparing the lists checks their order as well as their
// members.
QStringList ids(const std::vector<EditorEffects::Tile>& tiles) {
  QStringList out;
  for (const auto& t : tiles) out << t.id;
  return out;
}

}  // namespace

TEST(EditorEffects, InstalledTilesPerKindAndTheSearch) {
  EditorKitItems items = kitItems();
  EditorEffects fx(items);
  EXPECT_EQ(ids(fx.tiles(Kind::transition)), QStringList({"kit:k1/wipe", "kit:k1/plain"}));
  const auto moments = fx.tiles(Kind::moment);
  ASSERT_EQ(moments.size(), 1u);
  EXPECT_EQ(moments[0].symbol, "bolt");  // a moment's own symbol
  // The kit's looks name no symbol, so this is the one the catalogue gives the kind.
  EXPECT_EQ(fx.tiles(Kind::look)[0].symbol, "camera.filters");
  EXPECT_EQ(fx.tiles(Kind::lens)[0].symbol, "eyeglasses");
  EXPECT_FALSE(moments[0].storeItem);
  EXPECT_TRUE(fx.available(moments[0]));
  // Spaces alone filter nothing; the match ignores case under the locale.
  EXPECT_EQ(fx.tiles(Kind::look, "   "), fx.tiles(Kind::look));
  // The spaces around the text are dropped and the capital is ignored, so only "Soğuk Işık"
  // matches.
  EXPECT_EQ(ids(fx.tiles(Kind::look, " soğuk ")), QStringList({"kit:k1/cold"}));
  EXPECT_TRUE(fx.tiles(Kind::look, "yok").empty());
  // No list is set here at all, and the catalogue has to treat that as an empty one.
  EditorKitItems none;
  EXPECT_TRUE(EditorEffects(none).tiles(Kind::lens).empty());
}

TEST(EditorEffects, DragTextsAndTheirWayBack) {
  EditorKitItems items = kitItems();
  EditorEffects fx(items);
  const auto look = fx.tiles(Kind::look)[0];
  // Prefix, kind and id joined by colons. The id has a colon of its own, so reading the text back
  // must split at the first two only and leave "kit:k1/warm" whole.
  EXPECT_EQ(look.payload(), "pellavo-fx:look:kit:k1/warm");
  // Compares whole tiles, not just ids, so the way back has to restore title and symbol too.
  EXPECT_EQ(fx.tileForPayload(look.payload()), look);
  for (const auto& t : fx.tiles(Kind::lens)) EXPECT_EQ(fx.tileForPayload(t.payload()), t);
  const struct {
    const char* text;
    bool found;
  } cases[] = {
      {"pellavo-fx:look:kit:k1/warm", true},
      {"pellavo-fx:lens:kit:k1/glass", true},
      {"pellavo-fx:look", false},               // a missing piece
      {"pellavo-fx:sound:x", false},            // no such kind
      {"other:look:kit:k1/warm", false},        // wrong first piece
      {"pellavo-fx:look:kit:k1/gone", false},   // an id no longer listed
      {"pellavo-fx:moment:kit:k1/warm", false}, // listed, but under another kind
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(fx.tileForPayload(c.text).has_value(), c.found) << c.text;
}

TEST(EditorEffects, StoreTilesComeFirstAndNameInstalledKitsOnce) {
  EditorKitItems items = kitItems();
  EditorEffects fx(items);
  auto store = std::make_shared<FakeStore>();
  EditorEffects::StoreItem kit{"42", QString("https://x/cover.png"), {}};
  // The kit holds two kinds, and each list of tiles must take only its own. The file name without
  // folder and ending makes the id, so both zoom files become "kit:k1/zoom" and the first one
  // wins. Zoom has no picture of its own, which is why its preview below is the kit's cover.
  kit.contents = {{"moment", "moments/zoom.json", "Zoom", std::nullopt, QString("https://x/zoom.mp4")},
                  {"moment", "b/zoom.moment", "Zoom again", std::nullopt, std::nullopt},
                  {"look", "looks/warm.json", "Warm", QString("https://x/warm.png"), std::nullopt},
                  {"moment", "moments/spin.json", "Spin", QString("https://x/spin.png"), std::nullopt}};
  store->lists[Kind::moment] = std::vector{kit};
  store->lists[Kind::look] = std::vector{kit};
  // An empty answer still counts as an answer, so it is among the three lists kept below.
  store->lists[Kind::transition] = std::vector<EditorEffects::StoreItem>{};
  // The lens list fails.
  store->packages["42"] = "k1";
  fx.setStore(store);
  QCoro::waitFor(fx.load());
  // One failed kind out of four is enough for offline, while the other three lists are kept and
  // used.
  EXPECT_TRUE(fx.offline());
  EXPECT_EQ(fx.store().size(), 3);
  const auto moments = fx.tiles(Kind::moment);
  // Installed: kit:k1/zoom once, as a store tile with the store's cover; no second tile from the library.
  EXPECT_EQ(ids(moments), QStringList({"kit:k1/zoom", "kit:k1/spin"}));
  EXPECT_EQ(moments[0].storeItem, QString("42"));
  EXPECT_EQ(moments[0].preview, QString("https://x/cover.png"));
  EXPECT_TRUE(moments[0].sheet);
  EXPECT_TRUE(fx.available(moments[0]));
  // The kit is installed, but the library lists no "kit:k1/spin", so this tile cannot be used yet.
  EXPECT_FALSE(fx.available(moments[1]));
  EXPECT_FALSE(fx.tiles(Kind::look)[0].sheet);
  // Without a store list the kind still shows what the library holds.
  EXPECT_EQ(ids(fx.tiles(Kind::lens)), QStringList({"kit:k1/glass"}));
  // Not yet installed, the kit's ids start with "store.".
  store->packages.clear();
  EXPECT_EQ(fx.tiles(Kind::moment)[0].id, "kit:store.42/zoom");
  // A second load within 300 s asks nothing.
  const int asked = store->fetches;
  QCoro::waitFor(fx.load());
  EXPECT_EQ(store->fetches, asked);
  // One second past the limit, counted from after the first load. The catalogue reads its time
  // through now, so the test need not wait.
  const QDateTime later = QDateTime::currentDateTimeUtc().addSecs(301);
  fx.now = [later] { return later; };
  QCoro::waitFor(fx.load());
  // One more fetch for each of the four kinds, those that succeeded before included.
  EXPECT_EQ(store->fetches, asked + 4);
}

TEST(EditorEffects, ApplyingStoreTilesInstallsThemFirst) {
  Project p;
  EditorKitItems items = kitItems();
  // Captured by reference below, so an entry added during the install shows up in the library the
  // catalogue reads. It is declared before fx and so outlives it.
  std::vector<EditorKitItem> installedMoments = {{"kit:k1/zoom", "Yakın Çekim", "bolt", 0, {}}};
  items.moments = [&] { return installedMoments; };
  EditorEffects fx(items);
  auto store = std::make_shared<FakeStore>();
  EditorEffects::StoreItem kit{"42", std::nullopt, {{"moment", "moments/pop.json", "Pop", std::nullopt, std::nullopt}}};
  for (Kind k : EditorEffects::kKinds) store->lists[k] = std::vector{kit};
  fx.setStore(store);
  QCoro::waitFor(fx.load());
  const auto pop = fx.tiles(Kind::moment)[0];
  // Nothing is installed yet, so the id carries the store form; the last step depends on starting
  // from it.
  ASSERT_EQ(pop.id, "kit:store.42/pop");

  // Signed out, apply() ends with the sign-in message, and busy() must be empty again or the item
  // would look as if it were still loading.
  store->signedInNow = false;
  QCoro::waitFor(fx.apply(pop, p.doc.get(), std::nullopt));
  EXPECT_EQ(fx.problem(), localized("Mağazadan indirmek için stüdyoda hesabınla giriş yap."));
  EXPECT_FALSE(fx.busy());

  store->signedInNow = true;
  // Here acquire() returns without installing anything, and the store's own message for item "42"
  // has to reach the user unchanged.
  store->problems["42"] = "İndirilemedi.";
  QCoro::waitFor(fx.apply(pop, p.doc.get(), std::nullopt));
  EXPECT_EQ(fx.problem(), QString("İndirilemedi."));
  EXPECT_FALSE(fx.busy());

  // Installed under another manifest id than the tile's: applied through its rebuilt id.
  store->problems.clear();
  std::optional<QString> busyDuring;
  // busy() is set only while the install runs, so it is read from inside the callback and checked
  // after apply() has ended.
  store->onAcquire = [&](const EditorEffects::StoreItem&) {
    busyDuring = fx.busy();
    // Both changes are needed: the package turns "kit:store.42/pop" into "kit:real/pop", and the
    // library entry makes that id one that can be applied.
    store->packages["42"] = "real";
    installedMoments.push_back({"kit:real/pop", "Pop", "sparkles", 0, {}});
  };
  const size_t before = p.edit().moments.size();
  QCoro::waitFor(fx.apply(pop, p.doc.get(), std::nullopt));
  EXPECT_EQ(busyDuring, QString("42"));
  // The message of the failed try must not outlive a successful one.
  EXPECT_FALSE(fx.problem());
  ASSERT_EQ(p.edit().moments.size(), before + 1);
  EXPECT_EQ(p.edit().moments.back().moment, "kit:real/pop");
}

TEST(EditorEffects, ApplyingTilesChangesTheEditWhereTheyAreAimed) {
  EditorKitItems items = kitItems();
  EditorEffects fx(items);
  const auto tile = [&](Kind kind, const QString& id) {
    for (const auto& t : fx.tiles(kind))
      if (t.id == id) return t;
    // ASSERT macros need a function returning void, so the failure is recorded and an empty tile
    // handed back.
    ADD_FAILURE() << id.toStdString();
    return EditorEffects::Tile{};
  };
  const QString cutMessage = localized("Geçiş iki sahne klibinin arasına konur: önce bir kesme seç ya da oynatma "
                                       "çizgisini kesmeye getir.");
  {
    // A transition on a cut takes its own length, else 0.8 s, and is selected.
    Project p({{0, 10}, {20, 30}, {40, 50}});
    // A cut is named by the clip that holds its transition, here the third, so the result is read
    // from clips[2].
    QCoro::waitFor(fx.apply(tile(Kind::transition, "kit:k1/wipe"), p.doc.get(), EditorEffects::Cut{p.clip(2)}));
    ASSERT_TRUE(p.edit().clips[2].transition);
    EXPECT_EQ(p.edit().clips[2].transition->id, QString("kit:k1/wipe"));
    EXPECT_DOUBLE_EQ(p.edit().clips[2].transition->duration, 1.5);
    EXPECT_EQ(p->selection(), QSet<EditorItem>{EditorItem::transition(p.clip(2))});
    // Moves the playhead away from that cut, so only the selection left by the first apply can
    // lead the second one back to it.
    p->setPlayhead(9);
    QCoro::waitFor(fx.apply(tile(Kind::transition, "kit:k1/plain"), p.doc.get(), std::nullopt));
    ASSERT_TRUE(p.edit().clips[2].transition);  // the selected transition's cut
    // Plain has no length, and the 1.5 of the transition it replaces must not carry over.
    EXPECT_DOUBLE_EQ(p.edit().clips[2].transition->duration, EditorEffects::kTransitionFallback);
    EXPECT_FALSE(fx.problem());
  }
  {
    // One clip: no cut, the message, and nothing changed.
    Project p({{0, 10}});
    // An unchanged depth shows that the refused tile left no undo step behind, not even an empty
    // one.
    const size_t undo = p->history().undoDepth();
    QCoro::waitFor(fx.apply(tile(Kind::transition, "kit:k1/wipe"), p.doc.get(), std::nullopt));
    EXPECT_EQ(fx.problem(), cutMessage);
    EXPECT_EQ(p->history().undoDepth(), undo);
    // The next apply clears the message.
    QCoro::waitFor(fx.apply(tile(Kind::moment, "kit:k1/zoom"), p.doc.get(), std::nullopt));
    EXPECT_FALSE(fx.problem());
  }
  {
    // A look on the layer lane becomes a five-second filter layer there.
    Project p;
    QCoro::waitFor(fx.apply(tile(Kind::look, "kit:k1/warm"), p.doc.get(), EditorEffects::Layer{12}));
    // On this lane the look is stored as a title item with adjust set and not among the looks, and
    // it runs from 12 to 17.
    ASSERT_EQ(p.edit().titles.size(), 1u);
    EXPECT_EQ(p.edit().titles[0].adjust, QString("kit:k1/warm"));
    ASSERT_EQ(p->timeline().titleClips.size(), 1u);
    EXPECT_NEAR(p->timeline().titleClips[0].start, 12, 1e-6);
    EXPECT_NEAR(p->timeline().titleClips[0].end - p->timeline().titleClips[0].start, 5, 1e-6);
    // A lens there is applied as with no target, to the clip under the playhead.
    p->setPlayhead(3);
    QCoro::waitFor(fx.apply(tile(Kind::lens, "kit:k1/glass"), p.doc.get(), EditorEffects::Layer{12}));
    ASSERT_EQ(p.edit().looks.size(), 1u);
    EXPECT_EQ(p.edit().looks[0].kind, EditorEdit::LookItem::Kind::lens);
    EXPECT_EQ(p.edit().looks[0].clip, p.clip(0));
  }
  {
    // A moment at a time moves the playhead there first; on a cut it lands at the playhead.
    Project p;
    QCoro::waitFor(fx.apply(tile(Kind::moment, "kit:k1/zoom"), p.doc.get(), EditorEffects::Time{4}));
    EXPECT_DOUBLE_EQ(p->playhead(), 4);
    ASSERT_EQ(p.edit().moments.size(), 1u);
    EXPECT_NEAR(p->timeline().momentClips[0].start, 4, 1e-6);
    // The new moment is left selected, as the transition was above.
    EXPECT_EQ(p->selection(), QSet<EditorItem>{EditorItem::moment(p.edit().moments[0].id)});
    p->setPlayhead(15);
    QCoro::waitFor(fx.apply(tile(Kind::moment, "kit:k1/zoom"), p.doc.get(), EditorEffects::Cut{p.clip(1)}));
    ASSERT_EQ(p->timeline().momentClips.size(), 2u);
    // Unlike a time, a cut as target leaves the playhead where it was.
    EXPECT_DOUBLE_EQ(p->playhead(), 15);
  }
  {
    // Clip and overlay targets are the looks' hosts.
    Project p;
    const QUuid overlay = p.addOverlay(2, 0, 3);
    QCoro::waitFor(fx.apply(tile(Kind::look, "kit:k1/warm"), p.doc.get(), EditorEffects::Clip{p.clip(1)}));
    QCoro::waitFor(fx.apply(tile(Kind::look, "kit:k1/cold"), p.doc.get(), EditorEffects::Overlay{overlay}));
    // Looks are appended in the order they were applied, so the first belongs to the clip and the
    // second to the overlay.
    ASSERT_EQ(p.edit().looks.size(), 2u);
    EXPECT_EQ(p.edit().looks[0].clip, p.clip(1));
    EXPECT_EQ(p.edit().looks[1].overlay, overlay);
  }
  {
    // Not installed and no store: nothing at all.
    Project p;
    // The tile names a store item, but fx was never given a store, so apply() has nowhere to get
    // it from and must leave neither an undo step nor a message.
    EditorEffects::Tile ghost{"kit:store.9/x", Kind::look, "X", {}, {}, false, QString("9"), "camera.filters"};
    const size_t undo = p->history().undoDepth();
    QCoro::waitFor(fx.apply(ghost, p.doc.get(), std::nullopt));
    EXPECT_EQ(p->history().undoDepth(), undo);
    EXPECT_FALSE(fx.problem());
  }
}
