/*
 * Connects the shell to the account service held by the studio models. Gate queries and sign-in
 * callbacks pass through one lazily fetched account centre, whose change signal is forwarded to
 * the shell. The static helpers work without an AccountLink: they hand settings to the models,
 * build the gate screen and supply the header buttons.
 */
#include "app/AccountLink.h"

#include "app/content/SectionPages.h"
#include "app/engine/StudioModels.h"
#include "app/updater/GateUpdate.h"
#include "app/updater/UpdateButton.h"
#include "app/updater/UpdatePanel.h"
#include "app/updater/UpdateCenter.h"
#include "app/shell/AppIdentity.h"
#include "platforms/account/AccountCenter.h"
#include "studio/stage/StageServices.h"
#include "platforms/account/views/AccountButton.h"
#include "platforms/account/views/AccountGateView.h"
#include "support/Defaults.h"
#include "support/DiagnosticOptions.h"
#include "support/SettingsKeys.h"

namespace pellavo {

AccountCenter& AccountLink::center() const {
  if (!center_) {
    // The cached pointer also guards the connection: a second connect would emit changed twice for
    // each account change.
    center_ = &models_.account();
    QObject::connect(center_, &AccountCenter::changed, this, &Neighbour::changed);
  }
  return *center_;
}

Gate AccountLink::gate() const {
  return std::visit(
      [](const auto& g) {
        using T = std::decay_t<decltype(g)>;
        // Alternatives not named here end as unreachable, so a new one compiles without a warning
        // and needs its own branch.
        if constexpr (std::is_same_v<T, gate::Suspended>) return Gate::suspended;
        else if constexpr (std::is_same_v<T, gate::Deleted>) return Gate::deleted;
        else if constexpr (std::is_same_v<T, gate::UpdateRequired>) return Gate::updateRequired;
        else if constexpr (std::is_same_v<T, gate::Studio>) return Gate::studio;
        else if constexpr (std::is_same_v<T, gate::SignIn>) return Gate::signIn;
        else return Gate::unreachable;
      },
      center().gate());
}

void AccountLink::handleAuthURL(const QUrl& url) { center().handleAuthURL(url); }

bool AccountLink::enabled(const Defaults& defaults, const QHash<QString, QString>& snapshotOptions) {
  // Only the presence of "gatestate" counts; its value is not read here.
  return findSetting(defaults, keys::accountService).has_value() || snapshotOptions.contains(QStringLiteral("gatestate"));
}

void AccountLink::configure(StudioModels& models, Defaults& defaults, std::function<void()> activate, std::function<bool()> isLive) {
  AccountSettings settings = AccountSettings::fromDefaults(defaults);
  // Set after the defaults are read, so this build's identity replaces whatever they gave.
  settings.appVersion = appVersion();
  settings.appBuild = appBuild();
  settings.activateApp = std::move(activate);
  settings.isLive = std::move(isLive);
  models.configureAccount(std::move(settings));
}

// The Gate argument is unused; the view works from the account centre itself.
QWidget* AccountContents::makeGateView(Gate) {
  scheduleSnapshots(uiSnapshotOptions());
  return AccountLink::makeGateView(models_.account(), models_.updates());
}

QWidget* AccountLink::makeGateView(AccountCenter& account, updater::UpdateCenter& updates) {
  auto* gate = new AccountGateView(account, true);
  updater::followUpdates(*gate, updates);
  return gate;
}

void AccountLink::installHeaderButton(StudioModels& models, SectionPages& sections,
                                      std::function<void()> openReviewQueue) {
  updater::UpdateCenter& updates = models.updates();
  // Both headers keep a copy of this factory, which holds the models and updates by reference, so
  // those must outlive every later call.
  auto make = [&models, &updates, openReviewQueue](QWidget* parent) -> QWidget* {
    auto* button = new AccountButton(models.account(), parent);
    if (openReviewQueue) button->setReviewQueueOpener(openReviewQueue);
    // The update offer sits before the capsule; it hides itself while there is none.
    button->setUpdateButton(new updater::UpdateButton(updates, button));
    return button;
  };
  sections.setAccountButton(make);
  models.stageServices.account = make;
}

}  // namespace pellavo
