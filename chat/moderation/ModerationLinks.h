#pragma once
// What chat moderation and sending read of their neighbours, each behind a
// small interface the application fills: the go-live engine's accounts and
// live state (this area sits below the engine), and the merged chat feed.
// Main thread only.

#include "platforms/account/Platform.h"
#include "support/Result.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

namespace pellavo {

// The go-live engine as moderation sees it.
class ModerationAccounts {
 public:
  struct Account {
    bool enabled = false;     // the destination is switched on
    bool useAccount = false;  // the destination uses the connected account, not only a key
    bool hasToken = false;    // a stored sign-in; neither checked nor renewed here
    QString savedID;          // the platform's id of the signed-in user; empty until known
    QString clientID;         // the OAuth client the account signs in with
    bool waiting = false;     // the keychain has not yet told whether there is a sign-in
  };

  virtual ~ModerationAccounts() = default;
  virtual Account account(Platform platform) const = 0;
  // The access token, renewed first when it has expired; fails when the
  // account is not connected or its sign-in can no longer be renewed.
  virtual QCoro::Task<Result<QString>> validToken(Platform platform) = 0;
  // Stores the user id with the account.
  virtual void saveID(Platform platform, const QString& id) = 0;
  // The X broadcast running now.
  virtual std::optional<QString> xBroadcast() const = 0;
  virtual bool live() const = 0;
  // The destination was switched on and failed to start.
  virtual bool failed(Platform platform) const = 0;
};

// The merged chat feed as moderation changes it.
class ModerationFeed {
 public:
  virtual ~ModerationFeed() = default;
  // The live chat ids of the YouTube chats being read, the main broadcast's first.
  virtual QStringList youtubeChats() const = 0;
  // Removes a line everywhere the studio shows it, by its feed id.
  virtual void remove(const QString& id) = 0;
  // Removes every plain message of a sender on a platform.
  virtual void removeSender(Platform platform, const QString& sender) = 0;
  virtual void setModerator(Platform platform, const QString& sender, bool on) = 0;
};

}  // namespace pellavo
