#pragma once
// The account service as the shell sees it: the gate before the studio, the
// sign-in callback, the gate screen and the account button of the section
// headers. The account centre is made on first use, so the command-line modes
// never start its check-ins.

#include "app/content/StudioContent.h"
#include "app/shell/AppWindows.h"
#include "app/shell/Neighbours.h"

#include <QHash>

namespace pellavo {

class AccountCenter;
class Defaults;
class StudioModels;
namespace updater {
class UpdateCenter;
}

class AccountLink : public AccountModel {
 public:
  Gate gate() const override;
  void handleAuthURL(const QUrl& url) override;
  AccountCenter& center() const;

  // Whether the studio stands behind the account gate in this run: a service
  // address is configured ("account.service"), or a snapshot forces a gate.
  static bool enabled(const Defaults& defaults, const QHash<QString, QString>& snapshotOptions);
  // Settings of the shared centre: the configured addresses and this build's
  // identity; `isLive` says whether the studio is on the air.
  static void configure(const Defaults& defaults, std::function<void()> activate, std::function<bool()> isLive);
  // The gate screen for the window contents, the account button for the section
  // headers; both offer the updates of `updates`.
  static QWidget* makeGateView(updater::UpdateCenter& updates);
  // `openReviewQueue`: the account menu's review queue for staff accounts.
  static void installHeaderButton(updater::UpdateCenter& updates, std::function<void()> openReviewQueue = nullptr);

 private:
  mutable AccountCenter* center_ = nullptr;
};

// The studio's window contents with the account's gate screen.
class AccountContents : public StudioContents {
 public:
  explicit AccountContents(StudioModels& models) : StudioContents(models), models_(models) {}
  // Under the snapshot harness a gate screen is written like the studio would be.
  QWidget* makeGateView(Gate) override;

 private:
  StudioModels& models_;
};

}  // namespace pellavo
