#include "kits/interactions/InteractionLibrary.h"

#include "kits/library/KitLibrary.h"
#include "support/LogLine.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

namespace pellavo::interaction {

namespace {

QString indexPath(const QString& root) { return QDir(root).filePath(QStringLiteral("interactions.json")); }

}  // namespace

InteractionLibrary& InteractionLibrary::shared() {
  static InteractionLibrary* library = new InteractionLibrary(KitLibrary::rootURL());  // for the process
  return *library;
}

InteractionLibrary::InteractionLibrary(const QString& root) : root_(root) {
  for (const KitLibraryEntry& e : readKitIndex(indexPath(root_)).value_or(std::vector<KitLibraryEntry>{})) {
    auto loaded = loadItem(e);
    if (!loaded) {
      logLine(QStringLiteral("[paket] etkileşim okunamadı, atlandı: ") + e.id);
      continue;
    }
    entries_.push_back(e);
    cache_.push_back(std::move(loaded->first));
    scripts_.insert(e.id, loaded->second);
  }
}

std::optional<std::pair<InteractionItem, QString>> InteractionLibrary::loadItem(const KitLibraryEntry& entry) {
  const auto document = entry.readDocument();
  if (!document) return std::nullopt;
  const QString folder = entry.folder;
  const InteractionItem::AssetPath assets = [folder](const QString& name) { return KitLibrary::assetURL(folder, name); };
  KitReport report;
  return InteractionItem::parse(*document, entry.id, &assets, report, false);
}

std::optional<InteractionItem> InteractionLibrary::item(const QString& id) const {
  std::lock_guard guard(lock_);
  for (const InteractionItem& i : cache_)
    if (i.id == id) return i;
  return std::nullopt;
}

std::optional<QString> InteractionLibrary::script(const QString& id) const {
  std::lock_guard guard(lock_);
  if (auto it = scripts_.constFind(id); it != scripts_.constEnd()) return *it;
  return std::nullopt;
}

std::vector<InteractionItem> InteractionLibrary::items() const {
  std::lock_guard guard(lock_);
  return cache_;
}

std::optional<KitLibraryEntry> InteractionLibrary::entry(const QString& id) const {
  std::lock_guard guard(lock_);
  for (const KitLibraryEntry& e : entries_)
    if (e.id == id) return e;
  return std::nullopt;
}

std::vector<KitLibraryEntry> InteractionLibrary::entries() const {
  std::lock_guard guard(lock_);
  return entries_;
}

std::optional<InteractionItem> InteractionLibrary::add(const KitLibraryEntry& e, bool saved) {
  auto loaded = loadItem(e);
  if (!loaded) return std::nullopt;
  {
    std::lock_guard guard(lock_);
    bool replaced = false;
    for (size_t i = 0; i < entries_.size() && !replaced; ++i)
      if (entries_[i].id == e.id) {
        entries_[i] = e;
        cache_[i] = loaded->first;
        replaced = true;
      }
    if (!replaced) {
      entries_.push_back(e);
      cache_.push_back(loaded->first);
    }
    scripts_.insert(e.id, loaded->second);
    if (saved)
      unsaved_.remove(e.id);
    else
      unsaved_.insert(e.id);
  }
  save();
  if (onChange) onChange();
  return loaded->first;
}

std::optional<KitLibraryEntry> InteractionLibrary::remove(const QString& id) {
  std::optional<KitLibraryEntry> removed;
  {
    std::lock_guard guard(lock_);
    for (size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].id == id) {
        removed = entries_[i];
        cache_.erase(cache_.begin() + std::ptrdiff_t(i));
        entries_.erase(entries_.begin() + std::ptrdiff_t(i));
        scripts_.remove(id);
        break;
      }
  }
  if (!removed) return std::nullopt;
  save();
  if (onChange) onChange();
  return removed;
}

void InteractionLibrary::save() {
  std::vector<KitLibraryEntry> kept;
  {
    std::lock_guard guard(lock_);
    for (const KitLibraryEntry& e : entries_)
      if (!unsaved_.contains(e.id)) kept.push_back(e);
  }
  (void)writeKitIndex(indexPath(root_), kept);  // a failed write leaves the previous index
}

}  // namespace pellavo::interaction
