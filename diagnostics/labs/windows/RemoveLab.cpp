// The removal lab: on a prepared kit root, what moving, hiding, updating and
// removing moments does to the libraries and to the files, the orphan sweep
// of a store package and the removal of a draft's items. It works on the
// studio's own libraries and store, rooted at the kit root, and changes its
// files for real; only the settings are kept in memory.

#include "diagnostics/labs/windows/RemoveLab.h"

#include "onair/moments/center/MomentCenter.h"
#include "onair/moments/center/MomentTriggers.h"
#include "onair/moments/engine/MomentLibrary.h"
#include "diagnostics/labs/windows/LabWindowTools.h"
#include "diagnostics/labs/run/HeadlessLab.h"
#include "kits/library/KitLibrary.h"
#include "kits/library/KitLibraryServices.h"
#include "store/client/StoreCenter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <set>

namespace pellavo::UpdateLab {

namespace {

// Runs the steps one after another on the same libraries, each starting from what the last one
// left. A failed check is printed and counted but does not stop the run.
class RemoveChecks {
 public:
  RemoveChecks(MomentCenter& center, MomentTriggers& triggers, KitLibrary& kits, StoreCenter& store)
      : root_(KitLibrary::rootURL()), center_(center), triggers_(triggers), kits_(kits), store_(store) {}

  void run() {
    center_.transient = true;
    // Both marks are set before the first change to the libraries.
    triggers_.transient = true;
    // No scene counts as using a kit item: the lab judges the libraries alone.
    const auto none = []() -> std::optional<std::vector<SceneOrigin>> { return std::vector<SceneOrigin>{}; };
    // The store and the kit library each ask for scene origins on their own, so both get the same
    // answer: a list that is present but empty, not a missing one.
    store().setSceneOrigins(none);
    kits_.services.sceneOrigins = none;
    store().rebuildPackages();
    printLine(QStringLiteral("anlar: ") + momentNames() + QStringLiteral(" · kurulu mağaza paketleri: ") +
              QString::number(store().installed().size()));
    // The order matters. Moving needs the full list, and removeStoreMoment and sweepOrphan each
    // use up the first store moment they find, so the sweep needs another one left over. Either
    // step is skipped without a check when there is none.
    moveHideUpdate();
    removeStoreMoment();
    removeDraftCopy();
    sweepOrphan();
    deleteDraft();
    printLine(QStringLiteral("kalan anlar: ") + momentNames() + QStringLiteral(" · kurulu mağaza paketleri: ") +
              QString::number(store().installed().size()));
    printLine(failures_ == 0 ? QStringLiteral("hepsi tamam") : QString::number(failures_) + QStringLiteral(" HATA"));
  }

 private:
  StoreCenter& store() { return store_; }
  // The centre's own library, which the studio's wiring or the lab's test handed it.
  MomentLibrary& moments() { return *center_.services().library; }

  void check(const QString& text, bool passed) {
    printLine((passed ? QStringLiteral("tamam") : QStringLiteral("HATA")) + QStringLiteral(" · ") + text);
    if (!passed) ++failures_;
  }

  QString momentNames() {
    QStringList names;
    // Shows just the part of an id after its last slash: "a/b" is printed as "b".
    for (const KitLibraryEntry& e : moments().entries())
      names << QLatin1Char('"') + e.id.section(QLatin1Char('/'), -1) + QLatin1Char('"');
    return QLatin1Char('[') + names.join(QStringLiteral(", ")) + QLatin1Char(']');
  }

  QString readText(const QString& name) const {
    QFile file(QDir(root_).filePath(name));
    // A file that cannot be opened reads as empty text. savedHidden then finds no entry and fails
    // its check, while a check that something is absent from the file passes.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
  }
  bool exists(const QString& relative) const { return QFileInfo::exists(QDir(root_).filePath(relative)); }

  // Takes the library's own answer on whether its list changed; without a change nothing is
  // written and no one is notified. Saving comes before the notification.
  void saved(bool changedList) {
    if (!changedList) return;
    moments().save();
    moments().onChange();
  }

  // The index file on disk holds the moment with its hidden mark set.
  bool savedHidden(const QString& id) const {
    // Reads the index from disk, not from the library in memory, so the check also proves that the
    // change was saved. An entry without a hidden key counts as not hidden.
    const QJsonArray index = QJsonDocument::fromJson(readText(QStringLiteral("moments.json")).toUtf8()).array();
    return std::any_of(index.begin(), index.end(), [&](const QJsonValue& v) {
      return v.toObject().value(QStringLiteral("id")).toString() == id && v.toObject().value(QStringLiteral("hidden")).toBool();
    });
  }

  std::optional<KitLibraryEntry> firstFrom(const QString& prefix) {
    // The entry is returned as a copy, because callers still need its id and folder after the
    // moment has left the library.
    for (const KitLibraryEntry& e : moments().entries())
      if (e.origin.package.startsWith(prefix)) return e;
    return std::nullopt;
  }

  // The entries of the moment, lens, look and transition libraries that came from `package`.
  std::vector<KitLibraryEntry> draftItems(const QString& package) {
    std::vector<KitLibraryEntry> out;
    for (const char* kind : {"moment", "lens", "look", "transition"})
      if (const auto* port = kits_.services.port(QLatin1String(kind)); port && port->entries)
        for (const KitLibraryEntry& e : port->entries())
          if (e.origin.package == package) out.push_back(e);
    return out;
  }

  // The index the checks read after the move: with fewer moments they fail and the lab goes on.
  std::optional<QString> idAt(size_t index) {
    const auto entries = moments().entries();
    if (index >= entries.size()) return std::nullopt;
    return entries[index].id;
  }

  void moveHideUpdate() {
    const auto first = idAt(0);
    if (!first) {
      // With an empty library the four checks are still printed under their usual texts, as
      // failures, so the tally shows that they did not pass.
      for (const char* text : {"taşınan an yeni yerinde", "gizlenen an listede kalır, görünenlerden çıkar",
                               "gizlilik kaydedildi", "güncellenen an yerini ve gizliliğini korur"})
        check(QString::fromUtf8(text), false);
      return;
    }
    const QString m = *first;
    // Index 2 is the third place, so the step needs at least three moments. With two, idAt(2) has
    // no value, which equals no id, and the check fails without reading past the end.
    saved(moments().move(m, 2));
    check(QStringLiteral("taşınan an yeni yerinde"), idAt(2) == m);

    saved(moments().setHidden(m, true));
    const auto all = moments().entries();
    const auto visible = moments().visibleMoments();
    // Hiding must separate the two lists: the moment stays in entries() and is gone from
    // visibleMoments().
    const bool listed = std::any_of(all.begin(), all.end(), [&](const KitLibraryEntry& e) { return e.id == m; });
    const bool offered = std::any_of(visible.begin(), visible.end(), [&](const Moment& v) { return v.id == m; });
    check(QStringLiteral("gizlenen an listede kalır, görünenlerden çıkar"), listed && !offered);
    check(QStringLiteral("gizlilik kaydedildi"), savedHidden(m));

    if (auto entry = moments().entry(m)) {
      // Stands for an update that knows nothing of the hidden mark. As the mark is cleared in this
      // copy before it is installed again, a mark found afterwards can only have been kept by the
      // library.
      entry->hidden.reset();
      (void)moments().install(*entry, true);
    }
    const auto after = moments().entry(m);
    check(QStringLiteral("güncellenen an yerini ve gizliliğini korur"), idAt(2) == m && after && after->hidden == true);
    // Shows the moment again for the steps that follow; its new place in the list stays.
    saved(moments().setHidden(m, false));
  }

  void removeStoreMoment() {
    const auto entry = firstFrom(QStringLiteral("store."));
    if (!entry) return;
    // Cuts off "store.", six characters: an origin of "store.rain" gives the package "rain". The
    // store's list and its folder use the short name.
    const QString package = entry->origin.package.mid(6);
    // Ties the moment to an event first, so that the removal has an assignment to clear; the last
    // check expects the event to have no entry left.
    triggers_.assign(StreamEvent::subscription, entry->id);
    check(QStringLiteral("önce: kurulu kopya var"), QFileInfo::exists(entry->folder));
    check(QStringLiteral("önce: mağaza paketi kurulu"), store().installed().count(package) > 0);
    // One call on the centre has to take away the library entry, its installed copy, the store
    // package and the event's assignment, which the checks below look at one by one.
    center_.remove(entry->id);
    check(QStringLiteral("an listeden çıktı"), !moments().entry(entry->id));
    check(QStringLiteral("kurulu kopya silindi"), !QFileInfo::exists(entry->folder));
    check(QStringLiteral("mağaza paketi silindi"),
          !exists(QStringLiteral("store/") + package) && store().installed().count(package) == 0);
    check(QStringLiteral("olaydan çıktı"), !triggers_.map().count(StreamEvent::subscription));
  }

  void removeDraftCopy() {
    const auto entry = firstFrom(QStringLiteral("local."));
    if (!entry) return;
    // Draft folders carry the whole package name, "local." included, unlike the store's folders.
    const QString draft = QStringLiteral("drafts/") + entry->origin.package;
    // The state before is remembered because the draft's folder may be missing from the start; the
    // check asks that the removal did not change it.
    const bool before = exists(draft);
    center_.remove(entry->id);
    check(QStringLiteral("taslak anının kurulu kopyası silindi"), !QFileInfo::exists(entry->folder));
    check(QStringLiteral("taslak yerinde"), exists(draft) == before);
  }

  void sweepOrphan() {
    const auto entry = firstFrom(QStringLiteral("store."));
    if (!entry) return;
    const QString package = entry->origin.package.mid(6);
    // Removes the moment from the library directly, not through the centre, so the store package
    // stays behind with nothing using it. That is the orphan the sweep is meant to find, and the
    // next check confirms it is still installed.
    auto [removed, mustSave] = moments().remove(entry->id);
    if (mustSave) moments().save();
    if (removed) moments().onChange();
    check(QStringLiteral("sahipsiz paket önce kurulu"), store().installed().count(package) > 0);
    store().sweepOrphans(true);
    check(QStringLiteral("sahipsiz paket süpürüldü"), store().installed().count(package) == 0 &&
                                                           !exists(QStringLiteral("installed/") + entry->origin.package));
  }

  void deleteDraft() {
    // The set counts a package with several items once and gives the same order in each run. With
    // local.a, local.b and local.c, the draft to delete is local.a and the one to keep is local.b.
    std::set<QString> drafts;  // ascending
    for (const char* kind : {"moment", "lens", "look", "transition"})
      if (const auto* port = kits_.services.port(QLatin1String(kind)); port && port->entries)
        for (const KitLibraryEntry& e : port->entries())
          if (e.origin.package.startsWith(QLatin1String("local.")) &&
              exists(QStringLiteral("drafts/") + e.origin.package))
            drafts.insert(e.origin.package);
    // Two drafts are needed: one to delete and one to show that its neighbour is left alone.
    if (drafts.size() < 2) {
      check(QStringLiteral("denemek için öğesi eklenmiş en az iki taslak gerekir"), false);
      return;
    }
    const QString gone = *drafts.begin();
    const QString kept = *std::next(drafts.begin());
    // Collected before the folder is deleted, because after the reload the library should no
    // longer list these items, and their folders are still needed for the check on installed
    // copies.
    const std::vector<KitLibraryEntry> before = draftItems(gone);
    check(QStringLiteral("önce: silinecek taslağın öğeleri var"), !before.empty());
    (void)QDir(QDir(root_).filePath(QStringLiteral("drafts/") + gone)).removeRecursively();
    // Deleting the folder alone changes nothing in the libraries; the reload is where they have to
    // notice that the draft is gone.
    kits_.reload();
    check(QStringLiteral("taslağı gidenin öğeleri kaldırıldı (") + gone + QLatin1Char(')'), draftItems(gone).empty());
    check(QStringLiteral("taslağı gidenin kurulu kopyaları silindi"),
          std::none_of(before.begin(), before.end(), [](const KitLibraryEntry& e) { return QFileInfo::exists(e.folder); }));
    check(QStringLiteral("taslağı gidenin kurulu klasörü (eski revizyonlarıyla) silindi"),
          !exists(QStringLiteral("installed/") + gone));
    check(QStringLiteral("taslağı duranın kurulu klasörü yerinde"), exists(QStringLiteral("installed/") + kept));
    check(QStringLiteral("taslağı duranın öğeleri yerinde (") + kept + QLatin1Char(')'), !draftItems(kept).empty());
    // The quotes are part of the search, so a longer name such as "local.ab" is not taken for
    // "local.a".
    check(QStringLiteral("mercek kaydında taslağı giden yok"),
          !readText(QStringLiteral("lenses.json")).contains(QLatin1Char('"') + gone + QLatin1Char('"')));
  }

  QString root_;
  MomentCenter& center_;
  MomentTriggers& triggers_;
  KitLibrary& kits_;
  StoreCenter& store_;
  int failures_ = 0;
};

}  // namespace

// Returns 2 before anything is touched unless both variables are set; a variable set to an empty
// value passes this test. After a run it returns 0 whatever the checks gave, so the outcome has to
// be read from the printed lines.
int removeLab(MomentCenter& moments, MomentTriggers& triggers, KitLibrary& kits, StoreCenter& store) {
  if (!qEnvironmentVariableIsSet("PELLAVO_KIT_ROOT") || !qEnvironmentVariableIsSet("PELLAVO_API")) {
    printLine(QStringLiteral("PELLAVO_KIT_ROOT ve PELLAVO_API gerekir"));
    return 2;
  }
  prepareLabRun();
  RemoveChecks(moments, triggers, kits, store).run();
  return 0;
}

}  // namespace pellavo::UpdateLab
