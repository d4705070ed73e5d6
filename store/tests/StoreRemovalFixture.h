#pragma once
// What the removal tests share: kind ports whose removals are recorded and
// end as the studio's do (pages and interactions through the store, every
// other kind with the store's sweep), store packages written straight under
// store/ as an install leaves them, and item folders under installed/.

#include "store/tests/StoreFixture.h"

#include "kits/library/KitKind.h"
#include "kits/testing/KitKindsForTests.h"

#include <QUuid>

namespace pellavo::test {

class StoreRemovalFixture : public StoreFixture {
 protected:
  StoreRemovalFixture() {
    KitLibraryServices& s = kits.services;
    for (const KitKind& kind : s.kinds) {
      const QString id = kind.id;
      KitLibraryServices::Port& p = s.ports[id];
      if (id == "page") {
        p.remove = [this](const QString& e) { return store->removePage(e); };
      } else if (id == "interaction") {
        p.remove = [this](const QString& e) { return store->removeInteraction(e); };
      } else {
        p.remove = [this, id](const QString& e) {
          const auto gone = take(id, e);
          if (gone) store->sweepUnused(*gone);
          return gone.has_value();
        };
      }
    }
  }

  // The library's own removal of one id: recorded, the entry that went.
  std::optional<KitLibraryEntry> take(const QString& kind, const QString& id) {
    calls << kind + ":" + id;
    auto& entries = ports[kind].entries;
    const auto it = std::find_if(entries.begin(), entries.end(), [&](const KitLibraryEntry& e) { return e.id == id; });
    if (it == entries.end()) return std::nullopt;
    KitLibraryEntry gone = *it;
    entries.erase(it);
    return gone;
  }

  StoreCenter& makeRemovingStore() {
    StoreCenter& s = makeStore();
    s.removal.closePage = [this](const QString& id) { calls << "close:" + id; };
    s.removal.endRuns = [this](const QString& id) { calls << "end:" + id; };
    s.removal.takePage = [this](const QString& id) { return take("page", id); };
    s.removal.takeInteraction = [this](const QString& id) { return take("interaction", id); };
    s.removal.takeTransition = [this](const QString& id) { return take("transition", id); };
    s.removal.raiseRevision = [this] { ++revisions; };
    return s;
  }

  // An account that keeps its sign-in as the real service's does. The
  // keychain of a test run is one map for the whole process, so a sign-in an
  // earlier test kept is cleared first.
  AccountCenter& keptAccount() {
    makeAccount(true);
    if (account->token()) account->clearLogin();
    return *account;
  }

  static QString newItemID() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

  // A store package of one item per type, written under store/<id>; its id.
  QString placeStorePackage(const QStringList& types, QString id = {}) {
    if (id.isEmpty()) id = newItemID();
    const QString folder = storeFolder(id);
    KitManifest m;
    m.id = "store." + id;
    m.version = "1.0.0";
    m.title = "Paket";
    m.author.name = "Atölye";
    m.requirements.app = "0.1";
    int n = 0;
    for (const QString& type : types) {
      KitManifest::Item item;
      item.type = type;
      item.path = type + "s/oge" + QString::number(++n) + ".json";
      item.title = type;
      write(folder + "/" + item.path, R"({"title":"T"})");
      m.contents.push_back(item);
    }
    if (types.isEmpty()) QDir().mkpath(folder);
    m.provenance = {"ai", "pellavo-mcp", {}, "2026-01-01T00:00:00Z", "2026-01-01T00:00:00Z"};
    m.origin = {"store", id, QString(64, QLatin1Char('a'))};
    EXPECT_TRUE(KitManifest::writeIntegrity(m, folder, test::allKitKinds()).ok());
    return id;
  }

  // An item folder of the package under installed/ with one file; its path.
  QString itemFolder(const QString& package, const QString& name) {
    const QString folder = root() + "/installed/" + package + "/" + name;
    write(folder + "/belge.json", "{}");
    return folder;
  }
  // An entry of `kind`'s library whose files are in `folder`, listed in its port.
  KitLibraryEntry addEntry(const QString& kind, const QString& package, const QString& folder,
                           const QString& revision = QString(64, QLatin1Char('1'))) {
    KitLibraryEntry e;
    e.id = "kit:" + package + "/" + kind + QString::number(ports[kind].entries.size() + 1);
    e.origin = {package, "1.0.0", kind + "s/oge.json", revision};
    e.folder = folder;
    ports[kind].entries.push_back(e);
    return e;
  }

  QStringList calls;
};

}  // namespace pellavo::test
