#pragma once
// One destination: how the studio publishes to one platform, and for YouTube,
// Twitch, Kick and X the connection to the user's account there. Settings
// are one record "live.account.<platform>" in the user defaults; secrets
// (client secret, stream key, X app bearer, token) are keychain items
// "<platform>.clientSecret", ".streamKey", ".appBearer", ".token".
//
// Setters of stored fields write their record (or item) on every
// assignment, also with an unchanged value; changed() follows only a real
// change. Main thread only.

#include "platforms/account/OAuth.h"
#include "platforms/account/Platform.h"
#include "live/golive/LiveEnvironment.h"
#include "support/Result.h"
#include "support/SettingKey.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <memory>
#include <optional>

namespace pellavo {

class LiveCenter;
class TokenRefresh;

class PlatformAccount : public QObject {
  Q_OBJECT
 public:
  static MadeKey<QJsonObject> recordKey(Platform platform);
  static QString itemKey(Platform platform, const QString& suffix);  // identifier + ".token" and so on

  // Loads the stored record and items of `platform`.
  PlatformAccount(Platform platform, LiveEnvironment environment, QObject* parent = nullptr);
  ~PlatformAccount() override;

  Platform platform() const { return platform_; }

  // Stored in the record; each setter saves.
  bool enabled() const { return enabled_; }
  void setEnabled(bool value);
  bool useAccount() const { return useAccount_; }
  void setUseAccount(bool value);
  bool vertical() const { return vertical_; }
  void setVertical(bool value);
  bool dual() const { return dual_; }
  void setDual(bool value);
  const std::optional<QString>& verticalID() const { return verticalID_; }
  void setVerticalID(std::optional<QString> value);
  const QString& clientID() const { return clientID_; }
  void setClientID(QString value);
  const QString& server() const { return server_; }
  void setServer(QString value);  // a different address clears keySpent
  bool keySpent() const { return keySpent_; }
  void setKeySpent(bool value);   // saves only on a change
  const QString& channelSlug() const { return channelSlug_; }
  void setChannelSlug(QString value);
  const std::optional<QString>& displayName() const { return displayName_; }
  void setDisplayName(std::optional<QString> value);  // reaches the record with the next save
  const std::optional<QString>& avatar() const { return avatar_; }
  void setAvatar(std::optional<QString> value);
  const std::optional<QString>& handle() const { return handle_; }
  void setHandle(std::optional<QString> value);
  const std::optional<QString>& savedID() const { return savedID_; }
  void setSavedID(std::optional<QString> value);
  bool ownApp() const { return ownApp_; }
  void setOwnApp(bool value);

  // Kept in the keychain; an empty text removes the item. A setter writes the
  // item once, on the keychain's writer thread (the keychain may prompt).
  const QString& clientSecret() const;
  void setClientSecret(QString value);
  const QString& key() const;
  void setKey(QString value);  // a different key clears keySpent
  const QString& appBearer() const;
  void setAppBearer(QString value);

  // A field being typed in: the value counts at once (readiness, going live)
  // but reaches the keychain only when the field is committed, so a prompting
  // keychain asks once per secret, not once per keystroke.
  enum class Secret { clientSecret, streamKey, appBearer };
  void editSecret(Secret which, QString value);
  // Writes what was typed since the last write, if anything; every secret
  // with none given.
  void commitSecret(std::optional<Secret> which = std::nullopt);
  // The keychain refused or failed the last write of a secret: what the set-up
  // card says. The secret is still used for this run.
  const std::optional<QString>& secretProblem() const { return secretProblem_; }

  // The connection. storeToken() is the one way a new token is kept.
  const std::optional<OAuthToken>& token() const;
  void setToken(std::optional<OAuthToken> value);  // in memory only
  void storeToken(const OAuthToken& token);
  bool connected() const { return token().has_value(); }
  // connected() without waiting for the keychain: none while its items are
  // still unread, and then they are read on the keychain's reader thread and
  // changed() follows. For what is shown as the studio starts.
  std::optional<bool> connectedIfRead() const;

  // Not kept.
  bool expired() const { return expired_; }
  void setExpired(bool value);
  bool busy() const { return busy_; }
  void setBusy(bool value);
  const std::optional<QString>& error() const { return error_; }
  void setError(std::optional<QString> value);
  const std::optional<QString>& deviceCode() const { return deviceCode_; }
  const std::optional<QUrl>& deviceURL() const { return deviceURL_; }
  int64_t attempt() const { return attempt_; }
  // A device sign-in shown waiting for `code` at `url`, with no request behind
  // it: how a UI snapshot stages the device-code card.
  void stageDeviceCode(const QString& code, const QUrl& url);

  // Writes the whole record; nothing while dryRun is set.
  void save();

  // Readiness.
  bool hasServerAndKey() const;
  bool isReady() const;
  bool needsNewKey() const;

  // OAuth: the built-in app of the platform, the configuration in use and the
  // client id sent with the platform's own calls.
  std::optional<OAuthConfig> builtInOAuthConfig() const;
  std::optional<OAuthConfig> oauthConfig() const;
  QString clientIDInUse() const;
  QString effectiveClientID() const { return clientIDInUse(); }

  // Connecting (browser for YouTube, Kick and X; device code for Twitch).
  // Failures end in error(); nothing escapes.
  QCoro::Task<> connect();
  QCoro::Task<> connectTwitch();
  void cancelSignIn();
  QCoro::Task<> refreshProfile();
  void disconnect();

  // The one refresh in flight, shared by concurrent token readers.
  std::shared_ptr<TokenRefresh> refreshing() const { return refreshing_; }
  void setRefreshing(std::shared_ptr<TokenRefresh> refresh) { refreshing_ = std::move(refresh); }

  const LiveEnvironment& environment() const { return environment_; }

 signals:
  void changed();

 private:
  template <class T>
  bool assign(T& field, T value);
  void finishDeviceSignIn(int64_t mine);
  QString& secretField(Secret which);
  void writeSecret(Secret which);

  const Platform platform_;
  LiveEnvironment environment_;
  bool enabled_ = false;
  bool useAccount_ = false;
  bool vertical_ = false;
  bool dual_ = false;
  std::optional<QString> verticalID_;
  QString clientID_;
  // The keychain's items, read at their first use (readSecrets).
  void readSecrets() const;
  QStringList secretItems() const;
  void takeSecrets(const QList<std::optional<QString>>& stored) const;
  mutable bool secretsRead_ = false;
  mutable bool secretsAsked_ = false;
  mutable QString clientSecret_;
  QString server_;
  mutable QString key_;
  bool keySpent_ = false;
  mutable QString appBearer_;
  // Secrets typed but not yet written, and the outcome of the last write.
  bool typed_[3] = {false, false, false};
  std::optional<QString> secretProblem_;
  // Guards the writer thread's answers against an account that is gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  QString channelSlug_;
  std::optional<QString> displayName_;
  std::optional<QString> avatar_;
  std::optional<QString> handle_;
  mutable std::optional<OAuthToken> token_;
  bool expired_ = false;
  bool busy_ = false;
  std::optional<QString> error_;
  std::optional<QString> deviceCode_;
  std::optional<QUrl> deviceURL_;
  int64_t attempt_ = 0;
  std::shared_ptr<TokenRefresh> refreshing_;
  std::optional<QString> savedID_;
  bool ownApp_ = false;
};

// The subscriber line under a YouTube account's name ("1,2 B abone").
QString subscriberText(int64_t count);

}  // namespace pellavo
