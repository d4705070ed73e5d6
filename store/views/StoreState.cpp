/*
 * Works out one state per item from the store's current records, and picks the button's title,
 * help text and click action from that state; nothing is cached, so each call reflects the store
 * as it is.
 */
#include "store/views/StoreState.h"

#include "support/Localized.h"

namespace pellavo {

StoreState storeState(const StoreCenter& shop, const StoreCenter::Item& item) {
  if (shop.busy().contains(item.id)) return StoreState::working;
  // Tested before ownership, so an own item that is installed here counts as installed, not as
  // mine.
  if (shop.installed().count(item.id)) return shop.hasUpdate(item) ? StoreState::update : StoreState::installed;
  // An own item with no publication record here becomes owned, so it can be downloaded like any
  // other.
  if (item.mine) return publishedHere(shop, item) ? StoreState::mine : StoreState::owned;
  return item.owned ? StoreState::owned : StoreState::free;
}

bool publishedHere(const StoreCenter& shop, const StoreCenter::Item& item) {
  for (const auto& [source, record] : shop.published())
    if (record.item == item.id) return true;
  return false;
}

QString storeStateTitle(StoreState state) {
  switch (state) {
    case StoreState::installed: return localized("Eklendi");
    case StoreState::update: return localized("Güncelle");
    case StoreState::mine: return localized("Senin");
    // Covers free, owned and working, which share one title.
    default: return localized("İndir");
  }
}

QString storeStateHelp(StoreState state) {
  switch (state) {
    case StoreState::free:
      return localized("Hesabına ekler, bu bilgisayara kurar; anlar Anlar'a, sahneler Sahneler'e eklenir");
    case StoreState::installed: return localized("Bu bilgisayarda kurulu; ayrıntıyı açar");
    case StoreState::update: return localized("Yeni sürümü indirir");
    case StoreState::owned: return localized("Hesabında var; bu bilgisayara indir");
    // Covers mine and also working.
    default: return localized("Senin paketin");
  }
}

void storeGetAction(StoreCenter& shop, const StoreCenter::Item& item, const StoreActions& actions) {
  switch (storeState(shop, item)) {
    case StoreState::free:
    case StoreState::owned:
    case StoreState::update: (void)shop.acquireItem(item); break;
    case StoreState::installed:
    case StoreState::mine: actions.openItem(item); break;
    case StoreState::working: break;
  }
}

}  // namespace pellavo
