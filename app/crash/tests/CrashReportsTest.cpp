// The start-up check, the user's answer, the stored choice and sending to a
// local stand-in of the maker's service.

#include "app/crash/CrashReports.h"
#include "test/support/LoopbackPorts.h"
#include "app/crash/CrashSender.h"
#include "app/crash/tests/CrashFixtures.h"
#include "net/api/tests/LocalHttpServer.h"
#include "support/Defaults.h"
#include "support/SettingsKeys.h"
#include "test/support/LogCapture.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <memory>

using namespace pellavo;
using namespace pellavo::crashtest;
using pellavo::test::LogCapture;
using pellavo::test::waitUntil;
using pellavo::testing::CannedReply;
using pellavo::testing::LocalHttpServer;

namespace {

using World = ReportsWorld;
const QByteArray kPath = ReportsWorld::kPath;

// Keeps the order of the list, so comparing the result also checks how the reports were sorted.
QStringList ids(const std::vector<CrashReport>& list) {
  QStringList out;
  for (const CrashReport& r : list) out << r.id;
  return out;
}

}  // namespace

// With no stored time there is nothing to compare files against, so the first check just records
// the present moment. The report is three days old and would count by name and content, yet it
// must neither become pending nor show up in the log.
TEST(CrashReports, FirstStartStoresTheTimeAndLooksAtNothing) {
  World w;
  writeReport(w.folder, QStringLiteral("Pellavo-old.ips"), reportBytes(), QDateTime::currentDateTimeUtc().addDays(-3));
  LogCapture log;
  auto reports = w.reports();
  reports->check();
  reports->settle();
  EXPECT_FALSE(reports->hasPending());
  // The stored time is UTC with exactly three fractional digits and a closing Z. The next test
  // shows that a reader refuses other shapes, so writer and reader have to change together.
  const auto seen = w.defaults.string(keys::diagnosticsSeen.key());
  ASSERT_TRUE(seen);
  EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$)")).match(*seen).hasMatch())
      << seen->toStdString();
  EXPECT_FALSE(log.contains(QStringLiteral("bulundu")));
  // Only once per process.
  (void)w.defaults.set(keys::diagnosticsSeen.key(), QStringLiteral("2000-01-01T00:00:00.000Z"));
  // The value was moved to the year 2000 so that a second run storing the present time would show.
  reports->check();
  EXPECT_EQ(w.defaults.string(keys::diagnosticsSeen.key()), QStringLiteral("2000-01-01T00:00:00.000Z"));
}

// A stored value counts when it is a string in the exact shape the first start writes. Leaving out
// the milliseconds, giving an offset instead of Z, naming 30 February or storing a number all lead
// to the first-start behaviour, in which nothing is offered.
TEST(CrashReports, AStoredTimeOfAnotherShapeCountsAsNone) {
  const struct {
    QJsonValue stored;
    bool isDate;
  } cases[] = {
      {QStringLiteral("2026-03-01T10:00:00.000Z"), true},
      {QStringLiteral("2026-03-01T10:00:00Z"), false},
      {QStringLiteral("2026-03-01T10:00:00.000+01:00"), false},
      {QStringLiteral("2026-02-30T10:00:00.000Z"), false},
      {QStringLiteral("gestern"), false},
      {1735732800, false},
  };
  for (const auto& c : cases) {
    World w;
    // The file is five seconds old, so it is later than the one valid stored date, and what
    // happens to it depends on the stored value alone.
    writeReport(w.folder, QStringLiteral("Pellavo-1.ips"), reportBytes(), QDateTime::currentDateTimeUtc().addSecs(-5));
    (void)w.defaults.set(keys::diagnosticsSeen.key(), c.stored);
    auto reports = w.reports();
    reports->check();
    if (c.isDate) {
      EXPECT_TRUE(waitUntil([&] { return reports->hasPending(); }));
    } else {
      // An absence cannot be waited for, so the reports are settled before the empty result is
      // read.
      reports->settle();
      EXPECT_FALSE(reports->hasPending()) << c.stored.toVariant().toString().toStdString();
    }
  }
}

// The match is exact, capitals included: "Always" is read as ask. Unknown words, a missing key and
// a number also fall back to ask, so a damaged setting cannot cause sending without a question.
TEST(CrashReports, ModesReadAndSaved) {
  const struct {
    QJsonValue stored;
    CrashReportMode mode;
  } cases[] = {
      {QStringLiteral("ask"), CrashReportMode::ask},       {QStringLiteral("always"), CrashReportMode::always},
      {QStringLiteral("never"), CrashReportMode::never},   {QStringLiteral("Always"), CrashReportMode::ask},
      {QStringLiteral("sometimes"), CrashReportMode::ask}, {QJsonValue::Undefined, CrashReportMode::ask},
      {2, CrashReportMode::ask},
  };
  for (const auto& c : cases) {
    World w;
    (void)w.defaults.set(keys::diagnosticsMode.key(), c.stored);
    // Each case gets its own world and a new model, so a mode read in one case cannot reach the
    // next.
    EXPECT_EQ(w.reports()->mode(), c.mode) << c.stored.toVariant().toString().toStdString();
  }
  World w;
  auto reports = w.reports();
  reports->setMode(CrashReportMode::ask);  // saved even when it does not change
  EXPECT_EQ(w.defaults.string(keys::diagnosticsMode.key()), QStringLiteral("ask"));
  // The settings may write the key themselves; the model follows.
  (void)w.defaults.set(keys::diagnosticsMode.key(), QStringLiteral("never"));
  // The earlier setMode(ask) was made on this same object, so reading never here shows that mode()
  // goes back to the stored setting instead of keeping its own copy.
  EXPECT_EQ(reports->mode(), CrashReportMode::never);
}

// Five reports wait and three are offered, newest first, where a higher number means a later file.
// Nothing may reach the server until the user has answered.
TEST(CrashReports, AskOffersTheThreeNewest) {
  World w;
  w.reportsSinceLastStart(5);
  LogCapture log;
  auto reports = w.reports();
  reports->check();
  ASSERT_TRUE(waitUntil([&] { return reports->hasPending(); }));
  EXPECT_EQ(ids(reports->pending()), (QStringList{"Pellavo-4.ips", "Pellavo-3.ips", "Pellavo-2.ips"}));
  EXPECT_TRUE(log.contains(QStringLiteral("[sorun] 3 çökme dökümü bulundu (ask)")));
  EXPECT_TRUE(w.server.requests().isEmpty());
}

// Both modes search and log what they find, and neither leaves anything pending for a prompt. They
// differ in what follows: always posts both reports unasked, never posts none.
TEST(CrashReports, AlwaysSendsAndNeverIgnores) {
  for (const CrashReportMode mode : {CrashReportMode::always, CrashReportMode::never}) {
    World w;
    w.reportsSinceLastStart(2);
    (void)w.defaults.set(keys::diagnosticsMode.key(), toString(mode));
    LogCapture log;
    auto reports = w.reports();
    reports->check();
    const QString found = QStringLiteral("[sorun] 2 çökme dökümü bulundu (") + toString(mode) + QLatin1Char(')');
    // Waiting for this line proves that the search has finished. Without it the empty request list
    // of the never case could simply mean that nothing had been looked for yet.
    ASSERT_TRUE(log.waitFor(found));
    if (mode == CrashReportMode::always) {
      ASSERT_TRUE(waitUntil([&] { return w.server.requests().size() == 2; }));
      EXPECT_TRUE(log.waitFor(QStringLiteral("[sorun] döküm gönderildi: Pellavo-1.ips → 200 ok")));
    } else {
      reports->settle();
      EXPECT_TRUE(w.server.requests().isEmpty());
    }
    EXPECT_FALSE(reports->hasPending());
  }
}

// An answer covers all pending reports at once: with two waiting, yes gives two posts and no gives
// none. The mode is stored only for a yes with always ticked.
TEST(CrashReports, AnswersOfThePrompt) {
  {  // The snapshot sample is never sent.
    World w;
    auto reports = w.reports({{QStringLiteral("crashprompt"), QString()}});
    reports->check();
    // The sample is pending as soon as check() returns, so no wait is needed here, unlike for
    // reports found in the folder.
    ASSERT_EQ(ids(reports->pending()), QStringList{CrashReportFiles::kSampleId});
    // A snapshot run leaves the stored time alone, so it does not use up the user's first start.
    EXPECT_FALSE(w.defaults.contains(keys::diagnosticsSeen.key()));
    reports->resolve(true, false);
    reports->settle();
    EXPECT_FALSE(reports->hasPending());
    EXPECT_TRUE(w.server.requests().isEmpty());
  }
  // An empty stored value means that the key must stay unset after the answer, which keeps the
  // mode at ask for the next start.
  const struct {
    bool send, always;
    int posts;
    std::optional<QString> stored;
  } cases[] = {
      {true, false, 2, std::nullopt},
      {true, true, 2, QStringLiteral("always")},
      {false, false, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    World w;
    w.reportsSinceLastStart(2);
    auto reports = w.reports();
    reports->check();
    ASSERT_TRUE(waitUntil([&] { return reports->hasPending(); }));
    reports->resolve(c.send, c.always);
    // The pending list empties within resolve() itself, before the posts are done, so a prompt can
    // close at once.
    EXPECT_FALSE(reports->hasPending());
    if (c.posts > 0) {
      EXPECT_TRUE(waitUntil([&] { return w.server.requests().size() == c.posts; }));
    }
    // The count is taken again after settling, because the wait above ends as soon as the expected
    // number is reached and would miss a post too many.
    reports->settle();
    EXPECT_EQ(w.server.requests().size(), c.posts);
    EXPECT_EQ(w.defaults.string(keys::diagnosticsMode.key()), c.stored);
  }
}

// Destroys the model while the service still holds back its answer. The request under way must
// finish and be logged, and the second report must not be sent.
TEST(CrashReports, TheirEndDoesNotWaitForASendInFlight) {
  World w;
  w.reportsSinceLastStart(2);
  LogCapture log;
  auto reports = w.reports();
  // A service that takes the connection and answers only when the test says so.
  QTcpServer slow;
  ASSERT_TRUE(slow.listen(QHostAddress::LocalHost, 0));
  // Port 0 lets the system choose a free port, so the address is known only after listen() and is
  // read from the server here.
  reports->setServiceBase([port = slow.serverPort()] { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)); });
  reports->check();
  ASSERT_TRUE(waitUntil([&] { return reports->hasPending(); }));
  reports->resolve(true, false);
  // Once the connection has been taken, the first send is surely in progress, which is the state
  // the reset below needs.
  ASSERT_TRUE(slow.waitForNewConnection(10'000));
  QTcpSocket* peer = slow.nextPendingConnection();
  // The answer is written further down in this same thread, so a destructor that waited for it
  // would hold up the test here.
  reports.reset();

  QByteArray request;
  // True once the header and the announced number of body bytes have arrived. Answering and
  // closing earlier could break off the sender's upload. A request without a length counts as
  // complete at the blank line.
  auto complete = [&] {
    const qsizetype end = request.indexOf("\r\n\r\n");
    if (end < 0) return false;
    static const QRegularExpression length(QStringLiteral("(?im)^content-length:\\s*(\\d+)"));
    const QRegularExpressionMatch m = length.match(QString::fromLatin1(request.left(end)));
    // The 4 is the blank line's own length. With the header ending at byte 100 and a length of 50,
    // the request is complete at 154 bytes.
    return !m.hasMatch() || request.size() - end - 4 >= m.captured(1).toLongLong();
  };
  while (!complete() && peer->waitForReadyRead(10'000)) request += peer->readAll();
  ASSERT_TRUE(complete());
  peer->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
  ASSERT_TRUE(peer->waitForBytesWritten(10'000));
  // The send already started runs out; the one after it is dropped with the reports.
  EXPECT_TRUE(log.waitFor(QStringLiteral("[sorun] döküm gönderildi: Pellavo-1.ips → 200 ok")));
  // The newer Pellavo-1 goes first, so Pellavo-0 is the one dropped. Its absence means something
  // only after the first log line has arrived.
  EXPECT_FALSE(log.contains(QStringLiteral("Pellavo-0.ips")));
}

TEST(CrashSender, PostsTheNineMembers) {
  World w;
  // The byte 0xff is not valid UTF-8 and must appear in the log line as U+FFFD. The 200 letters
  // make the answer longer than the part that is kept.
  w.server.route(kPath, CannedReply{500, QByteArray("upstream \xff broken ") + QByteArray(200, 'x'), {}, true});
  CrashReport report;
  report.id = QStringLiteral("Pellavo-9.ips");
  report.process = QStringLiteral("pellavo");
  report.version = QStringLiteral("1.4.0");
  report.build = QStringLiteral("812");
  report.os = QStringLiteral("Debian (6.1)");
  report.model = QStringLiteral("X1");
  report.occurred = QDateTime::fromString(QStringLiteral("2026-03-01T10:00:00.250Z"), Qt::ISODateWithMs);
  // The report's text is two JSON documents on two lines. It travels as one string member, line
  // feed and non-ASCII letter intact, not as nested JSON.
  report.text = "{\"a\":1}\n{\"b\":\"ş\"}";
  const QString line = CrashSender::post(report, w.server.url(QStringLiteral("/")));
  // An error status still counts as delivered, with the start of the answer.
  EXPECT_EQ(line, QStringLiteral("[sorun] döküm gönderildi: Pellavo-9.ips → 500 upstream \uFFFD broken ") +
                      QString(120 - 18, QLatin1Char('x')));
  ASSERT_EQ(w.server.requests().size(), 1);
  const auto& request = w.server.requests().front();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, kPath);
  EXPECT_EQ(request.header("Content-Type"), "application/json");
  EXPECT_FALSE(request.hasHeader("Authorization"));
  EXPECT_FALSE(request.hasHeader("Cookie"));
  const QJsonObject body = QJsonDocument::fromJson(request.body).object();
  // Comparing the whole object also catches an extra member. The file name appears in the log line
  // but not in the body, and the time loses its 250 milliseconds.
  EXPECT_EQ(body, (QJsonObject{{"app", "linux"},
                               {"kind", "crash"},
                               {"version", "1.4.0"},
                               {"build", "812"},
                               {"os", "Debian (6.1)"},
                               {"model", "X1"},
                               {"process", "pellavo"},
                               {"occurred", "2026-03-01T10:00:00Z"},
                               {"report", QStringLiteral("{\"a\":1}\n{\"b\":\"ş\"}")}}));
}

TEST(CrashSender, FailuresAndRefusedAddresses) {
  const test::RefusingPort closed;
  ASSERT_NE(closed.port(), 0);
  const quint16 port = closed.port();
  CrashReport report;
  report.id = QStringLiteral("Pellavo-1.ips");
  const QString line = CrashSender::post(report, QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)));
  // Only the start is compared, which leaves the wording of the reason in brackets open.
  EXPECT_TRUE(line.startsWith(QStringLiteral("[sorun] döküm gönderilemedi: Pellavo-1.ips ("))) << line.toStdString();

  const struct {
    const char* base;
    bool allowed;
  } cases[] = {
      {"https://diagnostics.example/", true}, {"http://127.0.0.1:9000", true},   {"http://localhost:9000/", true},
      {"http://[::1]:9000/", true},           {"http://127.1.2.3/", true},       {"http://example.com/", false},
      {"http://10.0.0.1/", false},            {"ftp://127.0.0.1/", false},       {"https://user:pw@example.com/", false},
      {"https://", false},                    {"127.0.0.1:9000", false},
  };
  for (const auto& c : cases) EXPECT_EQ(CrashSender::allowedDestination(QUrl(c.base)), c.allowed) << c.base;
  EXPECT_TRUE(CrashSender::post(report, QUrl(QStringLiteral("http://example.com/")))
                  .startsWith(QStringLiteral("[sorun] döküm gönderilemedi: Pellavo-1.ips")));
  EXPECT_EQ(CrashSender::post(report, QUrl()), QStringLiteral("[sorun] döküm gönderilemedi: Pellavo-1.ips (hizmet adresi yok)"));
  // The path is added behind the base's own path, with the missing slash put in, and the query is
  // dropped.
  EXPECT_EQ(CrashSender::endpoint(QUrl(QStringLiteral("https://h.example/api?x=1"))),
            QUrl(QStringLiteral("https://h.example/api/v1/app/diagnostics")));
}
