/*
 * Pins down the figures LiveReport derives from its samples and the JSON its reader accepts,
 * rejects or writes. The first three tests build on sampleReport(), either encoding it and
 * decoding it back or changing its JSON object before decoding. Message and follow counts in
 * samples are running totals, while viewer counts are momentary readings, so the two kinds are
 * summed up differently. The last two tests cover the generated demo report and the text ids of
 * chart points.
 */
#include "live/desk/LiveReport.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

namespace pellavo {
namespace {

LiveReport::Sample withViewers(int64_t t, LiveReport::Counts viewers) { return {t, std::move(viewers), {}, {}}; }

// The quarter second in the start time, the non-ASCII texts, the row without a link and the count
// of 0 are details that a careless encoder or reader would lose. The report ends at 70 s, ten
// seconds after its last sample, so the end can't be taken from the samples.
LiveReport sampleReport() {
  LiveReport r;
  r.id = QUuid::fromString(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
  r.title = QStringLiteral("Akşam yayını / bölüm 2");
  r.started = QDateTime(QDate(2026, 3, 1), QTime(20, 0, 0, 250), QTimeZone::utc());
  r.ended = r.started.addSecs(70);
  r.samples = {{0, {}, {{"youtube", 0}}, {}}, {60, {{"youtube", 12}, {"twitch", 3}}, {{"youtube", 4}}, {{"twitch", 1}}}};
  r.platforms = {{"youtube", "YouTube · Kanal", "Bitti", false, QUrl("https://youtu.be/abc")},
                 {"twitch", "Twitch", "Bağlantı koptu", true, std::nullopt}};
  r.recording = QStringLiteral("/home/a/Videos/Pellavo/yayın.mp4");
  return r;
}

QJsonObject objectOf(const LiveReport& r) { return r.toJson(); }

TEST(LiveReportTest, DerivedFigures) {
  struct Case {
    const char* name;
    std::vector<LiveReport::Sample> samples;
    std::vector<int64_t> totals;
    std::optional<int64_t> average;
  };
  // The half values separate the rounding rules: 2.5 must give 3, where rounding to even would
  // give 2. A sample without viewer entries is no reading, so the lone 4 averages to 4 and not
  // 4/3. An entry of 0 is a reading: (0 + 3) / 2 = 1.5, which rounds to 2.
  const std::vector<Case> cases = {
      {"empty", {}, {}, std::nullopt},
      {"1.5 rounds to 2", {withViewers(0, {{"youtube", 1}}), withViewers(10, {{"youtube", 2}})}, {1, 2}, 2},
      {"2.5 rounds to 3", {withViewers(0, {{"youtube", 2}}), withViewers(10, {{"x", 1}, {"youtube", 2}})}, {2, 3}, 3},
      {"viewer-less samples are skipped",
       {withViewers(0, {}), withViewers(10, {{"kick", 4}}), withViewers(20, {})},
       {4},
       4},
      {"zero viewers count", {withViewers(0, {{"kick", 0}}), withViewers(10, {{"kick", 3}})}, {0, 3}, 2},
  };
  for (const Case& c : cases) {
    LiveReport r;
    r.samples = c.samples;
    EXPECT_EQ(r.viewerTotals(), c.totals) << c.name;
    EXPECT_EQ(r.averageViewers(), c.average) << c.name;
  }
  // With no samples the totals are 0 but the peak is unset, which keeps "no reading" apart from
  // "nobody watched".
  LiveReport none;
  EXPECT_EQ(none.totalMessages(), 0);
  EXPECT_EQ(none.totalFollows(), 0);
  EXPECT_FALSE(none.peakViewers());
  const LiveReport r = sampleReport();
  EXPECT_EQ(r.totalMessages(), 4);  // the last sample carries the totals
  EXPECT_EQ(r.totalFollows(), 1);
  EXPECT_EQ(r.peakViewers(), 15);
}

TEST(LiveReportTest, RoundTripAndStoredForm) {
  const LiveReport r = sampleReport();
  const QByteArray bytes = r.encoded();
  // The stored form has no line breaks and writes the id in upper case without braces.
  // QUuid::toString() gives lower case, so the encoder has to convert it.
  EXPECT_FALSE(bytes.contains('\n'));
  EXPECT_TRUE(bytes.contains("\"id\":\"6F9619FF-8B86-D011-B42D-00C04FC964FF\""));
  auto back = LiveReport::decode(bytes);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back.value(), r);
  // 2026-03-01 20:00:00.25 UTC in seconds since 2001-01-01.
  EXPECT_DOUBLE_EQ(objectOf(r).value("started").toDouble(), 794088000.25);

  // Unset optionals leave their key out of the JSON instead of writing null, although the reader
  // takes null as unset too.
  LiveReport bare = r;
  bare.recording.reset();
  bare.platforms[0].link.reset();
  const QJsonObject o = objectOf(bare);
  EXPECT_FALSE(o.contains("recording"));
  EXPECT_FALSE(o.value("platforms").toArray().at(0).toObject().contains("link"));
  EXPECT_EQ(LiveReport::decode(bare.encoded()).value(), bare);
}

TEST(LiveReportTest, ReadingRules) {
  const QJsonObject good = objectOf(sampleReport());
  // Each call changes its own copy of the good object, so one case can't affect the next.
  auto edited = [&](auto change) {
    QJsonObject o = good;
    change(o);
    return LiveReport::decode(QJsonDocument(o).toJson(QJsonDocument::Compact));
  };
  // Changes one key of the first platform row. Qt's JSON arrays and objects are values, so the
  // edited row has to be put back into the array and the array back into the object. An undefined
  // value removes the key, which is not the same as setting it to null.
  auto row = [](QJsonObject& o, const char* key, const QJsonValue& v) {
    QJsonArray rows = o.value("platforms").toArray();
    QJsonObject first = rows.at(0).toObject();
    if (v.isUndefined()) first.remove(key); else first.insert(key, v);
    rows.replace(0, first);
    o.insert("platforms", rows);
  };

  auto nullRecording = edited([](QJsonObject& o) { o.insert("recording", QJsonValue::Null); });
  ASSERT_TRUE(nullRecording.ok());
  EXPECT_FALSE(nullRecording->recording);
  auto nullLink = edited([&](QJsonObject& o) { row(o, "link", QJsonValue::Null); });
  ASSERT_TRUE(nullLink.ok());
  EXPECT_FALSE(nullLink->platforms[0].link);
  auto unknownKey = edited([](QJsonObject& o) { o.insert("kapak", "x.png"); });
  ASSERT_TRUE(unknownKey.ok());
  EXPECT_EQ(unknownKey.value(), sampleReport());
  auto lowerId = edited([](QJsonObject& o) { o.insert("id", o.value("id").toString().toLower()); });
  ASSERT_TRUE(lowerId.ok());
  // Slashes may come escaped, as other encoders write them.
  QByteArray escaped = sampleReport().encoded();
  escaped.replace("https://youtu.be/abc", "https:\\/\\/youtu.be\\/abc");
  ASSERT_TRUE(LiveReport::decode(escaped).ok());
  EXPECT_EQ(LiveReport::decode(escaped)->platforms[0].link, QUrl("https://youtu.be/abc"));

  struct Bad {
    const char* name;
    std::function<void(QJsonObject&)> change;
  };
  // Each entry breaks one thing, so a failure points to a single rule. The braces need a check of
  // their own because QUuid::fromString accepts them, and 1e300 is a valid JSON number that no
  // date can hold.
  const std::vector<Bad> bad = {
      {"missing samples", [](QJsonObject& o) { o.remove("samples"); }},
      {"failed as text", [&](QJsonObject& o) { row(o, "failed", "false"); }},
      {"id not a uuid", [](QJsonObject& o) { o.insert("id", "rapor-1"); }},
      {"id in braces", [](QJsonObject& o) { o.insert("id", "{6F9619FF-8B86-D011-B42D-00C04FC964FF}"); }},
      {"started as text", [](QJsonObject& o) { o.insert("started", "dün"); }},
      {"ended past any date", [](QJsonObject& o) { o.insert("ended", 1e300); }},
      {"fractional t", [](QJsonObject& o) {
         QJsonArray s = o.value("samples").toArray();
         QJsonObject first = s.at(0).toObject();
         first.insert("t", 1.5);
         s.replace(0, first);
         o.insert("samples", s);
       }},
      {"missing name", [&](QJsonObject& o) { row(o, "name", QJsonValue::Undefined); }},
      {"relative link", [&](QJsonObject& o) { row(o, "link", "izle/abc"); }},
      {"recording as number", [](QJsonObject& o) { o.insert("recording", 3); }},
  };
  for (const Bad& b : bad) EXPECT_FALSE(edited(b.change).ok()) << b.name;
  EXPECT_FALSE(LiveReport::decode("{not json").ok());
  EXPECT_FALSE(LiveReport::decode("[1,2]").ok());
}

TEST(LiveReportTest, DemoOfFortyTwoMinutes) {
  const QDateTime now(QDate(2026, 5, 4), QTime(21, 30), QTimeZone::utc());
  const LiveReport r = LiveReport::demo(42, now);
  // Fits one sample every 10 s with both ends included: 42 * 60 = 2520 s, and 2520 / 10 + 1 = 253.
  // The assertion stops the test before front() and back() could touch an empty vector.
  ASSERT_EQ(r.samples.size(), 253u);
  EXPECT_EQ(r.samples.front().t, 0);
  EXPECT_EQ(r.samples.back().t, 2520);
  EXPECT_EQ(r.samples.front().messages, (LiveReport::Counts{{"youtube", 0}, {"x", 2}}));
  EXPECT_EQ(r.samples.front().follows, (LiveReport::Counts{{"youtube", 0}, {"x", 1}}));
  EXPECT_EQ(r.started, now.addSecs(-42 * 60));
  EXPECT_EQ(r.ended, now);
  EXPECT_FALSE(r.recording);
  ASSERT_EQ(r.platforms.size(), 2u);
  EXPECT_EQ(r.platforms[0].platform, "youtube");
  EXPECT_TRUE(r.platforms[0].link);
  EXPECT_EQ(r.platforms[1].name, "X (Twitter) · Demo");
  EXPECT_FALSE(r.platforms[1].link);
  EXPECT_NE(LiveReport::demo(42, now).id, r.id);
}

// The id is the time in seconds since 1970 with its fraction, then the platform. A whole second
// still shows ".0", and 1700000000500 ms becomes 1700000000.5.
TEST(LiveReportTest, PointIds) {
  const LiveReport::Point whole{QDateTime::fromSecsSinceEpoch(1700000000, QTimeZone::utc()), Platform::kick, 3};
  EXPECT_EQ(whole.id(), "1700000000.0-kick");
  const LiveReport::Point half{QDateTime::fromMSecsSinceEpoch(1700000000500, QTimeZone::utc()), Platform::x, 3};
  EXPECT_EQ(half.id(), "1700000000.5-x");
}

}  // namespace
}  // namespace pellavo
