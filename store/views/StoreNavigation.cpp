/*
 * Keeps where the user is in the store: a base route, a stack of routes pushed over it, the search
 * text and the opened item. Route changes by go(), select() and back() pass through move(), which
 * changes the state, asks the shop for the matching listing and only then tells the views. Typing
 * reaches the shop after a pause, through a timer. The base also decides which tab is remembered
 * in the settings.
 */
#include "store/views/StoreNavigation.h"

#include "store/views/StoreVocabulary.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/SettingsKeys.h"

namespace pellavo {

namespace {
const QString kTabKey = QStringLiteral("market.tab");
}

QString storeRouteName(const StoreRoute& route, const StoreCenter& shop) {
  using C = StoreRoute::Case;
  switch (route.kind) {
    case C::category:
      for (const StoreCenter::Category& c : shop.categories())
        if (c.id == route.payload) return c.title;
      return localized("Kategori");
    case C::collection:
      // These fixed names are tested before the home data, so they resolve even when there is none
      // yet.
      if (route.payload == QLatin1String("trending")) return localized("Şu an popüler");
      if (route.payload == QLatin1String("new")) return localized("Yeni");
      if (route.payload == QLatin1String("topRated")) return localized("En beğenilenler");
      if (route.payload == QLatin1String("editors")) return localized("Editörün Seçimi");
      if (shop.home()) {
        for (const auto* list : {&shop.home()->hero, &shop.home()->rows})
          for (const store::Collection& c : *list)
            if (c.id == route.payload) return c.title;
      }
      return localized("Koleksiyon");
    case C::discover: return localized("Keşfet");
    case C::creator: return shop.creator() ? shop.creator()->displayName() : localized("Yaratıcı");
    case C::search: return localized("Arama");
    case C::library: return localized("Kitaplığım");
    case C::mine: return localized("Ürettiklerim");
  }
  return {};
}

StoreNavigation::StoreNavigation(StoreCenter& shop, Defaults& defaults, QObject* parent)
    : QObject(parent), shop_(shop), defaults_(defaults) {
  // The store opens where the user last was: their creations unless the store.
  base_ = readSetting(defaults_, keys::marketTab) == QLatin1String("mine") ? StoreRoute::mine()
                                                                                            : StoreRoute::discover();
  searchTimer_.setSingleShot(true);
  searchTimer_.setInterval(kSearchPauseMs);
  connect(&searchTimer_, &QTimer::timeout, this, &StoreNavigation::searchPaused);
  // Another part of the studio may ask for the store or the creations before the section opens
  // (the new-scene gallery's store link); the value this model writes itself always matches.
  connect(&defaults_, &Defaults::changed, this, [this](const QString& key) {
    if (key != kTabKey) return;
    const bool mine = readSetting(defaults_, keys::marketTab) == QLatin1String("mine");
    if (mine != (base_.kind == StoreRoute::Case::mine)) select(mine ? StoreRoute::mine() : StoreRoute::discover());
  });
}

// The order matters: listeners of routeChanged build their page at once, reading motion_,
// current() and the shop's filters, so all three have to be new by then.
void StoreNavigation::move(Motion motion, const std::function<void()>& change) {
  motion_ = motion;
  change();
  load();
  emit routeChanged();
}

void StoreNavigation::go(const StoreRoute& route) {
  // These two are roots, so they replace the whole stack instead of being pushed and offering a
  // way back.
  if (route.kind == StoreRoute::Case::library || route.kind == StoreRoute::Case::mine) {
    select(route);
    return;
  }
  if (route == current()) return;
  move(Motion::push, [&] { stack_.push_back(route); });
}

void StoreNavigation::select(const StoreRoute& route) {
  if (route == current() && stack_.empty()) return;
  move(Motion::fade, [&] {
    searchTimer_.stop();
    if (!search_.isEmpty()) {
      // Cleared before the signal: the sidebar answers by emptying its field, which calls
      // setSearch() again, and that returns because the texts are already equal.
      search_.clear();
      emit searchChanged();
    }
    base_ = route;
    stack_.clear();
  });
}

void StoreNavigation::back() {
  if (stack_.empty()) return;
  move(Motion::pop, [&] { stack_.pop_back(); });
}

// Names the page below the top one: with two routes on the stack that is the first of them, with
// one it is the base. An empty stack has no step back.
std::optional<StoreBack> StoreNavigation::backStep() {
  if (stack_.empty()) return std::nullopt;
  const StoreRoute& before = stack_.size() >= 2 ? stack_[stack_.size() - 2] : base_;
  return StoreBack{storeRouteName(before, shop_), [this] { back(); }};
}

StoreActions StoreNavigation::actions() {
  StoreActions a;
  a.open = [this](const StoreCenter::Item& item) { open(item); };
  a.go = [this](const StoreRoute& route) { go(route); };
  return a;
}

void StoreNavigation::open(const StoreCenter::Item& item) {
  opened_ = item;
  emit itemOpened();
}

void StoreNavigation::showCreator(const StoreCenter::Creator& creator) {
  opened_.reset();
  // The creator route is pushed without a payload, so the shop has to know the creator first;
  // load() reads it back from there.
  shop_.browse(std::nullopt, creator, std::nullopt);
  // A creator page on top showed another creator: it gives way to the new one.
  if (!stack_.empty() && stack_.back().kind == StoreRoute::Case::creator) stack_.pop_back();
  // After the pop above this normally pushes the route again, and that push is what emits
  // routeChanged.
  if (current().kind != StoreRoute::Case::creator) go(StoreRoute::creator());
}

void StoreNavigation::setSearch(const QString& text) {
  if (text == search_) return;
  search_ = text;
  emit searchChanged();
  const QString trimmed = text.trimmed();
  // Emptying the field leaves the results page at once, without the pause, but only if that page
  // is on top.
  if (trimmed.isEmpty()) {
    searchTimer_.stop();
    if (!stack_.empty() && stack_.back().kind == StoreRoute::Case::search) back();
    return;
  }
  searchTimer_.start();
}

void StoreNavigation::searchPaused() {
  const QString trimmed = search_.trimmed();
  if (trimmed.isEmpty()) return;
  shop_.browse(std::nullopt, std::nullopt, trimmed);
  // With the results already open the route stays, and new ones reach the page through the store's
  // own change signal.
  if (current().kind != StoreRoute::Case::search) go(StoreRoute::search());
}

void StoreNavigation::load() {
  const StoreRoute& route = current();
  switch (route.kind) {
    case StoreRoute::Case::category: {
      // The shop filters by kind while the route holds an id. An unknown id leaves this empty,
      // which asks for the unfiltered listing.
      std::optional<QString> kind;
      for (const StoreCenter::Category& c : shop_.categories())
        if (c.id == route.payload) {
          kind = c.kind;
          break;
        }
      shop_.browse(kind, std::nullopt, std::nullopt);
      break;
    }
    case StoreRoute::Case::creator: shop_.browse(std::nullopt, shop_.creator(), std::nullopt); break;
    case StoreRoute::Case::search: shop_.browse(std::nullopt, std::nullopt, search_); break;
    default: shop_.browse(std::nullopt, std::nullopt, std::nullopt); break;
  }
  if (tabHeld_) return;
  (void)writeSetting(defaults_, keys::marketTab, base_.kind == StoreRoute::Case::mine ? QStringLiteral("mine") : QStringLiteral("store"));
}

// Sets the starting tab and keeps load() from writing it to the settings. It emits nothing, so it
// has to run before a view reads the route.
void StoreNavigation::holdTab(const QString& tab) {
  tabHeld_ = true;
  base_ = tab == QLatin1String("mine") ? StoreRoute::mine() : StoreRoute::discover();
  stack_.clear();
}

void StoreNavigation::takeWanted(std::optional<QString>& wanted) {
  if (!wanted) return;
  // Copied and cleared before select(), so whatever that sets off finds the request already taken.
  const QString id = *wanted;
  wanted.reset();
  select(StoreRoute::category(id));
}

}  // namespace pellavo
