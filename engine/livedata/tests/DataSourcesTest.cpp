/*
 * Runs a DataSources store against a local web server and a fake clock. A test sets replies, adds
 * sources and then checks status, values, arrays, the published live snapshot and the saved file.
 * Two kinds of time are involved: replies travel over real sockets, so tests wait for them with
 * waitUntil(), while poll periods pass when advance() moves the clock. init() normally comes
 * before the store is filled; one test hands over stream values earlier on purpose.
 */
#include "engine/livedata/DataSources.h"
#include "engine/livedata/LiveSnapshot.h"
#include "engine/livedata/PollSleep.h"
#include "engine/livedata/WebGet.h"
#include "engine/livedata/testing/DataStandIn.h"

#include "platform/MediaClock.h"
#include "support/Localized.h"
#include "test/support/FinishTask.h"
#include "test/support/OversizedServer.h"
#include "test/support/WaitUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pellavo;
using pellavo::test::waitUntil;
using pellavo::testing::DataReply;
using pellavo::testing::DataStandIn;

namespace {

class DataSourcesTest : public ::testing::Test {
 protected:
  QString file() const { return folder.filePath(QStringLiteral("datasources.json")); }
  DataSource source(const QString& key, const QByteArray& path, double interval = 5) {
    return DataSource{QUuid::createUuid(), key, server.url(path), interval};
  }
  QString statusOf(const DataSource& s) const { return store->status().value(s.id); }
  // Meant for a source's first answer: a status left by an earlier reply already meets the second
  // condition. The URL is cut to its path because the server counts by path.
  bool answered(const DataSource& s, int requests) {
    return waitUntil([&] { return server.count(QUrl(s.url).path().toLatin1()) >= requests && !statusOf(s).isEmpty(); });
  }
  // Moves the clock and lets every sleep that fell due wake.
  void advance(double seconds) {
    // The order matters: the moved clock makes sleeps due, syncPollTimers() returns once their
    // wake-ups are posted, and processEvents() runs those wake-ups here, on the test's thread.
    clock.advance(seconds);
    syncPollTimers();
    QCoreApplication::processEvents();
  }

  QTemporaryDir folder;
  FakeMediaClock clock;
  DataStandIn server;
  // Declared after folder because file() needs it here, and last so that it is destroyed while the
  // clock and server still exist.
  std::unique_ptr<DataSources> store = std::make_unique<DataSources>(file());
};

}  // namespace

TEST_F(DataSourcesTest, PeriodIsAtLeastFiveSeconds) {
  store->init();
  struct Case {
    double interval;
    double wait;
  };
  // Periods under five seconds, zero and negative ones are raised to 5; 60 is kept.
  const Case cases[] = {{1, 5}, {0, 5}, {-3, 5}, {60, 60}};
  int n = 0;
  for (const Case& c : cases) {
    const QByteArray path = "/p" + QByteArray::number(n++);
    server.reply(path, {200, "1"});
    const DataSource s = source(QStringLiteral("p") + QString::number(n), path, c.interval);
    store->add(s);
    ASSERT_TRUE(answered(s, 1)) << c.interval;
    const int64_t sent = store->requestsSent();
    // For the 60 case, 59.5 s brings no request and the next half second completes the period.
    advance(c.wait - 0.5);
    EXPECT_EQ(store->requestsSent(), sent) << c.interval;
    advance(0.5);
    EXPECT_TRUE(waitUntil([&] { return server.count(path) == 2; })) << c.interval;
    // Ends this source's polling, or the later 60 s would add requests to the total below.
    store->remove(s.id);
  }
  // Four cases with two requests each.
  ASSERT_EQ(server.requests().size(), 8);
  EXPECT_EQ(server.requests().first().headers.value("user-agent"), "Pellavo");
}

// A successful reply replaces the whole set of values and arrays under the key, while an HTTP
// error or a body that is not JSON changes only the status.
TEST_F(DataSourcesTest, RepliesReplaceTheSourcesValues) {
  store->init();
  server.reply("/k", {200, R"({"a": 1, "l": [1, 2]})"});
  const DataSource s = source(QStringLiteral("k"), "/k");
  store->add(s);
  ASSERT_TRUE(answered(s, 1));
  EXPECT_EQ(statusOf(s), QStringLiteral("ok"));
  EXPECT_EQ(store->live()->value(QStringLiteral("k.a")), DataValue(1.0));
  EXPECT_EQ(store->live()->arrayCount(QStringLiteral("k.l")), 2);

  // An empty status means a failure text of which only the start is compared; an empty atKey or
  // atA means that value must be missing.
  struct Step {
    DataReply reply;
    QString status;
    std::optional<DataValue> atKey, atA;
  };
  const Step steps[] = {
      {{404, "{}"}, localized("Sunucu hatası %lld", int64_t(404)), std::nullopt, DataValue(1.0)},
      {{200, "42"}, QStringLiteral("ok"), DataValue(42.0), std::nullopt},
      {{200, R"({"a": 1})"}, QStringLiteral("ok"), std::nullopt, DataValue(1.0)},
      {{200, "<html>"}, QString(), std::nullopt, DataValue(1.0)},
  };
  int outcomes = 0;
  // Counts outcomes because two steps in a row end in "ok", where the status text alone would not
  // show that the new reply was handled.
  QObject::connect(store.get(), &DataSources::statusChanged, [&outcomes] { ++outcomes; });
  for (const Step& step : steps) {
    server.reply("/k", step.reply);
    const int before = outcomes;
    advance(5);
    ASSERT_TRUE(waitUntil([&] { return outcomes > before; }));
    if (step.status.isEmpty()) EXPECT_TRUE(statusOf(s).startsWith(localized("Alınamadı: %@", QString())));
    else EXPECT_EQ(statusOf(s), step.status);
    // A bare 42 lands under "k" itself, an object's member under "k.a". Missing values become
    // "none" on both sides, so absence is compared too.
    EXPECT_EQ(store->values().value(QStringLiteral("k"), DataValue(QStringLiteral("none"))),
              step.atKey.value_or(DataValue(QStringLiteral("none"))));
    EXPECT_EQ(store->values().value(QStringLiteral("k.a"), DataValue(QStringLiteral("none"))),
              step.atA.value_or(DataValue(QStringLiteral("none"))));
    // The array outlives the 404 only; the reply 42 drops it and no later body has an "l".
    EXPECT_EQ(store->arrays().contains(QStringLiteral("k.l")), &step == &steps[0]);
  }
}

TEST_F(DataSourcesTest, RemovingABareArrayRepublishesWithoutItsCount) {
  store->init();
  server.reply("/arr", {200, R"(["x", "y"])"});
  const DataSource s = source(QStringLiteral("arr"), "/arr");
  store->add(s);
  ASSERT_TRUE(answered(s, 1));
  EXPECT_EQ(store->live()->arrayCount(QStringLiteral("arr")), 2);
  const int64_t generation = store->live()->generation();
  store->remove(s.id);
  EXPECT_EQ(store->live()->generation(), generation + 1);
  EXPECT_EQ(store->live()->arrayCount(QStringLiteral("arr")), 0);
  EXPECT_FALSE(store->live()->value(QStringLiteral("arr.0")));
  EXPECT_TRUE(store->sources().isEmpty());
  EXPECT_FALSE(store->status().contains(s.id));
}

// A reply that arrives after its source was removed or edited brings nothing back.
TEST_F(DataSourcesTest, LateOutcomesOfChangedSourcesAreDropped) {
  store->init();
  DataReply late{200, R"({"a": 1})"};
  late.held = true;
  server.reply("/gec", late);
  server.reply("/gec2", late);
  const DataSource removed = source(QStringLiteral("gec"), "/gec");
  DataSource edited = source(QStringLiteral("gec2"), "/gec2");
  store->add(removed);
  store->add(edited);
  // Both requests must have reached the server before the sources change, or there would be no
  // late reply to drop.
  ASSERT_TRUE(waitUntil([&] { return server.count("/gec") == 1 && server.count("/gec2") == 1; }));
  store->remove(removed.id);
  edited.interval = 60;
  store->update(edited);  // restarts at once: a second request, also held
  ASSERT_TRUE(waitUntil([&] { return server.count("/gec2") == 2; }));
  // Taken after remove() and update(), so only what the released replies publish is counted.
  const int64_t generation = store->live()->generation();
  server.release();
  ASSERT_TRUE(waitUntil([&] { return statusOf(edited) == QStringLiteral("ok"); }));
  EXPECT_FALSE(store->values().contains(QStringLiteral("gec.a")));
  EXPECT_FALSE(store->status().contains(removed.id));
  EXPECT_EQ(store->live()->generation(), generation + 1) << "only the restarted request's reply is published";
}

TEST_F(DataSourcesTest, OnlyWebAddressesAreRequested) {
  store->init();
  // A pellavo: address is accepted without a request; a file: address gets an error status
  // instead.
  const DataSource builtIn{QUuid::createUuid(), QStringLiteral("ic"), QStringLiteral("pellavo://ic"), 1};
  const DataSource local{QUuid::createUuid(), QStringLiteral("yerel"), QStringLiteral("file:///etc/hostname"), 1};
  store->add(builtIn);
  store->add(local);
  EXPECT_EQ(statusOf(builtIn), QStringLiteral("ok"));
  EXPECT_EQ(statusOf(local), localized("Adres geçersiz"));
  EXPECT_EQ(store->requestsSent(), 0);
  EXPECT_TRUE(store->values().isEmpty());
  // Polling goes on and says the same each period.
  advance(5);
  EXPECT_EQ(statusOf(local), localized("Adres geçersiz"));
  EXPECT_EQ(store->requestsSent(), 0);
}

TEST_F(DataSourcesTest, BodiesStopAtTheSizeLimit) {
  store->init();
  server.reply("/big", {200, QByteArray(25'000'000, ' ')});
  const DataSource s = source(QStringLiteral("big"), "/big");
  store->add(s);
  ASSERT_TRUE(waitUntil([&] { return !statusOf(s).isEmpty(); }));
  EXPECT_TRUE(statusOf(s).startsWith(localized("Alınamadı: %@", QString()))) << statusOf(s).toStdString();
}

// Announced at the limit (already too large) and never sent: refused without waiting for it.
TEST(WebGet, ABodyAnnouncedPastTheLimitIsRefusedBeforeItIsRead) {
  pellavo::test::OversizedServer held(kLiveBodyLimit);
  const WebGetResult got = pellavo::test::finish(webGet(QUrl(held.url(QStringLiteral("/veri"))), 60'000));
  EXPECT_TRUE(got.tooLarge);
  EXPECT_EQ(held.requests(), 1);
}

TEST_F(DataSourcesTest, StreamAndInteractionHandOvers) {
  store->init();
  store->add(DataSource{QUuid::createUuid(), QStringLiteral("ic"), QStringLiteral("pellavo://ic"), 1});
  store->setStreamValues({{QStringLiteral("baslik"), QStringLiteral("Merhaba")}, {QStringLiteral("canli"), true}});
  // The hand-over has added its own "yayin" source in front of the one already there, and its keys
  // gain that prefix: "baslik" becomes "yayin.baslik".
  ASSERT_EQ(store->sources().size(), 2);
  const DataSource stream = store->sources().first();
  EXPECT_EQ(stream.key, QStringLiteral("yayin"));
  EXPECT_EQ(stream.url, QStringLiteral("pellavo://yayin"));
  EXPECT_EQ(statusOf(stream), QStringLiteral("ok"));
  EXPECT_EQ(store->live()->value(QStringLiteral("yayin.baslik")), DataValue(QStringLiteral("Merhaba")));
  QFile saved(file());
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  const auto onDisk = decodeDataSources(saved.readAll());
  ASSERT_TRUE(onDisk.ok());
  EXPECT_EQ(*onDisk, store->sources());

  // A later hand-over without a key removes that key's value.
  store->setStreamValues({{QStringLiteral("canli"), false}});
  EXPECT_FALSE(store->values().contains(QStringLiteral("yayin.baslik")));
  EXPECT_EQ(store->sources().size(), 2);

  const DataValues interaction{{QStringLiteral("etkilesim.anket.1.oy"), 3.0}};
  // Interaction keys arrive complete and get no prefix. Handing over equal values again must not
  // raise the generation.
  store->setInteractionValues(interaction);
  const int64_t generation = store->live()->generation();
  store->setInteractionValues(interaction);
  EXPECT_EQ(store->live()->generation(), generation);
  EXPECT_EQ(store->live()->value(QStringLiteral("etkilesim.anket.1.oy")), DataValue(3.0));
}

TEST_F(DataSourcesTest, FileBytesAndAnUnreadableFileMovedAside) {
  const DataSource a{QUuid::createUuid(), QStringLiteral("a"), QStringLiteral("pellavo://a"), 5};
  const QByteArray bytes = encodeDataSources({a});
  // Pins the exact bytes: upper-case id without braces, fixed member order, no blanks and 5 rather
  // than 5.0.
  EXPECT_EQ(bytes, "[{\"id\":\"" + a.id.toString(QUuid::WithoutBraces).toUpper().toLatin1() +
                       "\",\"key\":\"a\",\"url\":\"pellavo://a\",\"interval\":5}]");

  QFile broken(file());
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  // Valid JSON, but the entry has no interval, and init() takes no sources from it.
  const QByteArray old = R"([{"id":"6B29FC40-CA47-1067-B31D-00DD010662DA","key":"a","url":"http://127.0.0.1:1/"}])";
  broken.write(old);
  broken.close();
  store->init();
  EXPECT_TRUE(store->sources().isEmpty());
  EXPECT_FALSE(store->keptAside());
  // The old file is moved aside by this first save, not by init(), so its bytes survive and the
  // new file starts afresh.
  store->add(a);
  ASSERT_TRUE(store->keptAside());
  EXPECT_TRUE(store->keptAside()->startsWith(file() + QStringLiteral(".broken-")));
  QFile aside(*store->keptAside());
  ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
  EXPECT_EQ(aside.readAll(), old);
  QFile fresh(file());
  ASSERT_TRUE(fresh.open(QIODevice::ReadOnly));
  EXPECT_EQ(fresh.readAll(), bytes);

  // A store that reads the new file finds the source.
  DataSources again(file());
  again.init();
  EXPECT_EQ(again.sources(), QList<DataSource>{a});
}

TEST_F(DataSourcesTest, StreamValuesBeforeTheFileIsReadKeepItsSources) {
  const DataSource a{QUuid::createUuid(), QStringLiteral("a"), QStringLiteral("pellavo://a"), 5};
  QFile f(file());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(encodeDataSources({a}));
  f.close();
  // Comes before init(), so the store does not yet know the file's sources. They must be merged
  // with the "yayin" source, not overwritten by a save.
  store->setStreamValues({{QStringLiteral("canli"), true}});
  store->init();
  ASSERT_EQ(store->sources().size(), 2);
  EXPECT_EQ(store->sources()[0].key, QStringLiteral("yayin"));
  EXPECT_EQ(store->sources()[1], a);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(*decodeDataSources(f.readAll()), store->sources());
}

TEST_F(DataSourcesTest, DuplicateKeysAreRefusedAndUpdatesRestartPolling) {
  store->init();
  server.reply("/u", {200, R"({"v": 1})"});
  server.reply("/w", {200, R"({"v": 2})"});
  DataSource s = source(QStringLiteral("u"), "/u", 60);
  store->add(s);
  // Another id and address, but the key is taken, so the list stays at one.
  store->add(DataSource{QUuid::createUuid(), QStringLiteral("u"), QStringLiteral("pellavo://x"), 5});
  EXPECT_EQ(store->sources().size(), 1);
  ASSERT_TRUE(answered(s, 1));
  s.key = QStringLiteral("w");
  s.url = server.url("/w");
  store->update(s);
  // Needs no clock movement: update() polls the new address at once.
  ASSERT_TRUE(waitUntil([&] { return store->values().contains(QStringLiteral("w.v")); }));
  // Values under the old key stay until the program quits.
  EXPECT_EQ(store->values().value(QStringLiteral("u.v")), DataValue(1.0));
  // One period for /w; had the old polling gone on, /u would have been asked again as well.
  advance(60);
  EXPECT_TRUE(waitUntil([&] { return server.count("/w") == 2; }));
  EXPECT_EQ(server.count("/u"), 1);
}
