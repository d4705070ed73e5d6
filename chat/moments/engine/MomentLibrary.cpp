/*
 * Keeps the installed moments in memory together with their index on disk. The constructor reads
 * the index and parses each entry's document; after that entries_ holds the order and the hidden
 * flags, and cache_ holds the parsed moments, matched by id. Both are guarded by lock_, as are
 * onChange_ and unsaved_, the ids that save() leaves out. Installing saves and notifies by itself,
 * while move(), setHidden() and remove() change memory only and report through their results what
 * the caller may need to save.
 */
#include "chat/moments/engine/MomentLibrary.h"

#include "kits/library/KitLibrary.h"
#include "support/LogLine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

#include <algorithm>
#include <map>

namespace pellavo {

MomentLibrary& MomentLibrary::shared() {
  static MomentLibrary library(KitLibrary::rootURL());
  return library;
}

MomentLibrary::MomentLibrary(QString root) : root_(std::move(root)) {
  const auto entries = readKitIndex(indexPath());
  if (!entries) return;
  for (const Entry& entry : *entries) {
    auto loaded = loadMoment(entry);
    // An unreadable moment is left out of both lists, so one bad document does not keep the others
    // from loading.
    if (!loaded) {
      logLine(QStringLiteral("[paket] an okunamadı, atlandı: ") + entry.id);
      continue;
    }
    entries_.push_back(entry);
    cache_.push_back(std::move(*loaded));
  }
}

QString MomentLibrary::indexPath() const { return QDir(root_).filePath(QStringLiteral("moments.json")); }

std::optional<Moment> MomentLibrary::loadMoment(const Entry& entry) {
  const auto document = entry.readDocument();
  if (!document) return std::nullopt;
  const QString folder = entry.folder;
  const KitAssetLookup resolve = [folder](const QString& name) { return KitLibrary::assetURL(folder, name); };
  KitReport report;
  auto parsed = parseMomentKit(*document, entry.id,
                               &resolve, report);
  // A parsed result alone is not enough; the report filled along the way must be valid too.
  if (!parsed || !report.isValid()) return std::nullopt;
  return std::move(parsed->moment);
}

std::optional<Moment> MomentLibrary::install(const Entry& entry, bool persist) {
  auto loaded = loadMoment(entry);
  if (!loaded) return std::nullopt;
  return installLoaded(entry, *loaded, persist);
}

// Adds the moment, or replaces the one with the same id in its present place. With persist false
// it lives in memory only: its id goes into unsaved_, and later calls of save() skip it until it
// is installed with persist true.
Moment MomentLibrary::installLoaded(const Entry& entry, Moment moment, bool persist) {
  // The lists are matched by id, so the moment must carry its entry's id.
  moment.id = entry.id;
  const std::optional<Moment> loaded = moment;
  {
    std::lock_guard guard(lock_);
    const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.id == entry.id; });
    if (it != entries_.end()) {
      const std::optional<bool> hidden = it->hidden;
      *it = entry;
      // An incoming entry that says nothing about hiding keeps the old flag, so installing again
      // does not bring back a hidden moment.
      if (!entry.hidden) it->hidden = hidden;
      const auto m = std::find_if(cache_.begin(), cache_.end(), [&](const Moment& x) { return x.id == entry.id; });
      if (m != cache_.end()) *m = *loaded;
      else cache_.push_back(*loaded);
    } else {
      entries_.push_back(entry);
      cache_.push_back(*loaded);
    }
    if (persist) unsaved_.remove(entry.id);
    else unsaved_.insert(entry.id);
  }
  // save() and changed() take lock_ themselves, so they run after the guarded block has ended.
  if (persist) save();
  changed();
  return *loaded;
}

std::optional<MomentLibrary::Entry> MomentLibrary::entry(const QString& id) const {
  std::lock_guard guard(lock_);
  for (const Entry& e : entries_)
    if (e.id == id) return e;
  return std::nullopt;
}

std::optional<Moment> MomentLibrary::moment(const QString& id) const {
  std::vector<Moment> copy;
  {
    std::lock_guard guard(lock_);
    copy = cache_;
  }
  for (Moment& m : copy)
    if (m.id == id) return std::move(m);
  return std::nullopt;
}

std::vector<Moment> MomentLibrary::allMoments() const {
  std::lock_guard guard(lock_);
  return cache_;
}

std::vector<Moment> MomentLibrary::visibleMoments() const {
  std::lock_guard guard(lock_);
  QSet<QString> hidden;
  for (const Entry& e : entries_)
    if (e.hidden == true) hidden.insert(e.id);
  std::vector<Moment> out;
  for (const Moment& m : cache_)
    if (!hidden.contains(m.id)) out.push_back(m);
  return out;
}

std::vector<MomentLibrary::Entry> MomentLibrary::entries() const {
  std::lock_guard guard(lock_);
  return entries_;
}

// `target` is the index the entry has afterwards. In a, b, c, d, moving a to 2 first leaves b, c,
// d and then gives b, c, a, d; a target of 9 is clamped to 3. False means an unknown id or no
// change.
bool MomentLibrary::move(const QString& id, int target) {
  std::lock_guard guard(lock_);
  const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.id == id; });
  if (it == entries_.end()) return false;
  const int i = int(it - entries_.begin());
  const int to = std::clamp(target, 0, int(entries_.size()) - 1);
  if (to == i) return false;
  Entry moved = *it;
  entries_.erase(it);
  entries_.insert(entries_.begin() + to, moved);
  // Rebuilds the cache in the new order of the entries, because allMoments() and visibleMoments()
  // return it in its own order.
  std::map<QString, Moment> byID;
  for (const Moment& m : cache_) byID.emplace(m.id, m);
  cache_.clear();
  for (const Entry& e : entries_)
    if (auto found = byID.find(e.id); found != byID.end()) cache_.push_back(found->second);
  return true;
}

// Returns true only when the flag really changed. Showing again clears the flag instead of storing
// false, so it goes back to unset.
bool MomentLibrary::setHidden(const QString& id, bool hidden) {
  std::lock_guard guard(lock_);
  for (Entry& e : entries_) {
    if (e.id != id) continue;
    if (hidden) {
      if (e.hidden == true) return false;
      e.hidden = true;
      return true;
    }
    if (e.hidden != true) return false;
    e.hidden.reset();
    return true;
  }
  return false;
}

std::pair<std::optional<MomentLibrary::Entry>, bool> MomentLibrary::remove(const QString& id) {
  std::lock_guard guard(lock_);
  std::optional<Entry> removed;
  for (const Entry& e : entries_)
    if (e.id == id) {
      removed = e;
      break;
    }
  std::erase_if(entries_, [&](const Entry& e) { return e.id == id; });
  std::erase_if(cache_, [&](const Moment& m) { return m.id == id; });
  // Read before the mark is dropped on the next line. A moment that was never written to the index
  // needs no new index when it goes.
  const bool mustSave = !unsaved_.contains(id);
  unsaved_.remove(id);
  return {removed, mustSave};
}

void MomentLibrary::save() {
  QJsonArray array;
  {
    // Only the snapshot is taken under the lock; the slower file work runs without it and does not
    // hold up readers.
    std::lock_guard guard(lock_);
    for (const Entry& e : entries_)
      if (!unsaved_.contains(e.id)) array.append(e.toJson());
  }
  QDir().mkpath(root_);
  // QSaveFile puts the new content in place only on commit(), so a failed write leaves the
  // previous index as it was.
  QSaveFile file(indexPath());
  QString reason;
  if (!file.open(QIODevice::WriteOnly)) reason = file.errorString();
  else if (file.write(QJsonDocument(array).toJson(QJsonDocument::Indented)) < 0) reason = file.errorString();
  else if (!file.commit()) reason = file.errorString();
  // The library in memory stays as it is; a trace tells why moments would be
  // missing after the next start.
  if (!reason.isEmpty()) logLine(QStringLiteral("[paket] anlar dizini yazılamadı: ") + reason);
}

void MomentLibrary::setOnChange(std::function<void()> onChange) {
  std::lock_guard guard(lock_);
  onChange_ = std::move(onChange);
}

// Copies the callback under the lock and calls it after release, so the callback can use the
// library's locking methods without blocking on itself.
void MomentLibrary::changed() {
  std::function<void()> callback;
  {
    std::lock_guard guard(lock_);
    callback = onChange_;
  }
  if (callback) callback();
}

}  // namespace pellavo
