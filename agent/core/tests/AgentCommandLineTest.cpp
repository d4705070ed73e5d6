/*
 * Checks the arguments and texts that AgentCommand builds for one turn of the claude or codex
 * command. TurnInputs go into commandLine, and the whole argument list is compared, so order and
 * quoting count as much as content. The other tests take the surrounding steps one at a time: the
 * system prompt, the attachment text, the picture payload, JPEG encoding and the message shown
 * after a bad exit. The running language is global state that the prompt test sets for itself.
 */
#include "agent/core/AgentCommandLine.h"
#include "support/Localized.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace pellavo {
namespace {

using AgentCommand::TurnInputs;

// Baseline turn: only the kind and three strings are set, and the rest keeps the defaults of
// TurnInputs. claudeHead, codexMiddle and kClaudeConfig spell out these same values, so a change
// here must be made there too.
TurnInputs inputs(AgentKind kind) {
  TurnInputs in;
  in.kind = kind;
  in.serverExecutable = QStringLiteral("/opt/pellavo/bin/pellavo");
  in.workFolder = QStringLiteral("/data/AIChat/work");
  in.systemPrompt = QStringLiteral("Be brief.");
  return in;
}

// Compared as text, not as parsed JSON, so the compact form and the alphabetical key order are
// part of the expectation.
const QString kClaudeConfig =
    QString::fromUtf8(R"j({"mcpServers":{"pellavo":{"args":["--mcp","-cameras.added","()"],"command":"/opt/pellavo/bin/pellavo"}}})j");

// The 16 arguments that every claude row starts with; optional ones are appended after them. The
// value after --tools is a list element of its own and counts toward the 16.
QStringList claudeHead(const QString& config) {
  return {QStringLiteral("-p"), QStringLiteral("--output-format"), QStringLiteral("stream-json"), QStringLiteral("--verbose"),
          QStringLiteral("--include-partial-messages"), QStringLiteral("--mcp-config"), config,
          QStringLiteral("--strict-mcp-config"), QStringLiteral("--tools"), QString(), QStringLiteral("--allowedTools"),
          QStringLiteral("mcp__pellavo"), QStringLiteral("--permission-mode"), QStringLiteral("dontAsk"),
          QStringLiteral("--append-system-prompt"), QStringLiteral("Be brief.")};
}

// The run of codex arguments shared by new and resumed turns. Each -c value is key=value with the
// value in TOML form, which is why the args array has a space after its commas while the claude
// JSON has none. The prompt is appended as it comes, so it must already carry its quotes.
QStringList codexMiddle(const QString& prompt = QStringLiteral("\"Be brief.\"")) {
  return {QStringLiteral("--json"), QStringLiteral("--skip-git-repo-check"), QStringLiteral("--ignore-user-config"),
          QStringLiteral("--ignore-rules"), QStringLiteral("-c"), QStringLiteral("sandbox_mode=\"read-only\""),
          QStringLiteral("--disable"), QStringLiteral("shell_tool"), QStringLiteral("--disable"), QStringLiteral("unified_exec"),
          QStringLiteral("-c"), QStringLiteral("mcp_servers.pellavo.command=\"/opt/pellavo/bin/pellavo\""),
          QStringLiteral("-c"), QStringLiteral("mcp_servers.pellavo.args=[\"--mcp\", \"-cameras.added\", \"()\"]"),
          QStringLiteral("-c"), QStringLiteral("developer_instructions=") + prompt};
}

// Each row differs from the baseline in known fields, so a failing row points at the option that
// moved.
TEST(CommandLine, ExactVectors) {
  struct Row {
    const char* name;
    TurnInputs in;
    QStringList expected;
  };
  // Rows are made by copying an earlier one and then changing it, so a field set before the copy
  // is inherited: codexResumed gets its two images from codexNew.
  TurnInputs claudeNew = inputs(AgentKind::claude);
  TurnInputs claudeFull = claudeNew;
  // This flag alone accounts for the --input-format stream-json pair in the expected list.
  claudeFull.picturesOnInput = true;
  claudeFull.model = QStringLiteral("opus");
  claudeFull.effort = QStringLiteral("high");
  claudeFull.conversation = QStringLiteral("S-1");
  claudeFull.kitRoot = QStringLiteral("/kits root");
  TurnInputs claudeEmptyRoot = claudeNew;
  // Assigning QString() must give the same vector as leaving the field untouched, with no env
  // entry in the config.
  claudeEmptyRoot.kitRoot = QString();
  TurnInputs codexNew = inputs(AgentKind::codex);
  // Two images give --image twice, once before each path, in list order.
  codexNew.images = {QStringLiteral("/a.jpg"), QStringLiteral("/b.jpg")};
  TurnInputs codexResumed = codexNew;
  // A conversation changes the shape of the codex call: resume follows exec, the id stands just
  // before the final dash, and -C with the work folder is gone. For claude it only adds --resume
  // and the id.
  codexResumed.conversation = QStringLiteral("T-9");
  codexResumed.model = QStringLiteral("gpt-x");
  codexResumed.effort = QStringLiteral("low");
  codexResumed.kitRoot = QStringLiteral("/k");

  const Row rows[] = {
      {"claudeNew", claudeNew, claudeHead(kClaudeConfig)},
      {"claudeEmptyKitRoot", claudeEmptyRoot, claudeHead(kClaudeConfig)},
      {"claudeFull", claudeFull,
       claudeHead(QString::fromUtf8(R"j({"mcpServers":{"pellavo":{"args":["--mcp","-cameras.added","()"],"command":"/opt/pellavo/bin/pellavo","env":{"PELLAVO_KIT_ROOT":"/kits root"}}}})j"))
           << QStringLiteral("--input-format") << QStringLiteral("stream-json") << QStringLiteral("--model")
           << QStringLiteral("opus") << QStringLiteral("--effort") << QStringLiteral("high") << QStringLiteral("--resume")
           << QStringLiteral("S-1")},
      {"codexNew", codexNew,
       QStringList{QStringLiteral("exec"), QStringLiteral("--image"), QStringLiteral("/a.jpg"), QStringLiteral("--image"),
                   QStringLiteral("/b.jpg")}
           << codexMiddle() << QStringLiteral("-C") << QStringLiteral("/data/AIChat/work") << QStringLiteral("-")},
      {"codexResumed", codexResumed,
       QStringList{QStringLiteral("exec"), QStringLiteral("resume"), QStringLiteral("--image"), QStringLiteral("/a.jpg"),
                   QStringLiteral("--image"), QStringLiteral("/b.jpg")}
           << codexMiddle() << QStringLiteral("-c") << QStringLiteral("mcp_servers.pellavo.env.PELLAVO_KIT_ROOT=\"/k\"")
           << QStringLiteral("-m") << QStringLiteral("gpt-x") << QStringLiteral("-c")
           << QStringLiteral("model_reasoning_effort=\"low\"") << QStringLiteral("T-9") << QStringLiteral("-")},
  };
  for (const Row& row : rows) EXPECT_EQ(AgentCommand::commandLine(row.in), row.expected) << row.name;
  EXPECT_EQ(AgentCommand::commandLine(claudeNew).size(), 16);
}

// Quotes, backslashes and line feeds are escaped inside the TOML string, while a tab and a
// carriage return pass through as they are.
TEST(CommandLine, CodexQuoting) {
  TurnInputs in = inputs(AgentKind::codex);
  in.systemPrompt = QStringLiteral("Say \"hi\"\nthen\tgo\r");
  in.serverExecutable = QStringLiteral("C:\\odd\\pellavo");
  const QStringList a = AgentCommand::commandLine(in);
  EXPECT_TRUE(a.contains(QStringLiteral("developer_instructions=\"Say \\\"hi\\\"\\nthen\tgo\r\"")));
  // Read without the C++ escaping, C:\odd\pellavo becomes C:\\odd\\pellavo between quotes.
  EXPECT_TRUE(a.contains(QStringLiteral("mcp_servers.pellavo.command=\"C:\\\\odd\\\\pellavo\"")));
}

// The language has to be set before the prompt is built, since the prompt names the language to
// reply in.
TEST(SystemPrompt, FollowsTheLanguage) {
  forTesting::setRunningLanguage(QStringLiteral("en"));
  const QString english = AgentCommand::systemPrompt();
  EXPECT_TRUE(english.contains(QStringLiteral("Reply in English unless")));
  EXPECT_TRUE(english.endsWith(QStringLiteral("say it is in Drafts.\n")));
  EXPECT_TRUE(english.contains(QStringLiteral("get_guide (topic \"start\"")));
  // The text ends in a line feed, so five of them mean exactly five lines.
  EXPECT_EQ(english.count(QLatin1Char('\n')), 5);
}

TEST(ReferenceText, ListsEachAttachment) {
  // With no attachments the user's text comes back unchanged, without the heading.
  EXPECT_EQ(AgentCommand::referenceText(QStringLiteral("hello"), {}, QStringLiteral("/att")), QStringLiteral("hello"));
  AgentAttachment picture{QUuid::createUuid(), QStringLiteral("Logo.PNG"), QStringLiteral("U.png"), false,
                          {QStringLiteral("U-model.jpg")}, std::nullopt};
  // The frame names skip from 1 to 3 while the text says 3 frames: the number is the length of the
  // list, not taken from a name.
  AgentAttachment video{QUuid::createUuid(), QStringLiteral("clip.mov"), QStringLiteral("V.mov"), true,
                        {QStringLiteral("V-0.jpg"), QStringLiteral("V-1.jpg"), QStringLiteral("V-3.jpg")}, std::nullopt};
  // With no text of the user's own, a stock sentence opens the message. Each entry shows the
  // original name, but its path is built from the folder and the stored name, so Logo.PNG is found
  // at /att/U.png. An unset length reads as 0.0 s.
  const QString text = AgentCommand::referenceText(QString(), {picture, video}, QStringLiteral("/att"));
  EXPECT_EQ(text, QStringLiteral("Here are reference files.\n\n"
                                 "Reference files the user attached (their pictures are attached to this message, in this order):\n"
                                 "- Logo.PNG: an image. File on this computer: /att/U.png\n"
                                 "- clip.mov: a video, 0.0 s long; 3 frames from it in time order. File on this computer: /att/V.mov\n"
                                 "Use them the way the user asks: as a reference to match, or inside the item. To put one into a "
                                 "draft (an image, a looping video or a sound), call add_asset with its file_path."));
  video.seconds = 10;
  EXPECT_TRUE(AgentCommand::referenceText(QStringLiteral("x"), {video}, QStringLiteral("/a")).contains(QStringLiteral("a video, 10.0 s long")));
}

TEST(ImagePayload, OneLineWithPicturesThenText) {
  QTemporaryDir dir;
  const QString one = dir.filePath(QStringLiteral("1.jpg"));
  QFile f(one);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("\x01\x02\x03");
  // Closing flushes the three bytes to disk before imagePayload opens the file by its path.
  f.close();
  const QByteArray payload =
      AgentCommand::imagePayload(QStringLiteral("look"), {one, dir.filePath(QStringLiteral("missing.jpg"))});
  ASSERT_TRUE(payload.endsWith('\n'));
  // The single line feed is the one at the end, so a reader that takes one message per line gets
  // this one whole.
  EXPECT_EQ(payload.count('\n'), 1);
  const QJsonObject line = QJsonDocument::fromJson(payload).object();
  EXPECT_EQ(line.value(QStringLiteral("type")).toString(), QStringLiteral("user"));
  const QJsonArray content = line.value(QStringLiteral("message")).toObject().value(QStringLiteral("content")).toArray();
  // Two paths went in but one file is missing: it is left out without failing the rest, leaving
  // one picture and then the text.
  ASSERT_EQ(content.size(), 2);
  const QJsonObject source = content[0].toObject().value(QStringLiteral("source")).toObject();
  EXPECT_EQ(source.value(QStringLiteral("media_type")).toString(), QStringLiteral("image/jpeg"));
  // Bytes 01 02 03 split into the six-bit values 0, 16, 8 and 3, which base64 writes as A, Q, I,
  // D.
  EXPECT_EQ(source.value(QStringLiteral("data")).toString(), QStringLiteral("AQID"));
  EXPECT_EQ(content[1].toObject().value(QStringLiteral("text")).toString(), QStringLiteral("look"));
}

TEST(Jpeg, EncodesAndRefusesNothing) {
  QImage image(64, 32, QImage::Format_RGB32);
  image.fill(Qt::red);
  const std::optional<QByteArray> jpeg = AgentCommand::jpegData(image);
  ASSERT_TRUE(jpeg);
  QBuffer buffer;
  // The data must be set while the buffer is closed; QImageReader opens the device itself.
  buffer.setData(*jpeg);
  QImageReader reader(&buffer);
  EXPECT_EQ(reader.format(), QByteArray("jpeg"));
  EXPECT_EQ(reader.size(), QSize(64, 32));
  // A null image gives no value rather than an empty byte array.
  EXPECT_FALSE(AgentCommand::jpegData(QImage()));
}

TEST(ExitProblem, Table) {
  QStringList ten;
  for (int i = 1; i <= 10; ++i) ten << QStringLiteral("line %1").arg(i);
  // 900 characters, cut to the last 600: all 300 of a go and only b remains, so the end of the
  // output is what survives.
  const QString long900 = QString(300, QLatin1Char('a')) + QString(600, QLatin1Char('b'));
  struct Row {
    const char* name;
    QString err;
    int status;
    QString expected;
  };
  // The Turkish sentence is the lookup key. Expected texts go through the same localized call, so
  // the table holds in whichever language is running.
  const QString update = localized("Bu sürüm sohbetin kullandığı seçenekleri tanımıyor. Komutu güncelleyip yeniden dene.");
  // Lines are trimmed, blank and known noise lines dropped, and the last four of the rest kept, so
  // ten lines leave 7 to 10. A complaint about an unknown option or argument, matched whatever its
  // case, puts the update advice in front and keeps the output below it. If nothing is left, the
  // message carries the exit status instead.
  const Row rows[] = {
      {"lastFour", ten.join(QLatin1Char('\n')), 1, QStringLiteral("line 7\nline 8\nline 9\nline 10")},
      {"dropsNoise", QStringLiteral("  real error  \nfailed to load skill x\nReading additional input from stdin\n\n"), 2,
       QStringLiteral("real error")},
      {"unexpectedArgument", QStringLiteral("warn\nerror: Unexpected Argument '--json' found"), 2,
       update + QStringLiteral("\nwarn\nerror: Unexpected Argument '--json' found")},
      {"unknownOption", QStringLiteral("error: unknown option --effort"), 1, update + QStringLiteral("\nerror: unknown option --effort")},
      {"cutTo600", long900, 1, QString(600, QLatin1Char('b'))},
      {"empty", QStringLiteral("failed to load skill\n"), 1, localized("Yapay zeka beklenmedik biçimde durdu (çıkış %lld).", 1)},
  };
  for (const Row& row : rows) EXPECT_EQ(AgentCommand::exitProblem(row.err, row.status), row.expected) << row.name;
}

}  // namespace
}  // namespace pellavo
