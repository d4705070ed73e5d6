#pragma once
// The account service as the shell sees it: the gate before the studio, the
// sign-in callback, the gate screen and the account button of the section
// headers. It reaches the studio's account centre only when first asked, so the
// command-line modes never start its check-ins.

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
  explicit AccountLink(StudioModels& models) : models_(models) {}
  Gate gate() const override;
  void handleAuthURL(const QUrl& url) override;
  AccountCenter& center() const;

  // Whether the studio stands behind the account gate in this run: a service
  // address is configured ("account.service"), or a snapshot forces a gate.
  static bool enabled(const Defaults& defaults, const QHash<QString, QString>& snapshotOptions);
  // Settings of the models' account centre: the configured addresses and this
  // build's identity; `isLive` says whether the studio is on the air.
  static void configure(StudioModels& models, Defaults& defaults, std::function<void()> activate, std::function<bool()> isLive);
  // The gate screen for the window contents, the account button for the section
  // headers; both offer the models' updates.
  static QWidget* makeGateView(AccountCenter& account, updater::UpdateCenter& updates);
  // The account button of the stage's and `sections`' headers; `openReviewQueue`: the account menu's
  // review queue for staff accounts.
  static void installHeaderButton(StudioModels& models, SectionPages& sections,
                                  std::function<void()> openReviewQueue = nullptr);

 private:
  StudioModels& models_;
  mutable AccountCenter* center_ = nullptr;
};

// The studio's window contents with the account's gate screen.
class AccountContents : public StudioContents {
 public:
  AccountContents(StudioModels& models, ContentLinks& links) : StudioContents(models, links), models_(models) {}
  // Under the snapshot harness a gate screen is written like the studio would be.
  QWidget* makeGateView(Gate) override;

 private:
  StudioModels& models_;
};

}  // namespace pellavo
