/*
 * Keeps the installed moments as two matching lists, index entries and parsed moments, on top of
 * KitItemLibrary. The base is handed the loader, which turns an entry's document into a Moment or
 * nothing. Reads return copies, and changes to order or hidden marks go through `edit`, whose
 * callback answers whether anything really changed. Removal passes on the entry together with the
 * base's word on whether the index needs writing.
 */
#include "onair/moments/engine/MomentLibrary.h"

#include "kits/moments/MomentKind.h"
#include "kits/library/KitLibrary.h"

#include <QSet>

#include <algorithm>

namespace pellavo {

MomentLibrary::MomentLibrary(QString root)
    : KitItemLibrary(std::move(root),
                     KitItemKind{momentKitKind().indexFile, QStringLiteral("[paket] an okunamadı, atlandı: "), true,
                                 true, KitIndexWrite::whenPersisted, true,
                                 QStringLiteral("[paket] anlar dizini yazılamadı: ")},
                     &MomentLibrary::loadMoment) {}

// An unreadable document, a failed parse or an invalid report all give nothing. Asset names in the
// kit resolve against the entry's own folder.
std::optional<Moment> MomentLibrary::loadMoment(const Entry& entry) {
  const auto document = entry.readDocument();
  if (!document) return std::nullopt;
  const QString folder = entry.folder;
  const KitAssetLookup resolve = [folder](const QString& name) { return KitLibrary::assetURL(folder, name); };
  KitReport report;
  auto parsed = parseMomentKit(*document, entry.id, &resolve, report);
  if (!parsed || !report.isValid()) return std::nullopt;
  return std::move(parsed->moment);
}

// The entry's id replaces the moment's own, because visibleMoments matches the two by id.
Moment MomentLibrary::installLoaded(const Entry& entry, Moment moment, bool persist) {
  moment.id = entry.id;
  return *installItem(entry, std::move(moment), persist);
}

std::optional<Moment> MomentLibrary::moment(const QString& id) const {
  if (const Ptr found = item(id)) return *found;
  return std::nullopt;
}

std::vector<Moment> MomentLibrary::visibleMoments() const {
  return inspect([](const std::vector<Entry>& entries, const std::vector<Ptr>& moments) {
    QSet<QString> hidden;
    for (const Entry& e : entries)
      if (e.hidden == true) hidden.insert(e.id);
    std::vector<Moment> out;
    for (const Ptr& m : moments)
      if (!hidden.contains(m->id)) out.push_back(*m);
    return out;
  });
}

bool MomentLibrary::move(const QString& id, int target) {
  return edit([&](std::vector<Entry>& entries, std::vector<Ptr>& moments) {
    const auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.id == id; });
    if (it == entries.end()) return false;
    const int from = int(it - entries.begin());
    // The id was found, so the list has at least one entry and the upper bound is never below 0.
    // With four entries, target 9 becomes 3.
    const int to = std::clamp(target, 0, int(entries.size()) - 1);
    if (to == from) return false;
    // The moment moves with its entry, so the two lists stay in step.
    const auto rotate = [from, to](auto& list) {
      // Moving 1 to 3 turns A B C D into A C D B; moving 3 to 1 gives A D B C.
      if (from < to)
        std::rotate(list.begin() + from, list.begin() + from + 1, list.begin() + to + 1);
      else
        std::rotate(list.begin() + to, list.begin() + from, list.begin() + from + 1);
    };
    rotate(entries);
    rotate(moments);
    return true;
  });
}

bool MomentLibrary::setHidden(const QString& id, bool hidden) {
  return edit([&](std::vector<Entry>& entries, std::vector<Ptr>&) {
    for (Entry& e : entries) {
      if (e.id != id) continue;
      // An unset mark counts as shown, so showing a moment that has no mark changes nothing and
      // answers false.
      if (hidden == (e.hidden == true)) return false;
      if (hidden)
        e.hidden = true;
      else
        e.hidden.reset();
      return true;
    }
    return false;
  });
}

std::pair<std::optional<MomentLibrary::Entry>, bool> MomentLibrary::remove(const QString& id) {
  const auto removed = take(id);
  // An id that was never there still asks for the (unchanged) file to be written.
  if (!removed) return {std::nullopt, true};
  return {removed->entry, removed->persisted};
}

}  // namespace pellavo
