/*
 * Sends JSON-RPC lines to a Server held in memory and compares the replies it writes with expected
 * JSON. A test builds a Harness, passes a line to ask() or server.handle(), and reads the parsed
 * reply or the raw bytes left in lines. Cancelled ids and the client's name stay in the server
 * between lines, so tables of independent cases build a new Harness for each case, while tests of
 * remembered state keep one. The catalogue tests also call the schema builders directly and pin
 * tool order, hints, required arguments and description wording, so a change to the catalogue has
 * to be matched here.
 */
#include "agent/toolserver/Server.h"

#include "agent/toolserver/ToolCatalogue.h"
#include "agent/toolserver/ToolServerLoop.h"
#include "kits/library/KitLibrary.h"
#include "kits/overlays/guide/KitDocs.h"
#include "support/Defaults.h"
#include "test/support/LogCapture.h"
#include "agent/toolserver/tests/EveryKindTools.h"
#include "kits/testing/KitKindsForTests.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace pellavo;

namespace {

// A server whose replies land in memory, one entry per written line.
struct Harness {
  std::vector<QByteArray> lines;
  KitPreviews previews;
  const KitLibraryServices checks = test::kitServicesOfAllKinds();
  Server server{[this](const QByteArray& bytes) { lines.push_back(bytes); }, previews, checks, Defaults::shared(),
                 test::everyKindTools()};

  // The one reply to `line`, parsed; nothing when the server stayed silent.
  std::optional<QJsonObject> ask(const QByteArray& line) {
    // Replies of an earlier call are dropped first, so the count below covers this line alone. The
    // raw bytes stay in lines afterwards, for tests that need more than the parsed object.
    lines.clear();
    server.handle(line);
    if (lines.empty()) return std::nullopt;
    EXPECT_EQ(lines.size(), 1u) << line.constData();
    const QByteArray& bytes = lines.front();
    // Together with the count below, this puts the single line feed at the very end: a
    // pretty-printed reply would contain more of them and break the one-reply-per-line framing.
    EXPECT_TRUE(bytes.endsWith('\n'));
    EXPECT_EQ(bytes.count('\n'), 1) << "one line per reply";
    EXPECT_FALSE(bytes.contains("\\/")) << "a slash is never escaped";
    return QJsonDocument::fromJson(bytes).object();
  }
};

QJsonObject object(const char* json) { return QJsonDocument::fromJson(json).object(); }

// Builds the whole expected reply, so comparing against it also fails on an extra or a missing
// key. Key order does not count, because QJsonObject compares by content.
QJsonObject errorReply(const QJsonValue& id, int code, const QString& message) {
  return QJsonObject{{"jsonrpc", "2.0"},
                     {"id", id},
                     {"error", QJsonObject{{"code", code}, {"message", message}}}};
}

QJsonObject resultReply(const QJsonValue& id, const QJsonObject& result) {
  return QJsonObject{{"jsonrpc", "2.0"}, {"id", id}, {"result", result}};
}

// A reply without this path gives an empty string, since Qt's JSON lookups return undefined for a
// missing step and toString() turns that into an empty one.
QString firstText(const QJsonObject& reply) {
  return reply["result"]["content"][0]["text"].toString();
}

}  // namespace

// The table also fixes which complaint wins when a line has several faults. The version comes
// first: {} is refused for jsonrpc, not for its missing method. The method comes before the form
// of the id: id 1.5 without a method gets the plain "Invalid Request", and only with a method does
// it get the text about ids.
TEST(ToolServerLines, EachLineGetsItsOneReplyOrNone) {
  struct Case {
    const char* line;
    // Nothing stands for silence, which is right for notifications and for lines that are
    // themselves responses, carrying a result or an error instead of a method.
    std::optional<QJsonObject> reply;
  };
  // A null value keeps the "id" key in the expected object, so a reply that left the key out would
  // not match.
  const QJsonValue null(QJsonValue::Null);
  const QString kBadID = "Invalid Request: the id must be a string or a whole number";
  const QString kNullID = "Invalid Request: the id must not be null";
  const QString kNotObject = "Invalid Request: a request is one JSON object";
  const QString kVersion = R"(Invalid Request: jsonrpc must be "2.0")";
  // An error repeats the request's id when that id is usable, as with id 3 and method 5, and
  // otherwise carries null. An id that is present but null is not a notification: it is refused
  // even for notifications/initialized. Tool names and guide addresses are matched with their
  // case, so Get_guide and guide/Moments are both unknown. A bad tool name is answered with
  // -32602, an unknown method with -32601.
  const Case cases[] = {
      {R"({"jsonrpc":"2.0","id":7,"method":"ping"})", resultReply(7, {})},
      {R"({"jsonrpc":"2.0","id":"a/b","method":"ping"})", resultReply("a/b", {})},
      {R"({"jsonrpc":"2.0","id":2.0,"method":"ping"})", resultReply(2, {})},
      {R"({"jsonrpc":"2.0","id":-3,"method":"ping"})", resultReply(-3, {})},
      {R"({"jsonrpc":"2.0","id":null,"method":"ping"})", errorReply(null, -32600, kNullID)},
      {R"({"jsonrpc":"2.0","id":null,"method":"notifications/initialized"})", errorReply(null, -32600, kNullID)},
      {R"({"jsonrpc":"2.0","method":"ping"})", std::nullopt},
      {R"({"jsonrpc":"2.0","method":"tools/call","params":{"name":"get_guide"}})", std::nullopt},
      {R"({"jsonrpc":"2.0","method":"notifications/initialized"})", std::nullopt},
      {R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])", errorReply(null, -32600, kNotObject)},
      {"[]", errorReply(null, -32600, kNotObject)},
      {"5", errorReply(null, -32600, kNotObject)},
      {R"("ping")", errorReply(null, -32600, kNotObject)},
      {"null", errorReply(null, -32600, kNotObject)},
      {"1,2", errorReply(null, -32700, "Parse error")},
      {R"({"jsonrpc":"1.0","id":1,"method":"ping"})", errorReply(null, -32600, kVersion)},
      {R"({"id":1,"method":"ping"})", errorReply(null, -32600, kVersion)},
      {R"({"jsonrpc":2.0,"id":1,"method":"ping"})", errorReply(null, -32600, kVersion)},
      {R"({"method":"notifications/initialized"})", errorReply(null, -32600, kVersion)},
      {R"({"jsonrpc":"2.0","id":1,"method":)", errorReply(null, -32700, "Parse error")},
      {"not json", errorReply(null, -32700, "Parse error")},
      {"{}", errorReply(null, -32600, kVersion)},
      {R"({"jsonrpc":"2.0","id":3,"method":5})", errorReply(3, -32600, "Invalid Request")},
      {R"({"jsonrpc":"2.0","id":3})", errorReply(3, -32600, "Invalid Request")},
      {R"({"jsonrpc":"2.0","id":{"a":1},"method":null})", errorReply(null, -32600, "Invalid Request")},
      {R"({"jsonrpc":"2.0","id":1.5})", errorReply(null, -32600, "Invalid Request")},
      {R"({"jsonrpc":"2.0","id":1.5,"method":"ping"})", errorReply(null, -32600, kBadID)},
      {R"({"jsonrpc":"2.0","id":{},"method":"ping"})", errorReply(null, -32600, kBadID)},
      {R"({"jsonrpc":"2.0","id":true,"method":"tools/list"})", errorReply(null, -32600, kBadID)},
      {R"({"jsonrpc":"2.0","id":[1],"method":"ping"})", errorReply(null, -32600, kBadID)},
      {R"({"jsonrpc":"2.0","method":1,"params":"bar"})", errorReply(null, -32600, "Invalid Request")},
      {R"({"jsonrpc":"2.0","id":1,"result":{}})", std::nullopt},
      {R"({"jsonrpc":"2.0","id":1,"error":{"code":1,"message":"x"}})", std::nullopt},
      {R"({"jsonrpc":"2.0","id":3,"method":"tools/remove"})", errorReply(3, -32601, "Method not found: tools/remove")},
      {R"({"jsonrpc":"2.0","id":4,"method":"tools/call","params":{"name":"nope"}})", errorReply(4, -32602, "Unknown tool: nope")},
      {R"({"jsonrpc":"2.0","id":5,"method":"tools/call","params":{}})", errorReply(5, -32602, "Unknown tool: ")},
      {R"({"jsonrpc":"2.0","id":6,"method":"tools/call","params":{"name":"Get_guide"}})",
       errorReply(6, -32602, "Unknown tool: Get_guide")},
      {R"({"jsonrpc":"2.0","id":8,"method":"resources/templates/list","params":[]})",
       resultReply(8, QJsonObject{{"resourceTemplates", QJsonArray()}})},
      {R"({"jsonrpc":"2.0","id":9,"method":"prompts/list"})", resultReply(9, QJsonObject{{"prompts", QJsonArray()}})},
      {R"({"jsonrpc":"2.0","id":10,"method":"resources/read","params":{"uri":"pellavo://guide/"}})",
       errorReply(10, -32002, "Resource not found")},
      {R"({"jsonrpc":"2.0","id":11,"method":"resources/read","params":{"uri":"pellavo://guide/Moments"}})",
       errorReply(11, -32002, "Resource not found")},
      {R"({"jsonrpc":"2.0","id":12,"method":"resources/read","params":{"uri":"file:///etc/passwd"}})",
       errorReply(12, -32002, "Resource not found")},
      {R"({"jsonrpc":"2.0","id":13,"method":"resources/read"})", errorReply(13, -32002, "Resource not found")},
  };
  for (const Case& c : cases) {
    // A new server for each case keeps the ids and state of one line from affecting the next.
    Harness harness;
    // Both sides are optionals, so silence equals only an expected nothing, and an unexpected
    // reply fails just as a wrong one does.
    const auto reply = harness.ask(c.line);
    EXPECT_EQ(reply, c.reply) << c.line;
  }
}

// Covers both moments at which a cancellation can take effect: before the request is read, through
// handle(), and between the start of the work and its reply, through cancel() followed by reply()
// or replyError().
TEST(ToolServerLines, ACancelledRequestIsNeitherRunNorAnswered) {
  struct Case {
    const char* what;
    std::vector<const char*> lines;
    std::vector<QJsonValue> answered;  // ids, in order
  };
  const char* cancel7 = R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":7}})";
  // Ids are compared with their JSON type, so cancelling the number 7 leaves the string "7" alone.
  // The last case carries an id, which makes it a request and not a notification: it gets a reply
  // of its own, and the id 8 it names is not cancelled, so the answers are 7 and then 8.
  const Case cases[] = {
      {"cancelled before it is read", {cancel7, R"({"jsonrpc":"2.0","id":7,"method":"ping"})", R"({"jsonrpc":"2.0","id":8,"method":"ping"})"}, {8}},
      {"a cancel names one id", {cancel7, R"({"jsonrpc":"2.0","id":"7","method":"ping"})"}, {"7"}},
      {"a cancel after the reply", {R"({"jsonrpc":"2.0","id":7,"method":"ping"})", cancel7}, {7}},
      {"a cancel that names nothing",
       {R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{}})", R"({"jsonrpc":"2.0","id":7,"method":"ping"})"},
       {7}},
      {"a request with the cancel method is answered",
       {R"({"jsonrpc":"2.0","id":7,"method":"notifications/cancelled","params":{"requestId":8}})", R"({"jsonrpc":"2.0","id":8,"method":"ping"})"},
       {7, 8}},
  };
  for (const Case& c : cases) {
    Harness harness;
    std::vector<QJsonValue> answered;
    for (const char* line : c.lines) {
      // Cleared before each line, because the loop below collects everything in lines and would
      // otherwise count an earlier reply again.
      harness.lines.clear();
      harness.server.handle(line);
      for (const QByteArray& reply : harness.lines) answered.push_back(QJsonDocument::fromJson(reply)["id"]);
    }
    EXPECT_EQ(answered, c.answered) << c.what;
  }
  // Cancelled while it runs: the reply the tool would give is not written.
  for (const bool asError : {false, true}) {
    Harness harness;
    // Marks the id directly, with no request behind it, which puts the server in the state it has
    // when a cancellation arrives while a tool is working.
    harness.server.cancel(9);
    if (asError)
      harness.server.replyError(9, -32603, "late");
    else
      harness.server.reply(9, {});
    EXPECT_TRUE(harness.lines.empty()) << asError;
    // A different id must still get through, which shows that the silence above belongs to id 9
    // and that the server has not stopped writing.
    harness.server.reply(10, {});
    EXPECT_EQ(harness.lines.size(), 1u) << asError;
  }
}

TEST(ToolServerLines, LargeIdsComeBackAsSent) {
  Harness harness;
  // This id is 2^53 + 1, the first whole number a double cannot hold: passing through one would
  // turn it into 9007199254740992. The check below reads the raw bytes, so no parsing on the
  // test's side can hide a changed digit.
  harness.ask(R"({"jsonrpc":"2.0","id":9007199254740993,"method":"ping"})");
  ASSERT_EQ(harness.lines.size(), 1u);
  EXPECT_TRUE(harness.lines.front().contains(R"("id":9007199254740993)")) << harness.lines.front().constData();
}

// A version the server knows is offered back unchanged; 1999-01-01, a number or nothing at all
// gets 2025-06-18. The log keeps what the client asked for and not what was offered, so the fourth
// case logs 1999-01-01, and a value that is not a string is logged as empty.
TEST(ToolServerLines, InitializeOffersTheAskedVersionOrTheNewest) {
  struct Case {
    const char* params;
    const char* offered;
    // Only a part of the log has to match, but the closing line feed in each text proves that
    // nothing follows the version on its line.
    const char* logged;
  };
  const Case cases[] = {
      {R"({"protocolVersion":"2025-06-18"})", "2025-06-18", "protokol 2025-06-18\n"},
      {R"({"protocolVersion":"2025-03-26"})", "2025-03-26", "protokol 2025-03-26\n"},
      {R"({"protocolVersion":"2024-11-05"})", "2024-11-05", "protokol 2024-11-05\n"},
      {R"({"protocolVersion":"1999-01-01"})", "2025-06-18", "protokol 1999-01-01\n"},
      {R"({"protocolVersion":20250618})", "2025-06-18", "bilinmeyen istemci · protokol \n"},
      {"{}", "2025-06-18", "[mcp] bağlandı: bilinmeyen istemci · protokol \n"},
  };
  for (const Case& c : cases) {
    Harness harness;
    // The capture has to exist before the request is handled, because the connection line is
    // logged during initialize.
    test::LogCapture log;
    const auto reply = harness.ask(QByteArray(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":)") +
                                   c.params + "}");
    ASSERT_TRUE(reply) << c.params;
    const QJsonObject result = (*reply)["result"].toObject();
    EXPECT_EQ(result["protocolVersion"].toString(), c.offered) << c.params;
    EXPECT_TRUE(log.contains(QString::fromUtf8(c.logged))) << c.params << "\n" << log.text().toStdString();
    // The four keys are the ones checked around here, so a new field in the result has to be added
    // to this test.
    EXPECT_EQ(result.size(), 4);
    EXPECT_EQ(result["capabilities"].toObject(),
              object(R"({"tools":{"listChanged":false},"resources":{"listChanged":false,"subscribe":false}})"));
    EXPECT_EQ(result["serverInfo"].toObject(),
              (QJsonObject{{"name", "pellavo"}, {"title", "Pellavo"}, {"version", kitAppVersion()}}));
    EXPECT_EQ(result["instructions"].toString(), serverInstructions() + KitDocs::languageNote());
  }
}

// The steps share one server on purpose, since each initialize is checked against what the earlier
// ones left behind. A name alone is kept as it is, and a name with a version is joined by one
// space, as in "coder 2.1". A version without a name counts as no client information: at first
// client() stays empty, and later it keeps the last named client.
TEST(ToolServerLines, ClientInfoNeedsANameAndKeepsTheLastOne) {
  Harness harness;
  test::LogCapture log;
  auto initialize = [&](const char* info) {
    harness.ask(QByteArray(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"clientInfo":)") + info + "}}");
  };
  initialize(R"({"version":"1.0"})");
  EXPECT_EQ(harness.server.client(), std::nullopt);
  EXPECT_TRUE(log.contains("[mcp] bağlandı: bilinmeyen istemci · protokol "));
  initialize(R"({"name":"agent"})");
  EXPECT_EQ(harness.server.client(), QString("agent"));
  initialize(R"({"name":"coder","version":"2.1"})");
  EXPECT_EQ(harness.server.client(), QString("coder 2.1"));
  EXPECT_TRUE(log.contains("[mcp] bağlandı: coder 2.1 · protokol "));
  initialize(R"({"version":"3"})");
  EXPECT_EQ(harness.server.client(), QString("coder 2.1"));
}

TEST(ToolServerLines, GuideResourcesListAndRead) {
  Harness harness;
  const auto list = harness.ask(R"({"jsonrpc":"2.0","id":"r","method":"resources/list"})");
  ASSERT_TRUE(list);
  const QJsonArray resources = (*list)["result"]["resources"].toArray();
  // One resource for each guide topic. The count and the positions below are written out by hand,
  // so adding or moving a topic means changing them along with the topic list in the guide test.
  ASSERT_EQ(resources.size(), 16);
  // Comparing the whole object pins its four fields: any addition to a listed resource fails here.
  EXPECT_EQ(resources.first().toObject(),
            object(R"({"uri":"pellavo://guide/start","name":"guide-start","title":"Pellavo kit guide: start",)"
                   R"("mimeType":"text/markdown"})"));
  // Position 12 counts from zero, so this is the thirteenth topic, right after interactions, as in
  // the order the guide test spells out.
  EXPECT_EQ(resources[12]["uri"].toString(), "pellavo://guide/3d");
  EXPECT_EQ(resources.last()["uri"].toString(), "pellavo://guide/package");

  const auto read = harness.ask(R"({"jsonrpc":"2.0","id":2,"method":"resources/read","params":{"uri":"pellavo://guide/moments"}})");
  ASSERT_TRUE(read);
  const QJsonArray contents = (*read)["result"]["contents"].toArray();
  ASSERT_EQ(contents.size(), 1);
  EXPECT_EQ(contents[0]["uri"].toString(), "pellavo://guide/moments");
  EXPECT_EQ(contents[0]["mimeType"].toString(), "text/markdown");
  // Reading a resource must give the very text KitDocs holds for the topic, with nothing added
  // around it.
  EXPECT_EQ(contents[0]["text"].toString(), KitDocs::text("moments").value());
}

TEST(ToolServerCatalogue, ListsTheBuiltToolsOnceWithClosedObjectSchemas) {
  Harness harness;
  const auto first = harness.ask(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})");
  // The same id is used again so that the two replies can be compared whole.
  const auto second = harness.ask(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*first, *second);
  // The served list must equal what the builder makes for this server's kinds, so the checks below
  // hold for both.
  EXPECT_EQ((*first)["result"]["tools"].toArray(), toolCatalogue(harness.server.kinds()));
  const QJsonArray tools = (*first)["result"]["tools"].toArray();
  QStringList names;
  for (const QJsonValue& tool : tools) {
    names << tool["name"].toString();
    // Name, description, input schema and annotations are four of the five fields and are read in
    // this test; a sixth would fail here.
    EXPECT_EQ(tool.toObject().size(), 5);
    const QJsonObject schema = tool["inputSchema"].toObject();
    EXPECT_EQ(schema["type"].toString(), "object");
    EXPECT_TRUE(schema["properties"].isObject());
    EXPECT_TRUE(schema["required"].isArray());
    // Compared as a JSON value, because toBool() would also read a missing key as false and let an
    // open schema pass.
    EXPECT_EQ(schema["additionalProperties"], QJsonValue(false));
  }
  // The order is part of the check. The hints and required lists below are lined up with it by
  // position, and tools[0], tools[3] and tools[4] further down rely on it too.
  EXPECT_EQ(names, QStringList({"get_guide", "validate_scene", "preview_scene", "create_draft", "add_asset",
                                "save_scene", "validate_moment", "preview_moment", "save_moment",
                                "validate_transition", "preview_transition", "save_transition", "validate_look",
                                "preview_look", "save_look", "validate_lens", "preview_lens", "save_lens",
                                "validate_background", "preview_background", "save_background", "add_script",
                                "validate_page", "preview_page", "save_page", "add_interaction_script",
                                "validate_interaction", "preview_interaction", "save_interaction", "add_chat_script",
                                "validate_chat", "preview_chat", "save_chat", "add_alert_script", "validate_alert",
                                "preview_alert", "save_alert", "add_shader", "list_interactions",
                                "set_interaction_settings", "list_drafts", "get_draft"}));
  // The three sets of hints used by the catalogue. Replacing differs from adding only in
  // idempotentHint: saving the same thing twice leaves one result, while adding twice may leave
  // two.
  const QJsonObject readOnly = object(R"({"readOnlyHint":true,"openWorldHint":false})");
  const QJsonObject adding = object(R"({"readOnlyHint":false,"destructiveHint":false,"openWorldHint":false})");
  const QJsonObject replacing =
      object(R"({"readOnlyHint":false,"destructiveHint":false,"idempotentHint":true,"openWorldHint":false})");
  // The per-kind families: check and draw are read-only, save replaces; the
  // document comes first in check and draw, the draft first in save.
  std::vector<QJsonObject> hints{readOnly, readOnly, readOnly, adding, adding, replacing};
  // These six entries belong to the first six names, from get_guide to save_scene. From here on
  // both lists must grow together and in the order of the names.
  std::vector<QStringList> required{{}, {"scene"}, {"scene"}, {"title", "summary", "tags"}, {"draft_id"},
                                    {"draft_id", "scene"}};
  // Adds the three entries of one kind, in the order validate, preview, save. With "transition"
  // and true the first two require transition and draft_id, and the save requires draft_id and
  // transition; with "look" and false the first two require look alone.
  auto family = [&](const QString& kind, bool draftRequired) {
    const QStringList check = draftRequired ? QStringList{kind, "draft_id"} : QStringList{kind};
    hints.insert(hints.end(), {readOnly, readOnly, replacing});
    required.insert(required.end(), {check, check, {"draft_id", kind}});
  };
  // Adds the one entry of a tool that stores source text in a draft. The call stands where the
  // tool stands in the names, so the first one, between background and page, is add_script.
  auto script = [&] {
    hints.push_back(replacing);
    required.push_back({"draft_id", "name", "source"});
  };
  family("moment", false);
  family("transition", true);
  family("look", false);
  family("lens", true);
  family("background", true);
  script();
  family("page", true);
  script();
  family("interaction", true);
  script();
  family("chat", true);
  script();
  family("alert", true);
  script();  // add_shader
  // The last four are list_interactions, set_interaction_settings, list_drafts and get_draft. That
  // makes 6 + 8 families of 3 + 5 script entries + 4, which is 39 when alert's family is counted
  // among the eight.
  hints.insert(hints.end(), {readOnly, replacing, readOnly, readOnly});
  required.insert(required.end(), {{}, {"interaction", "values"}, {}, {"draft_id"}});
  // Must stop the test on a mismatch, because the loop below indexes hints and required by the
  // position in tools.
  ASSERT_EQ(tools.size(), qsizetype(hints.size()));
  for (qsizetype i = 0; i < tools.size(); ++i) {
    EXPECT_EQ(tools[i]["annotations"].toObject(), hints[size_t(i)]) << names[i].toStdString();
    QStringList listed;
    for (const QJsonValue& name : tools[i]["inputSchema"]["required"].toArray()) listed << name.toString();
    EXPECT_EQ(listed, required[size_t(i)]) << names[i].toStdString();
  }
  ASSERT_EQ(tools.size(), 42);
  // Finds a tool by its position in names, which was filled from tools in the same order. The name
  // must be in the list above, since indexOf gives -1 for one that is not.
  auto named = [&](const QString& name) { return QJsonValue(tools[names.indexOf(name)]); };
  // preview_transition tries hands and settings; its siblings take the document and the draft only.
  EXPECT_EQ(named("preview_transition")["inputSchema"]["properties"]["hands"]["items"]["items"]["type"].toString(),
            "number");
  EXPECT_EQ(named("preview_transition")["inputSchema"]["properties"]["settings"]["additionalProperties"],
            QJsonValue(true));
  // Exactly two properties, the document and the draft, so hands and settings cannot slip into the
  // validating tool.
  EXPECT_EQ(named("validate_transition")["inputSchema"]["properties"].toObject().size(), 2);
  EXPECT_EQ(named("preview_look")["inputSchema"]["properties"]["amount"]["type"].toString(), "number");
  // preview_moment and preview_transition share one settings text; the hands texts differ, and the lens and
  // background settings texts are their own.
  auto property = [&](const char* tool, const char* key) { return named(tool)["inputSchema"]["properties"][key]; };
  EXPECT_EQ(property("preview_moment", "settings"), property("preview_transition", "settings"));
  EXPECT_NE(property("preview_moment", "hands"), property("preview_transition", "hands"));
  EXPECT_NE(property("preview_lens", "hands"), property("preview_transition", "hands"));
  EXPECT_NE(property("preview_background", "settings"), property("preview_lens", "settings"));
  EXPECT_NE(property("preview_background", "settings"), property("preview_moment", "settings"));
  // Needed beside the two inequalities above, which would also hold if preview_background had no
  // settings at all.
  EXPECT_TRUE(named("preview_background")["inputSchema"]["properties"].toObject().contains("settings"));
  for (const char* plain : {"preview_page", "preview_interaction", "preview_chat", "preview_alert"}) {
    // Keys are sorted on both sides because only the set matters. mid(8) cuts off "preview_", so
    // "preview_chat" expects the keys chat and draft_id.
    QStringList keys = named(plain)["inputSchema"]["properties"].toObject().keys();
    keys.sort();
    QStringList expected{"draft_id", QString(plain).mid(8)};
    expected.sort();
    EXPECT_EQ(keys, expected) << plain;
  }
  // Every save description is its own text, one space, then the publishing note to its last full stop.
  const QString note = "When the user publishes, the app also draws this item's small looping preview video";
  // The leading anchor keeps to tools whose name begins with save_, and a save tool added later is
  // covered without a change here.
  for (const QString& name : names.filter(QRegularExpression("^save_"))) {
    const QString text = named(name)["description"].toString();
    // The full stop and the space before the note show that the tool's own text ends as a
    // sentence; the check for double spaces below catches a join that adds a second one.
    EXPECT_TRUE(text.contains(". " + note)) << name.toStdString();
    EXPECT_TRUE(text.endsWith("you do not make it.")) << name.toStdString();
    EXPECT_FALSE(text.contains("  ")) << name.toStdString();
  }
  EXPECT_TRUE(named("save_background")["description"].toString().contains(
      "\"background\": {\"type\": \"animated\", \"item\": \"<its name>\"}. When the user publishes"));
  EXPECT_EQ(named("list_interactions")["inputSchema"]["properties"].toObject(), QJsonObject());
  // The shader source text quotes the effect signature and ends without a full stop.
  EXPECT_TRUE(named("add_shader")["inputSchema"]["properties"]["source"]["description"].toString().endsWith(
      "float sound)"));
  // The tags form is the one schema here without "additionalProperties".
  const QJsonObject tags = tools[3]["inputSchema"]["properties"]["tags"].toObject();
  EXPECT_FALSE(tags.contains("additionalProperties"));
  EXPECT_EQ(tags["required"].toArray(), QJsonArray({"tr", "en"}));
  EXPECT_TRUE(tools[4]["description"].toString().contains(
      "video (mp4, mov, m4v; at most 30 s and 40 MB; it loops silently)"));
  EXPECT_TRUE(tools[4]["description"].toString().contains("a sound (wav, m4a, mp3, aiff, aif, caf; at most 60 s)"));
  EXPECT_TRUE(tools[4]["description"].toString().endsWith("At most 12 MB."));
  EXPECT_TRUE(named("add_script")["inputSchema"]["properties"]["source"]["description"].toString().endsWith(
      "At most 400000 characters."));
  // Only the wording is restricted here. The tool's annotation is still the replacing one, as
  // checked in the loop above.
  EXPECT_FALSE(named("add_alert_script")["description"].toString().contains("replaces"));
  EXPECT_EQ(named("set_interaction_settings")["inputSchema"]["properties"]["values"]["additionalProperties"],
            QJsonValue(true));
  const QJsonObject guide = tools[0].toObject();
  EXPECT_EQ(guide["annotations"].toObject(), object(R"({"readOnlyHint":true,"openWorldHint":false})"));
  // An empty list means the topic may be left out, in which case the guide answers with "start",
  // as the guide test shows.
  EXPECT_EQ(guide["inputSchema"]["required"].toArray(), QJsonArray());
  EXPECT_EQ(guide["inputSchema"]["properties"]["topic"]["enum"].toArray(),
            QJsonArray::fromStringList(KitDocs::topics()));
}

TEST(ToolServerCatalogue, DocumentSchemasNameTheKindAndItsTopic) {
  const KitKinds kinds = test::allKitKinds();
  // The scene's text names two topics and no "type", unlike the kinds below, so it is compared
  // whole.
  EXPECT_EQ(documentSchema(kitSceneKind()),
            object(R"({"type":"object","additionalProperties":true,"description":)"
                   R"("The scene document (kit version 1). See get_guide topics \"start\" and \"layers\"."})"));
  EXPECT_EQ(documentSchema(*kinds.find("chat"))["description"].toString(),
            "The chat look document (kit version 1, \"type\": \"chat\"). See get_guide topic \"chats\".");
  EXPECT_EQ(documentSchema(*kinds.find("lens"))["description"].toString(),
            "The lens document (kit version 1, \"type\": \"lens\"). See get_guide topic \"lenses\".");
  // Each kind's description must quote the type its documents carry, taken from kind.id, so a kind
  // added to the test set is checked without a new line here. The three keys are type,
  // additionalProperties and description.
  for (const KitKind& kind : kinds) {
    const QJsonObject schema = documentSchema(kind);
    EXPECT_EQ(schema.size(), 3) << kind.id.toStdString();
    EXPECT_TRUE(schema["description"].toString().contains("\"type\": \"" + kind.id + "\"")) << kind.id.toStdString();
  }
}

TEST(ToolServerCatalogue, BilingualTextSchemaAppendsTheRule) {
  // The rule is joined on after one space, so the text passed in has to end with its own full
  // stop.
  const QJsonObject schema = bilingualTextSchema("Name of the package, at most 60 characters in each language.");
  EXPECT_EQ(schema["description"].toString(),
            QString::fromUtf8("Name of the package, at most 60 characters in each language. Always both Turkish "
                              "and English: {\"tr\": \"…\", \"en\": \"…\"}."));
  EXPECT_FALSE(schema.contains("additionalProperties"));
  // Even with nothing to describe, properties and required are written out as empty values and are
  // not left out.
  EXPECT_EQ(objectSchema({}, {}), object(R"({"type":"object","properties":{},"required":[],)"
                                         R"("additionalProperties":false})"));
}

// A topic that is missing or not a string falls back to "start", as 7 does. A string has to match
// exactly, so "Start" and the empty string are refused.
TEST(ToolServerGuide, TopicsAreComparedExactlyAndStartIsTheDefault) {
  struct Case {
    const char* arguments;
    std::optional<const char*> topic;  // nothing: refused with the topic list
  };
  const Case cases[] = {
      {"{}", "start"}, {R"({"topic":7})", "start"}, {R"({"topic":"3d"})", "3d"},
      {R"({"topic":"package"})", "package"}, {R"({"topic":"Start"})", std::nullopt},
      {R"({"topic":""})", std::nullopt},
  };
  // Written out by hand and not taken from KitDocs, so a changed name, order or count of topics
  // shows up here.
  const QString topics = QString::fromUtf8(
      "Unknown topic. Topics: start, layers, design, data, moments, shaders, transitions, looks, lenses, "
      "backgrounds, pages, interactions, 3d, chats, alerts, package");
  for (const Case& c : cases) {
    Harness harness;
    const auto reply = harness.ask(QByteArray(R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"get_guide",)"
                                              R"("arguments":)") + c.arguments + "}}");
    ASSERT_TRUE(reply) << c.arguments;
    const QJsonObject result = (*reply)["result"].toObject();
    // Checked first because toBool() would read a missing isError as false, and a reply without it
    // would pass as a success.
    ASSERT_TRUE(result["isError"].isBool()) << c.arguments;
    EXPECT_EQ(result["content"].toArray().size(), 1);
    // A refused topic is still a normal result with isError set, and not a JSON-RPC error, so the
    // topic list arrives as text content.
    EXPECT_EQ(result["isError"].toBool(), !c.topic) << c.arguments;
    EXPECT_EQ(firstText(*reply), c.topic ? KitDocs::text(*c.topic).value() : topics) << c.arguments;
  }
}

