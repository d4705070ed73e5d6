#include "app/engine/StudioModels.h"

#include "platforms/account/AccountCenter.h"
#include "support/Defaults.h"

// Apart from the rest of the models' making, so that the window contents,
// which ask for the account as the user signs in, need not link the wiring.

namespace pellavo {

AccountCenter& StudioModels::account() {
  if (!account_) {
    AccountSettings settings = accountSettings_ ? *accountSettings_ : AccountSettings::fromDefaults(Defaults::shared());
    account_ = std::make_unique<AccountCenter>(std::move(settings));
  }
  return *account_;
}

void StudioModels::configureAccount(AccountSettings settings) {
  accountSettings_ = std::make_unique<AccountSettings>(std::move(settings));
}

}  // namespace pellavo
