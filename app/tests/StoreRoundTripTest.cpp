// The store's whole road with a kit made by this studio: an outside agent
// makes a moment and a look through `pellavo --mcp`, the creator publishes
// the draft to the store stand-in, a reviewer opens and approves it, a second
// user gets it, and after a restart (a fresh store, account and kit item
// libraries over the same data folder) the moment is among the moments and
// the look among the looks.

#include "kits/library/KitLibrary.h"
#include "kits/looks/LookLibrary.h"
#include "onair/moments/engine/MomentLibrary.h"
#include "store/review/ReviewCenter.h"
#include "store/tests/StoreFixture.h"
#include "support/Version.h"
#include "test/support/HarnessEnvironment.h"

#include <QJsonArray>
#include <QProcess>

#include <algorithm>

namespace pellavo::test {

namespace {

QStringList titles(const auto& items) {
  QStringList out;
  for (const auto& item : items) out << item.title;
  return out;
}

class StoreRoundTripTest : public StoreFixture {
 protected:
  // The agent's session, one request a line; the replies in order.
  QList<QJsonObject> agent(const QList<QJsonObject>& calls) {
    QByteArray input;
    int id = 0;
    for (const QJsonObject& call : calls)
      input += QJsonDocument(QJsonObject{{"jsonrpc", "2.0"}, {"id", ++id}, {"method", "tools/call"}, {"params", call}})
                   .toJson(QJsonDocument::Compact) +
               "\n";
    QProcess process;
    QProcessEnvironment environment = harnessEnvironment(work.path(), work.path() + "/bench", QString());
    environment.insert("PELLAVO_KIT_ROOT", root());
    process.setProcessEnvironment(environment);
    process.start(PELLAVO_BINARY, {"--mcp"});
    EXPECT_TRUE(process.waitForStarted());
    process.write(input);
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(180'000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
    QList<QJsonObject> replies;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n'))
      if (!line.isEmpty()) replies << QJsonDocument::fromJson(line).object();
    return replies;
  }
  static QJsonObject tool(const char* name, const QJsonObject& arguments) {
    return {{"name", name}, {"arguments", arguments}};
  }

  // The stores made so far keep their account to the end of the test.
  void signInKeeping(const QString& name, const QString& role = "user") {
    if (account) retired.push_back(std::move(account));
    signInAs(name, role);
  }

  // The studio's moment and look libraries on the packages root, as the
  // kit library reaches them; made again for every run.
  void openLibraries() {
    moments = std::make_unique<MomentLibrary>(root());
    looks = std::make_unique<LookLibrary>(root());
    KitLibraryServices& s = kits.services;
    s.ports["moment"].entries = [this] { return moments->entries(); };
    s.ports["moment"].install = [this](const KitLibraryEntry& e, bool save) -> std::optional<KitLibraryServices::Installed> {
      const auto moment = moments->install(e, save);
      if (!moment) return std::nullopt;
      return KitLibraryServices::Installed{moment->id, moment->title, moment->shader, moment->events};
    };
    s.ports["look"].entries = [this] { return looks->entries(); };
    s.ports["look"].install = [this](const KitLibraryEntry& e, bool save) -> std::optional<KitLibraryServices::Installed> {
      const auto look = looks->install(e, save);
      if (!look) return std::nullopt;
      return KitLibraryServices::Installed{e.id, look->title, nullptr, {}};
    };
  }
  std::unique_ptr<MomentLibrary> moments;
  std::unique_ptr<LookLibrary> looks;
  std::vector<std::unique_ptr<AccountCenter>> retired;
  std::vector<std::unique_ptr<StoreCenter>> stores;
};

}  // namespace

TEST_F(StoreRoundTripTest, AKitMadeByTheToolServerIsPublishedApprovedGotAndKeptAcrossARestart) {
  // 1. The agent's draft: a bilingual package with a moment and a look.
  const QString draft = "local.gece-paketi";
  const QJsonObject both{{"tr", "Gece Paketi"}, {"en", "Night Pack"}};
  const QList<QJsonObject> replies = agent({
      tool("create_draft", {{"title", both},
                            {"summary", QJsonObject{{"tr", "Gece için."}, {"en", "For the night."}}},
                            {"tags", QJsonObject{{"tr", QJsonArray{"gece"}}, {"en", QJsonArray{"night"}}}}}),
      tool("save_moment",
           {{"draft_id", draft},
            {"moment", QJsonObject{{"kit", 1}, {"type", "moment"}, {"name", QJsonObject{{"tr", "Yakın"}, {"en", "Close"}}},
                                   {"duration", 1.5},
                                   {"tracks", QJsonObject{{"zoom", QJsonArray{QJsonObject{{"t", 0}, {"v", 1.3}},
                                                                              QJsonObject{{"t", 1.5}, {"v", 1}}}}}}}}}),
      tool("save_look",
           {{"draft_id", draft},
            {"look", QJsonObject{{"kit", 1}, {"type", "look"}, {"name", QJsonObject{{"tr", "Gece"}, {"en", "Night"}}},
                                 {"grade", QJsonArray{QJsonObject{{"op", "saturation"}, {"amount", 1.1}}}}}}}),
  });
  ASSERT_EQ(replies.size(), 3);
  for (const QJsonObject& reply : replies)
    ASSERT_EQ(reply["result"]["isError"], QJsonValue(false)) << QJsonDocument(reply).toJson().left(600).constData();
  KitLibrary drafts;
  drafts.services.kinds = test::allKitKinds();
  drafts.reload();
  ASSERT_EQ(drafts.packages().size(), 1u);
  const KitLibrary::Package made = drafts.packages().front();
  ASSERT_EQ(made.scenes.size(), 2u);
  // What its writers require is what this build installs.
  EXPECT_FALSE(isVersionLower(kitAppVersion(), made.manifest.requirements.app)) << made.manifest.requirements.app.toStdString();

  // 2. The creator sends it to the store.
  signInKeeping("Ayla");
  StoreCenter& creator = makePublishingStore();
  QString submission;
  service.onSubmission = [&](const QString&, const QString& id) { submission = id; };
  ASSERT_TRUE(finish(creator.publishDraft(made, "İlk sürüm")))
      << creator.problems().value(StoreCenter::draftKey(made.manifest.id)).toStdString();
  ASSERT_FALSE(submission.isEmpty());
  const QString listing = service.order().first();

  // 3. A reviewer opens its package (with the same checks as a user's
  // install) and approves it; the store's lists are asked again, and the
  // discover page's new items hold it at once.
  const auto discovered = [&] {
    const auto& home = creator.home();
    return home && std::any_of(home->fresh.begin(), home->fresh.end(), [&](const auto& i) { return i.id == listing; });
  };
  finish(creator.sync());
  EXPECT_FALSE(discovered());
  signInKeeping("Ece", "reviewer");
  int refreshes = 0;
  ReviewCenter::Services rs;
  rs.account = [a = account.get()]() -> AccountCenter& { return *a; };
  rs.approved = [&] {
    ++refreshes;
    (void)creator.sync();
  };
  rs.kinds = test::allKitKinds();
  ReviewCenter review(rs);
  finish(review.open(submission));
  ASSERT_TRUE(review.package()) << (std::get_if<ReviewCenter::Failed>(&review.phase())
                                        ? std::get<ReviewCenter::Failed>(review.phase()).text.toStdString()
                                        : std::string());
  ASSERT_TRUE(finish(review.decide(true, {}, {})));
  EXPECT_EQ(refreshes, 1);
  EXPECT_TRUE(waitUntil(discovered));
  review.clear();
  EXPECT_EQ(service.listing(listing)->item["status"].toString(), "published");

  // 4. A second user gets it: both items reach the studio's libraries.
  stores.push_back(std::move(store));
  // The studio runs in Turkish here: the items' Turkish names.
  const QStringList moment{"Yakın"}, look{"Gece"};
  signInKeeping("Deniz");
  Switcher& sw = start();
  openLibraries();
  {
    StoreCenter& shop = makeStore();
    shop.attach(sw);
    finish(shop.acquireItem(listed(listing)));
    EXPECT_EQ(shop.problems().value(listing), "");
    ASSERT_EQ(shop.installed().count(listing), 1u);
    EXPECT_EQ(titles(moments->allMoments()), moment);
    EXPECT_EQ(titles(looks->items()), look);
  }

  // 5. The studio restarts: everything made again over the same folder. The
  // store says what the libraries hold, and the account's library brings
  // the kit back into them.
  store.reset();
  moments.reset();
  looks.reset();
  signInKeeping("Deniz");
  openLibraries();
  StoreCenter& later = makeStore();
  later.attach(sw);
  later.rebuildInstalled();
  EXPECT_EQ(later.installed().count(listing) > 0, !moments->allMoments().empty());
  finish(later.syncLibrary());
  EXPECT_EQ(later.problems().value(listing), "");
  EXPECT_EQ(later.installed().count(listing), 1u);
  EXPECT_EQ(titles(moments->visibleMoments()), moment);
  EXPECT_EQ(titles(looks->items()), look);
}

}  // namespace pellavo::test
