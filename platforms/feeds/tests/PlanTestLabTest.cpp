#include "platforms/feeds/PlanTestLab.h"
#include "platforms/feeds/testing/FeedStandIn.h"
#include "platforms/feeds/tests/FeedsTestSupport.h"
#include "support/Defaults.h"
#include "test/support/LogCapture.h"
#include "test/support/WaitUntil.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

TEST(PlanTestLab, VideoIdIsOneQueryItem) {
  FeedEndpoints endpoints;
  endpoints.youtubeAPI = QUrl(QStringLiteral("https://yt.example"));
  // The id is hostile on purpose. Pasted in unencoded, "a&part=id+b" would end at "a" and add a
  // second part item, "id+b"; encoded, it comes back whole and part keeps its single value.
  const QUrl url = planTestVideoURL(endpoints, QStringLiteral("snippet,status"), QStringLiteral("a&part=id+b"));
  const QUrlQuery query(url);
  EXPECT_EQ(query.queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded), QStringLiteral("a&part=id+b"));
  EXPECT_EQ(query.allQueryItemValues(QStringLiteral("part"), QUrl::FullyDecoded), QStringList{QStringLiteral("snippet,status")});
}

TEST(PlanTestLab, WithoutAnAccountOnlyTheFirstLine) {
  test::LogCapture log;
  QTemporaryDir dir;
  FakeAccountClock clock;
  StreamPlans plans(dir.path(), nullptr, clock);
  CategoryCatalog catalog(Defaults::shared(), clock);
  test::finish(runPlanTest(plans, catalog, clock));
  EXPECT_EQ(log.count(QStringLiteral("[plantest]")), 1);
  EXPECT_TRUE(log.contains(QStringLiteral("[plantest] açıldı: false ")));
  EXPECT_TRUE(plans.plans().isEmpty());
  // Nothing was planned, so the run must not leave even an empty plans file behind.
  EXPECT_FALSE(QFile::exists(plans.filePath()));
}

TEST(PlanTestLab, FullRunAgainstStandIns) {
  test::LogCapture log;
  QTemporaryDir dir;
  FakeAccountClock clock;
  testing::FeedStandIn server;
  server.reply("PUT /youtube/v3/liveBroadcasts", 200, "{}");
  server.reply("GET /youtube/v3/videos", 200,
               R"({"items":[{"snippet":{"title":"Pellavo test","categoryId":"20","tags":["pellavo","iki kelime"]},"status":{"privacyStatus":"private"}}]})");
  StreamPlans plans(dir.path(), nullptr, clock);
  // Shared state of the fake YouTube: insertBroadcast adds an entry, broadcast looks it up, the
  // PUT handler moves its start and deleteBroadcast removes it.
  QHash<QString, PlanYouTube::Broadcast> broadcasts;
  auto& y = plans.youtube;
  y.endpoints = test::standInEndpoints(server.base());
  y.hasToken = [] { return true; };
  y.usesAccount = [] { return true; };
  y.token = []() -> QCoro::Task<Result<QString>> { co_return QString::fromUtf8("belirtec"); };
  y.broadcast = [&](QString, QString id) -> QCoro::Task<Result<std::optional<PlanYouTube::Broadcast>>> {
    // An unknown id is a successful answer holding no broadcast, not a failure. This is also what
    // a lookup gives after the deletion.
    if (!broadcasts.contains(id)) co_return std::optional<PlanYouTube::Broadcast>();
    co_return std::optional<PlanYouTube::Broadcast>(broadcasts.value(id));
  };
  y.insertBroadcast = [&](QString, PlanYouTube::NewBroadcast b) -> QCoro::Task<Result<QString>> {
    broadcasts.insert(QString::fromUtf8("test-1"), PlanYouTube::Broadcast{QString::fromUtf8("ready"), std::nullopt, b.scheduledStart});
    co_return QString::fromUtf8("test-1");
  };
  y.updateVideoDetails = [](QString, PlanYouTube::VideoDetails) -> QCoro::Task<Result<void>> { co_return success(); };
  y.deleteBroadcast = [&](QString, QString id) -> QCoro::Task<Result<void>> {
    broadcasts.remove(id);
    co_return success();
  };
  // The stand-in's broadcast follows the PUT that moves the plan.
  server.on("PUT /youtube/v3/liveBroadcasts", [&](const testing::FeedRequest& r) {
    const QString start = r.json().value(QStringLiteral("snippet")).toObject().value(QStringLiteral("scheduledStartTime")).toString();
    broadcasts[QStringLiteral("test-1")].scheduledStart = QDateTime::fromString(start, Qt::ISODate);
    return testing::FeedReply{200, "{}"};
  });
  CategoryCatalog catalog(Defaults::shared(), clock);

  bool done = false;
  // The closure needs a name: a coroutine lambda reaches its captures through the closure object,
  // which must still exist when the coroutine resumes.
  auto run = [&]() -> QCoro::Task<void> {
    co_await runPlanTest(plans, catalog, clock);
    done = true;
  };
  auto running = run();
  ASSERT_TRUE(test::waitUntil([&] {
    // Jumps straight to the next pending delay, so the waits inside the run take no real time.
    // Without this the run would stay suspended on a clock that nobody moves.
    if (auto next = clock.nextDelay()) clock.advance(*next);
    return done;
  }));
  EXPECT_TRUE(log.contains(QStringLiteral("[plantest] açıldı: true ")));
  EXPECT_TRUE(log.contains(QStringLiteral("[plantest] categoryId = 20")));
  EXPECT_TRUE(log.contains(QStringLiteral("[plantest] görünürlük = private")));
  EXPECT_TRUE(log.contains(QStringLiteral("[plantest] +25 sn: kategori 20 etiketler pellavo|iki kelime")));
  // The new time is right only if the PUT reached the handler above, since nothing else changes
  // scheduledStart after the insert. "ready" is the status the insert stored.
  EXPECT_TRUE(log.contains(QStringLiteral("[plantest] yeni saat doğru: true durum ready aynı yayın: true")));
  EXPECT_TRUE(log.contains(QStringLiteral("[plantest] silindi: true")));
  EXPECT_TRUE(plans.plans().isEmpty());
  EXPECT_FALSE(QFile::exists(plans.filePath()));
  const auto videos = std::count_if(server.requests().begin(), server.requests().end(),
                                    [](const auto& r) { return r.path == "/youtube/v3/videos"; });
  // Pins how often a full run asks for the video; an added or dropped read changes the count.
  EXPECT_EQ(videos, 4);
}

}  // namespace
}  // namespace pellavo
