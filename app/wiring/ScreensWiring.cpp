/*
 * Builds the studio's screen capture around one StudioScreens object. wireScreens picks a back-end
 * by Qt's platform name, makes the source model and then the streams that run its captures; the
 * two reach each other through callbacks that look the other up at call time. The editor and
 * settings adapters keep only a reference to that StudioScreens, so it must outlive them. A pick
 * goes from the picker sheet into the `picked` map, and from there EditorScreens::add moves the
 * full source into the shared model.
 */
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

// The flag is read under the guard's own lock and handed out as a plain value, so it may already
// have changed when the caller acts on it.
bool guardOn(SecretGuard& guard) { return underLock(guard.lock, [&guard] { return guard.on; }); }

// The editor hands back what the picker picked; a source it made itself (a
// template's screen) is a whole display. Either joins the shared model and
// starts capturing at once.
class EditorScreens final : public ScreenSources {
 public:
  explicit EditorScreens(StudioScreens& screens) : screens_(screens) {}
  void add(const ScreenSource& source) override {
    if (!screens_.sources) return;
    screen::ScreenSource s;
    // The editor's source has only an id, a name and two sizes, so the full one is fetched by id
    // from what pick() stored. The entry serves once: a second add of the same id without a new
    // pick falls to the branch below and becomes a display.
    if (auto it = screens_.picked.find(source.id); it != screens_.picked.end()) {
      s = it->second;
      screens_.picked.erase(it);
    } else {
      s.id = source.id;
      s.name = source.name;
      s.kind = screen::ScreenSource::Kind::display;
      s.contentSize = source.contentSize;
      s.displaySize = source.displaySize;
    }
    screens_.sources->add(s);
  }

  std::vector<ScreenSource> sources() const override {
    std::vector<ScreenSource> out;
    if (!screens_.sources) return out;
    // The editor gets four fields of each source; the kind stays in the shared model.
    for (const screen::ScreenSource& s : screens_.sources->sources())
      out.push_back(ScreenSource{s.id, s.name, s.contentSize, s.displaySize});
    return out;
  }

 private:
  StudioScreens& screens_;
};

// The picker sheet and a screen layer's cards, over the same shared model.
class EditorScreenViews final : public ScreenViews {
 public:
  explicit EditorScreenViews(StudioScreens& screens) : screens_(screens) {}
  void pick(QWidget* parent, std::function<void(const ScreenSource&)> onPick) override {
    auto* sheet = new screen::ScreenPickerView(
        screenPickerServices(screens_),
        [onPick, &screens = screens_](const screen::ScreenSource& picked) {
          // Stored before onPick runs, so that an add() made from inside the callback already
          // finds the full source. Picking the same id again replaces the entry.
          screens.picked[picked.id] = picked;
          if (onPick) onPick(ScreenSource{picked.id, picked.name, picked.contentSize, picked.displaySize});
        },
        parent);
    // open() does not wait for the choice, so the sheet outlives this call and frees itself when
    // closed. For the same reason its callback holds a copy of onPick.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    if (screens_.sources)
      QObject::connect(screens_.sources.get(), &screen::ScreenSources::includeSelfChanged, sheet,
                       &screen::ScreenPickerView::refreshLists);
    sheet->open();
  }

  QWidget* cards(const QString& sourceID, QWidget* parent) override {
    // wireScreens sets `models` before it makes the sources, so this check also covers the use of
    // the models' guard below.
    if (!screens_.sources) return nullptr;
    auto* holder = new QWidget(parent);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new screen::SelfShareCard(sourceID, *screens_.sources, holder));
    column->addWidget(new screen::SecretGuardCard(screens_.models->guard(), holder));
    return holder;
  }

 private:
  StudioScreens& screens_;
};

class StudioScreenShare final : public ScreenShareServices {
 public:
  // The base class needs the models' defaults, so wireScreens must have set `screens.models`
  // before one of these is made.
  explicit StudioScreenShare(StudioScreens& screens) : ScreenShareServices(screens.models->defaults), screens_(screens) {}
  bool available() const override { return screens_.sources != nullptr; }
  bool includeSelf() const override {
    // Without a source model the base class answers, while setIncludeSelf then changes nothing.
    return screens_.sources ? screens_.sources->includeSelf() : ScreenShareServices::includeSelf();
  }
  void setIncludeSelf(bool value) override {
    if (screens_.sources) screens_.sources->setIncludeSelf(value);
  }

 private:
  StudioScreens& screens_;
};

}  // namespace

// Defined here because the header only forward-declares ScreenStreams, and the unique_ptr needs
// the whole type to delete it.
StudioScreens::StudioScreens() = default;
StudioScreens::~StudioScreens() = default;

void wireScreens(StudioModels& models, StudioScreens& s, SettingsServices& settings) {
  s.models = &models;
  // Stays null when the X11 connection fails or the platform is neither "xcb" nor "wayland"; the
  // sources and streams are made all the same.
  std::shared_ptr<screen::ScreenCapture> capture;
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    auto x11 = std::make_shared<screen::X11ScreenCapture>();
    if (x11->connected()) capture = x11;
    else logLine(QStringLiteral("[ekran] başlatılamadı: ") + x11->lastError());
  } else {
    logLine(QStringLiteral("[ekran] pencere listesi bu oturumda yok"));
    if (QGuiApplication::platformName() == QLatin1String("wayland")) {
      // Kept under its own type as well as in `capture`, since onToken and choose() are reached
      // through the portal type.
      s.portal = std::make_shared<screen::PortalScreenCapture>();
      // Each restore token is good once: the new one replaces it in the file.
      s.portal->onToken = [&s](const QString& id, const QString& token) {
        // The portal is made before the sources, hence the check.
        if (s.sources) s.sources->setPortalToken(id, token);
      };
      capture = s.portal;
    }
  }

  screen::ScreenSources::Services model;
  model.defaults = &models.defaults;
  model.filePath = QDir(Paths::supportDir()).filePath(QStringLiteral("screens.json"));
  model.guardOn = [&models] { return guardOn(models.guard()); };
  model.warmUpGuard = [&models] { models.guard().warmUp(); };
  // The streams are made after the sources, so a start requested while the sources are being
  // constructed does nothing.
  model.start = [&s](const screen::ScreenSource& source) {
    if (s.streams) s.streams->start(source);
  };
  model.includeSelfChanged = [&s] {
    if (s.streams) s.streams->restartForIncludeSelf();
  };
  s.capture = capture;
  s.sources = std::make_unique<screen::ScreenSources>(std::move(model));

  screen::ScreenStreams::Services services;
  services.capture = capture;
  // A bare pointer: the sources must outlive the streams. StudioScreens declares `streams` after
  // `sources`, so they are destroyed in the right order.
  services.sources = s.sources.get();
  services.attach = [&models](const QString& id, std::optional<uint32_t> display, std::optional<uint32_t> window) {
    models.guard().attach(id, GuardContext{display, window});
  };
  // Every picture passes the guard, which stores it, masked where needed.
  services.submit = [&models](const QString& id, PixelBufferRef frame) { models.guard().submit(id, std::move(frame)); };
  services.touch = [&frames = models.frames](const QString& id) { frames.touch(id); };
  s.streams = std::make_unique<screen::ScreenStreams>(std::move(services));

  // Captures end before the guard and the frame store they feed are gone.
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, &s.context, [&s] {
    // The streams go first because their services hold a share of the back-end. From here on the
    // source model's callbacks find no streams and do nothing.
    s.streams.reset();
    // The desktop's casts end while the bus is still there.
    s.portal.reset();
    // Under Wayland this is the same object as the portal, so resetting `portal` alone would not
    // release it.
    s.capture.reset();
  });
  settings.screenShare = std::make_shared<StudioScreenShare>(s);
}

// The self-share answer is looked up in `screens` on each call, so `screens` must outlive the
// picker. `choose` holds its own share of the portal and stays empty when there is none.
screen::ScreenPickerView::Services screenPickerServices(const StudioScreens& screens) {
  screen::ScreenPickerView::Services services;
  services.capture = screens.capture;
  services.includeSelf = [&screens] { return screens.sources && screens.sources->includeSelf(); };
  if (std::shared_ptr<screen::PortalScreenCapture> portal = screens.portal)
    services.choose = [portal](screen::ScreenPickerView::Services::Chosen done) { portal->choose(std::move(done)); };
  return services;
}

std::shared_ptr<ScreenSources> editorScreenSources(StudioScreens& screens) {
  return std::make_shared<EditorScreens>(screens);
}

std::shared_ptr<ScreenViews> editorScreenViews(StudioScreens& screens) {
  return std::make_shared<EditorScreenViews>(screens);
}

// Does nothing before wireScreens has made the streams and after the quit has dropped them.
void syncScreenStreams(StudioScreens& screens, const QSet<QString>& ids) {
  if (screens.streams) screens.streams->sync(ids);
}

// Takes the front of the model's list: with "a" and "b" in that order it gives "a". A missing
// model and an empty list both give none.
std::optional<QString> firstScreenSourceID(const StudioScreens& screens) {
  if (!screens.sources || screens.sources->sources().empty()) return std::nullopt;
  return screens.sources->sources().front().id;
}

}  // namespace pellavo
