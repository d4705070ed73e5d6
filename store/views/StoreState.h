#pragma once
// What an item is to this computer and this account, derived while drawing,
// and the get action a click on its button starts.

#include "store/client/StoreCenter.h"
#include "store/views/StoreRoute.h"

#include <QString>

namespace pellavo {

enum class StoreState { free, owned, installed, update, working, mine };

// First match: running operation, installed here (update or not), own item,
// on the account.
StoreState storeState(const StoreCenter& shop, const StoreCenter::Item& item);
// Whether a publication record of this computer's drafts names the listing.
bool publishedHere(const StoreCenter& shop, const StoreCenter::Item& item);
QString storeStateTitle(StoreState state);
QString storeStateHelp(StoreState state);
// free, owned, update: the acquisition starts (not awaited); installed and
// mine: the item's page; working: nothing.
void storeGetAction(StoreCenter& shop, const StoreCenter::Item& item, const StoreActions& actions);

}  // namespace pellavo
