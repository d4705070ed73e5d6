/*
 * Hands an address to the desktop's browser once its scheme and host pass a check. openInBrowser
 * asks browserMayOpen first, and a refused address goes no further than the log. An accepted one
 * goes to the installed function if there is one, otherwise to xdg-open.
 */
#include "platforms/account/BrowserOpener.h"

#include "support/LogLine.h"

#include <QProcess>

namespace pellavo {

namespace {

// Process-wide: the library's stand-in for the desktop's browser, which only tests put in; empty: xdg-open.
std::function<bool(const QUrl&)>& installed() {
  static std::function<bool(const QUrl&)> opener;
  return opener;
}

bool startXdgOpen(const QUrl& url) {
  // True means that xdg-open started, not that a page was shown.
  return QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
}

}  // namespace

bool browserMayOpen(const QUrl& url, LoopbackHttp loopback) {
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("https")) return true;
  const QString host = url.host().toLower();
  return loopback == LoopbackHttp::allow && scheme == QLatin1String("http") &&
         (host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost"));
}

bool openInBrowser(const QUrl& url, LoopbackHttp loopback) {
  if (!browserMayOpen(url, loopback)) {
    // Only scheme and host are logged, because the query can carry values that belong to a
    // sign-in.
    logLine(QStringLiteral("[hesap] güvenli olmayan adres tarayıcıda açılmadı: ") + url.scheme() + QStringLiteral("://") +
            url.host());
    return false;
  }
  if (const auto& opener = installed()) return opener(url);
  return startXdgOpen(url);
}

void installBrowserOpener(std::function<bool(const QUrl&)> opener) { installed() = std::move(opener); }

}  // namespace pellavo
