/*
 * Takes the Stream Deck plug-in from absent to connected. install() waits for a recent enough
 * manifest; it and reconnect() then wait for the control server to listen, send its port and token
 * in a link, and wait for the plug-in to appear among the server's clients. The waits are chains
 * of single-shot timers on this object, so the event loop keeps running. The install and client
 * polls end once run_ has moved past their own number. Progress is published through setPhase().
 */
#include "control/api/StreamDeckLink.h"

#include "control/api/ControlServer.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/LogLine.h"
#include "support/SettingsKeys.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>
#include <QUrlQuery>
#include <QVariantMap>

namespace pellavo {

namespace {

// The manifest is looked at 181 times, at counts 0 to 180. With pauses of 1000 ms the last look is
// at 180 s and the failure is set at 181 s.
constexpr int kInstallChecks = 181;
// Counts pauses, not looks: 30 pauses of 100 ms give the server about 3 s.
constexpr int kListenChecks = 30;
constexpr int kClientChecks = 100;

// The desktop portal opens the link inside the session bus; the key never
// appears in a process list. Without a portal the link is not opened.
void openOverPortal(const QUrl& url) {
  if (url.isLocalFile()) {
    QDesktopServices::openUrl(url);
    return;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
      QStringLiteral("org.freedesktop.portal.OpenURI"), QStringLiteral("OpenURI"));
  call << QString() << url.toString(QUrl::FullyEncoded) << QVariantMap{};
  // Blocks the calling thread for up to 5 s. A reply only says that the portal took the request,
  // not that a program opened the link.
  const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
  if (reply.type() != QDBusMessage::ReplyMessage) logLine("[streamdeck] bağlantı bilgisi açılamadı: masaüstü kapısı yanıt vermedi");
}

}  // namespace

StreamDeckLink::StreamDeckLink(ControlServer& server, Defaults& defaults, QObject* parent)
    : QObject(parent), server_(server), defaults_(&defaults) {
  open = openOverPortal;
  packagePath = [] { return std::optional<QString>(); };  // the package is not shipped on this system
}

std::optional<QUrl> StreamDeckLink::downloadPage() const {
  const QUrl configured(readSetting(*defaults_, keys::streamDeckDownloadPage));
  // The host is tested as well because "https:page" has the right scheme but names no place to go.
  if (configured.scheme() == QLatin1String("https") && !configured.host().isEmpty()) return configured;
  return std::nullopt;
}

void StreamDeckLink::setPhase(const Phase& p) {
  if (phase_ == p) return;
  phase_ = p;
  emit phaseChanged();
}

bool StreamDeckLink::appInstalled() const {
  if (labApp) return *labApp;
  QProcess query;
  query.start(QStringLiteral("xdg-mime"),
              {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/streamdeck")});
  // Also false at once when xdg-mime cannot be started. After a kill the second wait reaps the
  // child, so query is not destroyed while it still runs.
  if (!query.waitForFinished(2000)) {
    query.kill();
    query.waitForFinished(500);
    return false;
  }
  return query.exitCode() == 0 && !query.readAllStandardOutput().trimmed().isEmpty();
}

QString StreamDeckLink::pluginId() const {
  return readSetting(*defaults_, keys::streamDeckPluginId);
}

QString StreamDeckLink::manifestPath() const {
  const QString folder = findSetting(*defaults_, keys::streamDeckPluginsFolder)
                             .value_or(QDir::homePath() + QStringLiteral("/.config/streamdeck/Plugins"));
  return folder + QLatin1Char('/') + pluginId() + QStringLiteral(".sdPlugin/manifest.json");
}

std::optional<QString> StreamDeckLink::installedPluginVersion() const {
  if (labPlugin) return labPlugin->isEmpty() ? std::nullopt : labPlugin;
  QFile file(manifestPath());
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
  const QJsonValue v = doc.object().value(QLatin1String("Version"));
  // A broken document gives an empty object above, so this test is still in time. A manifest
  // without a text Version counts as not installed.
  if (!doc.isObject() || !v.isString()) return std::nullopt;
  return v.toString();
}

bool StreamDeckLink::isOlder(const QString& a, const QString& b) {
  const QStringList x = a.split(QLatin1Char('.'), Qt::SkipEmptyParts);
  const QStringList y = b.split(QLatin1Char('.'), Qt::SkipEmptyParts);
  for (qsizetype i = 0; i < std::max(x.size(), y.size()); ++i) {
    const qint64 p = i < x.size() ? x[i].toLongLong() : 0;  // not a number: 0
    const qint64 q = i < y.size() ? y[i].toLongLong() : 0;
    if (p != q) return p < q;
  }
  return false;
}

void StreamDeckLink::install() {
  const int run = ++run_;
  if (!server_.enabled()) server_.setEnabled(true);
  const auto current = installedPluginVersion();
  if (current && !isOlder(*current, QString::fromLatin1(kPluginVersion))) return connectPlugin(run);
  const auto package = packagePath ? packagePath() : std::nullopt;
  if (!package) return setPhase({Phase::Kind::failed, localized("Eklenti dosyası uygulamada bulunamadı.")});
  setPhase({Phase::Kind::installing, {}});
  logLine(QStringLiteral("[streamdeck] eklenti kuruluyor: ") + QString::fromLatin1(kPluginVersion));
  if (open) open(QUrl::fromLocalFile(*package));
  pollInstall(run, 0);
}

void StreamDeckLink::pollInstall(int run, int count) {
  const auto v = installedPluginVersion();
  if (v && !isOlder(*v, QString::fromLatin1(kPluginVersion))) {
    QTimer::singleShot(settleMs, this, [this, run] { connectPlugin(run); });
    return;
  }
  QTimer::singleShot(installPollMs, this, [this, run, count] {
    if (run != run_) return;
    if (count + 1 >= kInstallChecks)
      return setPhase({Phase::Kind::failed, localized("Stream Deck'te kurulum onaylanmadı.")});
    pollInstall(run, count + 1);
  });
}

void StreamDeckLink::reconnect() {
  // Leaves the phase and run_ untouched, so a run in progress goes on. Unlike install(), what
  // follows does not switch the server on, and a server that stays off ends in failed.
  if (!installedPluginVersion() || !appInstalled()) return;
  connectPlugin(++run_);
}

void StreamDeckLink::connectPlugin(int run) { waitListening(run, 0); }

// This wait does not look at cancellation.
void StreamDeckLink::waitListening(int run, int pauses) {
  if (!server_.listening() && pauses < kListenChecks) {
    QTimer::singleShot(listenPollMs, this, [this, run, pauses] { waitListening(run, pauses + 1); });
    return;
  }
  // Reached when the server listens or the pauses are used up. A link without a token could not
  // pass the hello, so an empty token fails too.
  if (!server_.listening() || server_.token().isEmpty()) {
    setPhase({Phase::Kind::failed, server_.error().value_or(localized("Kumanda API'si başlatılamadı."))});
    return;
  }
  setPhase({Phase::Kind::connecting, {}});
  sendConnectInfo();
  waitForClient(run, 0);
}

void StreamDeckLink::waitForClient(int run, int count) {
  if (server_.clients().contains(QString::fromLatin1(kClientName))) {
    setPhase({Phase::Kind::connected, {}});
    logLine("[streamdeck] bağlandı");
    return;
  }
  QTimer::singleShot(clientPollMs, this, [this, run, count] {
    if (run != run_) return;
    if (count + 1 >= kClientChecks)
      return setPhase({Phase::Kind::failed, localized("Stream Deck bağlanmadı. Stream Deck uygulaması açık mı?")});
    waitForClient(run, count + 1);
  });
}

// Port and token are read at the moment of sending, so a changed port or a renewed token is what
// goes out. An id that spoils the URL sends nothing, and waitForClient() then runs to its limit.
void StreamDeckLink::sendConnectInfo() {
  QUrl url;
  url.setScheme(QStringLiteral("streamdeck"));
  url.setHost(QStringLiteral("plugins"));
  url.setPath(QStringLiteral("/message/") + pluginId() + QStringLiteral("/connect"));
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("port"), QString::number(server_.port()));
  query.addQueryItem(QStringLiteral("token"), server_.token());
  query.addQueryItem(QStringLiteral("streamdeck"), QStringLiteral("hidden"));
  url.setQuery(query);
  if (!url.isValid()) return;
  if (open) open(url);
  // The link carries the key: only the port is logged.
  logLine(QStringLiteral("[streamdeck] bağlantı bilgisi gönderildi (kapı %1)").arg(server_.port()));
}

}  // namespace pellavo
