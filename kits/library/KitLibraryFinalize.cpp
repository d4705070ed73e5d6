// One item saved into a draft: its document and previews written, the
// manifest's contents, titles, requirements and features brought up to date,
// and the manifest stamped again.

#include "kits/library/KitError.h"
#include "kits/library/KitKind.h"
#include "kits/library/KitLibrary.h"
#include "support/Version.h"

#include <QDir>
#include <QSaveFile>

#include <algorithm>

namespace pellavo {

namespace {

// The bytes go to a temporary file that commit renames over path, so a short write or a failed
// commit leaves the previous file as it was.
Result<void> writeDraftFile(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    return makeFailure(file.errorString(), QStringLiteral("file"), path);
  return success();
}

}  // namespace

// Works on a copy of the manifest in memory and writes the item's files first. A failure on the
// way returns before the manifest is stamped, but files already written stay in the draft.
Result<KitManifest> KitLibrary::finalizeDraft(const QString& package, const FinalizeRequest& r, const KitKinds& kinds) {
  // The tool server derives both from what an agent sent: neither may steer a
  // write outside the package's own kind folders.
  const bool goodStem = !r.stem.isEmpty() && !r.stem.startsWith(QLatin1Char('.')) &&
                        !r.stem.contains(QLatin1Char('/')) && !r.stem.contains(QLatin1String(".."));
  if (!kinds.itemFolders().contains(r.folder) || !goodStem) return kitError(QStringLiteral("draft item name is not a file name"));
  std::optional<KitManifest> read = KitManifest::read(package);
  if (!read) return kitError(QStringLiteral("draft has no manifest"));
  KitManifest m = std::move(*read);
  const QDir dir(package);
  if (!QDir().mkpath(dir.filePath(r.folder)))
    return makeFailure(QStringLiteral("could not create ") + r.folder, QStringLiteral("file"), dir.filePath(r.folder));
  const QString itemPath = r.folder + QLatin1Char('/') + r.stem + QStringLiteral(".json");
  if (auto w = writeDraftFile(dir.filePath(itemPath), r.document); !w) return w.failure();

  KitManifest::Item item;
  item.type = r.type;
  item.path = itemPath;
  item.title = r.title;
  // Previews of all types share one folder, so the type prefix keeps equal stems apart: stem
  // "intro" gives previews/intro.jpg for a scene and previews/chat-intro.jpg for type "chat".
  const QString base = r.type == QLatin1String("scene") ? r.stem : r.type + QLatin1Char('-') + r.stem;
  if (r.preview) {
    const QString path = QStringLiteral("previews/") + base + QStringLiteral(".jpg");
    if (auto w = writeDraftFile(dir.filePath(path), *r.preview); !w) return w.failure();
    item.preview = path;
    if (r.verticalPreview) {
      const QString vertical = QStringLiteral("previews/") + base + QStringLiteral("-9x16.jpg");
      if (auto w = writeDraftFile(dir.filePath(vertical), *r.verticalPreview); !w) return w.failure();
      item.previewVertical = vertical;
    }
  }
  item.cameras = r.cameras;
  item.screens = r.screens;
  if (!r.on.isEmpty()) item.on = r.on;
  // The path identifies an item. Saving it again replaces its record and moves it to the end of
  // contents.
  std::erase_if(m.contents, [&](const KitManifest::Item& i) { return i.path == itemPath; });
  m.contents.push_back(item);

  const QMap<QString, QString>& titles = r.titles;
  for (const char* code : {"tr", "en"}) {
    const QString key = QString::fromLatin1(code);
    KitManifest::Localized record;
    // Starting from the stored record keeps the package's own title, summary and tags, and the
    // titles of other items. Locales besides these two are not touched.
    if (m.locales)
      if (const auto it = m.locales->find(key); it != m.locales->end()) record = it->second;
    std::map<QString, QString> items = record.items.value_or(std::map<QString, QString>());
    // A language without a title in the request loses the one stored for this item earlier.
    if (titles.contains(key))
      items[itemPath] = titles.value(key);
    else
      items.erase(itemPath);
    record.items = items.empty() ? std::nullopt : std::optional(items);
    if (!record.title && !record.summary && !record.tags && items.empty()) {
      // Never an empty entry; one this item alone filled goes with its title.
      if (m.locales) m.locales->erase(key);
      continue;
    }
    if (!m.locales) m.locales.emplace();
    (*m.locales)[key] = record;
  }
  // An empty map has to become unset before the next step, which is told whether the manifest has
  // locales at all.
  if (m.locales && m.locales->empty()) m.locales.reset();

  raiseKitRequirement(m.requirements.app, r.type, r.features, m.locales.has_value());

  // Features are merged with those already listed, so saving an item does not withdraw what
  // another one needed.
  std::set<QString> features(m.requirements.features.begin(), m.requirements.features.end());
  features.insert(r.features.begin(), r.features.end());
  std::optional<int64_t> load;
  for (auto it = features.begin(); it != features.end();) {
    if (!it->startsWith(QLatin1String("load-"))) {
      ++it;
      continue;
    }
    bool ok = false;
    const qlonglong n = it->mid(5).toLongLong(&ok, 10);
    // All load-N features collapse into the largest, compared as numbers: load-3 and load-12 leave
    // load-12, although text order puts load-12 first. Malformed ones such as load-x, load--1 or
    // load-+5 are dropped without counting.
    if (ok && n >= 0 && !it->mid(5).startsWith(QLatin1Char('+'))) load = std::max<int64_t>(load.value_or(n), n);
    it = features.erase(it);
  }
  if (load) features.insert(QStringLiteral("load-") + QString::number(*load));
  m.requirements.features = QStringList(features.begin(), features.end());  // std::set: ascending

  // Comes after the document and previews are on disk and the manifest's fields are final, since
  // it records both.
  if (auto written = KitManifest::writeIntegrity(m, package, kinds); !written) return written.failure();
  // The caller gets the manifest as it now reads from disk, or the copy in memory if that read
  // fails.
  if (auto again = KitManifest::read(package)) return std::move(*again);
  return m;
}

}  // namespace pellavo
