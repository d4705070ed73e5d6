/*
 * Signs in to Twitch with the OAuth device code flow. startDeviceCode fetches a code for the user
 * to enter on a web page, and pollDeviceCode asks once whether that has happened; repeating the
 * poll at the given interval is up to the caller. Both post a form, reduce the answer to a
 * FormReply and pass it with the current time to a reader that does no I/O. The readers turn
 * refusals into failures with a text, while revoke and oauthConfig stand beside this flow.
 */
#include "platforms/feeds/TwitchSignIn.h"

#include "platforms/feeds/TwitchAPI.h"
#include "net/api/Api.h"
#include "net/api/WebHelpers.h"
#include "support/Localized.h"

#include <QJsonDocument>

namespace pellavo::TwitchAPI {

namespace {

Failure badResponse(const QString& text) { return OAuthError{OAuthError::Kind::badResponse, text}.toFailure(); }

API::Headers formHeaders() {
  API::Headers h;
  h.insert(QStringLiteral("Content-Type"), QStringLiteral("application/x-www-form-urlencoded"));
  h.insert(QStringLiteral("Accept"), QStringLiteral("application/json"));
  return h;
}

// A body that isn't a JSON object gives an empty object, so the readers simply find no fields. The
// raw body is kept for the error text.
FormReply toFormReply(const API::Reply& reply) {
  const QJsonDocument document = QJsonDocument::fromJson(reply.body);
  return FormReply{reply.status, document.isObject() ? document.object() : QJsonObject(), reply.body};
}

QUrl oauthURL(const FeedEndpoints& endpoints, const char* path) {
  return FeedEndpoints::join(endpoints.twitchOAuth, QString::fromLatin1(path));
}

QMap<QString, QString> deviceFields(const QString& clientID) {
  QMap<QString, QString> fields;
  fields.insert(QStringLiteral("client_id"), clientID);
  fields.insert(QStringLiteral("scopes"), scopes().join(QLatin1Char(' ')));
  return fields;
}

// Built on deviceFields so that the poll names the same client and scopes as the request that
// produced the device code.
QMap<QString, QString> pollFields(const QString& clientID, const QString& device) {
  QMap<QString, QString> fields = deviceFields(clientID);
  fields.insert(QStringLiteral("device_code"), device);
  fields.insert(QStringLiteral("grant_type"), QStringLiteral("urn:ietf:params:oauth:grant-type:device_code"));
  return fields;
}

QMap<QString, QString> revokeFields(const QString& clientID, const QString& token) {
  QMap<QString, QString> fields;
  fields.insert(QStringLiteral("client_id"), clientID);
  fields.insert(QStringLiteral("token"), token);
  return fields;
}

// Accepts JSON numbers only; a number sent as a string counts as missing, and the caller's default
// applies.
std::optional<double> number(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (!v.isDouble()) return std::nullopt;
  return v.toDouble();
}

}  // namespace

OAuthConfig oauthConfig(const FeedEndpoints& endpoints, const QString& clientID, std::optional<QString> clientSecret) {
  OAuthConfig config;
  config.authorize = oauthURL(endpoints, "/oauth2/authorize");
  config.token = oauthURL(endpoints, "/oauth2/token");
  config.clientID = clientID;
  config.clientSecret = std::move(clientSecret);
  config.scopes = scopes();
  config.basicAuth = false;
  return config;
}

QCoro::Task<Result<FormReply>> postForm(QUrl url, QMap<QString, QString> fields) {
  // An HTTP error status that arrives as a reply is passed on in the FormReply for the readers to
  // judge.
  auto reply = co_await API::exchange(QString::fromUtf8("POST"), url, formHeaders(), formEncode(fields).toUtf8());
  if (!reply) co_return reply.failure();
  co_return toFormReply(*reply);
}

Result<DeviceCode> readDeviceCode(const FormReply& reply, const QDateTime& now) {
  const QJsonObject& o = reply.object;
  const QJsonValue device = o.value(QStringLiteral("device_code"));
  const QJsonValue user = o.value(QStringLiteral("user_code"));
  const QJsonValue page = o.value(QStringLiteral("verification_uri"));
  const QUrl url(page.toString(), QUrl::StrictMode);
  // The page has to be an absolute address: a relative one can be a valid QUrl but has no scheme,
  // and the user could not open it.
  if (reply.status <= 299 && device.isString() && user.isString() && page.isString() && url.isValid() &&
      !url.scheme().isEmpty()) {
    // Never polls faster than every 2 seconds: an interval of 1 becomes 2, and a missing one
    // becomes 5. Without expires_in the code is taken to last 1800 seconds, which puts the expiry
    // 30 minutes after now.
    const double interval = std::max(2.0, number(o, "interval").value_or(5));
    const double expiresIn = number(o, "expires_in").value_or(1800);
    return DeviceCode{device.toString(), user.toString(), url, interval,
                      now.addMSecs(static_cast<qint64>(expiresIn * 1000))};
  }
  QString text = o.value(QStringLiteral("message")).toString();
  // Falls back to the first 160 bytes of the raw body, which keeps a long error page out of the
  // message.
  if (text.isEmpty()) text = utf8String(reply.body.left(160));
  if (text.toLower().contains(QStringLiteral("client"))) text = localized("istemci kimliği tanınmadı (%@)", text);
  return badResponse(text);
}

// Sorts one poll answer into a token, a reason to keep polling, or a failure that ends the
// attempt. Pending and slow-down are returned as values, not failures, so the caller can tell them
// from a real refusal.
Result<Poll> readPoll(const FormReply& reply, const QDateTime& now) {
  const QJsonObject& o = reply.object;
  const QJsonValue access = o.value(QStringLiteral("access_token"));
  if (reply.status <= 299 && access.isString()) {
    OAuthToken token;
    token.access = access.toString();
    if (o.value(QStringLiteral("refresh_token")).isString()) token.refresh = o.value(QStringLiteral("refresh_token")).toString();
    // Without expires_in the token is taken to last 14400 seconds, or four hours, from now.
    token.expires = now.addMSecs(static_cast<qint64>(number(o, "expires_in").value_or(14400) * 1000));
    return Poll(token);
  }
  QString text;
  if (o.value(QStringLiteral("message")).isString()) {
    text = o.value(QStringLiteral("message")).toString();
  } else if (o.value(QStringLiteral("error")).isString()) {
    text = o.value(QStringLiteral("error")).toString();
  }
  // Lowered so that the matches below ignore case; an unrecognised text is therefore also reported
  // in lower case.
  text = text.toLower();
  if (text.contains(QStringLiteral("authorization_pending"))) return Poll(PollPending{});
  if (text.contains(QStringLiteral("slow_down"))) return Poll(PollSlowDown{});
  // Matches part of the text, so "access_denied" is caught as well.
  if (text.contains(QStringLiteral("denied")))
    return OAuthError{OAuthError::Kind::denied, localized("Twitch'te izin verilmedi")}.toFailure();
  if (text.contains(QStringLiteral("expired")) || text.contains(QStringLiteral("invalid device code")))
    return badResponse(localized("kodun süresi doldu; yeniden dene"));
  // With neither a message nor an error field, the status is all there is to report, for example
  // "HTTP 500".
  if (text.isEmpty()) return badResponse(QStringLiteral("HTTP ") + QString::number(reply.status));
  return badResponse(text);
}

QCoro::Task<Result<DeviceCode>> startDeviceCode(FeedEndpoints endpoints, QString clientID) {
  auto reply = co_await postForm(oauthURL(endpoints, "/oauth2/device"), deviceFields(clientID));
  if (!reply) co_return reply.failure();
  co_return readDeviceCode(*reply, QDateTime::currentDateTimeUtc());
}

QCoro::Task<Result<Poll>> pollDeviceCode(FeedEndpoints endpoints, QString clientID, QString deviceCode) {
  auto reply = co_await postForm(oauthURL(endpoints, "/oauth2/token"), pollFields(clientID, deviceCode));
  if (!reply) co_return reply.failure();
  co_return readPoll(*reply, QDateTime::currentDateTimeUtc());
}

QCoro::Task<Result<void>> revoke(FeedEndpoints endpoints, QString clientID, QString token) {
  auto reply = co_await postForm(oauthURL(endpoints, "/oauth2/revoke"), revokeFields(clientID, token));
  if (!reply) co_return reply.failure();
  // The status isn't examined here: the result tells whether the exchange took place, not how the
  // server answered.
  co_return success();
}

}  // namespace pellavo::TwitchAPI
