// Store kits leaving this computer: a package's items out of the kind
// libraries, the release of item folders and packages nothing uses any more,
// the one-time sweep of orphaned packages and the return of the official
// backgrounds and pages that used to be built in.
//
// Folders named by an index entry come from an editable file, so nothing is
// deleted by its written path alone: only a real folder (not a link) whose
// resolved path lies inside the packages root's own installed/ or store/.

#include "store/client/StoreCenter.h"

#include "kits/library/KitKind.h"
#include "kits/library/KitLibraryServices.h"
#include "platforms/account/AccountCenter.h"
#include "engine/switcher/Switcher.h"
#include "support/Defaults.h"
#include "support/LogLine.h"
#include "support/SettingsKeys.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace pellavo {

namespace {

const QString kStorePrefix = QStringLiteral("store.");

bool isStoreItemID(const QString& id) {
  static const QRegularExpression form(QStringLiteral("^[0-9a-f-]{36}$"));
  return form.match(id).hasMatch();
}

// A written path with "." and ".." folded and no trailing slash.
QString cleaned(const QString& path) { return QDir::cleanPath(QDir::fromNativeSeparators(path)); }

bool within(const QString& path, const QString& base) {
  return !base.isEmpty() && path.startsWith(base + QLatin1Char('/'));
}

// The folder's resolved path when it is a real folder strictly inside the
// resolved `base`; none otherwise. A folder that is not there is none too.
std::optional<QString> ownFolder(const QString& path, const QString& base) {
  const QFileInfo info(path);
  if (info.isSymLink() || !info.isDir()) return std::nullopt;
  const QString real = info.canonicalFilePath();
  const QString realBase = QFileInfo(base).canonicalFilePath();
  if (!within(real, realBase)) return std::nullopt;
  return real;
}

// Deletes `path` with everything in it when it is ours; a folder that is not
// there is nothing to do, one that is not ours is named in the log and kept.
// Whether it was deleted.
bool deleteInside(const QString& path, const QString& base) {
  const QFileInfo info(path);
  if (!info.exists() && !info.isSymLink()) return false;
  const auto real = ownFolder(path, base);
  if (!real) {
    logLine(QStringLiteral("[mağaza] silinmedi: ") + path);
    return false;
  }
  return QDir(*real).removeRecursively();
}

QString installedRoot() { return KitLibrary::rootURL() + QStringLiteral("/installed"); }
QString storeRoot() { return KitLibrary::rootURL() + QStringLiteral("/store"); }

bool usesPackage(const std::vector<KitLibraryEntry>& entries, const QString& package) {
  return std::any_of(entries.begin(), entries.end(), [&](const KitLibraryEntry& e) { return e.origin.package == package; });
}
bool usesPackage(const std::vector<SceneOrigin>& origins, const QString& package) {
  return std::any_of(origins.begin(), origins.end(), [&](const SceneOrigin& o) { return o.package == package; });
}

}  // namespace

void StoreCenter::setSceneOrigins(std::function<std::optional<std::vector<SceneOrigin>>()> provider) {
  originsProvider_ = std::move(provider);
}

std::vector<KitLibraryEntry> StoreCenter::allEntries() const {
  std::vector<KitLibraryEntry> all;
  const KitLibraryServices* services = kitServices();
  if (!services) return all;
  for (const KitKind& kind : services->kinds)
    if (const auto* port = services->port(kind.id); port && port->entries) {
      std::vector<KitLibraryEntry> some = port->entries();
      all.insert(all.end(), std::make_move_iterator(some.begin()), std::make_move_iterator(some.end()));
    }
  return all;
}

bool StoreCenter::canRemoveHere(const QString& item) const {
  const auto it = installed_.find(item);
  if (it == installed_.end()) return false;
  const auto& contents = it->second.manifest.contents;
  if (contents.empty()) return false;
  const KitKinds kinds = kitKinds();
  return std::all_of(contents.begin(), contents.end(),
                     [&kinds](const KitManifest::Item& i) { return kinds.find(i.type) != nullptr; });
}

void StoreCenter::removeHere(const QString& item) {
  if (!canRemoveHere(item)) return;
  const QString package = installed_.at(item).manifest.id;
  // Each kind's port does its whole removal, sweep and log line included;
  // each walks the copy read as its turn comes.
  const KitLibraryServices* services = kitServices();
  for (const KitKind& kind : kitKinds()) {
    const auto* port = services->port(kind.id);
    if (!port || !port->entries || !port->remove) continue;
    for (const KitLibraryEntry& e : port->entries())
      if (e.origin.package == package) (void)port->remove(e.id);
  }
  if (installed_.count(item) && !usesPackage(allEntries(), package)) deletePackage(item);
}

bool StoreCenter::removePage(const QString& id) {
  if (removal.closePage) removal.closePage(id);
  const auto removed = removal.takePage ? removal.takePage(id) : std::nullopt;
  if (!removed) return false;
  sweepUnused(*removed);
  if (removal.raiseRevision) removal.raiseRevision();
  logLine(QStringLiteral("[sayfa] kaldırıldı: ") + id);
  return true;
}

bool StoreCenter::removeInteraction(const QString& id) {
  if (removal.endRuns) removal.endRuns(id);
  const auto removed = removal.takeInteraction ? removal.takeInteraction(id) : std::nullopt;
  if (!removed) return false;
  sweepUnused(*removed);
  if (removal.raiseRevision) removal.raiseRevision();
  logLine(QStringLiteral("[etkileşim] kaldırıldı: ") + id);
  return true;
}

void StoreCenter::removeTransitionPackage(const QString& id) {
  const auto removed = removal.takeTransition ? removal.takeTransition(id) : std::nullopt;
  if (!removed) return;
  sweepUnused(*removed);
  logLine(QStringLiteral("[geçiş] kaldırıldı: ") + id);
}

void StoreCenter::sweepUnused(const KitLibraryEntry& removed) {
  const auto origins = sceneOrigins();
  if (!origins) return;
  const std::vector<KitLibraryEntry> entries = allEntries();
  const QString folder = cleaned(removed.folder);
  const QString items = cleaned(installedRoot());
  if (within(folder, items) ||
      within(QFileInfo(folder).canonicalFilePath(), QFileInfo(items).canonicalFilePath())) {
    // Folders compare resolved, so two spellings of one folder are one.
    const QString real = QFileInfo(folder).canonicalFilePath();
    // An older entry may name its whole package folder: then what lies inside
    // it is in use too, by the entries and by the package's scenes.
    const bool listed = std::any_of(entries.begin(), entries.end(), [&](const KitLibraryEntry& e) {
      const QString other = cleaned(e.folder);
      return other == folder || within(other, folder) ||
             (!real.isEmpty() && QFileInfo(other).canonicalFilePath() == real);
    });
    const QString name = QFileInfo(folder).fileName();
    const bool inScene = std::any_of(origins->begin(), origins->end(), [&](const SceneOrigin& o) {
      return o.package == removed.origin.package && (o.revision.left(12) == name || name == o.package);
    });
    if (!listed && !inScene && deleteInside(folder, items)) {
      const QString parent = QFileInfo(folder).absolutePath();
      const QStringList left = QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
      const bool empty = std::all_of(left.begin(), left.end(), [](const QString& n) { return n.startsWith(QLatin1Char('.')); });
      if (empty && ownFolder(parent, items)) (void)deleteInside(parent, items);
    }
  }
  const QString& package = removed.origin.package;
  if (package.startsWith(kStorePrefix) && !usesPackage(entries, package) && !usesPackage(*origins, package))
    deletePackage(package.mid(kStorePrefix.size()));
}

void StoreCenter::deletePackage(const QString& item) {
  if (!isStoreItemID(item)) return;
  (void)deleteInside(storeRoot() + QLatin1Char('/') + item, storeRoot());
  (void)deleteInside(installedRoot() + QLatin1Char('/') + kStorePrefix + item, installedRoot());
  removedHere_.insert(item);
  saveRemovedHere();
  creators_.erase(item);
  rebuildInstalled();
  QString name = item;
  for (const Item& i : items_)
    if (i.id == item) {
      name = i.title;
      break;
    }
  logLine(QStringLiteral("[mağaza] bu bilgisayardan kaldırıldı: ") + name);
}

void StoreCenter::sweepOrphans(bool force) {
  if (!force && (readSetting(defaults(), keys::storeOrphansSwept) || account().transient())) return;
  const auto origins = sceneOrigins();
  if (!origins) return;
  rebuildInstalled();
  const std::vector<KitLibraryEntry> entries = allEntries();
  for (const auto& [item, package] : std::map<QString, Package>(installed_)) {
    if (!canRemoveHere(item)) continue;
    const QString& id = package.manifest.id;
    if (usesPackage(entries, id) || usesPackage(*origins, id)) continue;
    deletePackage(item);
  }
  if (!force) (void)writeSetting(defaults(), keys::storeOrphansSwept, true);
}

QCoro::Task<> StoreCenter::restoreBuiltins() {
  if (readSetting(defaults(), keys::storeBuiltinsRestored)) co_return;
  if (!signedIn() || account().transient() || !sw_) co_return;
  const Switcher& sw = *sw_;
  const bool own = std::any_of(sw.sceneList().scenes().begin(), sw.sceneList().scenes().end(),
                               [&](const StudioScene& s) { return !sw.sceneList().transient.contains(s.id); });
  if (!own) {
    (void)writeSetting(defaults(), keys::storeBuiltinsRestored, true);
    co_return;
  }
  QPointer<StoreCenter> self(this);
  QList<QPair<QString, QString>> query;
  query.append({QStringLiteral("creator"), QStringLiteral("pellavo")});
  query.append({QStringLiteral("limit"), QString::number(kListLimit)});
  auto reply = co_await account().send(QStringLiteral("GET"), QStringLiteral("/v1/store/items"), query, std::nullopt,
                                       std::nullopt, kRequestSeconds);
  if (!self || !reply) co_return;
  const auto list = store::readListReply(reply->body);
  if (!list) co_return;
  std::vector<Item> kept;
  for (const Item& i : list->items)
    if ((i.kind == QLatin1String("background") || i.kind == QLatin1String("page")) && i.creator.official.value_or(false))
      kept.push_back(i);
  if (kept.empty()) co_return;
  rebuildInstalled();
  for (const Item& i : kept) {
    // Read afresh each time: other operations run while one is acquired.
    if (self->installed_.count(i.id) || self->removedHere_.contains(i.id)) continue;
    co_await self->acquireItem(i);
    if (!self) co_return;
    logLine(QStringLiteral("[mağaza] eskiden gömülü olan içerik geri getirildi: ") + i.title);
  }
  (void)writeSetting(defaults(), keys::storeBuiltinsRestored, true);
}

}  // namespace pellavo
