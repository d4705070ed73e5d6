// The drafts page with a card in each store state, the detail sheet over it,
// and the section on its store tab, as pictures in English, dark and light.

#include "platform/gfx/WindowPng.h"
#include "store/marketplace/views/DraftDetail.h"
#include "store/marketplace/views/MarketplaceView.h"
#include "store/marketplace/views/MyCreationsView.h"
#include "store/marketplace/views/tests/MarketplaceFixture.h"
#include "store/views/StoreNavigation.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/InWindowSheet.h"

namespace pellavo::test {

namespace {

// Two passes, dark and light, each save three pictures: the drafts page, the same page with a
// draft's detail open, and the store tab. A run that reaches its end leaves six PNG files.
class MarketplacePicturesTest : public MarketplaceFixture {
 protected:
  static QString folder() {
    // The environment variable wins over the directory compiled in, so a run can send its pictures
    // elsewhere without a rebuild.
    const QString dir = qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS") ? qEnvironmentVariable("PELLAVO_SNAPSHOTS")
                                                                       : QStringLiteral(PELLAVO_SNAPSHOT_DIR);
    QDir().mkpath(dir);
    return dir;
  }
};

}  // namespace

TEST_F(MarketplacePicturesTest, DraftsDetailAndStoreTab) {
  // Kept so that the last line can hand the language back; it is process-wide state that other
  // tests in the same binary would also see.
  const QString language = runningLanguage();
  forTesting::setRunningLanguage("en");
  makeStore();
  Switcher& sw = start();
  using Case = DraftStoreStatus::Case;
  // One draft per state a card can show.
  const std::vector<std::pair<QString, DraftStoreStatus>> states{
      {draft("Neon", {{"transition", "transitions/a.json", "Opening"}, {"transition", "transitions/b.json", "Closing"}},
             "2026-01-06T00:00:00Z"),
       DraftStoreStatus::notSent()},
      {draft("Spark", {{"moment", "moments/p.json", "Sparkle"}}, "2026-01-05T00:00:00Z"), DraftStoreStatus::sending()},
      {draft("Studio", {{"scene", "scenes/s.json", "Scene One"}}, "2026-01-04T00:00:00Z", std::nullopt),
       DraftStoreStatus::waiting("1.0.0", false)},
      {draft("Glow", {{"look", "looks/g.json", "Glow"}}, "2026-01-03T00:00:00Z"), DraftStoreStatus::live("1.0.0")},
      {draft("Mist", {{"transition", "transitions/m.json", "Mist"}}, "2026-01-02T00:00:00Z"),
       DraftStoreStatus::rejected("1.0.0", QStringLiteral("Flashes too fast"), false)},
      {draft("Wave", {{"moment", "moments/w.json", "Wave"}}, "2026-01-01T00:00:00Z"),
       DraftStoreStatus::liveChanged("1.0.0")}};
  lib.reload();
  // Each draft is its own package, so a count other than six means that one was not written or not
  // read, and a card would be missing from the picture.
  ASSERT_EQ(lib.packages().size(), states.size());
  (void)Case::live;
  for (Appearance a : {Appearance::dark, Appearance::light}) {
    StudioAppearance::shared().setAppearance(a);
    // The suffix keeps the passes apart: the first page is saved as urettiklerim-koyu.png in dark
    // and urettiklerim-acik.png in light.
    const QString tone = a == Appearance::dark ? "-koyu" : "-acik";
    MyCreationsView::Services h;
    h.status = [&](const KitLibrary::Scene& s, const KitLibrary::Package& p) { return lib.itemStatus(s, p, sw); };
    // The store state is looked up by manifest id in the table above instead of being asked of the
    // store, so each card's state is fixed. An id outside the table gets no state.
    h.storeStatus = [&](const KitLibrary::Package& p) -> std::optional<DraftStoreStatus> {
      for (const auto& [id, state] : states)
        if (id == p.manifest.id) return state;
      return std::nullopt;
    };
    h.chatPanel = [](QWidget* parent) {
      auto* panel = new QWidget(parent);
      panel->setObjectName(QStringLiteral("chatStandIn"));
      return panel;
    };
    MyCreationsView page(h, lib, *store, *storeDefaults);
    page.resize(1400, 900);
    page.show();
    ASSERT_TRUE(gfx::writeWindowPng(&page, folder() + "/urettiklerim" + tone + ".png").ok());
    // Index 4 is Mist, the rejected draft, so the detail is pictured for the state that carries a
    // reason text.
    page.openDetail(states[4].first);
    ASSERT_TRUE(page.detail());
    ASSERT_TRUE(gfx::writeWindowPng(&page, folder() + "/urettiklerim-taslak" + tone + ".png").ok());
    page.closeDetail();

    listTransition("Aurora");
    (void)storeDefaults->set("market.tab", "store");
    // The tab is stored before this view is built because the view picks its opening tab from
    // those defaults. The route stays empty, so no pending page takes its place.
    MarketplaceView::Services s;
    s.account = account.get();
    MarketRoute route;
    s.route = &route;
    s.defaults = storeDefaults.get();
    MarketplaceView market(&sw, lib, *store, s);
    market.resize(1400, 900);
    market.show();
    // The front draws its lists once the store's home has come, in place of its loading ring.
    ASSERT_TRUE(waitUntil([&] {
      const QWidget* page = market.front()->page();
      return !store->items().empty() && store->home() && page && page->objectName() != QLatin1String("storeLoading");
    }));
    ASSERT_TRUE(gfx::writeWindowPng(&market, folder() + "/magaza-vitrin" + tone + ".png").ok());
  }
  // The second pass ends in light, and the appearance is shared by the whole process.
  StudioAppearance::shared().setAppearance(Appearance::dark);
  forTesting::setRunningLanguage(language);
}

}  // namespace pellavo::test
