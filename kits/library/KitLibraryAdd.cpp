// Adding one package item to the studio: a frozen copy per item revision,
// then the item's library (or the scene list) reads it from that copy.

#include "kits/library/KitLibrary.h"
#include "kits/library/KitKind.h"
#include "kits/library/KitLibraryServices.h"
#include "kits/shader/KitShader.h"
#include "engine/switcher/Switcher.h"
#include "support/Localized.h"
#include "support/LogLine.h"

#include <cmath>

namespace pellavo {

namespace {

// Sends one listed package item down one of two paths, chosen by whether its type is a registered
// kind: installation through that kind's port, or a new scene in the switcher's list. Both paths
// read the item from the frozen copy for its revision, so later edits of the draft do not reach
// what was added. They return nothing on success and a text for the user on failure, and leave
// side results in `added`, `addedMoment` and `notice`. A scene add first goes back through `add`
// for the package's chat items that are not yet held.
const QStringList& streamEventNames() {
  static const QStringList names = {QStringLiteral("follow"), QStringLiteral("subscription"), QStringLiteral("gift"),
                                    QStringLiteral("member"), QStringLiteral("superchat"), QStringLiteral("tip")};
  return names;
}

// Falls back to every camera when none is live, so the list is empty only when there are no
// cameras. With A idle and B live it gives B; with both idle it gives A and B.
QStringList liveCameraIDs(const Switcher& switcher) {
  QStringList live, all;
  for (const CameraInfo& camera : switcher.cameraList().cameras()) {
    all << camera.id;
    if (camera.status.isLive()) live << camera.id;
  }
  return live.isEmpty() ? all : live;
}

}  // namespace

std::optional<QString> KitLibrary::add(const Scene& item, const Package& package, Switcher& switcher, bool temporary) {
  std::optional<QString> result = services.kinds.find(item.item.type) ? addToLibrary(item, package, temporary)
                                                         : addScene(item, package, switcher, temporary);
  // Once per add, success or not: the views that list kit items draw again.
  if (const auto& raise = services.raiseRevision) raise();
  return result;
}

// The type must be a registered kind, because the lookup is dereferenced unchecked; `add` makes
// sure of that before calling.
std::optional<QString> KitLibrary::addToLibrary(const Scene& item, const Package& package, bool temporary) {
  const QString& type = item.item.type;
  const KitKind& kind = *services.kinds.find(type);
  const Result<QString> copy = installedCopy(package.dir, item.revision);
  if (!copy) return kind.copyFailed();
  const auto* port = services.port(kind.id);
  if (!port || !port->install) return kind.unreadable();
  // The id is built from package id and item path alone, so another revision of the item gets the
  // same id. Version and revision travel in `origin` instead.
  KitLibraryEntry entry;
  entry.id = kitItemID(package.manifest.id, item.item.path);
  entry.origin = {package.manifest.id, package.manifest.version, item.item.path, item.revision};
  entry.folder = *copy;
  const auto installed = port->install(entry, !temporary);
  if (!installed) return kind.unreadable();
  if (type == QLatin1String("moment")) {
    notice = shaderNotice(installed->shader);
    addedMoment = installed->id;
    // A temporary add never claims stream events. Otherwise the moment's own events are narrowed
    // to the six known names, and only those the service reports as bound are logged.
    if (!temporary && services.assignFreeEvents) {
      QStringList events;
      for (const QString& name : installed->events)
        if (streamEventNames().contains(name)) events << name;
      const QStringList bound = services.assignFreeEvents(installed->id, events);
      if (!bound.isEmpty())
        logLine(QStringLiteral("[paket] ") + installed->title + QStringLiteral(" olaya bağlandı: ") +
                bound.join(QStringLiteral(", ")));
    }
  }
  logLine(QString::fromUtf8(kind.addedLine) + installed->title + QStringLiteral(" · ") + package.manifest.id +
          (temporary ? QStringLiteral(" (kaydedilmedi)") : QString()));
  return std::nullopt;
}

std::optional<QString> KitLibrary::addScene(const Scene& item, const Package& package, Switcher& switcher,
                                            bool temporary) {
  // The package's chat looks first: its scenes may show them.
  if (const auto* chats = services.port(QStringLiteral("chat")); chats && chats->entries) {
    for (const Scene& other : package.scenes) {
      if (other.item.type != QLatin1String("chat")) continue;
      const QString id = kitItemID(package.manifest.id, other.item.path);
      const auto entries = chats->entries();
      // Looks already held are left alone. The result of a missing one's add is dropped, so a chat
      // look that fails does not stop the scene.
      if (std::none_of(entries.begin(), entries.end(), [&](const KitLibraryEntry& e) { return e.id == id; }))
        (void)add(other, package, switcher, temporary);
    }
  }
  const Result<QString> copy = installedCopy(package.dir, item.revision);
  if (!copy) {
    logLine(QStringLiteral("[paket] sahne eklenemedi: ") +
            (copy.failure().detail.isEmpty() ? copy.failure().message : copy.failure().detail));
    return localized("Sahne eklenemedi.");
  }
  if (!services.readScene) {
    logLine(QStringLiteral("[paket] sahne eklenemedi: sahne okuyucusu yok"));
    return localized("Sahne eklenemedi.");
  }
  const std::optional<QString> screen = services.firstScreenSource ? services.firstScreenSource() : std::nullopt;
  Result<KitLibraryServices::SceneRead> read = services.readScene(*copy, item.item.path, liveCameraIDs(switcher), screen);
  if (!read) return read.failure().message;
  KitLibraryServices::SceneRead& result = *read;
  // The sources go in ahead of the scene, so the scene is not listed before the data it may show.
  if (services.addDataSource)
    for (const DataSource& source : result.sources) services.addDataSource(source);
  StudioScene scene = std::move(result.scene);
  if (scene.background.kind == Background::Kind::shader)
    notice = shaderNotice(scene.background.shaderPath ? KitShader::load(*scene.background.shaderPath) : nullptr);
  scene.origin = SceneOrigin{package.manifest.id, package.manifest.version, item.item.path, item.revision};
  // Copied now because the scene is moved into the list before the log line needs its name.
  const QString name = scene.name;
  // Marked before the scene is added, so whatever `addScene` does already finds the id among the
  // transient ones.
  if (temporary) switcher.sceneList().transient.insert(scene.id);
  added = switcher.sceneList().addScene(std::move(scene));
  logLine(QStringLiteral("[paket] sahne eklendi: ") + name + QStringLiteral(" · ") + package.manifest.id +
          QStringLiteral(" · ") + QString::number(result.cameras) + QStringLiteral(" kamera, ") +
          QString::number(result.screens) + QStringLiteral(" ekran yuvası"));
  return std::nullopt;
}

// The cost is logged whenever it is measured, even when it is too low to give a note.
std::optional<QString> KitLibrary::shaderNotice(const std::shared_ptr<const KitShader>& shader) {
  if (!shader) return std::nullopt;
  const auto& measure = services.measureShader;
  if (!measure) return std::nullopt;
  const double cost = measure(*shader);
  logLine(QString::asprintf("[paket] shader ölçüldü: %.1f ms/kare", cost));
  return costNotice(cost);
}

// Both limits are exclusive: 14 ms gives no note, 14.5 and 28 give the milder one, and 28.6 gives
// the strong one, shown as 28 because the fraction is cut off. NaN and infinity give none.
std::optional<QString> KitLibrary::costNotice(double milliseconds) {
  if (!std::isfinite(milliseconds)) return std::nullopt;
  const auto whole = static_cast<int64_t>(milliseconds);
  if (milliseconds > 28)
    return localized("Eklendi, ama bu bilgisayar için ağır: kare başına %lld ms tutuyor, çalarken yayın büyük olasılıkla takılır.",
                     whole);
  if (milliseconds > 14) return localized("Eklendi. Bu bilgisayarda çalarken takılabilir (kare başına %lld ms).", whole);
  return std::nullopt;
}

}  // namespace pellavo
