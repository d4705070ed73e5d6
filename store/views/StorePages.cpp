/*
 * Turns the store's lists into finished pages by appending sections to a StorePage from top to
 * bottom. The lists are read once, while a page is being built, and plain helpers choose what goes
 * where before any widget is made. Clicks leave through copies of the caller's actions, so
 * navigation stays outside this code. The one longer-running job is the library's update run, a
 * coroutine that can outlast the page that started it and therefore watches whether the store
 * still exists.
 */
#include "store/views/StorePages.h"

#include "platform/gfx/Symbols.h"
#include "store/views/StoreCards.h"
#include "store/views/StoreRows.h"
#include "store/views/StoreVocabulary.h"
#include "studio/widgets/Palette.h"
#include "support/Localized.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QSet>

#include <algorithm>

namespace pellavo {

namespace {

// A hairline with 28 points at the sides.
class SideHairline final : public QWidget {
 public:
  explicit SideHairline(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // The inset applies on both sides: in a column 1180 wide the line runs from 28 for 1124
    // points.
    p.fillRect(QRect(28, 0, width() - 56, 1), Palette::track.of(this));
  }
};

// Has no parent yet; StorePage::addContent gives it one.
QWidget* spacer(int height) {
  auto* w = new QWidget;
  w->setFixedHeight(height);
  return w;
}

}  // namespace

// A category without a "soon" value counts as available; a count of zero still hides it.
std::vector<StoreCenter::Category> visibleCategories(const StoreCenter& shop) {
  std::vector<StoreCenter::Category> out;
  for (const StoreCenter::Category& c : shop.categories())
    if (!c.soon.value_or(false) && c.count > 0) out.push_back(c);
  return out;
}

// Works by joining two lists in order of preference and keeping the first occurrence of each id.
// With a top list of A and a pool of B (90 acquisitions), A (70), C (40) and D (10), the joined
// list is A, B, A, C, D and the result A, B, C.
std::vector<StoreCenter::Item> categoryIcons(const StoreCenter::Category& category, const StoreCenter::Home& home,
                                             const StoreCenter& shop) {
  std::vector<StoreCenter::Item> result = category.top.value_or(std::vector<StoreCenter::Item>{});
  std::vector<StoreCenter::Item> pool;
  // Without a kind there is nothing to match against, so the result comes from the top list alone
  // and may be empty.
  if (category.kind)
    for (const auto* list : {&shop.items(), &home.trending, &home.fresh, &home.topRated})
      for (const StoreCenter::Item& i : *list)
        if (i.kind == *category.kind) pool.push_back(i);
  // The stable sort keeps ties in the order collected: the listing first, then trending, fresh and
  // top rated. The same item can still be in the pool several times here.
  std::stable_sort(pool.begin(), pool.end(), [](const auto& a, const auto& b) { return a.acquisitions > b.acquisitions; });
  result.insert(result.end(), pool.begin(), pool.end());
  QSet<QString> seen;
  std::vector<StoreCenter::Item> unique;
  for (StoreCenter::Item& i : result)
    if (!seen.contains(i.id)) {
      // The id is recorded before the item is moved from, since its fields can't be relied on
      // afterwards.
      seen.insert(i.id);
      unique.push_back(std::move(i));
    }
  if (unique.size() > 3) unique.resize(3);
  return unique;
}

// Sections come in a fixed order: hero collections, feature cards, trending, new, top rated, then
// the store's own rows. The page keeps no reference to home; what the click handlers need is
// copied into them.
StorePage* makeDiscoverPage(const StoreCenter::Home& home, const StoreActions& actions, StoreCenter& shop,
                            std::optional<StoreBack> back, QWidget* parent) {
  auto* page = new StorePage({localized("Keşfet"), std::nullopt, false, std::nullopt}, std::move(back), shop.pictures,
                             parent);
  page->setObjectName(QStringLiteral("storeDiscover"));

  std::vector<QWidget*> heroes;
  for (const store::Collection& c : home.hero) {
    // A collection without items gets no hero card, and if none is left the whole carousel is
    // omitted.
    if (c.items.empty()) continue;
    // Copied out because the click handler runs long after the loop's reference to the collection
    // may have gone.
    const QString id = c.id;
    heroes.push_back(new StoreHeroCard(localized("Koleksiyon"), c.title, c.subtitle, itemKindSummary(c.items), c.items,
                                       actions.open, [actions, id] { actions.goTo(StoreRoute::collection(id)); },
                                       shop.pictures));
  }
  if (!heroes.empty()) {
    auto* hero = new StoreCarousel(heroes, 1, 300);
    hero->setObjectName(QStringLiteral("storeHeroCarousel"));
    page->addContent(hero);
  }

  std::vector<QWidget*> features;
  // The editor's note is preferred and the item's summary fills in when there is none. The handler
  // holds its own copy of the item.
  for (const StoreCenter::Item& item : home.editorsChoice)
    features.push_back(new StoreFeatureCard(localized("Editörün Seçimi"), item.title, item.editorsNote.value_or(item.summary),
                                            item, [actions, item] { actions.openItem(item); }, shop.pictures));
  for (const StoreCenter::Category& c : visibleCategories(shop)) {
    std::vector<StoreCenter::Item> icons = categoryIcons(c, home, shop);
    // The card shows the category's items when categoryIcons found some and falls back to the
    // category's symbol otherwise, so it is not left without art.
    StoreFeatureCard::Art art = icons.empty() ? StoreFeatureCard::Art(StoreFeatureCard::Symbol{categorySymbol(c.id)})
                                              : StoreFeatureCard::Art(StoreFeatureCard::Icons{std::move(icons)});
    const QString id = c.id;
    features.push_back(new StoreFeatureCard(localized("Kategori · %lld", c.count), c.title, categoryDescription(c.kind),
                                            std::move(art), [actions, id] { actions.goTo(StoreRoute::category(id)); },
                                            shop.pictures));
  }
  // Added unconditionally, so the feature list has at least one card and its carousel needs no
  // check for emptiness.
  features.push_back(new StoreFeatureCard(
      localized("Kendin üret"), localized("Yapay zekanla kendi anını yap"),
      localized("Claude Code ya da Codex'i bağla, ne istediğini söyle; hazırladığı taslak Ürettiklerim'de belirir."),
      StoreFeatureCard::Symbol{gfx::symbol("wand.and.sparkles")}, [actions] { actions.goTo(StoreRoute::mine()); },
      shop.pictures));
  page->addContent(spacer(18));
  auto* featureRow = new StoreCarousel(features, 2, 176);
  featureRow->setObjectName(QStringLiteral("storeFeatureCarousel"));
  page->addContent(featureRow);

  // Returns a handler that owns its key and actions, so it stays valid after this function
  // returns. Fixed keys such as "trending" and the ids of rows both travel as the payload of a
  // collection route.
  const auto seeAll = [actions](const QString& key) {
    return [actions, key] { actions.goTo(StoreRoute::collection(key)); };
  };
  const QString link = localized("Tümünü Gör");
  if (!home.trending.empty()) {
    page->addContent(new StoreSectionHeader(localized("Şu an popüler"), localized("Son 30 günde en çok edinilenler"), link,
                                            seeAll(QStringLiteral("trending")), 30));
    // The limit is clamped to the list's size, as an iterator past the end would be invalid: two
    // trending items give two cards, ten give four.
    std::vector<StoreCenter::Item> first(home.trending.begin(),
                                         home.trending.begin() + std::min<size_t>(4, home.trending.size()));
    page->addContent(new StoreLargeGrid(first, actions, shop));
  }
  // Captures by reference, which is sound because it is called just within this function; the
  // handlers it passes on own their data.
  const auto compact = [&](const QString& title, std::optional<QString> note, const std::vector<StoreCenter::Item>& items,
                           const QString& key) {
    // The link appears from seven items up. With six, a null action is passed and
    // StoreSectionHeader makes no button.
    page->addContent(new StoreSectionHeader(title, std::move(note), link,
                                            items.size() >= 7 ? std::function<void()>(seeAll(key)) : nullptr, 26));
    page->addContent(new StoreCompactGrid(items, actions, shop));
  };
  if (!home.fresh.empty()) compact(localized("Yeni"), std::nullopt, home.fresh, QStringLiteral("new"));
  if (!home.topRated.empty()) compact(localized("En beğenilenler"), std::nullopt, home.topRated, QStringLiteral("topRated"));
  // An empty subtitle becomes no note at all, because the header would otherwise add a label with
  // no text.
  for (const store::Collection& row : home.rows)
    compact(row.title, row.subtitle.isEmpty() ? std::nullopt : std::optional<QString>(row.subtitle), row.items, row.id);
  return page;
}

StorePage* makeListPage(const StoreListSpec& spec, const StoreActions& actions, StoreCenter& shop,
                        std::optional<StoreBack> back, QWidget* parent) {
  auto* page = new StorePage({spec.title, spec.subtitle, spec.seal, spec.creator}, std::move(back), shop.pictures, parent);
  page->setObjectName(QStringLiteral("storeList"));
  // An empty list shows the caller's explanation in place of the hairline and the grid.
  if (spec.items.empty()) {
    page->addContent(storeNote(spec.empty, 8));
    return page;
  }
  page->addContent(new SideHairline(page));
  page->addContent(new StoreLargeGrid(spec.items, actions, shop));
  return page;
}

// For a library of A, B and C with A and B installed and an update for A, the result is A under
// updates, B under here and C under elsewhere.
StoreLibrarySplit splitLibrary(const StoreCenter& shop) {
  StoreLibrarySplit split;
  split.updates = shop.updates();
  // Holds the ids already listed as updates, so an installed item with an update is not shown a
  // second time under "here".
  QSet<QString> updating;
  for (const StoreCenter::Item& i : split.updates) updating.insert(i.id);
  for (const StoreCenter::Item& i : shop.library()) {
    // Tested first, so an item that isn't installed goes to elsewhere without a look at the
    // updates.
    if (!shop.installed().count(i.id)) split.elsewhere.push_back(i);
    else if (!updating.contains(i.id)) split.here.push_back(i);
  }
  return split;
}

// The items are taken by value because the coroutine's frame must own them across its suspensions;
// a reference to the caller's list could dangle.
QCoro::Task<> updateAll(StoreCenter& shop, std::vector<StoreCenter::Item> items) {
  QPointer<StoreCenter> guard(&shop);
  for (StoreCenter::Item& item : items) {
    // The store can be destroyed while an acquisition is awaited. The pointer then reads null and
    // the run ends before touching it again.
    if (!guard) co_return;
    // Awaiting here is what keeps the acquisitions one at a time: the next starts after this one
    // finishes.
    co_await guard->acquireItem(std::move(item));
  }
}

StorePage* makeLibraryPage(const StoreActions& actions, StoreCenter& shop, std::optional<StoreBack> back,
                           QWidget* parent) {
  const size_t count = shop.library().size();
  std::optional<QString> subtitle;
  // With an empty library the subtitle stays unset, so the header doesn't announce zero packages.
  if (count > 0) subtitle = localized("Hesabına eklediğin %lld paket", count);
  auto* page = new StorePage({localized("Kitaplığım"), subtitle, false, std::nullopt}, std::move(back), shop.pictures,
                             parent);
  page->setObjectName(QStringLiteral("storeLibrary"));
  if (count == 0) {
    // An empty library has two readings: a signed-in user is pointed to the discover page, anyone
    // else is asked to sign in.
    page->addContent(storeNote(shop.signedInHere() ? localized("Henüz paket edinmedin. Keşfet'ten başlayabilirsin.")
                                                   : localized("Kitaplığını görmek için hesabınla giriş yap."),
                               0));
    return page;
  }
  const StoreLibrarySplit split = splitLibrary(shop);
  if (!split.updates.empty()) {
    auto* header = new StoreSectionHeader(localized("Güncellemeler"), std::nullopt, localized("Tümünü Güncelle"),
                                          [&shop, items = split.updates] { (void)updateAll(shop, items); });
    header->setObjectName(QStringLiteral("storeUpdates"));
    page->addContent(header);
    page->addContent(new StoreLargeGrid(split.updates, actions, shop));
  }
  if (!split.here.empty()) {
    // The first section on the page needs no gap above it; below the updates it gets 22 points.
    // The null action means the link text passed here is not shown.
    page->addContent(new StoreSectionHeader(localized("Bu bilgisayarda"), std::nullopt, localized("Tümünü Gör"), nullptr,
                                            split.updates.empty() ? 0 : 22));
    page->addContent(new StoreLargeGrid(split.here, actions, shop));
  }
  if (!split.elsewhere.empty()) {
    page->addContent(new StoreSectionHeader(localized("Bu bilgisayarda değil"),
                                            localized("Hesabında duruyor; bulutla yeniden indirebilirsin."),
                                            localized("Tümünü Gör"), nullptr, 22));
    page->addContent(new StoreLargeGrid(split.elsewhere, actions, shop));
  }
  return page;
}

}  // namespace pellavo
