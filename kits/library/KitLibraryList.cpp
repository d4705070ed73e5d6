// The drafts as the studio lists them, item revisions and statuses, and
// taking a package's items out of the runtime libraries again.

#include "kits/library/KitLibrary.h"
#include "kits/library/KitKind.h"
#include "kits/library/KitLibraryServices.h"
#include "engine/switcher/Switcher.h"
#include "support/HexDigest.h"
#include "support/LogLine.h"
#include "support/Slug.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>

namespace pellavo {

namespace {

// Passes when no application object exists, and checks nothing in builds where Q_ASSERT is
// compiled out.
void checkMainThread() {
  Q_ASSERT(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread());
}

// The quotes on both sides demand the full name: a text quoting "biglogo.png" does not count as
// naming logo.png.
bool quotesName(const QString& text, const QString& name) {
  return text.contains(QLatin1Char('"') + name + QLatin1Char('"'));
}

// Every "assets/…" file whose bare name the text quotes.
void addQuotedAssets(const QString& text, const std::map<QString, QString>& files, std::map<QString, QString>& out) {
  static const QString prefix = QStringLiteral("assets/");
  for (const auto& [key, digest] : files)
    if (key.startsWith(prefix) && quotesName(text, key.mid(prefix.size()))) out[key] = digest;
}

// The folder name is the revision's first 12 characters, so a longer revision and its 12-character
// prefix lead to the same folder.
QString installedFolderOf(const QString& packageID, const QString& revision) {
  return KitLibrary::rootURL() + QStringLiteral("/installed/") + packageID + QLatin1Char('/') + revision.left(12);
}

}  // namespace

KitLibrary::KitLibrary(QObject* parent) : QObject(parent) {}

// Rebuilds the package list only when the set of manifests looks different. The stamp joins id and
// update mark, as in "local.a@T1|local.b@T2", so a change that leaves both alone goes unnoticed
// unless stamp is reset first.
void KitLibrary::reload() {
  checkMainThread();
  const std::vector<Listed> listed = scanManifests();
  QStringList parts;
  for (const auto& [manifest, folder] : listed) parts << manifest.id + QLatin1Char('@') + manifest.provenance.updated;
  const QString next = parts.join(QLatin1Char('|'));
  if (stamp && *stamp == next) return;
  stamp = next;
  std::vector<Package> rebuilt;
  rebuilt.reserve(listed.size());
  for (const auto& [manifest, folder] : listed) rebuilt.push_back(packageScenes(manifest, folder, services.kinds));
  // The new list is in place before the signal, so listeners that read it back see the rebuilt
  // packages.
  packages_ = std::move(rebuilt);
  emit packagesChanged();
  pruneOrphans();
}

KitLibrary::Package KitLibrary::packageScenes(const KitManifest& manifest, const QString& folder, const KitKinds& kinds) {
  Package package{manifest, folder, {}};
  const QDir dir(folder);
  for (const KitManifest::Item& item : manifest.contents) {
    // Items of a type that is neither a scene nor a known kind are left out of the list.
    if (item.type != kitSceneKind().id && !kinds.find(item.type)) continue;
    Scene scene;
    scene.id = manifest.id + QLatin1Char('/') + item.path;
    scene.item = item;
    const auto digest = manifest.integrity.files.find(item.path);
    // A document without a recorded digest gets an empty revision instead of being dropped.
    scene.docRevision = digest == manifest.integrity.files.end() ? QString() : digest->second;
    scene.assets = itemAssets(manifest, item, folder);
    scene.revision = itemRevision(scene.docRevision, scene.assets);
    if (item.preview) {
      QImageReader reader(dir.filePath(*item.preview));
      scene.preview = reader.read();
    }
    package.scenes.push_back(std::move(scene));
  }
  return package;
}

// Collects the files an item depends on besides its own document, keyed by path with their
// digests. The document is searched as text, not parsed, so a quoted name counts wherever it
// stands. An unreadable document gives an empty map.
std::map<QString, QString> KitLibrary::itemAssets(const KitManifest& manifest, const KitManifest::Item& item,
                                                  const QString& folder) {
  std::map<QString, QString> out;
  const auto& files = manifest.integrity.files;
  const bool anyAsset = std::any_of(files.begin(), files.end(),
                                    [](const auto& f) { return f.first.startsWith(QLatin1String("assets/")); });
  if (!anyAsset) return out;
  const QDir dir(folder);
  const auto text = readUtf8(dir.filePath(item.path));
  if (!text) return out;
  addQuotedAssets(*text, files, out);
  if (item.type != QLatin1String("scene") || !quotesName(*text, QStringLiteral("item"))) return out;
  // Only the first "item" member counts: the background the scene names.
  static const QRegularExpression member(QStringLiteral("\"item\"\\s*:\\s*\"[^\"]*\""));
  const QRegularExpressionMatch match = member.match(*text);
  if (!match.hasMatch()) return out;
  // Splitting "item": "Night City" at the quotes gives an empty piece, item, the colon, Night City
  // and an empty piece, so the value is at index 3.
  const QStringList pieces = match.captured(0).split(QLatin1Char('"'));
  if (pieces.size() < 4) return out;
  const QString slug = kitSlug(pieces[3]);
  for (const auto& [key, digest] : files) {
    if (!key.startsWith(QLatin1String("backgrounds/"))) continue;
    // The scene names its background by title while the file is named by slug, so the slug is
    // compared with the file's base name.
    if (QFileInfo(key).completeBaseName() != slug) continue;
    const auto background = readUtf8(dir.filePath(key));
    if (!background) continue;
    // The background and the assets it quotes join the scene's own, so a change in one of them
    // also changes the scene's revision.
    out[key] = digest;
    addQuotedAssets(*background, files, out);
  }
  return out;
}

// Without assets the revision is the document digest itself. Otherwise it hashes text such as
// "D|assets/a.png:X|assets/b.png:Y", and the map's sorted keys give the same files the same
// revision each time.
QString KitLibrary::itemRevision(const QString& documentDigest, const std::map<QString, QString>& assets) {
  if (assets.empty()) return documentDigest;
  QStringList parts;
  for (const auto& [key, digest] : assets) parts << key + QLatin1Char(':') + digest;  // std::map: sorted by key
  return sha256Hex(documentDigest + QLatin1Char('|') + parts.join(QLatin1Char('|')));
}

// Tells whether the installed copy under oldRevision holds the very assets the draft's item uses
// now. Extra files there do not matter; an absent or different one, or an unreadable manifest,
// means no.
bool KitLibrary::installedAssetsMatch(const Scene& scene, const Package& package, const QString& oldRevision) {
  const QString key = package.manifest.id + QLatin1Char('|') + oldRevision + QLatin1Char('|') + scene.revision;
  if (const auto cached = assetChecks_.find(key); cached != assetChecks_.end()) return cached->second;
  bool answer = false;
  if (const auto installed = KitManifest::read(installedFolderOf(package.manifest.id, oldRevision))) {
    answer = std::all_of(scene.assets.begin(), scene.assets.end(), [&](const auto& asset) {
      const auto it = installed->integrity.files.find(asset.first);
      return it != installed->integrity.files.end() && it->second == asset.second;
    });
  }
  // Past 400 answers the whole cache is emptied. That costs repeated manifest reads, not
  // correctness.
  if (assetChecks_.size() > 400) assetChecks_.clear();
  assetChecks_[key] = answer;
  return answer;
}

// Compares the draft's item with the origins recorded by added copies: none is fresh, one at the
// current revision is added, anything else is changed. Known kinds are looked up in their library
// port, other items among the switcher's scenes.
KitLibrary::Status KitLibrary::itemStatus(const Scene& scene, const Package& package, const Switcher& switcher) {
  std::vector<SceneOrigin> origins;
  if (const KitKind* kind = services.kinds.find(scene.item.type)) {
    if (const auto* port = services.port(kind->id); port && port->entries)
      for (const KitLibraryEntry& e : port->entries()) origins.push_back(e.origin);
  } else {
    for (const StudioScene& s : switcher.sceneList().scenes())
      if (s.origin) origins.push_back(*s.origin);
  }
  std::erase_if(origins, [&](const SceneOrigin& o) {
    return o.package != package.manifest.id || o.item != scene.item.path;
  });
  if (origins.empty()) return Status::fresh;
  // One up-to-date copy is enough, even if older copies of the same item remain.
  for (const SceneOrigin& o : origins)
    if (o.revision == scene.revision) return Status::added;
  // A copy may carry the plain document digest instead of the combined revision. It then counts as
  // added only if its installed assets match as well.
  if (!scene.assets.empty())
    for (const SceneOrigin& o : origins)
      if (o.revision == scene.docRevision && installedAssetsMatch(scene, package, o.revision)) return Status::added;
  return Status::changed;
}

void KitLibrary::trashDraft(const Package& package) {
  checkMainThread();
  const QString id = package.manifest.id;
  // The library items go first, and they stay removed even if moving the folder to the trash fails
  // below.
  const int count = remove(id);
  // Qt falls back to the working folder for a trash whose data folder is
  // missing, which would leave the draft's files wherever the studio started.
  QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
  if (QFile::moveToTrash(package.dir))
    logLine(QStringLiteral("[paket] taslak Çöp'e taşındı: ") + id + QStringLiteral(" · ") + QString::number(count) +
            QStringLiteral(" öğesi kaldırıldı"));
  else
    logLine(QStringLiteral("[paket] taslak Çöp'e taşınamadı: ") + id);
  // After a failed move the draft is still listed with the same id and update mark, so without
  // this reset reload would return early and listeners would not hear of the removed items.
  stamp.reset();
  reload();
}

// Removes library items whose local draft folder no longer exists. It stops early when the scenes'
// origins are unavailable, because remove needs them to decide about the installed folder.
void KitLibrary::pruneOrphans() {
  checkMainThread();
  if (!services.sceneOrigins || !services.sceneOrigins()) return;
  const QString drafts = rootURL() + QStringLiteral("/drafts");
  // A drafts folder that cannot be listed must never read as "every draft is gone".
  const QFileInfo info(drafts);
  if (!info.isDir() || !info.isReadable() || !info.isExecutable()) return;
  const QDir dir(drafts);
  std::set<QString> ids;
  // The ids are gathered before anything is removed, so the removals do not disturb this walk and
  // a package with several items is handled once.
  for (const KitKind& kind : services.kinds)
    if (const auto* port = services.port(kind.id); port && port->entries)
      for (const KitLibraryEntry& e : port->entries()) ids.insert(e.origin.package);
  for (const QString& id : ids) {  // std::set: ascending text order
    // Packages from the store or a review have other prefixes and no draft folder, so a missing
    // one says nothing about them.
    if (!id.startsWith(QLatin1String("local.")) || !isValidKitID(id)) continue;
    if (QFileInfo::exists(dir.filePath(id))) continue;
    const int count = remove(id);
    logLine(QStringLiteral("[paket] taslağı olmayan öğeler kaldırıldı: ") + id + QStringLiteral(" · ") +
            QString::number(count));
  }
}

// Takes the package's entries out of each kind's library, then deletes its installed copies if
// nothing refers to them. The result counts matching entries, including those a port could not
// remove. Scenes are not removed, but they do keep the installed folder.
int KitLibrary::remove(const QString& packageID) {
  checkMainThread();
  int count = 0;
  for (const KitKind& kind : services.kinds) {
    const auto* port = services.port(kind.id);
    if (!port || !port->entries) continue;
    for (const KitLibraryEntry& e : port->entries()) {
      if (e.origin.package != packageID) continue;
      ++count;
      if (port->remove) (void)port->remove(e.id);
    }
  }
  // The id becomes part of a path that is deleted recursively, so it must be a valid local one
  // first.
  if (!packageID.startsWith(QLatin1String("local.")) || !isValidKitID(packageID) || !services.sceneOrigins) return count;
  const auto origins = services.sceneOrigins();
  // Unknown scene origins are treated as possible use, and the folder stays.
  if (!origins) return count;
  bool used = std::any_of(origins->begin(), origins->end(), [&](const SceneOrigin& o) { return o.package == packageID; });
  for (const KitKind& kind : services.kinds) {
    if (used) break;
    // The libraries are asked again after the removals, so an entry that is still there protects
    // the files it points to.
    if (const auto* port = services.port(kind.id); port && port->entries)
      for (const KitLibraryEntry& e : port->entries()) used = used || e.origin.package == packageID;
  }
  if (!used) QDir(rootURL() + QStringLiteral("/installed/") + packageID).removeRecursively();
  return count;
}

}  // namespace pellavo
