/*
 * Passes the account service's release, gates and website address on to the updater, asking it
 * afresh on every call and keeping no copy, while its change signal is relayed as the updater's
 * own.
 */
#include "app/updater/AccountUpdateOffers.h"

#include "platforms/account/AccountCenter.h"

namespace pellavo::updater {

namespace {

// A required update carries its release; any other gate counts as none.
std::optional<UpdateGate> updateGateOf(const std::optional<AccountGate>& gate) {
  if (!gate) return std::nullopt;
  if (const auto* required = std::get_if<gate::UpdateRequired>(&*gate)) return UpdateGate{true, required->release};
  // A gate of another kind still gives a value, with false and an empty release; nullopt means
  // there is no gate.
  return UpdateGate{false, {}};
}

}  // namespace

AccountUpdateOffers::AccountUpdateOffers(AccountCenter& account, QObject* parent)
    : UpdateOffers(parent), account_(account) {
  connect(&account_, &AccountCenter::changed, this, &UpdateOffers::changed);
}

std::optional<Release> AccountUpdateOffers::latest() const { return account_.latest(); }
std::optional<UpdateGate> AccountUpdateOffers::block() const { return updateGateOf(account_.block()); }
std::optional<UpdateGate> AccountUpdateOffers::deferred() const { return updateGateOf(account_.deferred()); }
QUrl AccountUpdateOffers::websiteUrl() const { return account_.websiteURL(); }

}  // namespace pellavo::updater
