#pragma once
// The one design behind the libraries of installed kit items (alerts,
// backgrounds, chat looks, interactions, lenses, looks, moments, pages,
// transitions): the index entries that say where each item's document lives,
// the parsed items beside them in the same order, the ids kept out of the
// index file, and the index file itself in the packages root. A kind adds
// only what is its own: built-in items, lookups in its own terms, and what an
// install or a removal must also touch.
//
// Any thread reads; installs and removals come from the main thread. The lock
// guards the three lists and the revision only: it is never held while a
// document is read or parsed, the index encoded or written, a kind's hook or
// onChange runs. Items are shared immutable values, so a reader's copy costs a
// reference count.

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
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace pellavo {

// When an install writes the index file again.
enum class KitIndexWrite {
  whenListed,     // a listed entry comes or goes
  always,         // after every install
  whenPersisted,  // only when the install persists its entry
};

struct KitItemKind {
  QString fileName;     // "transitions.json"
  QString skippedLine;  // logged before the id of an entry that no longer reads
  bool pretty = false;  // indented (keys are always sorted) instead of one compact line
  bool removeAll = false;  // remove drops every entry of an id and saves only a persisted one
  KitIndexWrite installWrites = KitIndexWrite::whenListed;
  bool keepsHidden = false;  // a reinstall that carries no hidden mark keeps the one the user set
  QString unwrittenLine{};   // logged before the reason a save failed; empty: "[paket] <fileName> yazılamadı: "
};

// The listener a library calls after every change, on the changing thread.
// Setting it from any thread replaces the one before; it never runs under
// the listener's own lock.
class KitChangeListener {
 public:
  KitChangeListener() = default;
  KitChangeListener(const KitChangeListener&) = delete;
  KitChangeListener& operator=(const KitChangeListener&) = delete;
  KitChangeListener& operator=(std::function<void()> listener) {
    std::lock_guard guard(lock_);
    listener_ = std::move(listener);
    return *this;
  }
  explicit operator bool() const {
    std::lock_guard guard(lock_);
    return bool(listener_);
  }
  void operator()() const {
    std::function<void()> listener;
    {
      std::lock_guard guard(lock_);
      listener = listener_;
    }
    if (listener) listener();
  }

 private:
  mutable std::mutex lock_;
  std::function<void()> listener_;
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

  // The reader gives each item the entry's id as its own. An index file that
  // does not read is moved aside ("<file>.broken-<time>"), so that the next
  // save cannot lose the entries it still holds.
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
    return place(entry, std::make_shared<const Item>(std::move(*read)), persist, true);
  }
  // The same for an item made elsewhere, which already carries the entry's id.
  Ptr installItem(const Entry& entry, Item item, bool persist) {
    return place(entry, std::make_shared<const Item>(std::move(item)), persist, true);
  }

  // An item read elsewhere, held for this run only: never written to the index.
  void hold(const Entry& entry, Ptr item) { place(entry, std::move(item), false, false); }

  // None (and nothing written) for an id that is not present.
  std::optional<Removed> remove(const QString& id) {
    auto removed = take(id);
    if (!removed) return std::nullopt;
    itemRemoved(removed->entry);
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
  // The items as plain values, in index order.
  std::vector<Item> copies() const {
    const std::vector<Ptr> held = items();
    std::vector<Item> out;
    out.reserve(held.size());
    for (const Ptr& item : held) out.push_back(*item);
    return out;
  }
  std::vector<Entry> entries() const {
    std::lock_guard guard(lock_);
    return entries_;
  }
  // Rises with every change of the lists, so a reader may keep what it found.
  int64_t revision() const {
    std::lock_guard guard(lock_);
    return revision_;
  }

  static QString kitID(const QString& packageID, const QString& documentPath) {
    return kitItemID(packageID, documentPath);
  }

  KitChangeListener onChange;
  void setOnChange(std::function<void()> listener) { onChange = std::move(listener); }

  // Writes the persisted entries; the in-memory library stays as it is when
  // the file cannot be written, and a line says why.
  void save() {
    QJsonArray array;
    {
      std::lock_guard guard(lock_);
      for (const Entry& e : entries_)
        if (!unsaved_.contains(e.id)) array.append(e.toJson());
    }
    (void)QDir().mkpath(root_);  // a root that cannot be made fails the open, which says why
    QSaveFile file(indexPath());
    const QJsonDocument::JsonFormat format = kind_.pretty ? QJsonDocument::Indented : QJsonDocument::Compact;
    bool written = file.open(QIODevice::WriteOnly);
    written = written && file.write(QJsonDocument(array).toJson(format)) >= 0 && file.commit();
    if (written) return;
    const QString line = kind_.unwrittenLine.isEmpty()
                             ? QStringLiteral("[paket] ") + kind_.fileName + QStringLiteral(" yazılamadı: ")
                             : kind_.unwrittenLine;
    logLine(line + file.errorString());
  }

 protected:
  // Runs `change(entries, items)` under the lock; it keeps the two lists in
  // step and answers whether it changed them, which raises the revision. The
  // caller saves and calls onChange afterwards, as it sees fit.
  template <class Change>
  bool edit(Change&& change) {
    std::lock_guard guard(lock_);
    const bool changed = change(entries_, cache_);
    if (changed) ++revision_;
    return changed;
  }
  // Runs `read(entries, items)` under the lock and hands back its answer.
  template <class Read>
  auto inspect(Read&& read) const {
    std::lock_guard guard(lock_);
    return read(std::as_const(entries_), std::as_const(cache_));
  }
  // Takes an id out of the lists without writing the index or calling anyone.
  std::optional<Removed> take(const QString& id) {
    std::lock_guard guard(lock_);
    std::optional<Removed> removed;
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
    if (removed) {
      if (kind_.removeAll) unsaved_.remove(id);
      ++revision_;
    }
    return removed;
  }

  // What a kind must also touch once an install or a removal changed the
  // lists; they run outside the lock, before the index is written and
  // onChange runs.
  virtual void itemInstalled(const Entry& /*entry*/) {}
  virtual void itemRemoved(const Entry& /*entry*/) {}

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

  Ptr place(const Entry& entry, Ptr item, bool persist, bool mayWrite) {
    bool wasListed = false;
    {
      std::lock_guard guard(lock_);
      wasListed = std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.id == entry.id; }) &&
                  !unsaved_.contains(entry.id);
      put(entry, item, persist);
      ++revision_;
    }
    itemInstalled(entry);
    if (mayWrite && writesAfterInstall(persist, wasListed)) save();
    changed();
    return item;
  }

  bool writesAfterInstall(bool persist, bool wasListed) const {
    switch (kind_.installWrites) {
      case KitIndexWrite::always:
        return true;
      case KitIndexWrite::whenPersisted:
        return persist;
      case KitIndexWrite::whenListed:
        break;
    }
    // The index changes only when a listed entry comes or goes.
    return persist || wasListed;
  }

  void put(const Entry& entry, const Ptr& item, bool persist) {
    bool replaced = false;
    for (size_t i = 0; i < entries_.size() && !replaced; ++i)
      if (entries_[i].id == entry.id) {
        const std::optional<bool> hidden = entries_[i].hidden;
        entries_[i] = entry;
        if (kind_.keepsHidden && !entry.hidden) entries_[i].hidden = hidden;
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

  void changed() { onChange(); }

  QString root_;
  KitItemKind kind_;
  Reader reader_;
  mutable std::mutex lock_;
  std::vector<Entry> entries_;
  std::vector<Ptr> cache_;
  QSet<QString> unsaved_;
  int64_t revision_ = 0;
};

}  // namespace pellavo
