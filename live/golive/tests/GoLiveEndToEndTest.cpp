// Going live for real: the real encoder and publishers send to local nginx
// servers with the RTMP module (YouTube's ingest through a TLS front whose
// certificate the test trusts), while the platforms' web services are the
// stand-ins. Two renditions, a destination added and one removed while
// live, a listener that goes away and comes back refusing, and the end.

#include "live/golive/testing/ProgramFeeder.h"
#include "output/encoder/LiveOutput.h"
#include "live/golive/tests/RunTestSupport.h"
#include "output/rtmp/testing/Peers.h"
#include "test/support/LogCapture.h"
#include "support/SettingsKeys.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace pellavo;
using pellavo::test::finish;
using pellavo::test::LogCapture;
using pellavo::test::RunFixture;
using pellavo::test::waitUntil;
using pellavo::testing::NginxRtmp;

namespace {

// "<width>x<height>" of the first video stream of a recording, as ffprobe reads it.
QString recordedSize(const QString& path) {
  // The csv options join the two fields with an x and leave out the section name. A recording that
  // can't be read yields no size, so the caller's comparison fails.
  const auto r = pellavo::testing::runTool("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                                       "stream=width,height", "-of", "csv=s=x:p=0", path});
  return QString::fromUtf8(r.out).trimmed();
}

// A platform without an entry counts as false, so a wait on it goes on instead of throwing as at()
// would.
bool statusIs(const LiveCenter& c, Platform p, const std::function<bool(const LiveStatus&)>& test) {
  auto it = c.broadcast().status().find(p);
  return it != c.broadcast().status().end() && test(it->second);
}

TEST(GoLiveEndToEnd, LiveToLocalServersWithChangesFailureAndEnd) {
  // Both programs come from outside the build, so a machine without them skips the test rather
  // than failing it.
  if (!NginxRtmp::available() || !pellavo::testing::haveProgram("ffprobe")) GTEST_SKIP() << "nginx-rtmp or ffprobe missing";
  QString why;
  auto nginx = NginxRtmp::start({.tlsFront = true}, &why);
  ASSERT_TRUE(nginx) << why.toStdString();
  // The port is kept in a variable because the second server is later started again on it, where
  // Telegram's address still points.
  const uint16_t spare = pellavo::testing::freePort();
  auto other = NginxRtmp::start({.rtmpPort = spare}, &why);
  ASSERT_TRUE(other) << why.toStdString();

  RunFixture f(true);
  LogCapture log;
  const QString ytKey = QStringLiteral("yt-gizli-9f3k2");
  const QString customKey = QStringLiteral("ozel-gizli-7d1q");
  const QString instaKey = QStringLiteral("insta-gizli-4m8w");
  const QString teleKey = QStringLiteral("tele-gizli-2x6v");
  // The entry names the same host and port as the ingestion address below and has to be stored
  // before the run connects.
  ASSERT_TRUE(Defaults::shared().set(keys::rtmpCaFiles.key(),
                                     QJsonObject{{QString("localhost:%1").arg(nginx->tlsPort), nginx->certificate}}));
  f.yt.rtmpsIngestion = QString("rtmps://localhost:%1/live2").arg(nginx->tlsPort);
  f.yt.streams.append({QStringLiteral("strm-e2e"), ytKey, true});
  PlatformAccount& yt = f.signIn(Platform::youtube);
  yt.setSavedID(QStringLiteral("strm-e2e"));
  const QString local = QString("rtmp://127.0.0.1:%1/live").arg(nginx->rtmpPort);
  f.manual(Platform::custom, local, customKey);
  f.manual(Platform::instagram, local, instaKey).setVertical(true);
  f.center->setFormat(OutputFormat::both);
  f.center->setTitle(QStringLiteral("Uçtan uca"));

  // Declared after the fixture, so it is destroyed first: its timers stop while the output it
  // refers to still exists.
  pellavo::test::ProgramFeeder feeder(f.center->output(), f.center->services().sound);
  finish(f.center->broadcast().goLive());
  ASSERT_TRUE(f.center->broadcast().phase().isLive()) << f.center->broadcast().lastError().value_or("").toStdString();
  // YouTube and the custom server have equal settings and share one encode; Instagram's tall
  // picture needs a second.
  EXPECT_TRUE(log.contains("[yayın] başladı: YouTube+Özel sunucu 1920×1080 6000 kbps, Instagram 720×1280 4000 kbps"))
      << log.text().toStdString();
  // Looks the status up afresh at each call, so the same check serves the waits here and the one
  // after Telegram has failed.
  const auto onAir = [&](Platform p) { return statusIs(*f.center, p, [](const LiveStatus& s) { return s.ok; }); };
  ASSERT_TRUE(waitUntil([&] { return onAir(Platform::youtube) && onAir(Platform::custom) && onAir(Platform::instagram); }))
      << log.text().toStdString();
  EXPECT_EQ(f.center->broadcast().status().at(Platform::youtube).link, QUrl("https://youtu.be/yayin-1"));

  // A fourth destination joins the running wide rendition; one leaves.
  f.manual(Platform::telegram, QString("rtmp://127.0.0.1:%1/live").arg(spare), teleKey);
  finish(f.center->broadcast().addDestination(Platform::telegram));
  ASSERT_TRUE(f.center->broadcast().publishers.count(Platform::telegram));
  // The wide encode now feeds three destinations (YouTube, custom, Telegram) and the tall one
  // still feeds one. No third encode appears, since Telegram's settings equal the running ones.
  EXPECT_TRUE(log.contains("[yayın] eklendi: Telegram 1920×1080 6000 kbps · kodlamalar: 1080p→3, 720×1280→1"))
      << log.text().toStdString();
  ASSERT_TRUE(waitUntil([&] { return onAir(Platform::telegram); }));
  finish(f.center->broadcast().removeDestination(Platform::custom));
  // Removal drops both the publisher and the status entry, so the destination later appears in
  // neither list of the summary.
  EXPECT_FALSE(f.center->broadcast().publishers.count(Platform::custom));
  EXPECT_FALSE(f.center->broadcast().status().count(Platform::custom));
  EXPECT_TRUE(log.contains("[yayın] çıkarıldı: Özel sunucu · kodlamalar: 1080p→2, 720×1280→1"));
  // Waits for a fair amount of data, so that ffprobe has a video stream to read while the
  // recording is still growing.
  ASSERT_TRUE(waitUntil([&] { return QFileInfo(other->recordPath(teleKey)).size() > 50'000; }));
  EXPECT_EQ(recordedSize(other->recordPath(teleKey)), "1920x1080");

  // The listener goes away: the destination retries; it comes back refusing the key: failed, never live.
  other.reset();
  // Retrying is neither live nor failed: the text changes and ok goes false.
  ASSERT_TRUE(waitUntil([&] {
    return statusIs(*f.center, Platform::telegram,
                    [](const LiveStatus& s) { return s.text.startsWith("Yeniden bağlanıyor (") && !s.ok; });
  }));
  // Same port but refusing to publish, so the pending retries reach a server that answers with a
  // refusal.
  other = NginxRtmp::start({.denyPublish = true, .rtmpPort = spare}, &why);
  ASSERT_TRUE(other) << why.toStdString();
  bool telegramLiveAgain = false;
  // Looks at every status change, because polling could miss a moment of being live between two
  // looks.
  QObject::connect(&f.center->broadcast(), &LiveBroadcast::statusChanged, [&] {
    telegramLiveAgain = telegramLiveAgain || statusIs(*f.center, Platform::telegram, [](const LiveStatus& s) { return s.ok; });
  });
  ASSERT_TRUE(waitUntil([&] { return statusIs(*f.center, Platform::telegram, [](const LiveStatus& s) { return s.failed; }); }))
      << log.text().toStdString();
  EXPECT_FALSE(telegramLiveAgain);
  // One destination's failure must leave the others on air.
  EXPECT_TRUE(onAir(Platform::youtube));

  // Instagram's recording is measured after the stop, when it can't grow any more, so enough of it
  // has to exist now.
  ASSERT_TRUE(waitUntil([&] { return QFileInfo(nginx->recordPath(instaKey)).size() > 50'000; }));
  finish(f.center->broadcast().stop());
  EXPECT_TRUE(f.center->broadcast().phase().isIdle());
  // With the encoder gone, the feeder's ticks return early, though its timers still run.
  EXPECT_FALSE(f.center->output().encoder());
  const LiveBroadcast::RunSummary summary = f.center->broadcast().runSummary();
  // A failed destination is listed apart from those live at the end. The custom server, removed by
  // hand, did not fail and isn't listed.
  EXPECT_EQ(summary.failed, QList<Platform>{Platform::telegram});
  EXPECT_EQ(summary.live, (QList<Platform>{Platform::youtube, Platform::instagram}));
  EXPECT_TRUE(log.contains("[yayın] özet: yayında 2 (youtube, instagram) · başarısız 1 (telegram)"));
  // The platform hears of the end after the studio is idle.
  ASSERT_TRUE(waitUntil([&] { return !f.yt.requestsTo("POST", "/youtube/v3/liveBroadcasts/transition").isEmpty(); }));
  // The id has to be that of the broadcast whose link was checked after going live.
  EXPECT_EQ(pellavo::testing::YouTubeStandIn::query(f.yt.requestsTo("POST", "/youtube/v3/liveBroadcasts/transition")[0])
                .queryItemValue("id"),
            "yayin-1");

  // Every destination recorded its rendition's size.
  EXPECT_EQ(recordedSize(nginx->secondRecordPath(ytKey)), "1920x1080");
  // The custom server left in mid-run, yet what it received until then is still a readable
  // recording.
  EXPECT_EQ(recordedSize(nginx->recordPath(customKey)), "1920x1080");
  EXPECT_EQ(recordedSize(nginx->recordPath(instaKey)), "720x1280");

  // No secret in the log or the settings.
  ASSERT_TRUE(Defaults::shared().flush().ok());
  QFile settings(Defaults::shared().filePath());
  ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
  const QString stored = QString::fromUtf8(settings.readAll());
  const QString logged = log.text();
  for (const QString& secret : {ytKey, customKey, instaKey, teleKey, QStringLiteral("erisim-1"), QStringLiteral("yenileme-1")}) {
    EXPECT_FALSE(logged.contains(secret)) << secret.toStdString();
    EXPECT_FALSE(stored.contains(secret)) << secret.toStdString();
  }
  // The shared settings outlive this test within the process, so the entry is taken out again.
  Defaults::shared().remove(keys::rtmpCaFiles.key());
}

}  // namespace
