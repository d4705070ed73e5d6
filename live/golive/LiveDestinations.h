#pragma once
// The destinations of the go-live model: one PlatformAccount per platform in
// platform order (each with its settings and whether it is on), what the list
// says before going live, and the accounts' tokens. A part of its LiveCenter,
// made and owned by it and reached through it (center.destinations()). Main
// thread only.

#include "platforms/account/Platform.h"
#include "support/Result.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace pellavo {

class LiveCenter;
class PlatformAccount;

class LiveDestinations {
 public:
  // Makes the accounts, children of the centre.
  explicit LiveDestinations(LiveCenter& center);
  LiveDestinations(const LiveDestinations&) = delete;
  LiveDestinations& operator=(const LiveDestinations&) = delete;

  const std::vector<PlatformAccount*>& accounts() const { return accounts_; }
  PlatformAccount& account(Platform platform) const;

  // Every enabled destination is ready, there is one, and nothing is running.
  bool readyAccounts() const;
  // The destination is shown with a problem.
  bool destinationStatus(Platform platform) const;
  // Notes under the destination list.
  QStringList destinationNote() const;
  // Demonstration state (snapshots, diagnostic routes): turns a destination
  // on with a failed status line; nothing is sent.
  void enableDestination(Platform platform, const QString& text);

  // ---- Tokens. A valid access token of the account, refreshed when it is
  // within a minute of expiry; concurrent callers share one refresh.
  QCoro::Task<Result<QString>> validToken(PlatformAccount& account);
  // For chat readers: holds the account weakly; "hesap yok" once it is gone.
  std::function<QCoro::Task<Result<QString>>()> tokenSource(PlatformAccount& account);
  // The Twitch user id of the account: its savedID, else asked once and kept.
  QCoro::Task<Result<QString>> twitchBroadcasterID(PlatformAccount& account, QString token);

 private:
  LiveCenter& center_;
  std::vector<PlatformAccount*> accounts_;
};

}  // namespace pellavo
