#pragma once
// The page host: an off-the-record web engine profile that serves the page
// folder under "kit://lab/" and nothing else (no network, no other files,
// no redirects), and pages that hand the page's messages on. The engine is
// set up before the application object exists (prepareWebEngine).

#include "diagnostics/labs/weblab/PageMessages.h"

#include <QJsonValue>
#include <QString>
#include <QWebEnginePage>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlSchemeHandler>

#include <functional>

class QWebEngineProfile;
class QWebEngineView;
class QWidget;

namespace pellavo::WebLayerLab {

// Registers the "kit" scheme and sets the engine's process flags: software
// drawing when the machine has no graphics device, no sandbox when running
// as root, and, for the child that measures with occlusion handling off,
// the flags that keep hidden pages drawing. Once, before the application.
void prepareWebEngine(bool occlusionOff);

// Serves the files of `root` (PageFiles.h); a name it refuses fails like a
// missing file. Never redirects.
class Files final : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
 public:
  Files(QString root, QObject* parent);
  void requestStarted(QWebEngineUrlRequestJob* job) override;
  const QString root;
};

// Lets through only what the page may reach (pageMayRequest).
class Gate final : public QWebEngineUrlRequestInterceptor {
  Q_OBJECT
 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
  void interceptRequest(QWebEngineUrlRequestInfo& info) override;
};

// A page whose console lines behind the host's prefix are messages; it
// stays on the page folder's own addresses.
class LabPage final : public QWebEnginePage {
  Q_OBJECT
 public:
  using Deliver = std::function<void(const PageMessage&)>;
  LabPage(QWebEngineProfile* profile, QString prefix, Deliver deliver, QObject* parent);

 protected:
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                const QString& source) override;
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

 private:
  QString prefix_;
  Deliver deliver_;
};

class PageHost final : public QObject {
  Q_OBJECT
 public:
  explicit PageHost(const QString& root, QObject* parent = nullptr);
  ~PageHost() override;

  // A 1920×1080 view with a transparent ground that loads
  // "kit://lab/index.html" and hands the bodies of the page's "lab"
  // messages to `onLab`. It goes inside `window` when one is given. The
  // caller deletes it before the host.
  QWebEngineView* makeView(std::function<void(const QJsonValue&)> onLab, QWidget* window = nullptr);

 private:
  QWebEngineProfile* profile_;
  QString prefix_;
};

}  // namespace pellavo::WebLayerLab
