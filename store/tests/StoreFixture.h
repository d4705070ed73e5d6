#pragma once
// What the store tests share: the store stand-in on 127.0.0.1, a temporary
// packages root, package folders made and stamped as drafts are, an account
// signed in through the real browser road, recording kit library ports and
// a switcher on fakes.

#include "kits/library/KitKind.h"
#include "kits/library/KitLibrary.h"
#include "kits/library/KitLibraryServices.h"
#include "platforms/account/AccountCenter.h"
#include "platforms/account/BrowserOpener.h"
#include "store/client/StoreCenter.h"
#include "store/testing/StoreServiceStandIn.h"
#include "engine/switcher/tests/SwitcherFixture.h"
#include "support/Defaults.h"
#include "test/support/FinishTask.h"
#include "test/support/WaitUntil.h"
#include "kits/testing/KitKindsForTests.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <map>

namespace pellavo::test {

// One kit item library as the store's adds reach it: entries with their
// origins, every install recorded, and a document holding "bad" refused.
struct StorePort {
  std::vector<KitLibraryEntry> entries;
  std::vector<KitLibraryEntry> installs;
  std::vector<bool> saves;

  KitLibraryServices::Port port() {
    KitLibraryServices::Port p;
    p.entries = [this] { return entries; };
    p.install = [this](const KitLibraryEntry& e, bool save) -> std::optional<KitLibraryServices::Installed> {
      installs.push_back(e);
      saves.push_back(save);
      const auto doc = e.readDocument();
      if (!doc || !doc->isObject() || doc->toObject().contains("bad")) return std::nullopt;
      std::erase_if(entries, [&](const KitLibraryEntry& old) { return old.id == e.id; });
      entries.push_back(e);
      return KitLibraryServices::Installed{e.id, doc->toObject().value("title").toString(), nullptr, {}};
    };
    p.remove = [this](const QString& id) { return std::erase_if(entries, [&](const auto& e) { return e.id == id; }) > 0; };
    return p;
  }
};

class StoreFixture : public SwitcherTest {
 protected:
  StoreFixture() {
    qputenv("PELLAVO_KIT_ROOT", root().toLocal8Bit());
    KitLibraryServices& s = kits.services;
    s.kinds = test::allKitKinds();
    for (const KitKind& kind : s.kinds) s.ports[kind.id] = ports[kind.id].port();
    s.raiseRevision = [this] { ++revisions; };
    s.readScene = [this](const QString&, const QString& path, const QStringList&,
                         const std::optional<QString>&) -> Result<KitLibraryServices::SceneRead> {
      sceneReads << path;
      KitLibraryServices::SceneRead read;
      read.scene.name = QFileInfo(path).completeBaseName();
      return read;
    };
    storeDefaults = std::make_unique<Defaults>(work.filePath("store-defaults.json"), QStringList{});
    installBrowserOpener([](const QUrl&) { return true; });
  }
  ~StoreFixture() override {
    installBrowserOpener({});
    qunsetenv("PELLAVO_KIT_ROOT");
  }

  QString root() const { return work.path() + "/Packages"; }
  QString storeFolder(const QString& id) const { return root() + "/store/" + id; }

  // A stamped package folder outside the packages root: `files` by path,
  // items (type, path, title) in manifest order.
  struct ItemSpec {
    QString type, path, title;
  };
  QString package(const QString& title, const std::map<QString, QByteArray>& files, const std::vector<ItemSpec>& items,
                  const QString& version = "1.0.0", const QString& author = "Atölye") {
    const QString folder = work.path() + "/src/" + title + "-" + QString::number(++made);
    for (const QString& sub : test::allKitKinds().packageFolders()) QDir().mkpath(folder + "/" + sub);
    for (const auto& [path, bytes] : files) write(folder + "/" + path, bytes);
    KitManifest m;
    m.id = "local." + title.toLower();
    m.version = version;
    m.title = title;
    m.author.name = author;
    m.requirements.app = "0.1";
    for (const ItemSpec& i : items) {
      KitManifest::Item item;
      item.type = i.type;
      item.path = i.path;
      item.title = i.title;
      m.contents.push_back(item);
    }
    m.provenance = {"ai", "pellavo-mcp", {}, "2026-01-01T00:00:00Z", "2026-01-01T00:00:00Z"};
    m.origin = {"draft", {}, {}};
    EXPECT_TRUE(KitManifest::writeIntegrity(m, folder, test::allKitKinds()).ok());
    return folder;
  }
  // The package folder with its manifest requiring studio `app`, stamped again.
  static void requireApp(const QString& folder, const QString& app) {
    KitManifest m = *KitManifest::read(folder);
    m.requirements.app = app;
    ASSERT_TRUE(KitManifest::writeIntegrity(m, folder, test::allKitKinds()).ok());
  }
  // A listing of one transition whose package requires studio `app`; its folder.
  std::pair<QString, QString> listRequiring(const QString& app) {
    const QString folder = package("Yeni", {{"transitions/yeni.json", R"({"title":"T"})"}},
                                   {{"transition", "transitions/yeni.json", "Yeni"}});
    requireApp(folder, app);
    return {service.addPackage(folder), folder};
  }
  // A listing of a package of one transition.
  QString listTransition(const QString& title, int64_t price = 0) {
    return service.addPackage(package(title, {{"transitions/" + title.toLower() + ".json", R"({"title":"T"})"}},
                                      {{"transition", "transitions/" + title.toLower() + ".json", title}}),
                              price);
  }
  static void write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }

  // The account on the stand-in; `kept` makes it keep its sign-in on disk
  // as the real service's does (not transient).
  AccountCenter& makeAccount(bool kept = false) {
    AccountSettings s;
    s.base = service.base();
    if (kept) s.keptBase = service.base();
    s.website = QUrl(QStringLiteral("https://pellavo.example"));
    s.appVersion = QStringLiteral("0.1.0");
    s.language = QStringLiteral("tr");
    s.machineIdPath = work.filePath("machine-id");
    s.defaults = storeDefaults.get();
    s.background = false;
    s.watchers = false;
    account = std::make_unique<AccountCenter>(s);
    return *account;
  }
  // Signs `name` in through the browser road: start, then the address the
  // stand-in's sign-in page would send back.
  void signIn(const QString& name = "Deniz") {
    if (!account) makeAccount();
    const auto& made = service.addAccount(name);
    token = made.token;
    account->startSignIn(false, false);
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<phase::Waiting>(account->phase()); }));
    QUrl back(QStringLiteral("pellavo://auth"));
    back.setQuery(QUrlQuery{{"request", service.maker().lastRequest()}, {"code", service.maker().issuedCode}});
    const int hellos = service.maker().count("/v1/app/hello");
    account->handleAuthURL(back);
    ASSERT_TRUE(waitUntil([&] { return account->token().has_value() && account->signedInUser().has_value(); }));
    // The new login checks in once; let that settle before counting requests.
    ASSERT_TRUE(waitUntil([&] { return service.maker().count("/v1/app/hello") > hellos; }));
  }
  // `name` signed in on a fresh account service, with `role`; the stand-in
  // hands out the same account for a name it saw before.
  void signInAs(const QString& name, const QString& role = QStringLiteral("user")) {
    makeAccount();
    token = service.signInAccount(name, role).token;
    account->startSignIn(false, false);
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<phase::Waiting>(account->phase()); }));
    QUrl back(QStringLiteral("pellavo://auth"));
    back.setQuery(QUrlQuery{{"request", service.maker().lastRequest()}, {"code", service.maker().issuedCode}});
    account->handleAuthURL(back);
    ASSERT_TRUE(waitUntil([&] { return account->signedInUser().has_value(); }));
  }
  StoreCenter& makeStore() {
    if (!account) makeAccount();
    StoreCenter::Settings s;
    s.account = [a = account.get()]() -> AccountCenter& { return *a; };
    s.defaults = storeDefaults.get();
    s.clock = &storeClock;
    s.kits = &kits;
    store = std::make_unique<StoreCenter>(s);
    return *store;
  }
  // A store that sends drafts; their clips stand in for the kit previews'
  // renders (tested there).
  StoreCenter& makePublishingStore() {
    if (!account) makeAccount();
    StoreCenter::Settings s;
    s.account = [a = account.get()]() -> AccountCenter& { return *a; };
    s.defaults = storeDefaults.get();
    s.clock = &storeClock;
    s.kits = &kits;
    s.promoVideo = [](const QString&) { return std::optional<QByteArray>(); };
    s.itemVideo = [](const KitManifest::Item&, const QString&, const QString&) {
      return std::optional<QByteArray>("CLIP");
    };
    store = std::make_unique<StoreCenter>(s);
    return *store;
  }
  StoreCenter::Item listed(const QString& id) const {
    auto item = store::readItem(service.itemFor(id, token));
    EXPECT_TRUE(item);
    return item.value_or(StoreCenter::Item{});
  }
  int requestsTo(const QByteArray& path) const { return service.maker().count(path); }

  QTemporaryDir work;
  testing::StoreServiceStandIn service;
  std::unique_ptr<Defaults> storeDefaults;
  std::unique_ptr<AccountCenter> account;
  FakeAccountClock storeClock;
  KitLibrary kits;  // the drafts as the studio lists them
  std::unique_ptr<StoreCenter> store;
  QString token;
  std::map<QString, StorePort> ports;
  QStringList sceneReads;
  int revisions = 0;
  int made = 0;
};

}  // namespace pellavo::test
