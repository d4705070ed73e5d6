/*
 * Holds one platform's publishing settings, secrets and sign-in state, and works out from them
 * whether it is ready and which OAuth app it signs in with. The constructor fills the plain fields
 * from the settings record, while the four keychain items arrive together, either at the first
 * getter that needs one or from a background read. Setters pass through assign(), which emits
 * changed() on a real difference, and most then call save(), which rewrites the whole record.
 * Secrets and the token stay out of that record and go to the keychain. Keychain answers that come
 * back later are applied on the main thread, and only while the account still exists.
 */
#include "live/golive/PlatformAccount.h"

#include "platforms/feeds/TwitchSignIn.h"
#include "live/golive/LiveFormatting.h"
#include "platforms/webapi/KeyGuide.h"
#include "platforms/webapi/KickAPI.h"
#include "platforms/webapi/PlatformRequest.h"
#include "platforms/webapi/XAPI.h"
#include "platforms/webapi/YouTubeAPI.h"
#include "platform/MainThread.h"
#include "platform/keychain/Keychain.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/SettingsKeys.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

using namespace Qt::Literals::StringLiterals;

namespace pellavo {

MadeKey<QJsonObject> PlatformAccount::recordKey(Platform platform) { return keys::liveAccount.at(toString(platform)); }

QString PlatformAccount::itemKey(Platform platform, const QString& suffix) { return toString(platform) + suffix; }

PlatformAccount::PlatformAccount(Platform platform, LiveEnvironment environment, QObject* parent)
    : QObject(parent), platform_(platform), environment_(std::move(environment)) {
  const QJsonObject record = readSetting(environment_.settings(), recordKey(platform));
  enabled_ = jsonBool(record, u"enabled"_s).value_or(false);
  // A key-only platform ignores a stored useAccount; elsewhere a record without the field means
  // signing in with the account. The next lines limit vertical and dual by platform in the same
  // way.
  useAccount_ = isKeyOnly(platform) ? false : jsonBool(record, u"useAccount"_s).value_or(true);
  vertical_ = allowsVertical(platform) ? jsonBool(record, u"vertical"_s).value_or(verticalByDefault(platform)) : false;
  dual_ = platform == Platform::youtube ? jsonBool(record, u"dual"_s).value_or(false) : false;
  verticalID_ = jsonText(record, u"verticalID"_s);
  clientID_ = jsonText(record, u"clientID"_s).value_or(QString());
  // With no stored server the platform's default is taken, and the next save() writes that default
  // into the record.
  server_ = jsonText(record, u"server"_s).value_or(defaultIngestServer(platform, environment_.settings()));
  channelSlug_ = jsonText(record, u"slug"_s).value_or(QString());
  savedID_ = jsonText(record, u"savedID"_s);
  displayName_ = jsonText(record, u"displayName"_s);
  avatar_ = jsonText(record, u"avatar"_s);
  handle_ = jsonText(record, u"handle"_s);

  // Records written before the one-click sign-in existed say nothing of
  // ownApp: a client id other than the built-in one means the user's own app.
  const QString storedID = clientID_.trimmed();
  const PlatformEndpoints platforms = environment_.platforms();
  const bool oneClick = jsonBool(record, u"oneClick"_s).value_or(false);
  // For Twitch and Kick a record without oneClick is judged by its client id, even if it does hold
  // an ownApp value. A blank id or one equal to the built-in id gives false, a differing one gives
  // true. save() writes oneClick as true, so from then on the stored ownApp decides.
  if ((platform == Platform::twitch || platform == Platform::kick) && !oneClick) {
    const QString builtIn =
        platform == Platform::twitch ? environment_.feeds().twitchClientID : platforms.kickClientID;
    ownApp_ = !storedID.isEmpty() && storedID != builtIn.trimmed();
  } else if (const auto stored = jsonBool(record, u"ownApp"_s)) {
    ownApp_ = *stored;
  } else if (platform == Platform::x) {
    ownApp_ = !storedID.isEmpty() && storedID != platforms.xClientID.trimmed();
  } else {
    ownApp_ = false;
  }

  // The secrets are read at their first use, not here: every account is made
  // while the studio starts, and a locked keychain would hold the window back
  // behind its prompt for secrets nobody has asked for yet.
  // Through the setter: a stored true writes the record once more.
  if (jsonBool(record, u"keySpent"_s).value_or(false)) setKeySpent(true);
}

PlatformAccount::~PlatformAccount() = default;

namespace {
// The order is fixed: takeSecrets() picks the values by position, with the token at index 3.
const QString kSecretSuffixes[] = {u".clientSecret"_s, u".streamKey"_s, u".appBearer"_s, u".token"_s};
}  // namespace

QStringList PlatformAccount::secretItems() const {
  QStringList items;
  for (const QString& suffix : kSecretSuffixes) items.append(itemKey(platform_, suffix));
  return items;
}

// Const because the fields it fills are mutable caches. A missing item, or a list that is too
// short, gives an empty text, and a token that is not a JSON object leaves token_ unset. It must
// run only while secretsRead_ is false, or it would overwrite newer values in memory.
void PlatformAccount::takeSecrets(const QList<std::optional<QString>>& stored) const {
  secretsRead_ = true;
  clientSecret_ = stored.value(0).value_or(QString());
  key_ = stored.value(1).value_or(QString());
  appBearer_ = stored.value(2).value_or(QString());
  if (const std::optional<QString> token = stored.value(3)) {
    const QJsonDocument doc = QJsonDocument::fromJson(token->toUtf8());
    if (doc.isObject()) token_ = OAuthToken::fromJson(doc.object());
  }
}

// Reads all four items on the calling thread the first time and returns at once after that, so the
// first getter may wait for a keychain prompt.
void PlatformAccount::readSecrets() const {
  if (secretsRead_) return;
  QList<std::optional<QString>> stored;
  for (const QString& item : secretItems()) stored.append(keychainRead(item));
  takeSecrets(stored);
}

std::optional<bool> PlatformAccount::connectedIfRead() const {
  if (secretsRead_) return token_.has_value();
  // One background read is enough: further calls before its answer only return none, and changed()
  // tells the caller to ask again.
  if (!secretsAsked_) {
    secretsAsked_ = true;
    // The account itself is never const; only this query is.
    auto* self = const_cast<PlatformAccount*>(this);
    // The weak pointer expires with the account. It is tested on the main thread, where the
    // account is used, so the account cannot vanish between the test and takeSecrets().
    keychainReadInBackground(secretItems(), [self, alive = std::weak_ptr<bool>(alive_)](QList<std::optional<QString>> stored) {
      onMain([self, alive, stored = std::move(stored)] {
        // A read on the main thread, or an edit, came first: what it holds is newer.
        if (alive.expired() || self->secretsRead_) return;
        self->takeSecrets(stored);
        emit self->changed();
      });
    });
  }
  return std::nullopt;
}

const QString& PlatformAccount::clientSecret() const {
  readSecrets();
  return clientSecret_;
}
const QString& PlatformAccount::key() const {
  readSecrets();
  return key_;
}
const QString& PlatformAccount::appBearer() const {
  readSecrets();
  return appBearer_;
}
const std::optional<OAuthToken>& PlatformAccount::token() const {
  readSecrets();
  return token_;
}

// Emits changed() once the field holds the new value but before the caller has saved, so a
// directly connected slot sees the new value while the stored record is still the old one. The
// result tells whether anything changed.
template <class T>
bool PlatformAccount::assign(T& field, T value) {
  if (field == value) return false;
  field = std::move(value);
  emit changed();
  return true;
}

void PlatformAccount::setEnabled(bool value) {
  assign(enabled_, value);
  save();
}
void PlatformAccount::setUseAccount(bool value) {
  assign(useAccount_, value);
  save();
}
void PlatformAccount::setVertical(bool value) {
  assign(vertical_, value);
  save();
}
void PlatformAccount::setDual(bool value) {
  assign(dual_, value);
  save();
}
void PlatformAccount::setVerticalID(std::optional<QString> value) {
  assign(verticalID_, std::move(value));
  save();
}
void PlatformAccount::setClientID(QString value) {
  assign(clientID_, std::move(value));
  save();
}
void PlatformAccount::setServer(QString value) {
  // Compared before the assignment, because value is moved from afterwards.
  const bool different = value != server_;
  assign(server_, std::move(value));
  save();
  // The spent mark belongs to the key as used with the former address. Clearing it saves a second
  // time, but only if it was set.
  if (different) setKeySpent(false);
}
void PlatformAccount::setKeySpent(bool value) {
  if (assign(keySpent_, value)) save();
}
void PlatformAccount::setChannelSlug(QString value) {
  assign(channelSlug_, std::move(value));
  save();
}
void PlatformAccount::setDisplayName(std::optional<QString> value) { assign(displayName_, std::move(value)); }
void PlatformAccount::setAvatar(std::optional<QString> value) {
  assign(avatar_, std::move(value));
  save();
}
void PlatformAccount::setHandle(std::optional<QString> value) {
  assign(handle_, std::move(value));
  save();
}
void PlatformAccount::setSavedID(std::optional<QString> value) {
  assign(savedID_, std::move(value));
  save();
}
void PlatformAccount::setOwnApp(bool value) {
  assign(ownApp_, value);
  save();
}

QString& PlatformAccount::secretField(Secret which) {
  // A secret edited before it was ever read must not be replaced by the stored one later.
  readSecrets();
  switch (which) {
    case Secret::clientSecret: return clientSecret_;
    case Secret::streamKey: return key_;
    case Secret::appBearer: break;
  }
  return appBearer_;
}

// Changes the value in memory and marks it as unwritten; the keychain is left to commitSecret() or
// writeSecret().
void PlatformAccount::editSecret(Secret which, QString value) {
  QString& field = secretField(which);
  const bool different = value != field;
  assign(field, std::move(value));
  // Returning here leaves an earlier typed_ mark standing, so entering the same text again does
  // not lose a write that is still due.
  if (!different) return;
  typed_[int(which)] = true;
  if (which == Secret::streamKey) setKeySpent(false);
}

// With streamKey given only that secret is considered, with none given all three are; either way a
// secret without its typed_ mark is skipped.
void PlatformAccount::commitSecret(std::optional<Secret> which) {
  for (Secret s : {Secret::clientSecret, Secret::streamKey, Secret::appBearer})
    if ((!which || *which == s) && typed_[int(s)]) writeSecret(s);
}

void PlatformAccount::writeSecret(Secret which) {
  // Cleared before the write starts, so an edit made while it runs sets the mark again and the
  // next commit writes the newer text. A failed write does not restore the mark.
  typed_[int(which)] = false;
  // Indexed by the Secret enum, so both must keep the same order: streamKey is 1 and gives
  // ".streamKey".
  static const QString suffixes[] = {u".clientSecret"_s, u".streamKey"_s, u".appBearer"_s};
  const QString item = itemKey(platform_, suffixes[int(which)]);
  // The answer arrives off the main thread, so only the message is built here and the member is
  // touched inside onMain(). All three secrets share secretProblem_: each answer replaces the one
  // before, and a success clears it.
  keychainStoreInBackground(secretField(which), item, [this, alive = std::weak_ptr<bool>(alive_), which](Result<void> done) {
    std::optional<QString> problem;
    if (!done.ok()) {
      const QString what = which == Secret::streamKey ? localized("Yayın anahtarı") : localized("Gizli bilgi");
      problem = localized("%@ anahtarlığa kaydedilemedi (%@). Bu oturumda kullanılır; yeniden başlatınca yeniden girmen gerekir.",
                          what, done.failure().userText());
    }
    onMain([this, alive, problem] {
      if (alive.expired()) return;
      assign(secretProblem_, problem);
    });
  });
}

// Writes even when the value is unchanged. writeSecret() also clears the mark that editSecret()
// may have set, so a later commitSecret() does not write the same text again.
void PlatformAccount::setClientSecret(QString value) {
  editSecret(Secret::clientSecret, std::move(value));
  writeSecret(Secret::clientSecret);
}
void PlatformAccount::setKey(QString value) {
  editSecret(Secret::streamKey, std::move(value));
  writeSecret(Secret::streamKey);
}
void PlatformAccount::setAppBearer(QString value) {
  editSecret(Secret::appBearer, std::move(value));
  writeSecret(Secret::appBearer);
}

void PlatformAccount::setToken(std::optional<OAuthToken> value) {
  // The stored items must be in first; otherwise a later first read would put the old token back
  // over this one.
  readSecrets();
  assign(token_, std::move(value));
}

// A fresh token also ends the expired state. Memory is updated before the keychain, so listeners
// to changed() can use the token at once.
void PlatformAccount::storeToken(const OAuthToken& token) {
  setToken(token);
  setExpired(false);
  const QByteArray json = QJsonDocument(token.toJson()).toJson(QJsonDocument::Compact);
  keychainWrite(QString::fromUtf8(json), itemKey(platform_, u".token"_s));
}

void PlatformAccount::setExpired(bool value) { assign(expired_, value); }
void PlatformAccount::setBusy(bool value) { assign(busy_, value); }

void PlatformAccount::stageDeviceCode(const QString& code, const QUrl& url) {
  // Set directly so that the three fields share one changed() and no listener sees a code without
  // its address. cancelSignIn() clears this state like that of a real sign-in.
  busy_ = true;
  deviceCode_ = code;
  deviceURL_ = url;
  emit changed();
}
void PlatformAccount::setError(std::optional<QString> value) { assign(error_, std::move(value)); }

// The record is built anew each time, so an optional field without a value disappears from the
// settings. dual and keySpent are written only when true, since the constructor reads their
// absence as false.
void PlatformAccount::save() {
  if (dryRun()) return;
  QJsonObject record;
  record.insert(u"enabled"_s, enabled_);
  record.insert(u"useAccount"_s, useAccount_);
  record.insert(u"vertical"_s, vertical_);
  record.insert(u"clientID"_s, clientID_);
  record.insert(u"server"_s, server_);
  record.insert(u"slug"_s, channelSlug_);
  record.insert(u"ownApp"_s, ownApp_);
  // Tells the constructor that the ownApp beside it can be taken as stored.
  record.insert(u"oneClick"_s, true);
  if (savedID_) record.insert(u"savedID"_s, *savedID_);
  if (dual_) record.insert(u"dual"_s, true);
  if (verticalID_) record.insert(u"verticalID"_s, *verticalID_);
  if (displayName_) record.insert(u"displayName"_s, *displayName_);
  if (avatar_) record.insert(u"avatar"_s, *avatar_);
  if (handle_) record.insert(u"handle"_s, *handle_);
  if (keySpent_) record.insert(u"keySpent"_s, true);
  (void)writeSetting(environment_.settings(), recordKey(platform_), record);
}

// The server first: an account with none never needs its key read.
bool PlatformAccount::hasServerAndKey() const { return !server_.trimmed().isEmpty() && !key().trimmed().isEmpty(); }

// With the account a token is enough, even one marked expired; without it both server and key must
// be non-blank. Either way the answer may wait for the first keychain read.
bool PlatformAccount::isReady() const { return useAccount_ ? connected() : hasServerAndKey(); }

// True only for a key that is present but used up, on a platform whose guide says keys are made
// per stream. A missing key is not reported here, as hasServerAndKey() already fails for it.
bool PlatformAccount::needsNewKey() const {
  if (useAccount_ || !keySpent_ || !hasServerAndKey()) return false;
  const auto guide = keyGuide(platform_);
  return guide && guide->perStream;
}

// None for a platform without a web sign-in, and none when the environment has no built-in client
// id for it. Twitch's id comes from the feed endpoints, the others from the platform endpoints.
std::optional<OAuthConfig> PlatformAccount::builtInOAuthConfig() const {
  const std::optional<WebPlatform> web = webPlatform(platform_);
  if (!web) return std::nullopt;
  const PlatformEndpoints platforms = environment_.platforms();
  switch (*web) {
    case WebPlatform::youtube:
      if (platforms.googleClientID.isEmpty()) return std::nullopt;
      return YouTubeAPI::builtInOAuthConfig(environment_.base(), platforms);
    case WebPlatform::twitch: {
      const FeedEndpoints feeds = environment_.feeds();
      if (feeds.twitchClientID.isEmpty()) return std::nullopt;
      return TwitchAPI::oauthConfig(feeds, feeds.twitchClientID, std::nullopt);
    }
    case WebPlatform::kick: {
      if (platforms.kickClientID.isEmpty()) return std::nullopt;
      OAuthConfig config = KickAPI::oauthConfig(platforms.kickClientID, std::nullopt, platforms);
      // No secret of the built-in Kick app is in the program: the service exchanges and refreshes.
      config.token = endpointURL(environment_.base(), u"/v1/oauth/kick/token"_s).valueOr(QUrl());
      return config;
    }
    case WebPlatform::x:
      if (platforms.xClientID.isEmpty()) return std::nullopt;
      return XAPI::oauthConfig(platforms.xClientID, std::nullopt, platforms);
  }
}

std::optional<OAuthConfig> PlatformAccount::oauthConfig() const {
  const std::optional<WebPlatform> web = webPlatform(platform_);
  if (!web) return std::nullopt;
  if (!ownApp_) {
    // Without a built-in app the code goes on to the entered client id, even though ownApp_ is
    // false.
    if (auto builtIn = builtInOAuthConfig()) return builtIn;
  }
  const QString id = clientID_.trimmed();
  if (id.isEmpty()) return std::nullopt;
  // Read only once the user's own id is known to be needed, so the built-in app causes no keychain
  // read here. A blank secret is passed on as none, not as an empty text.
  const QString secretText = clientSecret().trimmed();
  const std::optional<QString> secret = secretText.isEmpty() ? std::nullopt : std::optional<QString>(secretText);
  const PlatformEndpoints platforms = environment_.platforms();
  switch (*web) {
    case WebPlatform::youtube:
      return YouTubeAPI::oauthConfig(id, secret, platforms);
    case WebPlatform::twitch:
      return TwitchAPI::oauthConfig(environment_.feeds(), id, secret);
    case WebPlatform::kick:
      return KickAPI::oauthConfig(id, secret, platforms);
    case WebPlatform::x:
      return XAPI::oauthConfig(id, secret, platforms);
  }
}

// Makes the same choice as oauthConfig(), so calls carry the id of the app that the sign-in used.
// It can be empty, which connectTwitch() checks for.
QString PlatformAccount::clientIDInUse() const {
  if (!ownApp_) {
    if (auto builtIn = builtInOAuthConfig()) return builtIn->clientID;
  }
  return clientID_.trimmed();
}

}  // namespace pellavo
