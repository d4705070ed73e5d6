/*
 * Joins screen capture to the rest of the studio. One process-wide pair, the source model and its
 * streams, sits behind a static accessor, and the hooks reach it through that accessor when they
 * run. A picked display enters the model, the model's start hook opens a stream, and the stream's
 * frames go to the guard. Until installScreenCapture has run, and for the streams again after
 * quitting begins, these entry points find null and do nothing or fall back.
 */
#include "app/StudioScreens.h"

#include "app/settings/SettingsNeighbours.h"
#include "sources/screen/capture/ScreenSources.h"
#include "sources/screen/capture/ScreenStreams.h"
#include "sources/screen/capture/X11ScreenCapture.h"
#include "sources/screen/guard/SecretGuard.h"
#include "studio/editor/EditorServices.h"
#include "studio/frames/FrameStore.h"
#include "support/Defaults.h"
#include "support/LogLine.h"
#include "support/Paths.h"

#include <QDir>
#include <QGuiApplication>

#include <memory>
#include <mutex>

namespace pellavo {

namespace {

// Member order matters: the streams hold a raw pointer to the sources, and members are destroyed
// in reverse order, so the streams go first.
struct Screens {
  std::unique_ptr<screen::ScreenSources> sources;
  std::unique_ptr<screen::ScreenStreams> streams;
};

Screens& screens() {
  static Screens s;
  return s;
}

// Reads the flag under the guard's own lock, which is released on return; the answer is a
// snapshot.
bool guardOn() {
  SecretGuard& guard = SecretGuard::shared();
  std::lock_guard hold(guard.lock);
  return guard.on;
}

// The editor's sources are whole displays (its templates and pick results
// name no window); they join the shared model and start capturing at once.
class EditorScreens final : public ScreenSources {
 public:
  void add(const ScreenSource& picked) override {
    if (!screens().sources) return;
    screen::ScreenSource s;
    // The id is carried over unchanged, so the editor and the shared model name the display alike.
    s.id = picked.id;
    s.name = picked.name;
    s.kind = screen::ScreenSource::Kind::display;
    s.contentSize = picked.contentSize;
    s.displaySize = picked.displaySize;
    screens().sources->add(s);
  }
};

class StudioScreenShare final : public ScreenShareLink {
 public:
  StudioScreenShare() : ScreenShareLink(Defaults::shared()) {}
  bool available() const override { return screens().sources != nullptr; }
  bool includeSelf() const override {
    // Without a model the base class answers, from the defaults it was built on.
    return screens().sources ? screens().sources->includeSelf() : ScreenShareLink::includeSelf();
  }
  void setIncludeSelf(bool value) override {
    if (screens().sources) screens().sources->setIncludeSelf(value);
  }
};

}  // namespace

void installScreenCapture() {
  Screens& s = screens();
  // Stays null on a platform other than xcb, or when the X11 connection fails. The streams are
  // still built below and receive the null capture.
  std::shared_ptr<screen::ScreenCapture> capture;
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    auto x11 = std::make_shared<screen::X11ScreenCapture>();
    if (x11->connected()) capture = x11;
  } else {
    logLine(QStringLiteral("[ekran] pencere listesi bu oturumda yok"));
  }

  screen::ScreenSources::Services model;
  model.defaults = &Defaults::shared();
  model.filePath = QDir(Paths::supportDir()).filePath(QStringLiteral("screens.json"));
  model.guardOn = guardOn;
  model.warmUpGuard = [] { SecretGuard::shared().warmUp(); };
  model.start = [](const screen::ScreenSource& source) {
    // Looked up at call time because the model is built before the streams; the check also covers
    // calls after they are reset at quit.
    if (screens().streams) screens().streams->start(source);
  };
  model.includeSelfChanged = [] {
    if (screens().streams) screens().streams->restartForIncludeSelf();
  };
  s.sources = std::make_unique<screen::ScreenSources>(std::move(model));

  screen::ScreenStreams::Services services;
  services.capture = capture;
  // A borrowed pointer, so the sources must be built before this line and outlive the streams.
  services.sources = s.sources.get();
  services.attach = [](const QString& id, std::optional<uint32_t> display, std::optional<uint32_t> window) {
    SecretGuard::shared().attach(id, GuardContext{display, window});
  };
  // Every picture passes the guard, which stores it, masked where needed.
  services.submit = [](const QString& id, PixelBufferRef frame) { SecretGuard::shared().submit(id, std::move(frame)); };
  services.touch = [](const QString& id) { FrameStore::shared().touch(id); };
  s.streams = std::make_unique<screen::ScreenStreams>(std::move(services));

  // Captures end before the guard and the frame store they feed are gone.
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
    screens().streams.reset();
  });
  EditorServices::shared().screens = std::make_shared<EditorScreens>();
  settingsNeighbours().screenShare = std::make_shared<StudioScreenShare>();
}

void syncScreenStreams(const QSet<QString>& ids) {
  // Harmless before installation and after quitting begins, when there are no streams to sync.
  if (screens().streams) screens().streams->sync(ids);
}

}  // namespace pellavo
