/*
 * Sends one crash report as a JSON POST and tells the outcome as a log line instead of an error.
 * post turns away a base that allowedDestination rejects, then waits in a local event loop, so it
 * blocks its thread until the reply ends. Each call has its own network manager, and no connection
 * or cookie carries over to the next.
 */
#include "app/crash/CrashSender.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

namespace pellavo::CrashSender {

namespace {

// Takes no cookie, so nothing links one report to the next.
class NoCookies : public QNetworkCookieJar {
 public:
  using QNetworkCookieJar::QNetworkCookieJar;
  bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
  QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
};

bool loopbackHost(const QString& host) {
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  // No name lookup happens: a host name other than localhost gives a null address and counts as
  // not local.
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

}  // namespace

bool allowedDestination(const QUrl& base) {
  if (!base.isValid() || base.host().isEmpty() || !base.userInfo().isEmpty()) return false;
  const QString scheme = base.scheme().toLower();
  if (scheme == QLatin1String("https")) return true;
  return scheme == QLatin1String("http") && loopbackHost(base.host());
}

QUrl endpoint(const QUrl& base) {
  QUrl url = base;
  QString path = url.path();
  // A base path of /api and one of /api/ lead to the same address; an empty path becomes / first.
  if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
  url.setPath(path + kPath);
  url.setQuery(QString());
  url.setFragment(QString());
  return url;
}

// The report travels as one JSON string, header line and body together. parse has checked the file
// to be UTF-8, so fromUtf8 has nothing to replace.
QByteArray body(const CrashReport& report) {
  const QJsonObject o{
      {QStringLiteral("app"), QStringLiteral("linux")},
      {QStringLiteral("kind"), QStringLiteral("crash")},
      {QStringLiteral("version"), report.version},
      {QStringLiteral("build"), report.build},
      {QStringLiteral("os"), report.os},
      {QStringLiteral("model"), report.model},
      {QStringLiteral("process"), report.process},
      {QStringLiteral("occurred"), report.occurred.toUTC().toString(Qt::ISODate)},
      {QStringLiteral("report"), QString::fromUtf8(report.text)},
  };
  return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QString post(const CrashReport& report, const QUrl& base) {
  if (base.isEmpty())
    return QStringLiteral("[sorun] döküm gönderilemedi: ") + report.id + QStringLiteral(" (hizmet adresi yok)");
  if (!allowedDestination(base))
    return QStringLiteral("[sorun] döküm gönderilemedi: ") + report.id +
           QStringLiteral(" (yalnızca https adresine ya da bu bilgisayara gönderilir)");
  QNetworkAccessManager manager;
  manager.setCookieJar(new NoCookies(&manager));
  // A redirect to another host, port or scheme is not followed, so the report stays with the
  // destination checked above.
  manager.setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
  QNetworkRequest request(endpoint(base));
  request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
  // A transfer that stalls this long is aborted, which also raises finished and so ends the loop
  // below.
  request.setTransferTimeout(kTimeoutMs);
  std::unique_ptr<QNetworkReply> reply(manager.post(request, body(report)));
  QEventLoop loop;
  QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
  // For a reply that is already finished the signal has gone by, and exec() would wait for a quit
  // that never comes.
  if (!reply->isFinished()) loop.exec();

  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // A status means that the server answered, whatever it said: a 500 is logged as sent, with its
  // number.
  if (!status.isValid())
    return QStringLiteral("[sorun] döküm gönderilemedi: ") + report.id + QStringLiteral(" (") + reply->errorString() +
           QLatin1Char(')');
  const QString start = QString::fromUtf8(reply->readAll().left(120));
  return QStringLiteral("[sorun] döküm gönderildi: ") + report.id + QStringLiteral(" → ") +
         QString::number(status.toInt()) + QLatin1Char(' ') + start;
}

}  // namespace pellavo::CrashSender
