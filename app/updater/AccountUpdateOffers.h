#pragma once
// The account service's release news, as the updater reads it.

#include "app/updater/UpdateOffers.h"

namespace pellavo {
class AccountCenter;
}

namespace pellavo::updater {

class AccountUpdateOffers final : public UpdateOffers {
  Q_OBJECT
 public:
  explicit AccountUpdateOffers(AccountCenter& account, QObject* parent = nullptr);
  std::optional<Release> latest() const override;
  std::optional<UpdateGate> block() const override;
  std::optional<UpdateGate> deferred() const override;
  QUrl websiteUrl() const override;

 private:
  AccountCenter& account_;
};

}  // namespace pellavo::updater
