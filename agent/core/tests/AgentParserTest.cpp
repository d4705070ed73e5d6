/*
 * Checks how AgentParser turns the JSON lines printed by claude and codex into one common list of
 * events. Bytes go in through feed, which returns the events of completed lines, and finish
 * returns what a last line without its line feed still holds; parseLine takes a single line
 * directly. Recorded turns are replayed in many chunk sizes, while tables of single lines cover
 * the separate cases. Other tests cover the answering model, pictures saved to a folder as a side
 * effect, and a line too long to keep. The printing helpers at the top serve only the failure
 * messages.
 */
#include "agent/core/AgentParser.h"
#include "support/Localized.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace pellavo {
namespace AgentEvents {
// Readable failures: each event as one line.
std::string describe(const AgentEvent& e) {
  // Quotes around a present value keep an empty string apart from a missing one, which prints as
  // none.
  const auto opt = [](const std::optional<QString>& s) { return s ? "\"" + s->toStdString() + "\"" : std::string("none"); };
  return std::visit(
      [&](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        // The branches are chosen at compile time and the last else takes Done. A new event type
        // without a branch lands there and fails to compile unless it has a failure member that
        // opt accepts.
        if constexpr (std::is_same_v<T, Session>) return "session " + v.id.toStdString();
        else if constexpr (std::is_same_v<T, Delta>) return "delta " + v.text.toStdString();
        else if constexpr (std::is_same_v<T, Text>) return "text " + v.text.toStdString();
        else if constexpr (std::is_same_v<T, ToolStart>) return "toolStart " + v.id.toStdString() + " " + v.tool.toStdString() + " " + opt(v.arg);
        else if constexpr (std::is_same_v<T, ToolEnd>)
          return "toolEnd " + v.id.toStdString() + " " + opt(v.tool) + (v.ok ? " ok " : " failed ") + v.detail.toStdString() + " [" +
                 v.images.join(QLatin1Char(',')).toStdString() + "]";
        else if constexpr (std::is_same_v<T, Problem>) return "problem " + v.text.toStdString();
        else return "done " + opt(v.failure);
      },
      e);
}
// GoogleTest prints a variant through the value it holds and finds PrintTo by argument-dependent
// lookup, so there is one overload per event type and they must stay in the namespace of those
// types. Each call wraps its value in an AgentEvent again for describe.
void PrintTo(const Session& v, std::ostream* os) { *os << describe(v); }
void PrintTo(const Delta& v, std::ostream* os) { *os << describe(v); }
void PrintTo(const Text& v, std::ostream* os) { *os << describe(v); }
void PrintTo(const ToolStart& v, std::ostream* os) { *os << describe(v); }
void PrintTo(const ToolEnd& v, std::ostream* os) { *os << describe(v); }
void PrintTo(const Problem& v, std::ostream* os) { *os << describe(v); }
void PrintTo(const Done& v, std::ostream* os) { *os << describe(v); }
}  // namespace AgentEvents

namespace {

using namespace AgentEvents;

// The folder is a string literal supplied by the build through the macro. A file that cannot be
// opened comes back as an empty array, not as an error, so callers that depend on the content have
// to check for that.
QByteArray fixture(const char* name) {
  QFile f(QStringLiteral(PELLAVO_AGENT_FIXTURES "/") + QString::fromLatin1(name));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Picture names are new for every parse; a comparison sees how many there were.
std::vector<AgentEvent> withoutPictureNames(std::vector<AgentEvent> events) {
  // Only the ending is kept, png or otherwise jpg, so the number, order and type of the pictures
  // are still compared. The vector is taken by value, which leaves the caller's events with their
  // real names.
  for (AgentEvent& e : events)
    if (auto* end = std::get_if<ToolEnd>(&e))
      for (QString& name : end->images) name = name.endsWith(QLatin1String(".png")) ? QStringLiteral("png") : QStringLiteral("jpg");
  return events;
}

// A new parser for each call, because it carries unfinished input from one feed to the next. The
// events of finish belong after those of feed; leaving finish out would lose a last line that has
// no line feed.
std::vector<AgentEvent> parseWhole(AgentKind kind, const QString& images, const QByteArray& bytes) {
  AgentParser parser(kind, images);
  std::vector<AgentEvent> events = parser.feed(bytes);
  for (AgentEvent& e : parser.finish()) events.push_back(std::move(e));
  return events;
}

// Reads may cut the output anywhere, even inside a JSON token, and the events must come out the
// same as from one whole read.
TEST(AgentParser, ChunkSizesDoNotChangeTheEvents) {
  QTemporaryDir images;
  struct Fixture {
    AgentKind kind;
    const char* file;
    std::vector<AgentEvent> expected;
  };
  // The two tools report differently. Claude sends Delta pieces followed by a Text with the whole,
  // and its ToolEnd has no tool name, so it is matched to its start by id alone. Codex gives no
  // deltas here and repeats ToolStart for one id, once when the item starts and again when it
  // completes, so whoever takes the events must accept a second start.
  const Fixture fixtures[] = {
      {AgentKind::claude, "claude-turn.jsonl",
       {Session{QStringLiteral("sess-1")}, Delta{QStringLiteral("Let me ")}, Delta{QStringLiteral("make it. ")},
        Text{QStringLiteral("Let me make it. ")},
        ToolStart{QStringLiteral("toolu_1"), QStringLiteral("save_scene"), QStringLiteral("Neon Scene")},
        ToolEnd{QStringLiteral("toolu_1"), std::nullopt, true, QStringLiteral("Saved."), {QStringLiteral("png")}},
        Delta{QStringLiteral("Saved Neon Scene; it is in Drafts.")}, Text{QStringLiteral("Saved Neon Scene; it is in Drafts.")},
        Done{}}},
      {AgentKind::codex, "codex-turn.jsonl",
       {Session{QStringLiteral("th-1")}, ToolStart{QStringLiteral("item_0"), QStringLiteral("get_guide"), QStringLiteral("start")},
        ToolStart{QStringLiteral("item_0"), QStringLiteral("get_guide"), QStringLiteral("start")},
        ToolEnd{QStringLiteral("item_0"), QStringLiteral("get_guide"), true, QStringLiteral("Guide text"), {}},
        ToolStart{QStringLiteral("item_1"), QStringLiteral("shell"), QStringLiteral("ls")},
        ToolStart{QStringLiteral("item_1"), QStringLiteral("shell"), QStringLiteral("ls")},
        ToolEnd{QStringLiteral("item_1"), QStringLiteral("shell"), true, QStringLiteral("x\n"), {}}, Text{QStringLiteral("Done.")},
        Done{}}},
  };
  forTesting::setRunningLanguage(QStringLiteral("en"));
  for (const Fixture& f : fixtures) {
    const QByteArray bytes = fixture(f.file);
    // Without this stop a missing file would show up as a long list of absent events instead of
    // naming the file.
    ASSERT_FALSE(bytes.isEmpty()) << f.file;
    EXPECT_EQ(withoutPictureNames(parseWhole(f.kind, images.path(), bytes)), f.expected) << f.file;
    // The last line without its line feed comes out of finish().
    EXPECT_EQ(withoutPictureNames(parseWhole(f.kind, images.path(), bytes.chopped(1))), f.expected) << f.file;
    // The fixed seed makes a failing round repeatable. The generator lives outside the loop, so
    // the rounds continue one sequence instead of all cutting at the same places.
    QRandomGenerator random(7);
    for (int round = 0; round < 40; ++round) {
      // One parser must live through the whole round, since the piece of a line left over from one
      // feed is completed by the next.
      AgentParser parser(f.kind, images.path());
      std::vector<AgentEvent> events;
      for (qsizetype at = 0; at < bytes.size();) {
        // bounded leaves out its upper limit, so the first 20 rounds use pieces of 1 to 8 bytes
        // and the other 20 pieces of 1 to 300. The added 1 keeps the loop moving, and the minimum
        // stops the last piece at the end of the data.
        const qsizetype n = std::min<qsizetype>(bytes.size() - at, 1 + random.bounded(round < 20 ? 8 : 300));
        for (AgentEvent& e : parser.feed(bytes.mid(at, n))) events.push_back(std::move(e));
        at += n;
      }
      // Collected after the last piece, in the same order as parseWhole does it.
      for (AgentEvent& e : parser.finish()) events.push_back(std::move(e));
      EXPECT_EQ(withoutPictureNames(events), f.expected) << f.file << " round " << round;
    }
  }
}

TEST(AgentParser, ClaudeRecordsTheModelThatWroteMost) {
  QTemporaryDir images;
  AgentParser parser(AgentKind::claude, images.path());
  (void)parser.feed(fixture("claude-turn.jsonl"));
  (void)parser.finish();
  // The name is asked for only after the whole turn has been parsed and finished.
  EXPECT_EQ(parser.takeAnsweringModel(), QStringLiteral("claude-opus-4-1-20250805"));
  // Taking the model also clears it, so a second call finds nothing and the same answer cannot be
  // recorded twice.
  EXPECT_EQ(parser.takeAnsweringModel(), std::nullopt) << "handed over once";
  // Compares two pairs of model and usage, and is true when the second has the larger
  // outputTokens: 1 against 2 here.
  EXPECT_TRUE(AgentParser::usage({QStringLiteral("a"), QJsonObject{{QStringLiteral("outputTokens"), 1}}},
                                 {QStringLiteral("b"), QJsonObject{{QStringLiteral("outputTokens"), 2}}}));
  // Neither a usage that is a plain number nor a fractional count gives a usable figure, so the
  // second is not ranked above the first.
  EXPECT_FALSE(AgentParser::usage({QStringLiteral("a"), QJsonValue(5)},
                                  {QStringLiteral("b"), QJsonObject{{QStringLiteral("outputTokens"), 1.5}}}));
  // A count past int64's range counts as none rather than being cast.
  EXPECT_FALSE(AgentParser::usage({QStringLiteral("a"), QJsonObject{{QStringLiteral("outputTokens"), 0}}},
                                  {QStringLiteral("b"), QJsonObject{{QStringLiteral("outputTokens"), 2.6e105}}}));
}

// One input line and the exact events it must give, in order. An empty list means that the line is
// ignored without a Problem, as with broken JSON, a missing type or an unknown one.
struct LineRow {
  const char* name;
  AgentKind kind;
  QByteArray line;
  std::vector<AgentEvent> expected;
};
// GoogleTest prints the parameter when it reports a row; the name is enough and avoids a dump of
// the bytes.
void PrintTo(const LineRow& row, std::ostream* os) { *os << row.name; }

class AgentParserLines : public ::testing::TestWithParam<LineRow> {
 protected:
  // Runs before each row. It matters for names given in several languages: with tr and en both
  // present the row bilingualLook expects the English Warm, while addAndDraft has only tr and
  // falls back to it.
  void SetUp() override { forTesting::setRunningLanguage(QStringLiteral("en")); }
};

// Calls parseLine directly, so line splitting plays no part. Each row gets its own parser, and
// nothing an earlier row left behind can affect it.
TEST_P(AgentParserLines, GiveTheirEvents) {
  const LineRow& row = GetParam();
  QTemporaryDir images;
  AgentParser parser(row.kind, images.path());
  EXPECT_EQ(parser.parseLine(row.line), row.expected);
}

// The longest tool output kept whole. At 1500 characters the detail is unchanged; with yz added it
// has 1502 and is cut back to the first 1500 plus an ellipsis.
const QString kLong1500(1500, QLatin1Char('x'));

// Claude rows: the mcp__pellavo__ prefix is removed from tool names but other servers keep theirs,
// lines of a sub-agent give nothing, and a message from the model <synthetic> becomes a Problem.
// Codex rows: a completed tool or command gives its start and its end from the one line. The end
// counts as failed if the status is failed, an error is present, isError is true, or a command has
// no exit code. An error's text takes the place of the result, so no draft is shown and not r.
INSTANTIATE_TEST_SUITE_P(
    Rows, AgentParserLines,
    ::testing::Values(
        LineRow{"notJson", AgentKind::claude, "{not json", {}},
        LineRow{"array", AgentKind::claude, "[1]", {}},
        LineRow{"noType", AgentKind::codex, R"({"thread_id":"x"})", {}},
        LineRow{"numberType", AgentKind::codex, R"({"type":1})", {}},
        LineRow{"unknownType", AgentKind::claude, R"({"type":"rate_limit"})", {}},
        LineRow{"carriageReturn", AgentKind::codex, "{\"type\":\"turn.completed\"}\r", {Done{}}},
        LineRow{"initConnected", AgentKind::claude,
                R"({"type":"system","subtype":"init","session_id":"s","mcp_servers":[{"name":"pellavo","status":"connected"}]})",
                {Session{QStringLiteral("s")}}},
        LineRow{"otherSystem", AgentKind::claude, R"({"type":"system","subtype":"compact","session_id":"s"})", {}},
        LineRow{"synthetic", AgentKind::claude,
                R"({"type":"assistant","message":{"model":"<synthetic>","content":[{"type":"text","text":"Limit reached"}]}})",
                {Problem{QStringLiteral("Limit reached")}}},
        LineRow{"subAgent", AgentKind::claude,
                R"({"type":"assistant","parent_tool_use_id":"t","message":{"content":[{"type":"text","text":"x"}]}})", {}},
        LineRow{"bilingualLook", AgentKind::claude,
                R"({"type":"assistant","message":{"content":[{"type":"tool_use","id":"t1","name":"mcp__pellavo__save_look","input":{"look":{"name":{"tr":"Sıcak","en":"Warm"}}}}]}})",
                {ToolStart{QStringLiteral("t1"), QStringLiteral("save_look"), QStringLiteral("Warm")}}},
        LineRow{"otherServerTool", AgentKind::claude,
                R"({"type":"assistant","message":{"content":[{"type":"tool_use","id":"t2","name":"mcp__other__x","input":{"interaction":"quiz"}}]}})",
                {ToolStart{QStringLiteral("t2"), QStringLiteral("mcp__other__x"), QStringLiteral("quiz")}}},
        LineRow{"addAndDraft", AgentKind::claude,
                R"({"type":"assistant","message":{"content":[{"type":"tool_use","id":"a","name":"mcp__pellavo__add_asset","input":{"name":"logo.png"}},{"type":"tool_use","id":"b","name":"mcp__pellavo__create_draft","input":{"title":{"tr":"Paket"}}},{"type":"tool_use","id":"c","name":"mcp__pellavo__get_guide","input":"start"}]}})",
                {ToolStart{QStringLiteral("a"), QStringLiteral("add_asset"), QStringLiteral("logo.png")},
                 ToolStart{QStringLiteral("b"), QStringLiteral("create_draft"), QStringLiteral("Paket")},
                 ToolStart{QStringLiteral("c"), QStringLiteral("get_guide"), std::nullopt}}},
        LineRow{"failedToolResult", AgentKind::claude,
                R"({"type":"user","message":{"content":[{"type":"tool_result","tool_use_id":"t","is_error":true,"content":" bad "},{"type":"text","text":"x"}]}})",
                {ToolEnd{QStringLiteral("t"), std::nullopt, false, QStringLiteral("bad"), {}}}},
        LineRow{"resultNotError", AgentKind::claude, R"({"type":"result","is_error":false,"result":"All fine"})", {Done{}}},
        LineRow{"resultError", AgentKind::claude, R"({"type":"result","is_error":true,"result":"Boom"})", {Done{QStringLiteral("Boom")}}},
        LineRow{"codexToolOk", AgentKind::codex,
                R"({"type":"item.completed","item":{"id":"i","type":"mcp_tool_call","tool":"save_scene","arguments":{"scene":{"name":"S"}},"status":"completed","result":{"content":[{"type":"text","text":"ok"}]}}})",
                {ToolStart{QStringLiteral("i"), QStringLiteral("save_scene"), QStringLiteral("S")},
                 ToolEnd{QStringLiteral("i"), QStringLiteral("save_scene"), true, QStringLiteral("ok"), {}}}},
        LineRow{"codexToolErrorObject", AgentKind::codex,
                R"({"type":"item.completed","item":{"id":"i","type":"mcp_tool_call","tool":"save_scene","status":"completed","result":{"content":"r"},"error":{"message":"no draft"}}})",
                {ToolStart{QStringLiteral("i"), QStringLiteral("save_scene"), std::nullopt},
                 ToolEnd{QStringLiteral("i"), QStringLiteral("save_scene"), false, QStringLiteral("no draft"), {}}}},
        LineRow{"codexToolIsError", AgentKind::codex,
                R"({"type":"item.completed","item":{"id":"i","type":"mcp_tool_call","tool":"t","result":{"isError":true}}})",
                {ToolStart{QStringLiteral("i"), QStringLiteral("t"), std::nullopt},
                 ToolEnd{QStringLiteral("i"), QStringLiteral("t"), false, QString(), {}}}},
        LineRow{"codexToolFailedStatus", AgentKind::codex,
                R"({"type":"item.completed","item":{"id":"i","type":"mcp_tool_call","tool":"t","status":"failed","error":"timed out"}})",
                {ToolStart{QStringLiteral("i"), QStringLiteral("t"), std::nullopt},
                 ToolEnd{QStringLiteral("i"), QStringLiteral("t"), false, QStringLiteral("timed out"), {}}}},
        LineRow{"codexCommandWithoutExitCode", AgentKind::codex,
                R"({"type":"item.completed","item":{"id":"c","type":"command_execution","command":"ls"}})",
                {ToolStart{QStringLiteral("c"), QStringLiteral("shell"), QStringLiteral("ls")},
                 ToolEnd{QStringLiteral("c"), QStringLiteral("shell"), false, QString(), {}}}},
        LineRow{"codexItemError", AgentKind::codex, R"({"type":"item.completed","item":{"id":"e","type":"error","message":"bad"}})",
                {Problem{QStringLiteral("bad")}}},
        LineRow{"codexStartedMessage", AgentKind::codex, R"({"type":"item.started","item":{"id":"m","type":"agent_message"}})", {}},
        LineRow{"codexTurnFailedMessage", AgentKind::codex, R"({"type":"turn.failed","error":{"message":"quota"}})",
                {Done{QStringLiteral("quota")}}},
        LineRow{"codexError", AgentKind::codex, R"({"type":"error"})", {Problem{QString()}}},
        LineRow{"exactly1500", AgentKind::codex,
                QByteArray(R"({"type":"item.completed","item":{"id":"c","type":"command_execution","exit_code":0,"aggregated_output":")") +
                    kLong1500.toLatin1() + "\"}}",
                {ToolStart{QStringLiteral("c"), QStringLiteral("shell"), std::nullopt},
                 ToolEnd{QStringLiteral("c"), QStringLiteral("shell"), true, kLong1500, {}}}},
        LineRow{"over1500", AgentKind::codex,
                QByteArray(R"({"type":"item.completed","item":{"id":"c","type":"mcp_tool_call","tool":"t","result":{"content":")") +
                    kLong1500.toLatin1() + "yz\"}}}",
                {ToolStart{QStringLiteral("c"), QStringLiteral("t"), std::nullopt},
                 ToolEnd{QStringLiteral("c"), QStringLiteral("t"), true, kLong1500 + QStringLiteral("…"), {}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Rows whose texts come from the string table, which is read at run time only.
TEST(AgentParser, LocalizedTextsOfLines) {
  // Set before the rows are built, because localized runs while the array is filled and must use
  // the same language as the parser.
  forTesting::setRunningLanguage(QStringLiteral("en"));
  // In the first row two servers failed but only pellavo is reported, with its status put into the
  // sentence, and Session still comes first. The result rows show the order of fallbacks: without
  // usable result text the subtype fills the message, and without that a general sentence does. A
  // failed codex turn whose error has no message gets a sentence of its own.
  const LineRow rows[] = {
      LineRow{"initFailedServer", AgentKind::claude,
                R"({"type":"system","subtype":"init","session_id":"s","mcp_servers":[{"name":"other","status":"failed"},{"name":"pellavo","status":"failed"}]})",
                {Session{QStringLiteral("s")}, Problem{localized("Pellavo araçları açılamadı (%@).", QStringLiteral("failed"))}}},
      LineRow{"resultErrorSubtype", AgentKind::claude, R"({"type":"result","is_error":true,"result":"","subtype":"error_max_turns"})",
                {Done{localized("Yapay zeka durdu: %@", QStringLiteral("error_max_turns"))}}},
      LineRow{"resultErrorBare", AgentKind::claude, R"({"type":"result","is_error":true})",
                {Done{localized("Yapay zeka bir sorun bildirdi.")}}},
      LineRow{"codexTurnFailed", AgentKind::codex, R"({"type":"turn.failed","error":{}})",
                {Done{localized("Codex işi tamamlayamadı.")}}},
  };
  for (const LineRow& row : rows) {
    QTemporaryDir images;
    AgentParser parser(row.kind, images.path());
    EXPECT_EQ(parser.parseLine(row.line), row.expected) << row.name;
  }
}

TEST(AgentParser, PicturesOfToolResultsAreSaved) {
  QTemporaryDir images;
  AgentParser parser(AgentKind::codex, images.path());
  // Only the eight-byte PNG signature, not a complete picture. It is enough because the bytes are
  // saved as decoded, without being read as an image.
  const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8);
  const QString data = QString::fromLatin1(png.toBase64());
  // The raw string spans several lines for reading, so its line feeds are turned into spaces to
  // make one input line. arg puts the same base64 text in all three places marked %1.
  const QByteArray line = QStringLiteral(
      R"({"type":"item.completed","item":{"id":"p","type":"mcp_tool_call","tool":"preview_scene","result":{"content":[
        {"type":"image","mimeType":"image/png","data":"%1"},
        {"type":"image","data":"%1"},
        {"type":"image","mime_type":"image/webp","data":"*!%1"},
        {"type":"image","mimeType":"image/png","data":"!!!"},
        {"type":"text","text":"drawn"}]}}})").arg(data).toUtf8().replace('\n', ' ');
  const std::vector<AgentEvent> events = parser.parseLine(line);
  // The completed item gives a ToolStart and then a ToolEnd, which is why the pictures are looked
  // for at index 1.
  ASSERT_EQ(events.size(), 2u);
  const ToolEnd end = std::get<ToolEnd>(events[1]);
  EXPECT_EQ(end.detail, QStringLiteral("drawn"));
  // Four images go in and three come out. Stray characters before valid base64 are skipped, so the
  // third still decodes, while !!! decodes to nothing and is left out.
  ASSERT_EQ(end.images.size(), 3);
  // Only image/png gets the png ending. A missing type and image/webp both end in jpg, whatever
  // the bytes are.
  EXPECT_TRUE(end.images[0].endsWith(QLatin1String(".png")));
  EXPECT_TRUE(end.images[1].endsWith(QLatin1String(".jpg")));
  EXPECT_TRUE(end.images[2].endsWith(QLatin1String(".jpg")));
  // The event carries bare file names, so a reader has to join them with the images folder that
  // the parser was given.
  for (const QString& name : end.images) {
    QFile f(images.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    EXPECT_EQ(f.readAll(), png);
    EXPECT_FALSE(name.contains(QLatin1Char('/')));
  }
  // An images folder that cannot be written loses the pictures, not the step.
  AgentParser unwritable(AgentKind::codex, QStringLiteral("/proc/no-such-folder"));
  const std::vector<AgentEvent> again = unwritable.parseLine(line);
  // Both events still arrive when no file can be created, so the step is shown as finished, only
  // with an empty picture list.
  ASSERT_EQ(again.size(), 2u);
  EXPECT_TRUE(std::get<ToolEnd>(again[1]).images.isEmpty());
}

TEST(AgentParser, AnOverlongLineIsDroppedNotKept) {
  QTemporaryDir images;
  AgentParser parser(AgentKind::codex, images.path());
  // One MiB without a line feed, fed 65 times, makes a single unfinished line of 68,157,440 bytes.
  // None of these calls may return an event.
  const QByteArray piece(1024 * 1024, 'x');
  for (int i = 0; i < 65; ++i) EXPECT_TRUE(parser.feed(piece).empty());
  // The rest of that line is skipped; the next line reads as usual.
  EXPECT_EQ(parser.feed("tail\n{\"type\":\"turn.completed\"}\n"), (std::vector<AgentEvent>{Done{}}));
}

}  // namespace
}  // namespace pellavo
