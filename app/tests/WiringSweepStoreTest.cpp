// What the store reaches through the studio's wiring, each seen where a user
// would meet it: a store kit removed from this computer leaves the page view,
// its running interactions, its library and its folders; a store moment's
// removal names its creator; the store's pictures arrive; the editor's
// effects list the store's items and get the one dropped into an edit.

#include "app/content/StudioContent.h"
#include "app/tests/AccountMenuFixture.h"
#include "app/tests/StudioWiringOnce.h"
#include "app/content/SectionPages.h"
#include "app/wiring/ShellHeld.h"
#include "editor/document/EditorDocument.h"
#include "editor/document/testing/TakeFixture.h"
#include "editor/panels/EditorEffects.h"
#include "engine/switcher/Switcher.h"
#include "engine/switcher/tests/SwitcherFixture.h"
#include "kits/interactions/InteractionLibrary.h"
#include "kits/library/KitLibrary.h"
#include "kits/library/KitLibraryServices.h"
#include "kits/page/PageLibrary.h"
#include "live/pageview/PageCenter.h"
#include "net/api/tests/LocalHttpServer.h"
#include "onair/interactions/InteractionCenter.h"
#include "onair/moments/center/MomentCenter.h"
#include "onair/moments/engine/MomentLibrary.h"
#include "platforms/account/AccountCenter.h"
#include "platforms/account/AccountRecords.h"
#include "platforms/account/views/AccountButton.h"
#include "store/client/StoreCenter.h"
#include "store/review/ReviewCenter.h"
#include "store/testing/StoreServiceStandIn.h"
#include "support/Localized.h"
#include "test/support/ChildRun.h"
#include "test/support/FinishTask.h"
#include "test/support/LogCapture.h"
#include "test/support/WaitUntil.h"
#include "app/wiring/KitKindRegistry.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace pellavo {
namespace {

using test::wiredModels;
using test::wiredParts;

class SweepStoreTest : public test::SwitcherTest {
 protected:
  static void SetUpTestSuite() { test::wireStudioOnce(); }
};

void write(const QString& path, const QByteArray& bytes) {
  ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// A store package as the store installs it: its folder under store/, and one
// item's folder under installed/, which the entries name.
struct StorePackage {
  StorePackage() {
    write(storeFolder() + QStringLiteral("/manifest.json"), "{}");
    write(itemFolder() + QStringLiteral("/assets/a.js"),
          "function start(s) {}\nfunction view(box) { return {nodes: []}; }\nfunction action(id) {}\n");
    write(itemFolder() + QStringLiteral("/interactions/oyun.json"),
          R"({"kit": 1, "type": "interaction", "name": "Oyun", "symbol": "gamecontroller.fill",
              "script": {"asset": "a.js"}, "actions": []})");
  }
  ~StorePackage() {
    std::filesystem::remove_all(storeFolder().toStdString());
    std::filesystem::remove_all((KitLibrary::rootURL() + QStringLiteral("/installed/store.") + item).toStdString());
  }
  QString storeFolder() const { return KitLibrary::rootURL() + QStringLiteral("/store/") + item; }
  QString itemFolder() const {
    return KitLibrary::rootURL() + QStringLiteral("/installed/store.") + item + QStringLiteral("/0123456789ab");
  }
  KitLibraryEntry entry(const QString& id, const QString& document = QString()) const {
    KitLibraryEntry e;
    e.id = id;
    e.folder = itemFolder();
    e.origin.package = QStringLiteral("store.") + item;
    e.origin.item = document;
    return e;
  }
  const QString item = QUuid::createUuid().toString(QUuid::WithoutBraces);
};

// A store kit's page, interaction or moment removed from this computer (the
// kit library's removal, or the moment list's) leaves every place it was: the
// page view showing it closes, its running interactions end, its library no
// longer holds it, the moment centre's lists are revised, and its folders go
// once no scene and no other item uses them.
TEST_F(SweepStoreTest, AStoreKitRemovedFromThisComputerLeavesEveryPlaceItWas) {
  StudioModels& models = wiredModels();
  KitLibraryServices& kits = models.kits.services;
  // The scenes of the studio's switcher are what the folders' release reads.
  const std::unique_ptr<SwitcherModel> made = wiredParts().makeSwitcher();
  ASSERT_TRUE(made);
  PageCenter& pages = *models.pages;
  interaction::InteractionCenter& runs = models.interactions;
  const struct {
    const char* kind;
    QString id;
    std::function<bool(const StorePackage&, const QString& id)> install;  // and shows it where it shows
    std::function<void(const QString& id)> remove;
    std::function<bool(const QString& id)> installed;
    std::function<bool()> showing;
    QString logged;
    bool revised;
  } cases[] = {
      {"page", QStringLiteral("kit:dukkan/sayfa"),
       [&](const StorePackage& p, const QString& id) {
         PageItem page;
         page.id = id;
         page.title = QStringLiteral("Dükkân sayfası");
         if (!models.pageKits.installItem(p.entry(id), page, false)) return false;
         pages.open(page);
         return pages.isOpen();
       },
       [&](const QString& id) { EXPECT_TRUE(kits.ports[QStringLiteral("page")].remove(id)); },
       [&](const QString& id) { return models.pageKits.item(id) != nullptr; }, [&] { return pages.isOpen(); },
       QStringLiteral("[sayfa] kaldırıldı: "), true},
      {"interaction", QStringLiteral("kit:dukkan/oyun"),
       [&](const StorePackage& p, const QString& id) {
         if (!models.interactionLibrary.add(p.entry(id, QStringLiteral("interactions/oyun.json")), false)) return false;
         const auto item = models.interactionLibrary.item(id);
         return item && runs.start(*item, std::nullopt, true) != nullptr;
       },
       [&](const QString& id) { EXPECT_TRUE(kits.ports[QStringLiteral("interaction")].remove(id)); },
       [&](const QString& id) { return models.interactionLibrary.item(id).has_value(); },
       [&] { return !runs.runs().isEmpty(); }, QStringLiteral("[etkileşim] kaldırıldı: "), true},
      {"moment", QStringLiteral("kit:dukkan/an"),
       [&](const StorePackage& p, const QString& id) {
         Moment moment;
         moment.title = QStringLiteral("Dükkân anı");
         models.momentLibrary.installLoaded(p.entry(id), moment, false);
         return true;
       },
       [&](const QString& id) { models.moments.remove(id); },
       [&](const QString& id) { return models.momentLibrary.moment(id).has_value(); }, [] { return false; },
       QStringLiteral("[an] kaldırıldı: "), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    const StorePackage package;
    ASSERT_TRUE(c.install(package, c.id));
    ASSERT_TRUE(c.installed(c.id));
    const int revision = models.moments.revision();
    test::LogCapture log;
    c.remove(c.id);
    EXPECT_FALSE(c.installed(c.id)) << "still in its library";
    EXPECT_FALSE(c.showing()) << "still on the air";
    if (c.revised) EXPECT_GT(models.moments.revision(), revision) << "the moment centre's lists are stale";
    EXPECT_TRUE(log.contains(c.logged + c.id));
    EXPECT_FALSE(QFileInfo::exists(package.itemFolder())) << "the item's folder stayed";
    EXPECT_FALSE(QFileInfo::exists(package.storeFolder())) << "the store package stayed";
    EXPECT_TRUE(log.contains(QStringLiteral("[mağaza] bu bilgisayardan kaldırıldı: ") + package.item));
  }
  runs.endAll();
  pages.close();
}

// Removing a moment, the moment lists name its creator only for a store
// moment whose package on this computer records one.
TEST_F(SweepStoreTest, TheMomentListsKnowAStoreMomentsCreator) {
  StudioModels& models = wiredModels();
  StoreCenter& store = models.store;
  store.rebuildPackages();
  ASSERT_TRUE(store.installed().empty()) << "a store kit installed before the test";
  const std::vector<KitLibrary::Listed> shipped = KitLibrary::scanBuiltIn();
  ASSERT_FALSE(shipped.empty());
  const QString folder = KitLibrary::rootURL() + QStringLiteral("/store/an-kiti");
  ASSERT_TRUE(QDir().mkpath(folder));
  std::filesystem::copy(shipped.front().second.toStdString(), folder.toStdString(),
                        std::filesystem::copy_options::recursive);
  KitManifest manifest = shipped.front().first;
  manifest.id = QStringLiteral("store.an-kiti");
  manifest.author.name = QStringLiteral("Atölye Ada");
  manifest.origin = {QStringLiteral("store"), QStringLiteral("liste-an"), std::nullopt};
  ASSERT_TRUE(KitManifest::writeIntegrity(manifest, folder, registeredKitKinds()).ok());
  // Read from disk as the list is drawn, before the store's first refresh.
  store.rebuildPackages();
  const struct {
    const char* moment;
    QString package;
    bool named;
  } cases[] = {
      {"from an installed store package", QStringLiteral("store.liste-an"), true},
      {"from a store package not here", QStringLiteral("store.liste-yok"), false},
      {"of this computer's own", QStringLiteral("local.kendi"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.moment);
    KitLibraryEntry entry;
    entry.id = QStringLiteral("kit:yapimci/an");
    entry.origin.package = c.package;
    Moment moment;
    moment.title = QStringLiteral("Yapımcılı an");
    models.momentLibrary.installLoaded(entry, moment, false);
    EXPECT_EQ(models.moments.storeCreatorKnown(entry.id), c.named);
    (void)models.momentLibrary.remove(entry.id);
  }
  std::filesystem::remove_all(folder.toStdString());
  store.rebuildPackages();
}

// The store's views get their pictures through the studio's picture loader:
// a cover at its address (here a picture server on this computer) arrives as
// the picture the server holds, no larger than asked.
TEST_F(SweepStoreTest, TheStoresPicturesArriveFromTheirAddress) {
  QImage cover(QSize(200, 100), QImage::Format_RGB32);
  cover.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  cover.save(&buffer, "PNG");
  testing::LocalHttpServer server;
  server.route("/kapak.png", {200, bytes, {{"Content-Type", "image/png"}}, true});
  StoreCenter& store = wiredModels().store;
  ASSERT_TRUE(store.pictures);
  const std::optional<QImage> got =
      test::finish(store.pictures(server.url(QStringLiteral("/kapak.png")).toString(), false, false, 100));
  ASSERT_TRUE(got);
  EXPECT_LE(std::max(got->width(), got->height()), 100);
  EXPECT_GT(got->pixelColor(got->width() / 2, got->height() / 2).red(), 200);
  EXPECT_LT(got->pixelColor(got->width() / 2, got->height() / 2).blue(), 60);
}

// The store's own account button offers a reviewer the review queue, which
// its menu item brings up; a plain user is offered none.
TEST_F(SweepStoreTest, TheStoresAccountMenuBringsAReviewerTheReviewQueue) {
  Switcher& sw = start();
  QWidget parent;
  QWidget* market = wiredModels().held().contents.sections.make(AppSection::market, sw, &parent);
  ASSERT_NE(market, nullptr);
  const QList<AccountButton*> buttons = market->findChildren<AccountButton*>();
  ASSERT_FALSE(buttons.isEmpty());
  const struct {
    const char* role;
    bool offered;
  } users[] = {{"reviewer", true}, {"user", false}};
  for (const auto& u : users) {
    SCOPED_TRACE(u.role);
    const test::AccountMenu menu = test::accountMenuAs(*buttons.front(), QString::fromLatin1(u.role), &parent);
    ASSERT_EQ(menu.reviewQueue != nullptr, u.offered);
    if (!u.offered) continue;
    const int64_t before = wiredModels().review.windowRequest();
    menu.reviewQueue->trigger();
    EXPECT_EQ(wiredModels().review.windowRequest(), before + 1) << "the review window was not asked for";
  }
}

// Signed in on a stand-in of the maker's store service, the editor's effects
// list the store's looks; one dropped on the edit's layer lane is got from
// the service (even though the store's own lists have not been read) and
// lands in the edit, and a paid one not bought is refused with the service's
// answer. A process of its own: the account service is chosen when the
// studio is wired.
TEST(SweepStoreEffects, TheEditorsEffectsListTheStoresLooksAndGetTheOneDropped) {
  if (!qEnvironmentVariableIsSet("PELLAVO_STORE_EFFECTS_CHILD")) {
    const test::ChildRun run = test::runTestsInChild("SweepStoreEffects.*", QProcessEnvironment::systemEnvironment(),
                                                     QStringLiteral("PELLAVO_STORE_EFFECTS_CHILD"));
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    return;
  }
  testing::StoreServiceStandIn service;
  QTemporaryDir work;
  const auto look = [&](const QString& name, const QString& title) {
    const QString folder = work.filePath(name);
    write(folder + QStringLiteral("/looks/") + name + QStringLiteral(".json"),
          R"({"kit": 1, "type": "look", "name": ")" + title.toUtf8() +
              R"(", "grade": [{"op": "saturation", "amount": 0.5}]})");
    KitManifest m;
    m.id = QStringLiteral("local.") + name;
    m.version = QStringLiteral("1.0.0");
    m.title = title;
    m.author.name = QStringLiteral("Atölye");
    m.requirements.app = QStringLiteral("0.1");
    KitManifest::Item item;
    item.type = QStringLiteral("look");
    item.path = QStringLiteral("looks/") + name + QStringLiteral(".json");
    item.title = title;
    m.contents = {item};
    m.provenance = {"ai", "pellavo-mcp", {}, "2026-01-01T00:00:00Z", "2026-01-01T00:00:00Z"};
    m.origin = {"draft", {}, {}};
    EXPECT_TRUE(KitManifest::writeIntegrity(m, folder, registeredKitKinds()).ok());
    return folder;
  };
  const QString free = service.addPackage(look(QStringLiteral("gece"), QStringLiteral("Gece")));
  const QString paid = service.addPackage(look(QStringLiteral("altin"), QStringLiteral("Altın")), 500);
  ASSERT_FALSE(free.isEmpty());
  ASSERT_FALSE(paid.isEmpty());
  qputenv("PELLAVO_WIRING_SERVICE", service.base().toString().toUtf8());
  test::wireStudioOnce();
  StudioModels& models = wiredModels();
  EditorEffects& effects = models.editorEffects;
  ASSERT_TRUE(effects.hasStore());

  const QTemporaryDir take;
  editortest::writeTake(take.path(), {editortest::stateLine(0, QUuid::createUuid())}, {{100, 0}, {104, 0}});
  auto doc = EditorDocument::open(take.path(), models.editorLibraries);
  ASSERT_TRUE(doc);
  const auto tile = [&](const QString& title) -> std::optional<EditorEffects::Tile> {
    for (const EditorEffects::Tile& t : effects.tiles(EditorEffects::Kind::look))
      if (t.title == title) return t;
    return std::nullopt;
  };
  int days = 0;
  const auto load = [&] {
    // Later than any earlier load's age allows: the lists are asked for again.
    effects.now = [later = ++days] { return QDateTime::currentDateTimeUtc().addDays(later); };
    test::finish(effects.load());
  };

  // Signed out, the store's looks are listed and a drop asks to sign in.
  load();
  EXPECT_FALSE(effects.offline());
  ASSERT_TRUE(tile(QStringLiteral("Gece")));
  EXPECT_EQ(tile(QStringLiteral("Gece"))->storeItem, std::optional(free));
  test::finish(effects.apply(*tile(QStringLiteral("Gece")), doc.get(), EditorEffects::Layer{1}));
  ASSERT_TRUE(effects.problem());
  EXPECT_EQ(effects.problem(), localized("Mağazadan indirmek için stüdyoda hesabınla giriş yap."));
  EXPECT_TRUE(doc->edit().titles.empty());

  AccountCenter& account = models.account();
  service.addAccount(QStringLiteral("Deniz"));
  account.startSignIn(false, false);
  ASSERT_TRUE(test::waitUntil([&] { return std::holds_alternative<phase::Waiting>(account.phase()); }));
  QUrl back(QStringLiteral("pellavo://auth"));
  back.setQuery(QUrlQuery{{"request", service.maker().lastRequest()}, {"code", service.maker().issuedCode}});
  account.handleAuthURL(back);
  ASSERT_TRUE(test::waitUntil([&] { return account.token().has_value() && account.signedInUser().has_value(); }));
  load();
  ASSERT_TRUE(tile(QStringLiteral("Gece")) && tile(QStringLiteral("Altın")));
  // What the store gets lands in the studio once its switcher runs.
  const std::unique_ptr<SwitcherModel> made = wiredParts().makeSwitcher();
  ASSERT_TRUE(made);
  models.store.attach(static_cast<SwitcherAdapter&>(*made).switcher());

  // Paid and not bought: the service's refusal is the editor's problem, and the edit is as it was.
  test::finish(effects.apply(*tile(QStringLiteral("Altın")), doc.get(), EditorEffects::Layer{1}));
  ASSERT_TRUE(effects.problem());
  EXPECT_EQ(effects.problem(), models.store.problems().value(paid));
  EXPECT_TRUE(doc->edit().titles.empty());
  EXPECT_FALSE(models.store.installed().count(paid));

  // Free: got from the service and installed, then laid on the edit as a filter layer.
  ASSERT_FALSE(models.store.item(free)) << "the store's own lists were read: the drop's own item is not used";
  test::finish(effects.apply(*tile(QStringLiteral("Gece")), doc.get(), EditorEffects::Layer{1}));
  EXPECT_FALSE(effects.problem()) << effects.problem().value_or(QString()).toStdString();
  EXPECT_TRUE(models.store.installed().count(free));
  ASSERT_EQ(doc->edit().titles.size(), 1u);
  EXPECT_EQ(doc->edit().titles[0].adjust, effects.resolved(*tile(QStringLiteral("Gece"))).id);
}

}  // namespace
}  // namespace pellavo
