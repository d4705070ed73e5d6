#pragma once
// Connecting a platform account: the OAuth 2.0 code grant with PKCE in the
// user's browser, the redirect received on a loopback listener, the code
// exchange and the refresh.

#include "platforms/account/AccountClock.h"
#include "platforms/account/OAuthPage.h"
#include "platforms/account/Platform.h"
#include "support/Result.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPair>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>
#include <utility>

namespace pellavo {

struct OAuthConfig {
  QUrl authorize;
  QUrl token;
  QString clientID;
  std::optional<QString> clientSecret;  // absent or empty: a public client
  QStringList scopes;
  bool basicAuth = false;
  QList<QPair<QString, QString>> extra;  // further authorization parameters

  bool hasSecret() const { return clientSecret && !clientSecret->isEmpty(); }
};

struct OAuthToken {
  QString access;
  std::optional<QString> refresh;
  QDateTime expires;

  // "expires" in seconds since 2001-01-01 UTC, as stored tokens already read.
  QJsonObject toJson() const;
  static std::optional<OAuthToken> fromJson(const QJsonValue& value);
  bool operator==(const OAuthToken&) const = default;
};

struct OAuthError {
  enum class Kind { denied, badResponse, rejected, cancelled, timeout, noListener };
  Kind kind;
  QString payload;

  QString description() const;
  Failure toFailure() const;
  // The OAuth error inside a failure made by toFailure(); none for another failure.
  static std::optional<OAuthError> from(const Failure& failure);
  bool operator==(const OAuthError&) const = default;
};

// Where the redirect is received. Tests pick a free port and short limits.
struct OAuthListenerSettings {
  quint16 port = 47210;
  double waitLimitSeconds = 300;
  double connectionLimitSeconds = 10;  // to send a whole request head
  // A socket already listening on `port`, kept by whoever hands it in: each
  // wait listens on a copy of it instead of binding the port anew, so tests
  // that run beside other programs never name a port someone else can take.
  // The studio leaves it unset.
  int heldSocket = -1;
};

// The parts of a loopback request the listener looks at.
struct LoopbackRequest {
  QString target;  // second word of the request line; empty when missing
  QString host;    // the Host header, empty when missing
};
inline constexpr qsizetype kLoopbackHeadLimit = 16384;
// The head once its blank line has arrived; none while incomplete.
std::optional<LoopbackRequest> parseLoopbackHead(const QByteArray& bytes);

namespace OAuth {

using CodeAndReply = std::pair<QString, std::shared_ptr<OAuthReply>>;
using TokenAndReply = std::pair<OAuthToken, std::shared_ptr<OAuthReply>>;

QString redirectURI(quint16 port = 47210);
QString challengeFor(const QString& verifier);
QUrl authorizationURL(const OAuthConfig& config, const QString& state, const QString& challenge, quint16 port = 47210);

// The whole flow; on success the browser's connection waits for the caller's page.
QCoro::Task<Result<TokenAndReply>> authorize(OAuthConfig config, Platform platform, Cancel cancel = nullptr,
                                             OAuthListenerSettings listener = {});
QCoro::Task<Result<OAuthToken>> refresh(OAuthConfig config, QString refreshToken);
QCoro::Task<Result<OAuthToken>> tokenRequest(OAuthConfig config, QMap<QString, QString> form);
QCoro::Task<Result<CodeAndReply>> waitForCode(QUrl authorizeURL, QString state, Platform platform, Cancel cancel,
                                              OAuthListenerSettings listener);

// The declined page for a denial, the failed page for anything else.
void fail(OAuthReply& reply, const Failure& failure);

}  // namespace OAuth

}  // namespace pellavo
