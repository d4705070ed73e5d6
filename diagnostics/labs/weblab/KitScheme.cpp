/*
 * Prepares the web engine's process settings and hosts pages served from a local folder under a
 * private scheme. prepareWebEngine has to run first, because the scheme and the flags are fixed
 * once the engine starts. A PageHost then owns one profile with the file handler, the request
 * filter and the bridge script, and its views share that profile and one message prefix. A page's
 * message travels from the bridge script through the console to LabPage, which decodes it and
 * passes it to the callback given to makeView.
 */
#include "diagnostics/labs/weblab/KitScheme.h"

#include "diagnostics/labs/weblab/PageFiles.h"

#include <QBoxLayout>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineView>
#include <QWidget>

#include <unistd.h>

namespace pellavo::WebLayerLab {

void prepareWebEngine(bool occlusionOff) {
  QWebEngineUrlScheme scheme(kScheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  // Secure, and open to the page's own requests (fetch needs that).
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(scheme);
  // Starts from the flags already in the environment, so switches set by the user survive. Each
  // addition brings its own leading space, and trimmed() drops it when the variable was empty.
  QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  // Device nodes are listed only with QDir::System; without that filter the list would be empty
  // and the GPU switched off on every machine.
  const bool graphicsDevice =
      !QDir(QStringLiteral("/dev/dri")).entryList({QStringLiteral("renderD*"), QStringLiteral("card*")}, QDir::System).isEmpty();
  if (!graphicsDevice) flags += " --disable-gpu";
  // Chromium's flags hold for its whole process, hence the child of its own.
  if (occlusionOff) flags += " --disable-backgrounding-occluded-windows --disable-renderer-backgrounding";
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
  // Chromium refuses to start its sandbox as root.
  if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  // The engine's start-up table is noise beside the report.
  QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false\nqt.webenginecontext.debug=false"));
}

Files::Files(QString folder, QObject* parent) : QWebEngineUrlSchemeHandler(parent), root(std::move(folder)) {}

void Files::requestStarted(QWebEngineUrlRequestJob* job) {
  const QUrl url = job->requestUrl();
  // Decoded in full, so that pageFile checks the name in plain form: "%2e%2e" arrives there as
  // "..".
  const auto path = url.scheme() == QLatin1String(kScheme) ? pageFile(root, url.path(QUrl::FullyDecoded)) : std::nullopt;
  QFile file(path.value_or(QString()));
  if (!path || !file.open(QIODevice::ReadOnly)) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  // The job is the buffer's parent, which keeps the data alive while the engine reads it and frees
  // it with the request.
  auto* body = new QBuffer(job);
  body->setData(file.readAll());
  body->open(QIODevice::ReadOnly);
  job->reply(pageContentType(*path), body);
}

void Gate::interceptRequest(QWebEngineUrlRequestInfo& info) {
  if (!pageMayRequest(info.requestUrl())) info.block(true);
}

LabPage::LabPage(QWebEngineProfile* profile, QString prefix, Deliver deliver, QObject* parent)
    : QWebEnginePage(profile, parent), prefix_(std::move(prefix)), deliver_(std::move(deliver)) {}

void LabPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int, const QString&) {
  // Other console text yields no message and ends here, since the base class is not called.
  if (auto m = readConsoleMessage(prefix_, message)) deliver_(*m);
}

// Narrower than the Gate: data and blob addresses may be fetched as resources, but the page cannot
// navigate to them.
bool LabPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool) {
  return url.scheme() == QLatin1String(kScheme) || url.scheme() == QLatin1String("about");
}

// A profile made without a storage name is off the record, so cookies and cache do not carry over
// from one run to the next.
PageHost::PageHost(const QString& root, QObject* parent)
    : QObject(parent), profile_(new QWebEngineProfile(this)), prefix_(newMessagePrefix()) {
  profile_->installUrlSchemeHandler(kScheme, new Files(root, this));
  profile_->setUrlRequestInterceptor(new Gate(this));
  QWebEngineSettings* settings = profile_->settings();
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
  QWebEngineScript bridge;
  bridge.setName(QStringLiteral("pellavo-lab-bridge"));
  // Runs ahead of the page's own scripts, so the handlers exist before any of them can post.
  bridge.setInjectionPoint(QWebEngineScript::DocumentCreation);
  // Page code shares this world; in an isolated one it would not see the window.webkit object the
  // script defines.
  bridge.setWorldId(QWebEngineScript::MainWorld);
  bridge.setRunsOnSubFrames(false);
  bridge.setSourceCode(bridgeScript(prefix_));
  profile_->scripts()->insert(bridge);
}

PageHost::~PageHost() = default;

QWebEngineView* PageHost::makeView(std::function<void(const QJsonValue&)> onLab, QWidget* window) {
  auto* view = new QWebEngineView(window);
  // The page belongs to the view and goes with it, but it uses the host's profile, which must
  // outlive it. That is why the view has to be deleted before the host.
  auto* page = new LabPage(profile_, prefix_,
                           [onLab = std::move(onLab)](const PageMessage& m) {
                             if (m.handler == QLatin1String("lab")) onLab(m.body);
                           },
                           view);
  // Where the page leaves its ground transparent, so is the picture (and a
  // snapshot of the view).
  page->setBackgroundColor(Qt::transparent);
  view->setAttribute(Qt::WA_TranslucentBackground);
  view->setPage(page);
  // This size holds for a view without a window; inside one, the layout sets the size.
  view->resize(1920, 1080);
  if (window) {
    auto* column = new QVBoxLayout(window);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(view);
  }
  view->load(QUrl(QStringLiteral("kit://lab/index.html")));
  return view;
}

}  // namespace pellavo::WebLayerLab
