#include "kits/overlays/alerts/AlertLibrary.h"

#include "kits/library/KitLibrary.h"
#include "support/Defaults.h"
#include "support/LogLine.h"
#include "support/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

namespace pellavo {

namespace {

QString indexPath(const QString& root) { return QDir(root).filePath(QStringLiteral("alerts.json")); }

std::optional<QJsonValue> readDocument(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
  if (error.error != QJsonParseError::NoError) return std::nullopt;
  return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
}

QString storedLook() {
  return Defaults::shared().string(QLatin1String(AlertLibrary::kLookKey)).value_or(QLatin1String(AlertLibrary::kDefaultLook));
}

}  // namespace

AlertLibrary& AlertLibrary::shared() {
  static AlertLibrary* library =
      new AlertLibrary(QDir(Paths::resourcesDir()).filePath(QStringLiteral("Alerts")), KitLibrary::rootURL());  // for the process
  return *library;
}

AlertLibrary::AlertLibrary(const QString& builtinFolder, const QString& root) : root_(root) {
  QDir dir(builtinFolder);
  const QStringList folders = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  for (const QString& name : folders) {
    const QString folder = dir.filePath(name);
    const auto document = readDocument(QDir(folder).filePath(QStringLiteral("alert.json")));
    if (!document) continue;
    const KitResolver resolver = [folder](const QString& asset) -> std::optional<QString> {
      const QString path = QDir(folder).filePath(asset);
      if (asset.contains(QLatin1Char('/')) || asset.contains(QLatin1String("..")) || !QFileInfo(path).isFile())
        return std::nullopt;
      return path;
    };
    KitReport report;
    auto item = AlertItem::parse(*document, QStringLiteral("builtin:alert/") + name, &resolver, report);
    if (!item) {
      logLine(QStringLiteral("[uyarı] uygulamanın uyarısı okunamadı: ") + name + QLatin1Char(' ') + report.summary());
      continue;
    }
    item->builtin = true;
    builtins_.push_back(std::move(*item));
  }
  for (const KitLibraryEntry& entry : readKitIndex(indexPath(root_)).value_or(std::vector<KitLibraryEntry>{})) {
    auto item = loadItem(entry);
    if (!item) {
      logLine(QStringLiteral("[paket] uyarı okunamadı, atlandı: ") + entry.id);
      continue;
    }
    entries_.push_back(entry);
    cache_.push_back(std::move(*item));
  }
}

std::optional<AlertItem> AlertLibrary::loadItem(const KitLibraryEntry& entry) {
  const auto document = readDocument(entry.documentPath());
  if (!document) return std::nullopt;
  const QString folder = entry.folder;
  const KitResolver resolver = [folder](const QString& asset) { return KitLibrary::assetURL(folder, asset); };
  KitReport report;
  return AlertItem::parse(*document, entry.id, &resolver, report);
}

std::vector<AlertItem> AlertLibrary::items() const {
  std::lock_guard guard(lock_);
  std::vector<AlertItem> out = builtins_;
  for (const AlertItem& item : cache_) {
    bool same = false;
    for (const AlertItem& b : builtins_) same = same || (b.script && item.script && b.script->key == item.script->key);
    if (!same) out.push_back(item);
  }
  return out;
}

std::optional<AlertItem> AlertLibrary::findLocked(const std::optional<QString>& id) const {
  const QString wanted = id.value_or(QLatin1String(kDefaultLook));
  for (const AlertItem& b : builtins_)
    if (b.id == wanted) return b;
  for (const AlertItem& p : cache_)
    if (p.id == wanted) return p;
  if (!builtins_.empty()) return builtins_.front();
  return std::nullopt;
}

std::optional<AlertItem> AlertLibrary::find(const std::optional<QString>& id) const {
  std::lock_guard guard(lock_);
  return findLocked(id);
}

std::optional<AlertItem> AlertLibrary::currentLook() const {
  const QString id = storedLook();
  std::lock_guard guard(lock_);
  return findLocked(id);
}

std::vector<KitLibraryEntry> AlertLibrary::entries() const {
  std::lock_guard guard(lock_);
  return entries_;
}

std::optional<AlertItem> AlertLibrary::add(const KitLibraryEntry& entry, bool persist) {
  auto item = loadItem(entry);
  if (!item) return std::nullopt;
  {
    std::lock_guard guard(lock_);
    bool replaced = false;
    for (size_t i = 0; i < entries_.size() && !replaced; ++i)
      if (entries_[i].id == entry.id) {
        entries_[i] = entry;
        cache_[i] = *item;
        replaced = true;
      }
    if (!replaced) {
      entries_.push_back(entry);
      cache_.push_back(*item);
    }
    if (persist)
      unsaved_.remove(entry.id);
    else
      unsaved_.insert(entry.id);
  }
  save();
  if (onChange) onChange();
  return item;
}

std::optional<KitLibraryEntry> AlertLibrary::remove(const QString& id) {
  std::optional<KitLibraryEntry> removed;
  {
    std::lock_guard guard(lock_);
    for (size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].id == id) {
        removed = entries_[i];
        cache_.erase(cache_.begin() + std::ptrdiff_t(i));
        entries_.erase(entries_.begin() + std::ptrdiff_t(i));
        break;
      }
  }
  if (!removed) return std::nullopt;
  if (storedLook() == id) Defaults::shared().remove(QLatin1String(kLookKey));
  save();
  if (onChange) onChange();
  return removed;
}

void AlertLibrary::save() {
  std::vector<KitLibraryEntry> kept;
  {
    std::lock_guard guard(lock_);
    for (const auto& e : entries_)
      if (!unsaved_.contains(e.id)) kept.push_back(e);
  }
  (void)writeKitIndex(indexPath(root_), kept);  // a failed write leaves the previous index
}

}  // namespace pellavo
