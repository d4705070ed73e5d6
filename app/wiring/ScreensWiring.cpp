#include "app/wiring/ScreensWiring.h"
#include "app/wiring/UnderLock.h"

#include "app/engine/StudioModels.h"
#include "app/settings/SettingsServices.h"
#include "sources/screen/cards/ScreenCards.h"
#include "sources/screen/capture/ScreenSources.h"
#include "sources/screen/capture/PortalScreenCapture.h"
#include "sources/screen/capture/ScreenStreams.h"
#include "sources/screen/capture/X11ScreenCapture.h"
#include "sources/screen/guard/SecretGuard.h"
#include "sources/screen/picker/ScreenPickerView.h"
#include "engine/sceneedits/EditorServices.h"
#include "studio/sceneeditor/EditorViews.h"
#include "engine/frames/FrameStore.h"
#include "support/Defaults.h"
#include "support/LogLine.h"
#include "support/Paths.h"

#include <QDir>
#include <QGuiApplication>
#include <QVBoxLayout>

#include <map>
#include <memory>
#include <mutex>

namespace pellavo {

namespace {

struct Screens {
  std::shared_ptr<screen::ScreenCapture> capture;
  std::shared_ptr<screen::PortalScreenCapture> portal;  // Wayland: the desktop chooses
  std::unique_ptr<screen::ScreenSources> sources;
  std::unique_ptr<screen::ScreenStreams> streams;
  // Picked in the picker, not yet added by the editor: the whole source.
  std::map<QString, screen::ScreenSource> picked;
  // The models whose guard every capture passes and the cards show (null before wireScreens).
  StudioModels* models = nullptr;
};

Screens& screens() {
  static Screens s;
  return s;
}

bool guardOn(SecretGuard& guard) { return underLock(guard.lock, [&guard] { return guard.on; }); }

// The editor hands back what the picker picked; a source it made itself (a
// template's screen) is a whole display. Either joins the shared model and
// starts capturing at once.
class EditorScreens final : public ScreenSources {
 public:
  void add(const ScreenSource& source) override {
    if (!screens().sources) return;
    screen::ScreenSource s;
    if (auto it = screens().picked.find(source.id); it != screens().picked.end()) {
      s = it->second;
      screens().picked.erase(it);
    } else {
      s.id = source.id;
      s.name = source.name;
      s.kind = screen::ScreenSource::Kind::display;
      s.contentSize = source.contentSize;
      s.displaySize = source.displaySize;
    }
    screens().sources->add(s);
  }

  std::vector<ScreenSource> sources() const override {
    std::vector<ScreenSource> out;
    if (!screens().sources) return out;
    for (const screen::ScreenSource& s : screens().sources->sources())
      out.push_back(ScreenSource{s.id, s.name, s.contentSize, s.displaySize});
    return out;
  }
};

// The picker sheet and a screen layer's cards, over the same shared model.
class EditorScreenViews final : public ScreenViews {
 public:
  void pick(QWidget* parent, std::function<void(const ScreenSource&)> onPick) override {
    auto* sheet = new screen::ScreenPickerView(
        screenPickerServices(),
        [onPick](const screen::ScreenSource& picked) {
          screens().picked[picked.id] = picked;
          if (onPick) onPick(ScreenSource{picked.id, picked.name, picked.contentSize, picked.displaySize});
        },
        parent);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    if (screens().sources)
      QObject::connect(screens().sources.get(), &screen::ScreenSources::includeSelfChanged, sheet,
                       &screen::ScreenPickerView::refreshLists);
    sheet->open();
  }

  QWidget* cards(const QString& sourceID, QWidget* parent) override {
    if (!screens().sources) return nullptr;
    auto* holder = new QWidget(parent);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new screen::SelfShareCard(sourceID, *screens().sources, holder));
    column->addWidget(new screen::SecretGuardCard(screens().models->guard(), holder));
    return holder;
  }
};

class StudioScreenShare final : public ScreenShareServices {
 public:
  StudioScreenShare() : ScreenShareServices(Defaults::shared()) {}
  bool available() const override { return screens().sources != nullptr; }
  bool includeSelf() const override {
    return screens().sources ? screens().sources->includeSelf() : ScreenShareServices::includeSelf();
  }
  void setIncludeSelf(bool value) override {
    if (screens().sources) screens().sources->setIncludeSelf(value);
  }
};

}  // namespace

void wireScreens(StudioModels& models, SettingsServices& settings) {
  Screens& s = screens();
  s.models = &models;
  std::shared_ptr<screen::ScreenCapture> capture;
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    auto x11 = std::make_shared<screen::X11ScreenCapture>();
    if (x11->connected()) capture = x11;
    else logLine(QStringLiteral("[ekran] başlatılamadı: ") + x11->lastError());
  } else {
    logLine(QStringLiteral("[ekran] pencere listesi bu oturumda yok"));
    if (QGuiApplication::platformName() == QLatin1String("wayland")) {
      s.portal = std::make_shared<screen::PortalScreenCapture>();
      // Each restore token is good once: the new one replaces it in the file.
      s.portal->onToken = [](const QString& id, const QString& token) {
        if (screens().sources) screens().sources->setPortalToken(id, token);
      };
      capture = s.portal;
    }
  }

  screen::ScreenSources::Services model;
  model.defaults = &Defaults::shared();
  model.filePath = QDir(Paths::supportDir()).filePath(QStringLiteral("screens.json"));
  model.guardOn = [&models] { return guardOn(models.guard()); };
  model.warmUpGuard = [&models] { models.guard().warmUp(); };
  model.start = [](const screen::ScreenSource& source) {
    if (screens().streams) screens().streams->start(source);
  };
  model.includeSelfChanged = [] {
    if (screens().streams) screens().streams->restartForIncludeSelf();
  };
  s.capture = capture;
  s.sources = std::make_unique<screen::ScreenSources>(std::move(model));

  screen::ScreenStreams::Services services;
  services.capture = capture;
  services.sources = s.sources.get();
  services.attach = [&models](const QString& id, std::optional<uint32_t> display, std::optional<uint32_t> window) {
    models.guard().attach(id, GuardContext{display, window});
  };
  // Every picture passes the guard, which stores it, masked where needed.
  services.submit = [&models](const QString& id, PixelBufferRef frame) { models.guard().submit(id, std::move(frame)); };
  services.touch = [](const QString& id) { FrameStore::shared().touch(id); };
  s.streams = std::make_unique<screen::ScreenStreams>(std::move(services));

  // Captures end before the guard and the frame store they feed are gone.
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
    screens().streams.reset();
    // The desktop's casts end while the bus is still there.
    screens().portal.reset();
    screens().capture.reset();
  });
  settings.screenShare = std::make_shared<StudioScreenShare>();
}

screen::ScreenPickerView::Services screenPickerServices() {
  screen::ScreenPickerView::Services services;
  services.capture = screens().capture;
  services.includeSelf = [] { return screens().sources && screens().sources->includeSelf(); };
  if (std::shared_ptr<screen::PortalScreenCapture> portal = screens().portal)
    services.choose = [portal](screen::ScreenPickerView::Services::Chosen done) { portal->choose(std::move(done)); };
  return services;
}

const screen::ScreenSources* studioScreenSources() { return screens().sources.get(); }
const screen::ScreenStreams* studioScreenStreams() { return screens().streams.get(); }

std::shared_ptr<ScreenSources> editorScreenSources() { return std::make_shared<EditorScreens>(); }

std::shared_ptr<ScreenViews> editorScreenViews() { return std::make_shared<EditorScreenViews>(); }

void syncScreenStreams(const QSet<QString>& ids) {
  if (screens().streams) screens().streams->sync(ids);
}

std::optional<QString> firstScreenSourceID() {
  if (!screens().sources || screens().sources->sources().empty()) return std::nullopt;
  return screens().sources->sources().front().id;
}

}  // namespace pellavo
