#include "kits/looks/LookLibrary.h"

#include "kits/library/KitLibrary.h"
#include "kits/looks/KitLook.h"
#include "sources/looks/LookCubes.h"
#include "support/JsonFile.h"
#include "support/LogLine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

namespace pellavo {

std::shared_ptr<LookLibrary> LookLibrary::shared() {
  static const std::shared_ptr<LookLibrary> library = std::make_shared<LookLibrary>(KitLibrary::rootURL());
  return library;
}

LookLibrary::LookLibrary(QString root) : root_(std::move(root)) {
  const QString path = indexPath();
  if (!QFileInfo::exists(path)) return;
  const auto entries = readKitIndex(path);
  if (!entries) {
    const Result<QString> moved = moveAside(path, QStringLiteral(".broken-"));
    logLine(moved ? QStringLiteral("[paket] looks.json okunamadı, kenara alındı: ") + QFileInfo(*moved).fileName()
                  : QStringLiteral("[paket] looks.json okunamadı, kenara alınamadı: ") + moved.failure().message);
    return;
  }
  for (const KitLibraryEntry& entry : *entries) {
    auto look = readLook(entry);
    if (!look) {
      logLine(QStringLiteral("[paket] görünüm okunamadı, atlandı: ") + entry.id);
      continue;
    }
    entries_.push_back(entry);
    cache_.push_back(std::move(*look));
  }
}

QString LookLibrary::indexPath() const { return QDir(root_).filePath(QStringLiteral("looks.json")); }

std::optional<Look> LookLibrary::readLook(const KitLibraryEntry& entry) {
  const auto document = entry.readDocument();
  if (!document) return std::nullopt;
  const QString folder = entry.folder;
  const KitAssetLookup resolve = [folder](const QString& name) { return KitLibrary::assetURL(folder, name); };
  KitReport report;
  auto parsed = KitLook::parse(*document, entry.id, &resolve, report);
  // Measuring may add the one error after the parse decided.
  if (!parsed || !report.isValid()) return std::nullopt;
  return std::move(parsed->look);
}

std::vector<Look> LookLibrary::items() const {
  std::lock_guard guard(lock_);
  return cache_;
}

std::optional<Look> LookLibrary::item(const QString& id) const {
  std::lock_guard guard(lock_);
  for (const Look& look : cache_)
    if (look.id == id) return look;
  return std::nullopt;
}

std::vector<KitLibraryEntry> LookLibrary::entries() const {
  std::lock_guard guard(lock_);
  return entries_;
}

void LookLibrary::setOnChange(std::function<void()> onChange) {
  std::lock_guard guard(lock_);
  onChange_ = std::move(onChange);
}

std::optional<Look> LookLibrary::install(const KitLibraryEntry& entry, bool persist) {
  auto look = readLook(entry);
  if (!look) return std::nullopt;
  {
    std::lock_guard guard(lock_);
    bool replaced = false;
    for (size_t i = 0; i < entries_.size() && !replaced; ++i)
      if (entries_[i].id == entry.id) {
        entries_[i] = entry;
        cache_[i] = *look;
        replaced = true;
      }
    if (!replaced) {
      entries_.push_back(entry);
      cache_.push_back(*look);
    }
    if (persist)
      unsaved_.remove(entry.id);
    else
      unsaved_.insert(entry.id);
  }
  {
    LookCubes& cubes = LookCubes::shared();
    std::lock_guard guard(cubes.lock);
    cubes.forget(entry.id);
  }
  save();
  changed();
  return look;
}

std::optional<KitLibraryEntry> LookLibrary::removePackage(const QString& id) {
  std::optional<KitLibraryEntry> removed;
  {
    std::lock_guard guard(lock_);
    for (size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].id == id) {
        removed = entries_[i];
        entries_.erase(entries_.begin() + std::ptrdiff_t(i));
        cache_.erase(cache_.begin() + std::ptrdiff_t(i));
        break;
      }
  }
  if (!removed) return std::nullopt;
  {
    LookCubes& cubes = LookCubes::shared();
    std::lock_guard guard(cubes.lock);
    cubes.forget(id);
  }
  save();
  changed();
  return removed;
}

void LookLibrary::save() {
  QJsonArray array;
  {
    std::lock_guard guard(lock_);
    for (const KitLibraryEntry& e : entries_)
      if (!unsaved_.contains(e.id)) array.append(e.toJson());
  }
  // The in-memory library stays authoritative when the file cannot be written.
  const QString path = indexPath();
  QDir().mkpath(QFileInfo(path).absolutePath());
  QSaveFile file(path);
  QString reason;
  if (!file.open(QIODevice::WriteOnly))
    reason = file.errorString();
  else if (file.write(QJsonDocument(array).toJson(QJsonDocument::Compact)) < 0 || !file.commit())
    reason = file.errorString();
  if (!reason.isEmpty()) logLine(QStringLiteral("[paket] looks.json yazılamadı: ") + reason);
}

void LookLibrary::changed() {
  std::function<void()> onChange;
  {
    std::lock_guard guard(lock_);
    onChange = onChange_;
  }
  if (onChange) onChange();
}

}  // namespace pellavo
