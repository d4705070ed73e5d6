#pragma once
// Connecting a YouTube, Kick or X account in the browser and letting it go
// again: the OAuth sign-in, the account's identity and profile read with the
// new token, the page the waiting browser is left on, and the revocation of
// the tokens when the account is removed. The caller keeps what comes back
// (the token in the keychain, the names in the settings).

#include "platforms/account/AccountClock.h"
#include "platforms/account/OAuth.h"
#include "platforms/account/Platform.h"
#include "platforms/webapi/PlatformEndpoints.h"
#include "support/Result.h"

#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace pellavo {

struct ConnectedAccount {
  OAuthToken token;
  QString displayName;
  std::optional<QString> channelSlug;  // Kick
  std::optional<QString> avatar;
  std::optional<QString> handle;
  std::optional<int64_t> subscribers;  // YouTube
};

struct AccountProfile {
  std::optional<QString> avatar;
  std::optional<QString> displayName;
  std::optional<QString> handle;
  std::optional<int64_t> subscribers;
};

// The platform calls below go to `endpoints`.

// The sign-in of `platform` with `config`. `keepToken` gets the token as soon
// as it exists, before the identity is read, so a failed identity read still
// leaves the account connected. The browser is answered in every case.
QCoro::Task<Result<ConnectedAccount>> connectInBrowser(PlatformEndpoints endpoints, Platform platform, OAuthConfig config,
                                                       std::function<void(const OAuthToken&)> keepToken,
                                                       Cancel cancel = nullptr, OAuthListenerSettings listener = {});

// Name, picture and handle as the platform shows them now; none when the
// platform has no such lookup or it fails. `channelSlug` gives Kick's handle.
QCoro::Task<std::optional<AccountProfile>> readProfile(PlatformEndpoints endpoints, Platform platform, QString access,
                                                       QString channelSlug = {});

// Revokes the refresh token, or the access token when there is none. The X
// client's secret is empty for the application's own client. Never fails;
// only the outcome is logged.
QCoro::Task<void> revokeAccess(PlatformEndpoints endpoints, Platform platform, OAuthToken token, QString clientID = {},
                               QString clientSecret = {});

}  // namespace pellavo
