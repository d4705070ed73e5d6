/*
 * Checks how scheduling a plan creates, updates, replaces or deletes its broadcast on YouTube. A
 * test prepares a plan, runs store.schedule() to its end and then looks at the calls recorded by
 * the fake functions in store.youtube, the requests recorded by the server, and the plan read back
 * from the store. The broadcasts map ties these together: the lookup answers from it, and so it
 * decides what happens to an id already saved in a plan.
 */
#include "platforms/feeds/StreamPlans.h"
#include "platforms/feeds/testing/FeedStandIn.h"
#include "platforms/feeds/tests/FeedsTestSupport.h"
#include "test/support/LogCapture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

using test::finish;

// YouTube as the platform layer would answer: broadcasts by id with their
// life-cycle status; the update and the cover go to the HTTP stand-in.
class PlanMirrorTest : public ::testing::Test {
 protected:
  PlanMirrorTest() {
    server.reply("PUT /youtube/v3/liveBroadcasts", 200, R"({"id":"x"})");
    server.reply("POST /upload/youtube/v3/thumbnails/set", 200, "{}");
    auto& y = store.youtube;
    y.endpoints = test::standInEndpoints(server.base());
    y.hasToken = [] { return true; };
    y.usesAccount = [this] { return usesAccount; };
    y.token = []() -> QCoro::Task<Result<QString>> { co_return QString::fromUtf8("yt-belirtec"); };
    y.broadcast = [this](QString, QString id) -> QCoro::Task<Result<std::optional<PlanYouTube::Broadcast>>> {
      // An unknown id is a successful answer without a value, not a failure, which is how the
      // store learns that the broadcast does not exist.
      if (!broadcasts.contains(id)) co_return std::optional<PlanYouTube::Broadcast>();
      co_return std::optional<PlanYouTube::Broadcast>(PlanYouTube::Broadcast{broadcasts.value(id), std::nullopt, std::nullopt});
    };
    y.insertBroadcast = [this](QString, PlanYouTube::NewBroadcast b) -> QCoro::Task<Result<QString>> {
      // Recorded before the failure check, so a refused insert counts too. The ids follow the
      // count: the first is yayin-1, the second yayin-2.
      inserted.append(b);
      if (insertFails) co_return makeFailure(QString::fromUtf8("reddedildi"), QString::fromUtf8("invalidScheduledStartTime"));
      const QString id = QString::fromUtf8("yayin-%1").arg(inserted.size());
      broadcasts.insert(id, QString::fromUtf8("created"));
      co_return id;
    };
    y.updateVideoDetails = [this](QString, PlanYouTube::VideoDetails d) -> QCoro::Task<Result<void>> {
      details.append(d);
      co_return success();
    };
    y.deleteBroadcast = [this](QString, QString id) -> QCoro::Task<Result<void>> {
      deleted.append(id);
      broadcasts.remove(id);
      co_return success();
    };
    // The prefix makes it visible that a stored error went through this function and is not the
    // raw message.
    y.explainError = [](const Failure& f) { return QString::fromUtf8("açıklama: ") + f.code; };
    y.loadCover = [](const QString& path) -> std::optional<QByteArray> {
      // Goes by the ending alone and never reads the file, so the four bytes returned here are
      // what the upload should carry.
      if (path.endsWith(QStringLiteral(".jpg"))) return QByteArray("JPEG");
      return std::nullopt;
    };
  }

  StreamPlan youtubePlan() {
    StreamPlan p;
    p.id = QUuid::createUuid();
    // The title holds both a <3 and a bracketed tag for the title test. The start below is fixed
    // in UTC so that the expected time text is the same in every time zone.
    p.setup.title = QStringLiteral("Seni <3 <b>");
    p.setup.platforms = {QStringLiteral("youtube")};
    p.setup.privacy = QStringLiteral("unlisted");
    p.start = QDateTime(QDate(2026, 3, 3), QTime(20, 0), Qt::UTC);
    p.reminders = {};
    return p;
  }

  testing::FeedStandIn server;
  QTemporaryDir dir;
  FakeAccountClock clock;
  // Its initialiser uses dir and clock, so both must stay declared above it.
  StreamPlans store{dir.path(), nullptr, clock};
  bool usesAccount = true;
  bool insertFails = false;
  QHash<QString, QString> broadcasts;  // id → life-cycle status
  QList<PlanYouTube::NewBroadcast> inserted;
  QList<PlanYouTube::VideoDetails> details;
  QStringList deleted;
};

TEST_F(PlanMirrorTest, CreatesThenUpdatesTheSameBroadcast) {
  test::LogCapture log;
  StreamPlan plan = youtubePlan();
  plan.setup.tags = {QStringLiteral("#oyun")};
  finish(store.schedule(plan, true));
  ASSERT_EQ(inserted.size(), 1);
  EXPECT_EQ(inserted[0].scheduledStart, plan.start);
  auto stored = store.plan(plan.id);
  EXPECT_EQ(stored->youtubeID, QStringLiteral("yayin-1"));
  EXPECT_FALSE(stored->youtubeError);
  ASSERT_EQ(details.size(), 1);
  EXPECT_EQ(details[0].tags, QStringList{QStringLiteral("oyun")});
  EXPECT_TRUE(log.contains(QStringLiteral("[plan] YouTube'da yaklaşan yayın hazır")));

  // Replaces the status that insertBroadcast stored, as if YouTube had moved the broadcast on in
  // the meantime.
  broadcasts.insert(QStringLiteral("yayin-1"), QStringLiteral("ready"));
  StreamPlan moved = *stored;
  // 20:00 plus 3600 seconds gives the 21:00:00Z expected below, and the title of 150 letters is to
  // be cut to 100.
  moved.start = moved.start.addSecs(3600);
  moved.setup.title = QString(150, QLatin1Char('a'));
  finish(store.schedule(moved, true));
  EXPECT_EQ(inserted.size(), 1);
  ASSERT_EQ(server.count("PUT /youtube/v3/liveBroadcasts"), 1);
  const auto& put = server.requests().last();
  EXPECT_EQ(put.header("Authorization"), "Bearer yt-belirtec");
  // Fully decoded, because the comma may arrive as %2C and would otherwise stay so.
  EXPECT_EQ(put.query.queryItemValue(QStringLiteral("part"), QUrl::FullyDecoded), QStringLiteral("snippet,status"));
  const QJsonObject body = put.json();
  EXPECT_EQ(body.value(QStringLiteral("id")).toString(), QStringLiteral("yayin-1"));
  const QJsonObject snippet = body.value(QStringLiteral("snippet")).toObject();
  EXPECT_EQ(snippet.value(QStringLiteral("title")).toString(), QString(100, QLatin1Char('a')));
  EXPECT_EQ(snippet.value(QStringLiteral("scheduledStartTime")).toString(), QStringLiteral("2026-03-03T21:00:00Z"));
  EXPECT_FALSE(snippet.contains(QStringLiteral("categoryId")));
  EXPECT_EQ(body.value(QStringLiteral("status")).toObject().value(QStringLiteral("privacyStatus")).toString(),
            QStringLiteral("unlisted"));
  EXPECT_EQ(store.plan(plan.id)->youtubeID, QStringLiteral("yayin-1"));
}

TEST_F(PlanMirrorTest, TitleTextIsMadeSafe) {
  StreamPlan plan = youtubePlan();
  plan.youtubeID = QStringLiteral("hazir");
  broadcasts.insert(QStringLiteral("hazir"), QStringLiteral("ready"));
  finish(store.schedule(plan, true));
  const QJsonObject snippet = server.requests().last().json().value(QStringLiteral("snippet")).toObject();
  // The <3 turns into a heart and the remaining brackets into angle quotation marks. Replacing
  // single brackets first would break up the <3 and lose the heart.
  EXPECT_EQ(snippet.value(QStringLiteral("title")).toString(), QStringLiteral("Seni \u2764\uFE0F \u2039b\u203A"));
  EXPECT_TRUE(details.isEmpty());  // no category, tags or language
}

TEST_F(PlanMirrorTest, StartedOrUnknownBroadcastsAreReplaced) {
  for (const char* status : {"complete", "live", ""}) {
    // Each pass makes a plan with its own id, so the results do not mix. If no status is inserted,
    // the lookup finds no broadcast, as for an id YouTube does not know.
    StreamPlan plan = youtubePlan();
    plan.youtubeID = QStringLiteral("eski");
    broadcasts.clear();
    if (*status) broadcasts.insert(QStringLiteral("eski"), QString::fromLatin1(status));
    const int before = inserted.size();
    finish(store.schedule(plan, true));
    EXPECT_EQ(inserted.size(), before + 1) << status;
    EXPECT_NE(store.plan(plan.id)->youtubeID, QStringLiteral("eski")) << status;
  }
  // Counted over all passes: none of them may update the old broadcast.
  EXPECT_EQ(server.count("PUT /youtube/v3/liveBroadcasts"), 0);
}

TEST_F(PlanMirrorTest, UnwantedMirrorDeletesTheUpcomingBroadcast) {
  StreamPlan plan = youtubePlan();
  plan.youtubeID = QStringLiteral("hazir");
  // Set beforehand so that the check at the end shows the error being cleared, not just absent.
  plan.youtubeError = QStringLiteral("eski hata");
  broadcasts.insert(QStringLiteral("hazir"), QStringLiteral("ready"));
  usesAccount = false;  // manual server and key: as if the switch were off
  finish(store.schedule(plan, true));
  EXPECT_EQ(deleted, QStringList{QStringLiteral("hazir")});
  EXPECT_FALSE(store.plan(plan.id)->youtubeID);
  EXPECT_FALSE(store.plan(plan.id)->youtubeError);
}

TEST_F(PlanMirrorTest, FailureIsExplainedAndStored) {
  test::LogCapture log;
  insertFails = true;
  StreamPlan plan = youtubePlan();
  finish(store.schedule(plan, true));
  // The text is built from the failure's code, not from its message reddedildi, and the log line
  // carries the same text.
  EXPECT_EQ(store.plan(plan.id)->youtubeError, QStringLiteral("açıklama: invalidScheduledStartTime"));
  EXPECT_TRUE(log.contains(QStringLiteral("[plan] YouTube'da planlanamadı: açıklama: invalidScheduledStartTime")));
  EXPECT_FALSE(log.contains(QStringLiteral("yaklaşan yayın hazır")));
}

TEST_F(PlanMirrorTest, CoverIsUploadedForTheBroadcast) {
  // A folder apart from the store's own, so the path check at the end fails if the plan still
  // points at the original.
  QTemporaryDir pictures;
  const QString cover = pictures.filePath(QStringLiteral("kapak.jpg"));
  QFile f(cover);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("JPEG");
  // Closed so that the bytes are written out before the store copies the file.
  f.close();
  StreamPlan plan = youtubePlan();
  plan.setup.thumbnail = cover;
  finish(store.schedule(plan, true));
  ASSERT_EQ(server.count("POST /upload/youtube/v3/thumbnails/set"), 1);
  const auto& upload = server.requests().last();
  // The id comes from the insert made in the same schedule() call, so the upload has to follow the
  // creation.
  EXPECT_EQ(upload.query.queryItemValue(QStringLiteral("videoId")), QStringLiteral("yayin-1"));
  EXPECT_EQ(upload.query.queryItemValue(QStringLiteral("uploadType")), QStringLiteral("media"));
  EXPECT_EQ(upload.header("Content-Type"), "image/jpeg");
  EXPECT_EQ(upload.body, QByteArray("JPEG"));
  // The plan keeps its own copy of the cover.
  EXPECT_TRUE(store.plan(plan.id)->setup.thumbnail->startsWith(store.thumbnailFolder()));
}

}  // namespace
}  // namespace pellavo
