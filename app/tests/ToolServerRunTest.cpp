// The studio binary as an agent starts it: `pellavo --mcp`, requests on
// standard input, one reply line each on standard output, status 0 at the
// end of input.

#include "kits/interactions/InteractionLibrary.h"
#include "kits/library/ItemSettings.h"
#include "support/Defaults.h"
#include "test/support/HarnessEnvironment.h"
#include "test/support/PrivateBus.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/time.h>
#include <ctime>

#include <tuple>
#include <utility>

using namespace pellavo;

// Three messages go in and two replies come out, which pins what must stay silent as much as what
// must be answered. The checks then go by position: the tool list is the first line and the guide
// the second.
TEST(ToolServerRun, AnswersEachRequestLineOnStandardOutput) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  QProcess process;
  process.setProcessEnvironment(test::harnessEnvironment(home.path(), home.path() + "/bench", QString()));
  process.start(PELLAVO_BINARY, QStringList{"--mcp"});
  ASSERT_TRUE(process.waitForStarted());
  // A notification carries no id, and JSON-RPC gives such a message no reply, so the first output
  // line belongs to the request after it.
  process.write(R"({"jsonrpc":"2.0","method":"notifications/initialized"})" "\n");
  // The carriage return before the line feed must not spoil the request, and the blank line after
  // it must not draw a reply of its own.
  process.write(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})" "\r\n\n");
  // The last request ends without a line feed: end of input finishes it.
  process.write(R"({"jsonrpc":"2.0","id":"g/1","method":"tools/call","params":{"name":"get_guide","arguments":{"topic":"3d"}}})");
  // Closing the channel takes effect after the pending bytes are written. It is the server's
  // signal to end; without it the wait below would run its full two minutes.
  process.closeWriteChannel();
  // The process is killed and waited for before FAIL returns, so the QProcess is not destroyed
  // while its program still runs.
  if (!process.waitForFinished(120'000)) {
    process.kill();
    process.waitForFinished();
    FAIL() << "the tool server did not end at the end of its input";
  }
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), 0);
  const QByteArray out = process.readAllStandardOutput();
  const QList<QByteArray> lines = out.split('\n');
  // Two replies that each end in a line feed split into three parts, the last one empty. The text
  // after the check is evaluated on failure alone, so standard error is still unread when the last
  // expectation needs it.
  ASSERT_EQ(lines.size(), 3) << out.left(400).constData() << "\n" << process.readAllStandardError().constData();
  EXPECT_TRUE(lines[2].isEmpty());

  const QJsonObject list = QJsonDocument::fromJson(lines[0]).object();
  EXPECT_EQ(list["id"].toInt(), 1);
  const QJsonArray tools = list["result"]["tools"].toArray();
  ASSERT_FALSE(tools.isEmpty());
  // The guide has to lead the tool list; a tool placed ahead of it breaks this check.
  EXPECT_EQ(tools[0]["name"].toString(), "get_guide");

  const QJsonObject guide = QJsonDocument::fromJson(lines[1]).object();
  EXPECT_EQ(guide["id"].toString(), "g/1");
  // Compared as a JSON value rather than through toBool(), because a missing key would also read
  // as false there.
  EXPECT_EQ(guide["result"]["isError"], QJsonValue(false));
  EXPECT_TRUE(guide["result"]["content"][0]["text"].toString().contains("3D")) << lines[1].left(300).constData();
  // The log line belongs on standard error, since standard output carries the replies and nothing
  // else.
  EXPECT_TRUE(process.readAllStandardError().contains("[mcp] araç: get_guide"));
}

namespace {

// The binary run to its end with `arguments`; its exit code and standard output.
struct Finished {
  // Stays -1 when the program does not start or is killed at the time limit, so a test expecting
  // 0, 1 or 2 fails in those cases as well. Whatever such a run had printed is dropped.
  int code = -1;
  QByteArray out;
  QByteArray err;
};

// The whole input is written at once and then closed, so a request cannot be built from an earlier
// reply of the same run. A given environment replaces the harness one instead of adding to it;
// callers build theirs from harnessEnvironment and then change it.
Finished runPellavo(const QString& home, const QStringList& arguments, const QByteArray& input = {},
               const QProcessEnvironment* environment = nullptr) {
  QProcess process;
  process.setProcessEnvironment(environment ? *environment
                                            : test::harnessEnvironment(home, home + "/bench", QString()));
  process.start(PELLAVO_BINARY, arguments);
  if (!process.waitForStarted()) return {};
  process.write(input);
  process.closeWriteChannel();
  if (!process.waitForFinished(180'000)) {
    process.kill();
    process.waitForFinished();
    return {};
  }
  return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// Makes the missing parent folders and replaces an existing file. The assertion leaves this
// function alone, so after a failed open the calling test goes on with the failure recorded.
void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// The digest comes from the system's own tool, independent of the studio's code. The tool prints
// the digest, spaces and the file name, and the first field is kept. If the tool is missing the
// result is empty and the comparison fails.
QString sha256sum(const QString& path) {
  QProcess tool;
  tool.start("sha256sum", {path});
  tool.waitForFinished();
  return QString::fromLatin1(tool.readAllStandardOutput()).section(' ', 0, 0);
}

}  // namespace

// Packs three times: over an existing file, with too many files, and to a place that cannot take
// the archive. Each run is judged by its status, its printed sentence and what is left on the
// disk.
TEST(ToolServerRun, KitPackPrintsTheArchivesSizeAndDigest) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const QString draft = home.filePath("draft");
  writeFile(draft + "/manifest.json", R"({"kit": 1, "id": "local.paket"})");
  writeFile(draft + "/scenes/a.json", R"({"kit": 1, "type": "scene"})");
  writeFile(draft + "/assets/logo.png", QByteArray(100, 'p'));
  const QString archive = home.filePath("paket.zip");
  writeFile(archive, "an older archive");

  const Finished packed = runPellavo(home.path(), {"--kitpack", draft, archive});
  EXPECT_EQ(packed.code, 0) << packed.err.constData();
  const QString line = QString::fromUtf8(packed.out).trimmed();
  // Both numbers are taken from the file on disk after the run, so the printed line must describe
  // the finished archive and not an earlier stage of it.
  EXPECT_EQ(line, QString::fromUtf8("arşiv: ") + QString::number(QFileInfo(archive).size()) +
                      QString::fromUtf8(" bayt · sha256 ") + sha256sum(archive));
  // 16 is the length of "an older archive", the text placed at this path before the run; another
  // size shows that it was replaced.
  EXPECT_NE(QFileInfo(archive).size(), 16);
  EXPECT_EQ(QDir(home.path()).entryList({"paket.zip.tmp-*"}, QDir::Files | QDir::Hidden), QStringList());

  // A package over the file limit: a message, status 1, no archive.
  const QString big = home.filePath("big");
  writeFile(big + "/manifest.json", "{}");
  // 121 assets pass the limit of 120 by themselves, so the result does not depend on whether the
  // manifest is counted too.
  for (int i = 0; i < 121; ++i) writeFile(big + QString("/assets/f%1.png").arg(i), "x");
  const QString bigArchive = home.filePath("big.zip");
  const Finished refused = runPellavo(home.path(), {"--kitpack", big, bigArchive});
  EXPECT_EQ(refused.code, 1);
  // The library's own sentence, in the user's language.
  EXPECT_TRUE(refused.out.startsWith("ar\xc5\x9fivlenemedi: ")) << refused.out.constData();
  EXPECT_TRUE(refused.out.contains("120")) << refused.out.constData();
  EXPECT_FALSE(QFileInfo::exists(bigArchive));

  // An archive that cannot be written leaves no temporary file either.
  const QString blocked = home.filePath("blocked");
  QDir().mkpath(blocked + "/paket.zip");  // a folder where the archive would go
  const Finished unwritten = runPellavo(home.path(), {"--kitpack", draft, blocked + "/paket.zip"});
  EXPECT_EQ(unwritten.code, 1);
  EXPECT_TRUE(unwritten.out.startsWith("ar\xc5\x9fivlenemedi: ")) << unwritten.out.constData();
  // The blocking folder must be the sole entry left. Hidden entries are listed as well, so a
  // temporary file with a leading dot would show up here.
  EXPECT_EQ(QDir(blocked).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"paket.zip"});
}

// Shows which mode wins when a command line names several. A ping waits on standard input in the
// mixed cases, so a tool server started by mistake would give itself away with a reply.
TEST(ToolServerRun, KitModesMatchTheirArguments) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  // Behind --kitcheck the check runs whatever else is there; the tool server never starts.
  const Finished check = runPellavo(home.path(), {"--mcp", "--kitcheck"}, R"({"jsonrpc":"2.0","id":1,"method":"ping"})" "\n");
  EXPECT_EQ(check.code, 0);
  const QStringList lines = QString::fromUtf8(check.out).split('\n', Qt::SkipEmptyParts);
  // At least four, not exactly four, because the moment's warnings may add lines after its
  // verdict.
  ASSERT_GE(lines.size(), 4) << check.out.constData() << check.err.constData();
  EXPECT_TRUE(lines[0].startsWith(QString::fromUtf8("kılavuzdaki örnek: VALID")));
  EXPECT_TRUE(lines[1].startsWith(QString::fromUtf8("kılavuzdaki örnek shader (dalga): derlendi · ")));
  EXPECT_TRUE(lines[2].startsWith(QString::fromUtf8("kılavuzdaki örnek shader (bulut): derlendi · ")));
  // The moment's verdict, its warnings on the lines after it.
  EXPECT_TRUE(lines[3].startsWith(QString::fromUtf8("kılavuzdaki örnek an: VALID"))) << lines[3].toStdString();
  // The ping was left unanswered, which shows that --mcp had no effect beside --kitcheck.
  EXPECT_FALSE(check.out.contains("\"jsonrpc\""));

  // With a folder the pictures land there.
  const QString out = home.filePath("check");
  const Finished drawn = runPellavo(home.path(), {"--kitcheck", out});
  EXPECT_EQ(drawn.code, 0);
  // The line naming the folder has to be the last one printed, after the check's own results.
  EXPECT_TRUE(drawn.out.endsWith(QString::fromUtf8("önizlemeler: ").toUtf8() + out.toUtf8() + "\n"));
  QStringList pictures = QDir(out).entryList(QDir::Files);
  pictures.sort();
  // The list is sorted by character, and '-' comes before '.', so "ornek.jpg" stands last.
  EXPECT_EQ(pictures, QStringList({"ornek-9x16.jpg", "ornek-an.jpg", "ornek-shader-bulut.jpg", "ornek-shader-dalga.jpg",
                                   "ornek.jpg"}));
  EXPECT_EQ(QImage(QDir(out).filePath("ornek-an.jpg")).size(), QSize(1920, 600));  // the moment's eight frames

  // A flag is no word of another: --kitpack has one word here, and with too
  // few its usage ends the run, whatever else the line asks for.
  for (const QStringList& args : {QStringList{"--kitpack", "--mcp", home.filePath("x.zip")},
                                  QStringList{"--mcp", "--kitpack", "folder"}}) {
    SCOPED_TRACE(args.join(' ').toStdString());
    const Finished short_ = runPellavo(home.path(), args, R"({"jsonrpc":"2.0","id":1,"method":"ping"})" "\n");
    // Status 2 means the command line itself was wrong; work that was tried and failed gives 1, as
    // the refused archives above do.
    EXPECT_EQ(short_.code, 2);
    EXPECT_TRUE(short_.err.contains("pellavo --kitpack PACKAGE ARCHIVE.zip\n")) << short_.err.constData();
    // Empty output rules out a ping reply as well as an archive report; the usage text went to
    // standard error.
    EXPECT_EQ(short_.out, "");
  }
  // In the first command line "x.zip" is the one word left for --kitpack once "--mcp" is taken as
  // a flag, so no archive may appear under that name.
  EXPECT_FALSE(QFileInfo::exists(home.filePath("x.zip")));
}

// The headless modes start agents too, and leave run folders as the
// windowed studio does: a day-old one goes at their start, a fresh one stays.
TEST(ToolServerRun, AHeadlessModeRemovesStaleRunFolders) {
  QTemporaryDir home, tmp;
  ASSERT_TRUE(home.isValid() && tmp.isValid());
  // Both names carry the same "pellavo-ai-" start, so age is the one thing that sets the two
  // folders apart for the cleanup.
  const QString stale = tmp.filePath("pellavo-ai-eski"), fresh = tmp.filePath("pellavo-ai-yeni");
  // The inner folder makes the stale one non-empty, so removing it has to work through its
  // contents. It is made before the time is set below, because creating an entry would renew the
  // outer folder's modification time.
  ASSERT_TRUE(QDir().mkpath(stale + "/icinde") && QDir().mkpath(fresh));
  // utimes takes the access time and then the modification time. Both are put 2 × 86400 = 172800
  // seconds back, well past the limit of one day.
  const timeval twoDaysAgo[2] = {{::time(nullptr) - 2 * 86400, 0}, {::time(nullptr) - 2 * 86400, 0}};
  ASSERT_EQ(::utimes(QFile::encodeName(stale).constData(), twoDaysAgo), 0);
  QProcessEnvironment env = test::harnessEnvironment(home.path(), home.path() + "/bench", QString());
  // Points the program's temporary folder at the one prepared here, so the cleanup meets these two
  // folders and not those of the machine.
  env.insert("TMPDIR", tmp.path());
  // With no input the server meets the end of input at once, so the run comes down to its start,
  // where the cleanup belongs, and its end.
  const Finished run = runPellavo(home.path(), {"--mcp"}, {}, &env);
  EXPECT_EQ(run.code, 0) << run.err.constData();
  EXPECT_FALSE(QFileInfo::exists(stale));
  EXPECT_TRUE(QFileInfo::exists(fresh));
}

// A studio's settings store sees what a `pellavo --mcp` process sets, once
// the session bus carries the change. The body runs in a process of its own
// under dbus-run-session, so that the session bus is a private one.
TEST(ToolServerRun, InteractionSettingsReachTheStudioOverTheSessionBus) {
  // The test runs twice. Without the variable it starts this same executable under a private bus
  // and judges it by its exit code; with the variable it is that inner process and does the real
  // work below. The variable's value doubles as the inner run's home folder, which the outer
  // process owns and deletes once the inner one has ended.
  if (!qEnvironmentVariableIsSet("PELLAVO_SETTINGS_LISTENER")) {
    if (QStandardPaths::findExecutable("dbus-run-session").isEmpty()) GTEST_SKIP() << "dbus-run-session is missing";
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcess listener;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PELLAVO_SETTINGS_LISTENER", home.path());
    listener.setProcessEnvironment(env);
    // The filter repeats the test's own name and must change with it: by default a run that
    // selects no test exits with 0, and the outer check would then pass with nothing tested.
    // dbus-run-session hands on the exit status of the program it ran.
    listener.start("dbus-run-session",
                   test::privateBusArguments() << QCoreApplication::applicationFilePath()
                                               << "--gtest_filter=ToolServerRun.InteractionSettingsReachTheStudioOverTheSessionBus");
    ASSERT_TRUE(listener.waitForFinished(240'000));
    EXPECT_EQ(listener.exitCode(), 0) << listener.readAllStandardOutput().constData()
                                      << listener.readAllStandardError().constData();
    return;
  }
  const QString home = qEnvironmentVariable("PELLAVO_SETTINGS_LISTENER");
  const QString root = home + "/Packages";
  const QString package = root + "/drafts/local.oyun";
  // start() keeps the "rounds" setting in n and view() publishes it as data, so the tool's reply
  // can show that the script really ran with the new value.
  writeFile(package + "/assets/quiz.js",
            "var n = 0; function start(s) { n = s.rounds; }\nfunction view(box) { return {nodes: [], data: {rounds: n}}; }\n");
  writeFile(package + "/interactions/quiz.json",
            R"({"kit": 1, "type": "interaction", "name": "Yarışma", "note": "Bir oyun.", "symbol": "star",
                "permissions": ["chat"], "script": {"asset": "quiz.js"},
                "settings": [{"id": "rounds", "name": "Tur", "type": "slider", "min": 1, "max": 9, "default": 3}]})");
  // The id is built from the package and the document's path, the same two strings that go into
  // the entry's origin below; the settings are looked up under it at the end.
  const QString id = interaction::InteractionLibrary::kitID("local.oyun", "interactions/quiz.json");
  {
    // The block closes this library before the studio binary opens the same root.
    interaction::InteractionLibrary library(root);
    KitLibraryEntry entry;
    entry.id = id;
    entry.origin.package = "local.oyun";
    entry.origin.item = "interactions/quiz.json";
    entry.folder = package;
    ASSERT_TRUE(library.add(entry, true));
  }
  QProcessEnvironment env = test::harnessEnvironment(home, home + "/bench", QString());
  // Both processes must agree on two things: the package root, where the program finds the
  // interaction, and the session bus, which carries the change back to this process.
  env.insert("PELLAVO_KIT_ROOT", root);
  env.insert("DBUS_SESSION_BUS_ADDRESS", qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
  // Opens the settings file under the same private home that the program runs on.
  Defaults defaults(home + "/config/Pellavo/defaults.json", {});
  ItemSettings studio(defaults, true);
  bool changed = false;
  // Set before the first run, so that a signal sent by either run finds the callback in place. It
  // is called from the event loop further down.
  studio.onChange = [&] { changed = true; };

  // The value is pasted into the JSON without quotes, so "12" arrives as the number 12. The
  // interaction is addressed as "yarisma", the plain-letter form of its name "Yarışma".
  auto setRounds = [&](const char* value) {
    const QByteArray line = QByteArray(R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":)"
                                       R"("set_interaction_settings","arguments":{"interaction":"yarisma",)"
                                       R"("values":{"rounds":)") + value + "}}}}\n";
    return runPellavo(home, {"--mcp"}, line, &env);
  };
  // A wrong value saves nothing and sends nothing.
  const Finished wrong = setRounds("12");
  // The refusal is in the tool's reply, not in the exit code: 12 lies outside 1 to 9, yet the
  // server itself ran and ended normally.
  ASSERT_EQ(wrong.code, 0);
  EXPECT_TRUE(wrong.out.contains(R"(Nothing was saved:\n- rounds: a number from 1 to 9)")) << wrong.out.constData();
  const Finished saved = setRounds("7");
  ASSERT_EQ(saved.code, 0);
  // 7 went through start() into n and came back as view()'s data. The quotes are escaped because
  // this text sits inside a JSON string.
  EXPECT_TRUE(saved.out.contains(R"(it published: {\"rounds\":7})")) << saved.out.constData();
  // The signal arrives through this process's event loop.
  QElapsedTimer waited;
  // The wait gives up after 60 seconds, so a signal that does not arrive fails the test at the
  // next line instead of hanging it.
  waited.start();
  while (!changed && waited.elapsed() < 60'000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
  ASSERT_TRUE(changed) << "no settings signal on the session bus";
  // Compares the whole object, so the store must hold the saved 7 and no other key for this
  // interaction.
  EXPECT_EQ(studio.values(id), (QJsonObject{{"rounds", 7}}));
}

// An agent's first session: it introduces itself, makes a draft with an
// image and finds it again; the draft is where the studio's library looks.
TEST(ToolServerRun, AnAgentsDraftLandsInTheStudiosPackages) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  // All requests are sent before a reply is read, so the later ones already use the id that
  // create_draft is expected to derive: "Kış Paketi" becomes "local.kis-paketi". The order matters
  // too: the list is asked for after the refused script and before the cube is added.
  const QByteArray session =
      R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","clientInfo":{"name":"coder"}}})" "\n"
      R"({"jsonrpc":"2.0","method":"notifications/initialized"})" "\n"
      R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"create_draft","arguments":{)"
      R"("title":{"tr":"Kış Paketi","en":"Winter Pack"},"summary":{"tr":"Karlı bir sahne.","en":"A snowy scene."},)"
      R"("tags":{"tr":["kış"],"en":["winter"]}}}})" "\n"
      R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"add_script","arguments":{)"
      R"("draft_id":"local.kis-paketi","name":"../page.js","source":"x"}}})" "\n"
      R"({"jsonrpc":"2.0","id":4,"method":"tools/call","params":{"name":"list_drafts"}})" "\n"
      // A cube is read by the looks' reader, which the studio hands the tool server.
      R"({"jsonrpc":"2.0","id":5,"method":"tools/call","params":{"name":"add_asset","arguments":{)"
      R"("draft_id":"local.kis-paketi","name":"kar.cube",)"
      R"("data_base64":"TFVUXzNEX1NJWkUgMgowIDAgMAowIDAgMAowIDAgMAowIDAgMAowIDAgMAowIDAgMAowIDAgMAowIDAgMAo="}}})" "\n";
  const Finished run = runPellavo(home.path(), {"--mcp"}, session);
  ASSERT_EQ(run.code, 0) << run.err.constData();
  const QList<QByteArray> lines = run.out.split('\n');
  // Five requests with an id give five lines plus the empty part after the last line feed. The
  // notification adds none, so the draft's reply is lines[1].
  ASSERT_EQ(lines.size(), 6) << run.out.constData();
  const QJsonObject created = QJsonDocument::fromJson(lines[1]).object();
  EXPECT_EQ(created["result"]["isError"], QJsonValue(false)) << lines[1].constData();
  // The draft must land under the private home's data folder; the later tests in this suite write
  // their scripts into drafts at the same place.
  const QString folder = home.filePath("data/Pellavo/Packages/drafts/local.kis-paketi");
  EXPECT_TRUE(created["result"]["content"][0]["text"].toString().contains("folder: " + folder));
  EXPECT_TRUE(QFileInfo::exists(folder + "/manifest.json"));
  // The name "../page.js" would leave the draft's script folder and is refused. The error stays
  // with this one call, and the requests after it are still answered.
  EXPECT_EQ(QJsonDocument::fromJson(lines[2])["result"]["isError"], QJsonValue(true));
  // "(empty)" shows that the refused script left nothing behind. The comparison stops before the
  // time of the update, which differs from run to run.
  EXPECT_TRUE(QJsonDocument::fromJson(lines[3])["result"]["content"][0]["text"].toString().startsWith(
      QString::fromUtf8("- local.kis-paketi: \"Kış Paketi\" (empty) · updated ")))
      << lines[3].constData();
  EXPECT_TRUE(QJsonDocument::fromJson(lines[4])["result"]["content"][0]["text"].toString().startsWith(
      QString::fromUtf8("Added 3D LUT \"kar.cube\" (2×2×2)")))
      << lines[4].constData();
  // The name comes from clientInfo in the initialize request.
  EXPECT_TRUE(run.err.contains("[mcp] ba\xc4\x9fland\xc4\xb1: coder"));
}

namespace pellavo {
namespace {

// --kitpreviews draws the sheet of every item whose kind has one: a
// transition's and a moment's strip of eight, a chat look's six pictures and
// an alert look's nine on contact sheets. The mix is short: each of its frames
// runs the kernel at full size, and what is checked needs no particular length.
TEST(ToolServerRun, KitPreviewsWriteEachItemsSheet) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const QString package = home.filePath("paket");
  const QString resources = QStringLiteral(PELLAVO_SOURCE_DIR) + "/resources";
  // Paths are relative to the package. Like writeFile it replaces an existing file, which the
  // second manifest further down relies on.
  auto write = [&](const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(package + "/" + path).path());
    QFile file(package + "/" + path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  };
  // Takes the looks from the repository's own resources, so the sheets checked below are those of
  // the looks the studio ships. The target names are new, and the output files are named after
  // them: chat.json becomes "kartlar".
  auto copy = [&](const QString& from, const QString& to) {
    QFile file(resources + "/" + from);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << from.toStdString();
    write(to, file.readAll());
  };
  copy("Chats/kart/chat.json", "chats/kartlar.json");
  copy("Chats/kart/chat.js", "assets/chat.js");
  copy("Alerts/kart/alert.json", "alerts/kart.json");
  copy("Alerts/kart/alert.js", "assets/alert.js");
  write("assets/mix.metal",
        "float4 transition(sampler from, sampler to, float2 size, float2 uv, float progress, float time, float4 p) {\n"
        "  return mix(FROM(uv), TO(uv), progress);\n}\n");
  write("transitions/karisim.json",
        R"({"kit": 1, "type": "transition", "name": "Mix", "duration": 0.4, "shader": {"asset": "mix.metal"}})");
  write("moments/sok.json", R"({"kit": 1, "type": "moment", "name": "Shock", "duration": 1.6,
    "tracks": {"zoom": [{"t": 0, "v": 1}, {"t": 0.12, "v": 1.35}, {"t": 1.6, "v": 1}]}})");
  // The last item's document is missing: it alone fails, after the others were written.
  QJsonArray contents;
  // The path serves as the title as well. The item without a document has to stay last, since it
  // is taken off the end before the promotional video is made.
  for (const auto& [type, path] : {std::pair{"transition", "transitions/karisim.json"}, {"moment", "moments/sok.json"},
                                   {"chat", "chats/kartlar.json"}, {"alert", "alerts/kart.json"},
                                   {"moment", "moments/yok.json"}})
    contents.append(QJsonObject{{"type", type}, {"path", path}, {"title", path}});
  const QJsonObject manifest{
      {"kit", 1}, {"id", "local.sheets"}, {"version", "1.0.0"}, {"title", "Sheets"}, {"summary", "Sheets"},
      {"author", QJsonObject{{"name", "Test"}}}, {"license", "MIT"}, {"tags", QJsonArray{}}, {"language", "tr"},
      {"requires", QJsonObject{{"kit", 1}, {"app", "0.1.0"}, {"features", QJsonArray{}}}}, {"contents", contents},
      {"provenance", QJsonObject{{"generator", "t"}, {"tool", "t"}, {"created", "2026-01-01T00:00:00Z"},
                                 {"updated", "2026-01-01T00:00:00Z"}}},
      {"origin", QJsonObject{{"kind", "local"}}},
      {"integrity", QJsonObject{{"algorithm", "sha256"}, {"files", QJsonObject{}}}}};
  write("manifest.json", QJsonDocument(manifest).toJson());

  const QString out = home.filePath("out");
  const Finished run = runPellavo(home.path(), {"--kitpreviews", package, out});
  // One missing item is enough for status 1, though the other four are drawn; the checks below
  // make sure of both.
  EXPECT_EQ(run.code, 1) << run.out.constData() << run.err.constData();
  EXPECT_TRUE(run.out.contains(QString::fromUtf8("çizilemedi: moments-yok.mp4\n").toUtf8())) << run.out.constData();
  EXPECT_FALSE(QFileInfo::exists(QDir(out).filePath("moments-yok.mp4")));
  // Sheets are named by the item's kind and its file name, as in "moment-sok-sayfa.jpg", while the
  // clips further down are named by the path, as in "moments-sok.mp4".
  const struct {
    const char* file;
    QSize size;
  } sheets[] = {{"transition-karisim-sayfa.jpg", {1920, 600}},
                {"moment-sok-sayfa.jpg", {1920, 600}},
                {"chat-kartlar-sayfa.jpg", {1920, 780}},
                {"alert-kart-sayfa.jpg", {1920, 1170}}};
  for (const auto& sheet : sheets) {
    EXPECT_TRUE(run.out.contains(QString::fromUtf8("önizleme sayfası: ").toUtf8() + QDir(out).filePath(sheet.file).toUtf8()))
        << sheet.file << run.out.constData() << run.err.constData();
    // A file that is missing or cannot be read loads as an empty image of size 0×0, so this one
    // comparison covers existence, format and size.
    EXPECT_EQ(QImage(QDir(out).filePath(sheet.file)).size(), sheet.size) << sheet.file;
  }
  // A chat look also reports what it costs each frame.
  EXPECT_TRUE(run.out.contains(QString::fromUtf8("çizim maliyeti: chats/kartlar.json · ").toUtf8())) << run.out.constData();

  // Every item has its store clip, named by its path, under the size limit.
  for (const char* name : {"transitions-karisim.mp4", "moments-sok.mp4", "chats-kartlar.mp4", "alerts-kart.mp4"}) {
    QFile clip(QDir(out).filePath(name));
    ASSERT_TRUE(clip.open(QIODevice::ReadOnly)) << name << run.out.constData();
    const QByteArray clipBytes = clip.readAll();
    // The lower bound catches a clip with next to nothing in it; the upper one, 307200 bytes, is
    // 300 × 1024.
    EXPECT_GT(clipBytes.size(), 1000) << name;
    EXPECT_LE(clipBytes.size(), 307'200) << name;
    // The reported size must match the file on disk, so it has to be that of the finished clip.
    EXPECT_TRUE(run.out.contains(QByteArray(name) + ": " + QByteArray::number(clipBytes.size()) + " bayt\n"))
        << name << run.out.constData();
  }

  // The promotional video: the four items' shots, its movie header ahead of the media.
  QJsonObject drawable = manifest;
  // Takes off the moment without a document. `manifest` holds its own copy of the list and keeps
  // all five items; the shorter list goes into the copy made for this run.
  contents.removeLast();
  drawable["contents"] = contents;
  write("manifest.json", QJsonDocument(drawable).toJson());
  const QString promo = home.filePath("tanitim.mp4");
  const Finished promoRun = runPellavo(home.path(), {"--kitpromo", package, promo});
  EXPECT_EQ(promoRun.code, 0) << promoRun.out.constData() << promoRun.err.constData();
  QFile video(promo);
  ASSERT_TRUE(video.open(QIODevice::ReadOnly));
  const QByteArray videoBytes = video.readAll();
  // Looks for the names of the two MP4 boxes. With the header first, a player can start before the
  // whole file has arrived. A missing name gives -1, so either one being absent fails a check
  // below.
  const qsizetype moov = videoBytes.indexOf("moov"), mdat = videoBytes.indexOf("mdat");
  EXPECT_GT(moov, 0);
  EXPECT_LT(moov, mdat);
}

}  // namespace
}  // namespace pellavo

namespace pellavo {
namespace {

// Gives an empty object both for a file that cannot be opened and for text that is not a JSON
// object; the caller checks for that before using it.
QJsonObject resourceDocument(const QString& path) {
  QFile file(QStringLiteral(PELLAVO_SOURCE_DIR) + "/resources/" + path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QJsonDocument::fromJson(file.readAll()).object();
}

// The chat look and the alert are drawn by the chat area, which only the
// studio binary has: an agent draws both in Turkish and in English and saves
// them with their covers into a draft.
TEST(ToolServerRun, ChatLooksAndAlertsAreDrawnAndSavedByTheStudioBinary) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const QString draft = home.filePath("data/Pellavo/Packages/drafts/local.yayin");
  // The draft is made in a run of its own, because the scripts have to be copied into its folder
  // before the looks that name them can be drawn.
  const Finished made = runPellavo(
      home.path(), {"--mcp"},
      R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"create_draft","arguments":{)"
      R"("title":{"tr":"Yayın","en":"Stream"},"summary":{"tr":"Özet.","en":"Summary."},)"
      R"("tags":{"tr":["a"],"en":["a"]}}}})" "\n");
  ASSERT_EQ(made.code, 0) << made.err.constData();
  // The exit code says nothing about a failed tool call, so the manifest on disk is what shows
  // that the draft was made.
  ASSERT_TRUE(QFileInfo::exists(draft + "/manifest.json")) << made.out.constData();
  for (const auto& [from, to] : {std::pair{"Chats/kart/chat.js", "chat.js"}, {"Alerts/kart/alert.js", "alert.js"}}) {
    QFile file(QStringLiteral(PELLAVO_SOURCE_DIR) + "/resources/" + from);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << from;
    writeFile(draft + "/assets/" + to, file.readAll());
  }
  const QJsonObject chat = resourceDocument("Chats/kart/chat.json");
  const QJsonObject alert = resourceDocument("Alerts/kart/alert.json");
  ASSERT_FALSE(chat.isEmpty());
  ASSERT_FALSE(alert.isEmpty());
  // Gathers one request per line for a single run. The chat look is saved before the alert, and
  // the item counts expected below, 1 and then 2, depend on that order.
  QByteArray session;
  int id = 0;
  for (const auto& [tool, argument, document] :
       {std::tuple{"preview_chat", "chat", chat}, {"save_chat", "chat", chat}, {"preview_alert", "alert", alert},
        {"save_alert", "alert", alert}}) {
    const QJsonObject request{
        {"jsonrpc", "2.0"},
        {"id", ++id},
        {"method", "tools/call"},
        {"params", QJsonObject{{"name", tool}, {"arguments", QJsonObject{{"draft_id", "local.yayin"}, {argument, document}}}}}};
    // The compact form keeps a request on one line; the indented form would break it into several,
    // and the server reads line by line.
    session += QJsonDocument(request).toJson(QJsonDocument::Compact) + "\n";
  }
  const Finished run = runPellavo(home.path(), {"--mcp"}, session);
  ASSERT_EQ(run.code, 0) << run.err.constData();
  const QList<QByteArray> lines = run.out.split('\n');
  ASSERT_EQ(lines.size(), 5) << run.out.left(2000).constData();
  const struct {
    const char* begins;
    // A preview returns two pictures, one for each language, and a save returns one.
    int pictures;
  } expected[] = {
      {"VALID", 2},
      {"Saved chat look \"Kartlar\" into draft local.yayin (1 item(s) in the package).", 1},
      {"VALID", 2},
      {"Saved alert \"Kart\" into draft local.yayin (2 item(s) in the package).", 1},
  };
  for (int i = 0; i < 4; ++i) {
    const QJsonObject result = QJsonDocument::fromJson(lines[i])["result"].toObject();
    const QJsonArray content = result["content"].toArray();
    const QString text = content[0]["text"].toString();
    EXPECT_EQ(result["isError"], QJsonValue(false)) << text.toStdString();
    EXPECT_TRUE(text.startsWith(expected[i].begins)) << text.toStdString();
    // The first content entry is the text and the others are pictures, hence the size less one.
    EXPECT_EQ(content.size() - 1, expected[i].pictures) << text.toStdString();
    // Each picture travels as base64 text and must decode as a JPEG, so a count of broken images
    // does not pass.
    for (qsizetype k = 1; k < content.size(); ++k)
      EXPECT_FALSE(QImage::fromData(QByteArray::fromBase64(content[k]["data"].toString().toLatin1()), "JPEG").isNull());
  }
  EXPECT_TRUE(QJsonDocument::fromJson(lines[0])["result"]["content"][0]["text"].toString().contains(
      "a busy chat costs "));
  for (const char* file : {"chats/kartlar.json", "alerts/kart.json", "previews/chat-kartlar.jpg",
                           "previews/alert-kart.jpg"})
    EXPECT_TRUE(QFileInfo::exists(draft + "/" + file)) << file;
  QFile manifestFile(draft + "/manifest.json");
  ASSERT_TRUE(manifestFile.open(QIODevice::ReadOnly));
  // The saves fill in what the package requires: the test wrote none of these features itself, and
  // create_draft was not given them.
  const QJsonArray features = QJsonDocument::fromJson(manifestFile.readAll())["requires"]["features"].toArray();
  QStringList names;
  for (const QJsonValue& feature : features) names << feature.toString();
  for (const char* feature : {"alert", "chatlook", "script"}) EXPECT_TRUE(names.contains(feature)) << names.join(' ').toStdString();
  // Two drawn items were saved, yet one "load-" entry must remain: the package states a single
  // load, not one for each item. Which level it is stays open here.
  EXPECT_EQ(names.filter("load-").size(), 1) << names.join(' ').toStdString();
}

// Pages are drawn by the page view, which only the studio binary has: a page
// is drawn in Turkish and in English, and one whose script fails only in
// English passes its check but is neither drawn nor saved.
TEST(ToolServerRun, PagesAreDrawnInBothLanguagesAndAnEnglishFailureRefuses) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const QString draft = home.filePath("data/Pellavo/Packages/drafts/local.sayfalar");
  const Finished made = runPellavo(
      home.path(), {"--mcp"},
      R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"create_draft","arguments":{)"
      R"("title":{"tr":"Sayfalar","en":"Pages"},"summary":{"tr":"Özet.","en":"Summary."},)"
      R"("tags":{"tr":["a"],"en":["a"]}}}})" "\n");
  ASSERT_EQ(made.code, 0) << made.err.constData();
  // The parts both pages share: where things go, and how the sub button, the list and the input
  // are drawn. Each script file below adds its own base(), and that function is the sole
  // difference between the page that works and the one that fails.
  const QByteArray script = R"(function layout(d, aspect) {
  var W = 1920, H = Math.round(W * aspect);
  return {size: {width: W, height: H}, player: rect(40, 40, 1280, 720), sub: rect(40, 800, 200, 48),
          like: rect(300, 800, 120, 48), list: rect(1360, 40, 520, 800), inputBar: rect(1360, 860, 520, 60),
          pill: rect(1370, 866, 420, 48), send: rect(1800, 866, 70, 48), joinedRow: true};
}
function sub(c, L, s, d) { c.setFillColor([0.3, 0.3, 0.3]); c.fill(L.sub); }
function list(rows, width) { return {height: rows.length * 40, draw: function (c) {}}; }
function input(c, L, s, d) { c.setFillColor([0.5, 0.5, 0.5]); c.fill(L.pill); }
)";
  writeFile(draft + "/assets/page.js",
            script + "function base(c, d, L) { c.setFillColor([0.1, 0.1, 0.12]); c.fill(rect(0, 0, L.size.width, "
                     "L.size.height)); }\n");
  // Throws when K.lang is 'en' and draws normally otherwise, so the Turkish picture succeeds and
  // the failure can come from the English one alone.
  writeFile(draft + "/assets/english.js",
            script + "function base(c, d, L) { if (K.lang === 'en') throw new Error('no English');"
                     " c.setFillColor([0.1, 0.1, 0.12]); c.fill(rect(0, 0, L.size.width, L.size.height)); }\n");
  // Both pages get the same name and differ in their script, so a reply that differs between them
  // comes from the script.
  auto page = [](const char* file) {
    return QJsonObject{{"kit", 1},
                       {"type", "page"},
                       {"name", QJsonObject{{"tr", "Yayın Sayfası"}, {"en", "Stream Page"}}},
                       {"source", "youtube"},
                       {"script", QJsonObject{{"asset", file}}}};
  };
  QByteArray session;
  int id = 0;
  // The order matches the expected table below: the working page is drawn and saved, then the
  // failing one is checked, drawn and saved.
  for (const auto& [tool, file] : {std::pair{"preview_page", "page.js"}, {"save_page", "page.js"},
                                   {"validate_page", "english.js"}, {"preview_page", "english.js"},
                                   {"save_page", "english.js"}}) {
    const QJsonObject arguments{{"draft_id", "local.sayfalar"}, {"page", page(file)}};
    session += QJsonDocument(QJsonObject{{"jsonrpc", "2.0"},
                                         {"id", ++id},
                                         {"method", "tools/call"},
                                         {"params", QJsonObject{{"name", tool}, {"arguments", arguments}}}})
                   .toJson(QJsonDocument::Compact) +
               "\n";
  }
  const Finished run = runPellavo(home.path(), {"--mcp"}, session);
  ASSERT_EQ(run.code, 0) << run.err.constData();
  const QList<QByteArray> lines = run.out.split('\n');
  ASSERT_EQ(lines.size(), 6) << run.out.left(2000).constData();
  // The start of the reply names the language that failed. The script's own message follows it and
  // is not compared.
  const QString englishFailure = "The script failed while the page was drawn in English (K.lang === \"en\"): ";
  // The third row is the telling one: checking the failing page still answers VALID, with no
  // picture, because the fault appears when the page is drawn in English. Drawing and saving then
  // both return the error and no picture.
  const struct {
    bool isError;
    QString begins;
    int pictures;
  } expected[] = {
      {false, "VALID", 2},
      {false, "Saved page \"Yayın Sayfası\" into draft local.sayfalar (1 item(s) in the package).", 1},
      {false, "VALID", 0},
      {true, englishFailure, 0},
      {true, englishFailure, 0},
  };
  for (int i = 0; i < 5; ++i) {
    const QJsonObject result = QJsonDocument::fromJson(lines[i])["result"].toObject();
    const QJsonArray content = result["content"].toArray();
    const QString text = content[0]["text"].toString();
    EXPECT_EQ(result["isError"].toBool(), expected[i].isError) << i << " " << text.toStdString();
    EXPECT_TRUE(text.startsWith(expected[i].begins)) << i << " " << text.toStdString();
    EXPECT_EQ(content.size() - 1, expected[i].pictures) << i << " " << text.toStdString();
  }
  // The file names come from the Turkish title, "Yayın Sayfası", in plain lower-case letters with
  // a hyphen. The cover has the item's kind in front.
  EXPECT_TRUE(QFileInfo::exists(draft + "/pages/yayin-sayfasi.json"));
  EXPECT_TRUE(QFileInfo::exists(draft + "/previews/page-yayin-sayfasi.jpg"));
}

}  // namespace
}  // namespace pellavo
