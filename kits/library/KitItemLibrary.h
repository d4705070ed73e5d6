#pragma once
// The one design behind the libraries of installed kit items (backgrounds,
// lenses, pages, transitions): the index entries that say where each item's
// document lives, the parsed items beside them in the same order, the ids
// kept out of the index file, and the index file itself in the packages root.
//
// Any thread reads; installs and removals come from the main thread. The lock
// guards the three lists only: it is never held while a document is read or
// parsed, the index encoded or written, or onChange runs. Items are shared
// immutable values, so a reader's copy costs a reference count.

#include "kits/library/KitLibraryEntry.h"
#include "support/JsonFile.h"
#include "support/LogLine.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QSet>
#include <QString>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace pellavo {

struct KitItemKind {
  QString fileName;     // "transitions.json"
  QString skippedLine;  // logged before the id of an entry that no longer reads
  bool pretty = false;  // indented (keys are always sorted) instead of one compact line
  bool removeAll = false;  // remove drops every entry of an id and saves only a persisted one
};

template <class Item>
class KitItemLibrary {
 public:
  using Entry = KitLibraryEntry;
  using Ptr = std::shared_ptr<const Item>;
  // Reads and parses an entry's document; none when it does not read.
  using Reader = std::function<std::optional<Item>(const Entry&)>;

  struct Removed {
    Entry entry;
    bool persisted = false;  // it was listed in the index file
  };

  // The reader gives each item the entry's id as its own.
  KitItemLibrary(QString root, KitItemKind kind, Reader reader)
      : root_(std::move(root)), kind_(std::move(kind)), reader_(std::move(reader)) {
    load();
  }
  virtual ~KitItemLibrary() = default;
  KitItemLibrary(const KitItemLibrary&) = delete;
  KitItemLibrary& operator=(const KitItemLibrary&) = delete;

  QString indexPath() const { return QDir(root_).filePath(kind_.fileName); }

  // A hand-edited index cannot point a document outside its package folder.
  std::optional<Item> readItem(const Entry& entry) const {
    const QString& path = entry.origin.item;
    if (path.isEmpty() || QDir::isAbsolutePath(path) || path.split(QLatin1Char('/')).contains(QLatin1String("..")))
      return std::nullopt;
    return reader_(entry);
  }

  // The item, or none when its document does not read (then nothing changes).
  // An id already present keeps its place; `persist` false keeps the entry
  // out of the index file while the item stays usable until the process ends.
  Ptr install(const Entry& entry, bool persist) {
    auto read = readItem(entry);
    if (!read) return nullptr;
    auto item = std::make_shared<const Item>(std::move(*read));
    bool wasPersisted = false;
    {
      std::lock_guard guard(lock_);
      wasPersisted = std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.id == entry.id; }) &&
                     !unsaved_.contains(entry.id);
      put(entry, item, persist);
    }
    // The index changes only when a listed entry comes or goes.
    if (persist || wasPersisted) save();
    changed();
    return item;
  }

  // An item read elsewhere, held for this run only: never written to the index.
  void hold(const Entry& entry, Ptr item) {
    {
      std::lock_guard guard(lock_);
      put(entry, item, false);
    }
    changed();
  }

  // None (and nothing written) for an id that is not present.
  std::optional<Removed> remove(const QString& id) {
    std::optional<Removed> removed;
    {
      std::lock_guard guard(lock_);
      for (size_t i = 0; i < entries_.size();) {
        if (entries_[i].id != id) {
          ++i;
          continue;
        }
        if (!removed) removed = Removed{entries_[i], !unsaved_.contains(id)};
        entries_.erase(entries_.begin() + std::ptrdiff_t(i));
        cache_.erase(cache_.begin() + std::ptrdiff_t(i));
        if (!kind_.removeAll) break;
      }
      if (removed && kind_.removeAll) unsaved_.remove(id);
    }
    if (!removed) return std::nullopt;
    if (!kind_.removeAll || removed->persisted) save();
    changed();
    return removed;
  }

  Ptr item(const QString& id) const {
    std::lock_guard guard(lock_);
    for (size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].id == id) return cache_[i];
    return nullptr;
  }
  std::optional<Entry> entry(const QString& id) const {
    std::lock_guard guard(lock_);
    for (const Entry& e : entries_)
      if (e.id == id) return e;
    return std::nullopt;
  }
  std::vector<Ptr> items() const {
    std::lock_guard guard(lock_);
    return cache_;
  }
  std::vector<Entry> entries() const {
    std::lock_guard guard(lock_);
    return entries_;
  }

  static QString kitID(const QString& packageID, const QString& documentPath) {
    return kitItemID(packageID, documentPath);
  }

  // Safe to call from any thread; runs on the installing or removing thread.
  void setOnChange(std::function<void()> onChange) {
    std::lock_guard guard(lock_);
    onChange_ = std::move(onChange);
  }

  // Writes the persisted entries; the in-memory library stays as it is when
  // the file cannot be written.
  void save() {
    QJsonArray array;
    {
      std::lock_guard guard(lock_);
      for (const Entry& e : entries_)
        if (!unsaved_.contains(e.id)) array.append(e.toJson());
    }
    const QString path = indexPath();
    if (!QDir().mkpath(root_)) return;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return;
    const QJsonDocument::JsonFormat format = kind_.pretty ? QJsonDocument::Indented : QJsonDocument::Compact;
    if (file.write(QJsonDocument(array).toJson(format)) < 0) return;
    (void)file.commit();
  }

 private:
  void load() {
    const QString path = indexPath();
    if (!QFileInfo::exists(path)) return;
    const auto entries = readKitIndex(path);
    if (!entries) {
      // Saving over it would lose every entry it still holds.
      const Result<QString> moved = moveAside(path, QStringLiteral(".broken-"));
      logLine(moved ? QStringLiteral("[paket] ") + kind_.fileName +
                          QStringLiteral(" okunamadı, kenara alındı: ") + QFileInfo(*moved).fileName()
                    : QStringLiteral("[paket] ") + kind_.fileName +
                          QStringLiteral(" okunamadı, kenara alınamadı: ") + moved.failure().message);
      return;
    }
    for (const Entry& e : *entries) {
      auto read = readItem(e);
      if (!read) {
        logLine(kind_.skippedLine + e.id);
        continue;
      }
      entries_.push_back(e);
      cache_.push_back(std::make_shared<const Item>(std::move(*read)));
    }
  }

  void put(const Entry& entry, const Ptr& item, bool persist) {
    bool replaced = false;
    for (size_t i = 0; i < entries_.size() && !replaced; ++i)
      if (entries_[i].id == entry.id) {
        entries_[i] = entry;
        cache_[i] = item;
        replaced = true;
      }
    if (!replaced) {
      entries_.push_back(entry);
      cache_.push_back(item);
    }
    if (persist)
      unsaved_.remove(entry.id);
    else
      unsaved_.insert(entry.id);
  }

  void changed() {
    std::function<void()> onChange;
    {
      std::lock_guard guard(lock_);
      onChange = onChange_;
    }
    if (onChange) onChange();
  }

  QString root_;
  KitItemKind kind_;
  Reader reader_;
  mutable std::mutex lock_;
  std::vector<Entry> entries_;
  std::vector<Ptr> cache_;
  QSet<QString> unsaved_;
  std::function<void()> onChange_;
};

}  // namespace pellavo
