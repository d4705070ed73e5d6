// Reading report files: which files count, what is kept of them, and how long
// ones are trimmed.

#include "app/crash/CrashCapture.h"
#include "app/crash/CrashReport.h"
#include "app/crash/tests/CrashFixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <functional>

using namespace pellavo;
using namespace pellavo::crashtest;

namespace {

// A report's text is a header line, a line feed and the JSON body. Without a line feed indexOf
// gives -1, and the whole text is parsed from position 0.
QJsonObject bodyOf(const CrashReport& report) {
  const qsizetype cut = report.text.indexOf('\n');
  return QJsonDocument::fromJson(report.text.mid(cut + 1)).object();
}

const QDateTime kWhen = QDateTime::fromString(QStringLiteral("2026-03-01T10:00:00.000Z"), Qt::ISODateWithMs);

}  // namespace

// The three members that could identify a user or device are put in on purpose and must be missing
// from the text kept for sending, while the rest of the body, such as the threads, stays.
TEST(CrashReportParse, FillsTheReportAndDropsIdentifyingMembers) {
  QJsonObject b = body();
  b.insert(QStringLiteral("userID"), 501);
  b.insert(QStringLiteral("crashReporterKey"), QStringLiteral("k"));
  b.insert(QStringLiteral("deviceIdentifierForVendor"), QStringLiteral("d"));
  const QByteArray headerLine = QJsonDocument(header()).toJson(QJsonDocument::Compact);
  const auto report = CrashReportFiles::parse(reportBytes(header(), b), QStringLiteral("Pellavo-a.ips"), kWhen, false, kAppId);
  ASSERT_TRUE(report);
  // The name and the time are those handed to parse(), which lets the test use a fixed moment and
  // no file on disk.
  EXPECT_EQ(report->id, QStringLiteral("Pellavo-a.ips"));
  EXPECT_EQ(report->process, QStringLiteral("pellavo"));
  EXPECT_EQ(report->version, QStringLiteral("1.4.0"));
  EXPECT_EQ(report->build, QStringLiteral("812"));
  EXPECT_EQ(report->os, QStringLiteral("Debian GNU/Linux 12 (bookworm) (6.1.0-18-amd64)"));
  EXPECT_EQ(report->model, QStringLiteral("ThinkPad X1"));
  EXPECT_EQ(report->occurred, kWhen);
  // The header goes through byte for byte, while the body behind it has lost members.
  EXPECT_TRUE(report->text.startsWith(headerLine + '\n'));
  const QJsonObject sent = bodyOf(*report);
  for (const char* gone : {"userID", "crashReporterKey", "deviceIdentifierForVendor"})
    EXPECT_FALSE(sent.contains(QLatin1String(gone))) << gone;
  EXPECT_TRUE(sent.contains(QStringLiteral("threads")));
}

// A member of the wrong type is treated like a missing one and does not reject the report. Process
// and system still get a text from elsewhere, while version and model, having no substitute here,
// end up empty.
TEST(CrashReportParse, MissingOrMistypedMembersFallBack) {
  QJsonObject b = body();
  b.remove(QStringLiteral("procName"));
  b.insert(QStringLiteral("osVersion"), QStringLiteral("text, not an object"));
  b.insert(QStringLiteral("modelCode"), 7);
  QJsonObject h = header();
  h.insert(QStringLiteral("app_version"), 3);
  const auto report = CrashReportFiles::parse(reportBytes(h, b), QStringLiteral("x.ips"), kWhen, false, kAppId);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->process, QStringLiteral("Pellavo"));  // the header's app_name
  EXPECT_EQ(report->version, QString());
  EXPECT_EQ(report->os, QStringLiteral("Debian GNU/Linux 12 (6.1.0)"));
  EXPECT_EQ(report->model, QString());
}

TEST(CrashReportParse, WhichReportsCount) {
  // The flag any is passed on to parse(), and counts says whether a report must come back.
  struct Case {
    const char* what;
    std::function<QByteArray()> bytes;
    bool any;
    bool counts;
  };
  // Builds a report with one member changed in the header or the body. The inner function runs
  // later, in the loop below, so it copies key, value and inHeader; references to them would be
  // dangling by then.
  auto with = [](const char* key, const QJsonValue& value, bool inHeader) {
    return [=] {
      QJsonObject h = header(), b = body();
      (inHeader ? h : b).insert(QLatin1String(key), value);
      // An undefined value stands for a member that is not there at all.
      if (value.isUndefined()) (inHeader ? h : b).remove(QLatin1String(key));
      return reportBytes(h, b);
    };
  };
  // The flag any lifts two conditions, studioRun and developmentBuild. The rows with any set that
  // still fail show what it does not lift: the application identifier, the header and body
  // structure, valid UTF-8 and the size. In the last row the padding is spaces, which JSON allows
  // after a value, so the size alone is the reason for refusal.
  const Case cases[] = {
      {"a studio run of an installed build", [] { return reportBytes(); }, false, true},
      {"suffixed application identifier", with("bundleID", kAppId + QStringLiteral(".helper"), true), false, true},
      {"another application", with("bundleID", QStringLiteral("org.other.App"), true), true, false},
      {"no application identifier", with("bundleID", QJsonValue::Undefined, true), true, false},
      {"command-line run", with("studioRun", false, false), false, false},
      {"command-line run, any", with("studioRun", false, false), true, true},
      {"studioRun missing", with("studioRun", QJsonValue::Undefined, false), false, false},
      {"studioRun mistyped", with("studioRun", QStringLiteral("true"), false), false, false},
      {"development build", with("developmentBuild", true, false), false, false},
      {"development build, any", with("developmentBuild", true, false), true, true},
      {"no line feed", [] { return QJsonDocument(header()).toJson(QJsonDocument::Compact); }, true, false},
      {"header not an object", [] { return QByteArray("[1]\n") + QJsonDocument(body()).toJson(); }, true, false},
      {"body not JSON", [] { return QJsonDocument(header()).toJson(QJsonDocument::Compact) + "\n{oops"; }, true, false},
      {"not UTF-8", [] { return reportBytes() + "\xff"; }, true, false},
      {"8 MiB", [] { return reportBytes() + QByteArray(8 * 1024 * 1024, ' '); }, true, false},
  };
  for (const Case& c : cases) {
    const auto report = CrashReportFiles::parse(c.bytes(), QStringLiteral("Pellavo-x.ips"), kWhen, c.any, kAppId);
    EXPECT_EQ(report.has_value(), c.counts) << c.what;
  }
}

// Four threads of 4100 frames go in. To fit the limit, the vmSummary goes and the other threads
// are cut to 12 frames, while the faulting thread keeps all 4100 because it explains the crash.
TEST(CrashReportParse, LongReportsLoseTheOtherThreadsDeepFrames) {
  const QJsonObject b = longBody(4, 4100);
  const QByteArray bytes = reportBytes(header(), b);
  // Makes sure that the input really is long; with a smaller one the trimming would not be tested.
  ASSERT_GT(bytes.size(), 600 * 1024);
  const auto report = CrashReportFiles::parse(bytes, QStringLiteral("Pellavo-long.ips"), kWhen, false, kAppId);
  ASSERT_TRUE(report);
  EXPECT_LE(report->text.size(), CrashReportFiles::kMaxTextBytes);
  const QJsonObject sent = bodyOf(*report);
  EXPECT_FALSE(sent.contains(QStringLiteral("vmSummary")));
  const QJsonArray threads = sent.value(QStringLiteral("threads")).toArray();
  ASSERT_EQ(threads.size(), 4);
  for (int t = 0; t < 4; ++t) {
    const QJsonArray frames = threads[t].toObject().value(QStringLiteral("frames")).toArray();
    EXPECT_EQ(frames.size(), t == 1 ? 4100 : 12) << "thread " << t;  // 1 is the faulting thread
    // The first frame is still in place, so frames are taken from the far end of the list.
    EXPECT_EQ(frames[0].toObject().value(QStringLiteral("imageOffset")).toInt(), 100000);
  }

  // Still too long after trimming: the crashing thread alone is over the limit.
  const QByteArray huge = reportBytes(header(), longBody(2, 14000));
  // The faulting thread is not shortened even now: a report that stays too long is given up as a
  // whole.
  EXPECT_FALSE(CrashReportFiles::parse(huge, QStringLiteral("Pellavo-huge.ips"), kWhen, false, kAppId));
  // A short report is sent as it is, "vmSummary" and all.
  QJsonObject small = body();
  // The same member that the long report lost must survive here, so size decides about it, unlike
  // the identifying members.
  small.insert(QStringLiteral("vmSummary"), QStringLiteral("kept"));
  const auto kept = CrashReportFiles::parse(reportBytes(header(), small), QStringLiteral("s.ips"), kWhen, false, kAppId);
  ASSERT_TRUE(kept);
  EXPECT_TRUE(bodyOf(*kept).contains(QStringLiteral("vmSummary")));
}

// Pellavo-0 to Pellavo-4 are dated 60 to 300 seconds after base, so a higher number is newer.
// Names may begin with the program's name or with the application identifier.
TEST(CrashReportFind, FiltersByNameAndTimeAndKeepsTheNewest) {
  QTemporaryDir dir;
  const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-1);
  const QByteArray bytes = reportBytes();
  for (int i = 0; i < 5; ++i)
    writeReport(dir.path(), QStringLiteral("Pellavo-%1.ips").arg(i), bytes, base.addSecs(60 * (i + 1)));
  writeReport(dir.path(), kAppId + QStringLiteral("-b.ips"), bytes, base.addSecs(30));
  // This file and the next are the newest of all at 600 seconds. If a foreign name or another
  // ending were accepted, they would head every list below.
  writeReport(dir.path(), QStringLiteral("Other-1.ips"), bytes, base.addSecs(600));
  writeReport(dir.path(), QStringLiteral("Pellavo-5.crash"), bytes, base.addSecs(600));
  // Modified exactly at base, so it is left out there. Moving the limit back by one millisecond
  // brings it in and gives 5 + 1 + 1 = 7 files.
  writeReport(dir.path(), QStringLiteral("Pellavo-at-since.ips"), bytes, base);
  // A folder that does not exist is passed over and does not spoil the results of the other.
  const QStringList folders{dir.path(), dir.path() + QStringLiteral("/missing")};

  auto ids = [](const std::vector<CrashReport>& list) {
    QStringList out;
    for (const CrashReport& r : list) out << r.id;
    return out;
  };
  // The limit of 3 applies after sorting, so the oldest files fall away.
  EXPECT_EQ(ids(CrashReportFiles::find(folders, base, false, 3, kAppId)),
            (QStringList{"Pellavo-4.ips", "Pellavo-3.ips", "Pellavo-2.ips"}));
  EXPECT_EQ(ids(CrashReportFiles::find(folders, base, false, 50, kAppId)),
            (QStringList{"Pellavo-4.ips", "Pellavo-3.ips", "Pellavo-2.ips", "Pellavo-1.ips", "Pellavo-0.ips",
                         kAppId + QStringLiteral("-b.ips")}));
  // Strictly later than `since`: the file modified at that very time is left out.
  EXPECT_EQ(CrashReportFiles::find(folders, base.addMSecs(-1), false, 50, kAppId).size(), 7u);
  // Pellavo-4 lies exactly at 300 seconds and is not later than the limit, so nothing remains.
  EXPECT_TRUE(CrashReportFiles::find(folders, base.addSecs(300), false, 50, kAppId).empty());
}

// Of 25 reports a minute apart, 00 to 04 are removed and 05 to 24 stay. With notes.txt that leaves
// 21 files. The note is as old as the oldest report, so it stays because of its name, not its age.
TEST(CrashReportFind, TheFolderKeepsTheNewestTwenty) {
  QTemporaryDir dir;
  const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-2);
  for (int i = 0; i < 25; ++i)
    writeReport(dir.path(), QStringLiteral("Pellavo-%1.ips").arg(i, 2, 10, QLatin1Char('0')), reportBytes(),
                base.addSecs(60 * i));
  writeReport(dir.path(), QStringLiteral("notes.txt"), "x", base);
  crash::pruneReports(dir.path(), 20);
  const QStringList left = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
  ASSERT_EQ(left.size(), 21);
  // Two-digit numbers make the order by name the order by age, and a capital P sorts before the
  // small n of the note, so the first entry is the oldest report left.
  EXPECT_EQ(left.front(), QStringLiteral("Pellavo-05.ips"));
  EXPECT_TRUE(left.contains(QStringLiteral("notes.txt")));
}
