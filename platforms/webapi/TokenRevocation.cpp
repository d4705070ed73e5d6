// The three revocations: form posts of their own, outcome logged by status
// only. The token never reaches a log line, and neither does an address
// that carries it.

#include "platforms/webapi/KickAPI.h"
#include "platforms/webapi/PlatformRequest.h"
#include "platforms/webapi/XAPI.h"
#include "platforms/webapi/YouTubeAPI.h"
#include "support/LogLine.h"

using namespace Qt::Literals::StringLiterals;

namespace pellavo {

namespace {

constexpr int kRevokeTimeoutMs = 15'000;

// Gives the HTTP status, or 0 when the address was refused or no reply came, so a caller can pass
// endpointURL's result on unchecked. The parameters are taken by value because the coroutine still
// needs them after it suspends.
QCoro::Task<int> post(Result<QUrl> url, API::Headers headers, QByteArray body) {
  if (!url) co_return 0;
  headers.insert(u"Content-Type"_s, u"application/x-www-form-urlencoded"_s);
  auto reply = co_await API::exchange(u"POST"_s, *url, headers, body, kRevokeTimeoutMs, true);
  co_return reply ? reply->status : 0;
}

QString tokenType(bool refresh) { return refresh ? u"refresh_token"_s : u"access_token"_s; }

// Only 200 counts as done; another status is written after the given prefix, and 0 means that no
// reply came.
QString outcome(int status, const QString& otherwise) {
  return status == 200 ? u"tamam"_s : otherwise + QString::number(status);
}

}  // namespace

QCoro::Task<void> KickAPI::revokeToken(PlatformEndpoints endpoints, QString token, bool refresh) {
  // Kick takes the token in the query, so the body stays empty.
  const auto url = endpointURL(endpoints.kickOAuth, u"/oauth/revoke"_s, {},
                               {{u"token"_s, token}, {u"token_hint_type"_s, tokenType(refresh)}});
  const int status = co_await post(url, {}, QByteArray());
  logLine(u"[kick] izin geri alındı: "_s + outcome(status, u"HTTP "_s));
}

QCoro::Task<void> XAPI::revokeToken(PlatformEndpoints endpoints, QString token, bool refresh, QString clientID, QString clientSecret) {
  // Listing "-._~" as characters to include escapes them too: "a-b" travels as "a%2Db", which a
  // form decoder reads back as "a-b".
  QString body = u"token="_s + QString::fromLatin1(QUrl::toPercentEncoding(token, QByteArray(), "-._~")) +
                 u"&token_type_hint="_s + tokenType(refresh);
  API::Headers headers;
  // With a secret the application identifies itself in the Basic header; without one only its
  // identifier goes along, in the body.
  if (!clientSecret.isEmpty()) {
    headers.insert(u"Authorization"_s,
                   u"Basic "_s + QString::fromLatin1((clientID + QLatin1Char(':') + clientSecret).toUtf8().toBase64()));
  } else {
    // The identifier is form-encoded like every other value of the body.
    body += u"&client_id="_s + QString::fromLatin1(QUrl::toPercentEncoding(clientID));
  }
  const int status =
      co_await post(endpointURL(endpoints.xAPI, u"/2/oauth2/revoke"_s), headers, body.toUtf8());
  logLine(u"[x] izin geri alındı: "_s + outcome(status, u"HTTP "_s));
}

QCoro::Task<void> YouTubeAPI::revokeToken(PlatformEndpoints endpoints, QString token) {
  // A query and a form body share the same name=value form, so encodedQuery serves here and the
  // token stays out of the address.
  const QByteArray body = encodedQuery({{u"token"_s, token}}).toUtf8();
  const int status = co_await post(endpointURL(endpoints.googleOAuth, u"/revoke"_s), {}, body);
  logLine(u"[youtube] izin geri alındı: "_s + outcome(status, u"yanıt "_s));
}

}  // namespace pellavo
