/*
 * Drives a LiveMeter through broadcasts on a clock that moves only when a test calls advance(),
 * and checks what it counts, samples, keeps and writes. A broadcast goes from start() through
 * record(), tick() or takeSample() to finish(), which turns the current report into the pending
 * one and adds it to the history. Reports are JSON files in a folder of the fixture's own, so a
 * second meter on that folder shows what outlives the first. Tests call flushFiles() before they
 * look at what the meter wrote or deleted there, since a look taken earlier could miss work still
 * waiting.
 */
#include "live/desk/LiveMeter.h"

#include "platforms/chatmessage/ChatMessage.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeZone>

namespace pellavo {
namespace {

// Member order matters: the meter's initializer calls make(), which needs the folder, and the
// clock has to be set before the meter can ask for the time. Destruction runs the other way, so
// the meter is gone before its folder is removed.
class LiveMeterTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QDateTime clock = QDateTime(QDate(2026, 6, 1), QTime(19, 0), QTimeZone::utc());
  std::unique_ptr<LiveMeter> meter = make();

  // The lambda reads the fixture's clock at each call, so advance() also reaches meters made
  // earlier. Meters from separate calls share the folder and the time but no memory, which is how
  // tests imitate a new run.
  std::unique_ptr<LiveMeter> make() {
    return std::make_unique<LiveMeter>(dir.filePath("Reports"), [this] { return clock; });
  }
  void advance(double seconds) { clock = clock.addMSecs(static_cast<qint64>(seconds * 1000)); }

  // Each message gets a new id, so two messages of the same kind and time are still different
  // ones.
  static ChatMessage chat(Platform p, ChatMessage::Kind kind, const QDateTime& time) {
    ChatMessage m;
    m.id = QUuid::createUuid().toString();
    m.platform = p;
    m.author = "a";
    m.kind = kind;
    m.time = time;
    return m;
  }
  static MeterDestination on(Platform p, std::optional<int64_t> viewers) {
    MeterDestination d;
    d.platform = p;
    d.text = "Yayında";
    d.streaming = true;
    d.viewers = viewers;
    return d;
  }
  QStringList files() const { return QDir(dir.filePath("Reports")).entryList(QDir::Files); }
  // Opening a file does not create its folder, hence the mkpath. The ASSERT leaves only this
  // helper: the test goes on after a failed open, with the failure recorded. The bytes are on disk
  // on return, as the file closes when it goes out of scope.
  void writeFile(const QString& name, const QByteArray& bytes) {
    QDir().mkpath(dir.filePath("Reports"));
    QFile f(dir.filePath("Reports/" + name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
};

TEST_F(LiveMeterTest, CountsChatInsideTheBroadcastOnly) {
  const QDateTime start = clock;
  meter->record(chat(Platform::youtube, ChatMessage::Message{}, start));  // before start(): nothing
  meter->start("Yayın", start);
  // Chat stamped a little before the start still belongs to the broadcast: 4 s early counts, 6 s
  // early does not, which leaves one YouTube message.
  meter->record(chat(Platform::youtube, ChatMessage::Message{}, start.addSecs(-4)));
  meter->record(chat(Platform::youtube, ChatMessage::Message{}, start.addSecs(-6)));
  meter->record(chat(Platform::twitch, ChatMessage::Follow{}, start.addSecs(3)));
  // Paid kinds count neither as messages nor as follows, so kick appears in neither table below.
  meter->record(chat(Platform::twitch, ChatMessage::SuperChat{"₺50"}, start.addSecs(3)));
  meter->record(chat(Platform::kick, ChatMessage::Gift{"5 abonelik"}, start.addSecs(3)));
  meter->record(chat(Platform::kick, ChatMessage::Tip{"10 $"}, start.addSecs(3)));
  EXPECT_EQ(meter->messages(), (LiveReport::Counts{{"youtube", 1}}));
  EXPECT_EQ(meter->follows(), (LiveReport::Counts{{"twitch", 1}}));
  EXPECT_EQ(meter->totalMessages(), 1);
  EXPECT_EQ(meter->totalFollows(), 1);
  meter->finish({}, std::nullopt);
  meter->record(chat(Platform::youtube, ChatMessage::Message{}, start.addSecs(20)));
  EXPECT_EQ(meter->totalMessages(), 1);  // kept until the next start, not counted on
  meter->start("İkinci", clock);
  EXPECT_EQ(meter->totalMessages(), 0);
  EXPECT_EQ(meter->totalFollows(), 0);
}

TEST_F(LiveMeterTest, SamplesEveryTenSecondsAndSavesEveryMinute) {
  meter->start("Yayın", clock);
  MeterReading reading = {on(Platform::youtube, 40)};
  meter->tick(reading);  // the first tick samples at once
  ASSERT_EQ(meter->current()->samples.size(), 1u);
  EXPECT_EQ(meter->current()->samples[0].t, 0);
  // Ticks at 1 to 9 s come too soon after the sample at 0 s and add none.
  for (int i = 0; i < 9; ++i) {
    advance(1);
    meter->tick(reading);
  }
  EXPECT_EQ(meter->current()->samples.size(), 1u);
  advance(1);  // 10 s after the first sample
  meter->tick(reading);
  EXPECT_EQ(meter->current()->samples.size(), 2u);
  EXPECT_EQ(meter->current()->samples[1].t, 10);
  // Ticks up to 59.9 s: no save; the first sampling tick at 60 s or later saves.
  for (int i = 0; i < 49; ++i) {
    advance(1);
    meter->tick(reading);
  }
  meter->flushFiles();
  EXPECT_TRUE(files().isEmpty());
  advance(1);  // 60 s, a sampling tick
  meter->tick(reading);
  meter->flushFiles();
  EXPECT_EQ(files(), QStringList{meter->current()->id.toString(QUuid::WithoutBraces).toUpper() + ".json"});
  // Samples at 0, 10, 20, 30, 40, 50 and 60 s make seven.
  EXPECT_EQ(meter->current()->samples.size(), 7u);
  // A running report already has an end, moved up to the latest sample, so a file saved midway
  // reads as a complete report.
  EXPECT_EQ(meter->current()->ended, clock);
}

TEST_F(LiveMeterTest, ViewersAndRows) {
  meter->start("Yayın", clock);
  MeterDestination youtube = on(Platform::youtube, 120);
  youtube.useAccount = true;  // no display name known: the label again
  MeterDestination x = on(Platform::x, 9);
  x.streaming = false;  // stopped: no viewers in the sample, its row refreshed
  MeterDestination custom = on(Platform::custom, std::nullopt);
  custom.useAccount = true;
  custom.displayName = "Sunucum";
  MeterDestination twitch = on(Platform::twitch, 5);
  twitch.useAccount = true;
  twitch.displayName = "kanalim";
  // A failed destination that is still streaming keeps its viewers in the sample, while its row
  // shows its own text instead of "Bitti".
  twitch.failed = true;
  twitch.text = "Yayın anahtarı reddedildi";
  twitch.link = QUrl("https://twitch.tv/kanalim");
  // Handed over in the reverse of the expected order: rows follow a fixed platform order, not the
  // caller's.
  meter->takeSample({custom, x, twitch, youtube});
  const LiveReport& r = *meter->current();
  // The custom server streams but reports no number, so it gets no entry at all rather than a
  // zero.
  EXPECT_EQ(r.samples[0].viewers, (LiveReport::Counts{{"youtube", 120}, {"twitch", 5}}));
  ASSERT_EQ(r.platforms.size(), 4u);
  struct Expected {
    const char* platform;
    const char* name;
    const char* result;
    bool failed;
  };
  // An account name is added after the platform label, and the label stands in when the name is
  // empty. The custom server's row shows the label alone, even with a display name set.
  const Expected expected[] = {{"youtube", "YouTube · YouTube", "Bitti", false},
                               {"twitch", "Twitch · kanalim", "Yayın anahtarı reddedildi", true},
                               {"x", "X (Twitter)", "Bitti", false},
                               {"custom", "Özel sunucu", "Bitti", false}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(r.platforms[i].platform, expected[i].platform);
    EXPECT_EQ(r.platforms[i].name, expected[i].name);
    EXPECT_EQ(r.platforms[i].result, expected[i].result);
    EXPECT_EQ(r.platforms[i].failed, expected[i].failed);
  }
  EXPECT_EQ(r.platforms[1].link, QUrl("https://twitch.tv/kanalim"));
  // A destination removed while live keeps its last row.
  advance(10);
  meter->takeSample({youtube});
  EXPECT_EQ(meter->current()->platforms.size(), 4u);
  EXPECT_EQ(meter->current()->platforms[1].name, "Twitch · kanalim");
}

TEST_F(LiveMeterTest, FinishHandsOverOnce) {
  QSignalSpy pending(meter.get(), &LiveMeter::pendingChanged);
  meter->finish({}, std::nullopt);  // no start: nothing
  EXPECT_FALSE(meter->pending());
  EXPECT_EQ(pending.count(), 0);
  meter->start("Kısa", clock);
  advance(3);
  meter->finish({on(Platform::kick, 2)}, QString("/tmp/kayit.mp4"));
  // The second finish finds no current report and changes nothing: the recording path from the
  // first one stays.
  meter->finish({on(Platform::kick, 2)}, std::nullopt);
  ASSERT_TRUE(meter->pending());
  EXPECT_FALSE(meter->current());
  EXPECT_EQ(meter->pending()->recording, QString("/tmp/kayit.mp4"));
  // No tick came before the end, so finish() took this sample itself, 3 s in.
  EXPECT_EQ(meter->pending()->samples.size(), 1u);
  EXPECT_EQ(meter->pending()->samples[0].t, 3);
  ASSERT_EQ(meter->history().size(), 1u);
  EXPECT_EQ(meter->history()[0], *meter->pending());
  meter->flushFiles();
  EXPECT_EQ(files().size(), 1);
  // A new start leaves the pending report; deleting it leaves it too.
  const auto id = meter->pending()->id;
  meter->start("Sonraki", clock);
  EXPECT_TRUE(meter->pending());
  meter->deleteReport(id);
  meter->flushFiles();
  EXPECT_TRUE(meter->pending());
  EXPECT_TRUE(meter->history().empty());
  EXPECT_TRUE(files().isEmpty());
}

TEST_F(LiveMeterTest, ReportsAreFoundByIdAndDemosStayInMemory) {
  const LiveReport demo = meter->makeDemo(42);
  // A demo is found by its id although it is not in the history.
  EXPECT_EQ(meter->report(demo.id), demo);
  EXPECT_TRUE(meter->history().empty());
  meter->start("Yayın", clock);
  meter->finish({}, std::nullopt);
  EXPECT_EQ(meter->report(meter->pending()->id), meter->pending());
  EXPECT_FALSE(meter->report(QUuid::createUuid()));
  meter->flushFiles();
  EXPECT_EQ(files().size(), 1);  // the demo was never written
}

TEST_F(LiveMeterTest, HistoryReadsFilesOnceAndKeepsTheNewest200) {
  const QDateTime base(QDate(2025, 1, 1), QTime(12, 0), QTimeZone::utc());
  std::vector<QUuid> ids;
  // Titles 0 to 204 are an hour apart, so a higher number is newer. Keeping 200 leaves 204 down to
  // 5, and the files of 0 to 4 are deleted.
  for (int i = 0; i < 205; ++i) {
    LiveReport r;
    r.id = QUuid::createUuid();
    r.title = QString::number(i);
    r.started = base.addSecs(3600 * i);
    r.ended = r.started;
    ids.push_back(r.id);
    writeFile(r.id.toString(QUuid::WithoutBraces).toUpper() + ".json", r.encoded());
  }
  writeFile("bozuk.json", "{\"id\":");
  // A valid report under another extension: titles 204 to 5 already fill all 200 places, so it was
  // not taken in.
  writeFile("notlar.txt", LiveReport::demo(1).encoded());
  meter->loadHistory();
  ASSERT_EQ(meter->history().size(), 200u);
  EXPECT_EQ(meter->history().front().title, "204");
  EXPECT_EQ(meter->history().back().title, "5");
  meter->flushFiles();
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(QFile::exists(meter->reportPath(ids[i]))) << i;
  EXPECT_TRUE(QFile::exists(meter->reportPath(ids[5])));
  EXPECT_TRUE(QFile::exists(dir.filePath("Reports/bozuk.json")));  // unreadable files stay
  // Read once per process.
  writeFile("sonra.json", LiveReport::demo(2).encoded());
  meter->loadHistory();
  EXPECT_EQ(meter->history().size(), 200u);
}

TEST_F(LiveMeterTest, FileNamesPlayNoPart) {
  LiveReport r = LiveReport::demo(3, clock);
  writeFile("kopya.json", r.encoded());
  writeFile(r.id.toString(QUuid::WithoutBraces).toUpper() + ".json", r.encoded());
  meter->loadHistory();
  ASSERT_EQ(meter->history().size(), 1u);  // one id, one report
  // Deletion removes the file named after the id. The copy under another name stays, and a new
  // meter reads the report back from it.
  meter->deleteReport(r.id);
  meter->flushFiles();
  EXPECT_EQ(files(), QStringList{"kopya.json"});
  auto again = make();
  again->loadHistory();
  ASSERT_EQ(again->history().size(), 1u);
  EXPECT_EQ(again->history()[0], r);
}

TEST_F(LiveMeterTest, TheReportBeingRecordedIsNotReadBack) {
  meter->start("Yayın", clock);
  meter->takeSample({});
  meter->saveReport(*meter->current());
  meter->flushFiles();
  auto other = std::make_unique<LiveMeter>(dir.filePath("Reports"), [this] { return clock; });
  other->start("Yayın", clock);
  // `other` read the folder while recording its own report: the file it
  // finds is `meter`'s and joins its history.
  EXPECT_EQ(other->history().size(), 1u);
  other->saveReport(*other->current());
  other->flushFiles();
  // Neither broadcast was finished, yet both saved files load as history in a meter that is
  // recording nothing.
  auto third = make();
  third->loadHistory();
  EXPECT_EQ(third->history().size(), 2u);
}

TEST_F(LiveMeterTest, AReportThatCannotBeSavedIsLoggedAndKept) {
  // A file where the folder should be: the folder cannot be made.
  QFile block(dir.filePath("Reports"));
  ASSERT_TRUE(block.open(QIODevice::WriteOnly));
  block.close();
  meter->start("Yayın", clock);
  testing::internal::CaptureStderr();
  // Several saves come due here and fail, but the log may carry only one line about it.
  for (int i = 0; i < 3; ++i) {
    advance(60);
    meter->tick({});
  }
  meter->finish({}, std::nullopt);
  // Has to run before the captured text is taken, or a late failure would miss the count.
  meter->flushFiles();
  const std::string log = testing::internal::GetCapturedStderr();
  size_t lines = 0;
  for (size_t at = log.find("[rapor]"); at != std::string::npos; at = log.find("[rapor]", at + 1)) ++lines;
  EXPECT_EQ(lines, 1u) << log;
  // The history holds the finished report even though no file could be written.
  EXPECT_EQ(meter->history().size(), 1u);
}

}  // namespace
}  // namespace pellavo
