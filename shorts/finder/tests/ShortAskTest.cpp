// The agent runner and the single-pass search against the stand-in agent.

#include "shorts/finder/ShortAI.h"

#include "agent/core/AgentParser.h"

#include "agent/testing/fake-agent/FakeAgentFixture.h"
#include "support/Defaults.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>

#include <signal.h>

#include <gtest/gtest.h>

namespace pellavo::shorts {
namespace {

using test::linkFakeAgent;
using test::readRecord;
using test::writeAgentScript;

// Runs ShortAI::ask and ShortAI::findShorts against a fake agent process that plays a script and
// writes down how it was called. A test writes the script first, makes the call, then checks both
// the returned variant and the record with the agent's arguments, input, folder and signals. The
// fixture owns the temporary folder that holds script, record, linked agent and settings, and
// passes the two paths on through environment variables. The answers are compared as bytes with
// this compact JSON, so spacing counts wherever it is used.
const QByteArray kAnswer = R"({"clips":[]})";

// Fixture with a folder and settings of its own for each test, so neither a record nor a
// remembered model carries over from one test to the next.
class ShortAskTest : public ::testing::Test {
 protected:
  // The variables must be set before an agent is started, because the child process gets its
  // script and record paths from the environment. A folder that could not be made fails here, and
  // the test body is then not run.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    qputenv("FAKE_AGENT_SCRIPT", QFile::encodeName(script()));
    qputenv("FAKE_AGENT_RECORD", QFile::encodeName(record()));
  }
  // Runs even when an ASSERT has left the test body early. That is why the legacy switch is
  // cleared here although a single test sets it: left in place, it would change later tests of the
  // same process.
  void TearDown() override {
    qunsetenv("FAKE_AGENT_SCRIPT");
    qunsetenv("FAKE_AGENT_RECORD");
    qunsetenv("PELLAVO_SHORTS_LEGACY");
  }
  QString script() const { return dir.filePath(QStringLiteral("script.jsonl")); }
  QString record() const { return dir.filePath(QStringLiteral("record.jsonl")); }

  // The common starting point of the calls: tests take this request and change the fields they are
  // about. The agent is linked into bin under the engine's name, and the search path is that same
  // folder. The request keeps a pointer to the fixture's settings, so it must not outlive the
  // test.
  ShortAI::Ask request(ShortEngine engine) {
    ShortAI::Ask r;
    r.engine = engine;
    r.agentPath = linkFakeAgent(dir.filePath(QStringLiteral("bin")), toString(engine));
    r.searchPath = dir.filePath(QStringLiteral("bin"));
    r.systemPrompt = QStringLiteral("sistem");
    r.task = QStringLiteral("görev metni");
    r.schema = ShortAI::designSchema();
    r.effort = QStringLiteral("low");
    r.workFolder = dir.filePath(QStringLiteral("work"));
    r.seenModels = &settings;
    return r;
  }
  // Picks the first record line that has arguments, since the record also holds other lines, such
  // as signals. Without such a line the result is an empty object, and the lookups on it give
  // empty values.
  QJsonObject start() const {
    for (const QJsonObject& line : readRecord(record()))
      if (line.contains(QStringLiteral("args"))) return line;
    return {};
  }
  static QStringList args(const QJsonObject& start) {
    QStringList out;
    for (const QJsonValue& v : start.value(QStringLiteral("args")).toArray()) out << v.toString();
    return out;
  }
  // Gives the argument right behind the first occurrence of the flag. An absent flag and a flag at
  // the very end both give an empty string, so for ["-m", "gpt-x"] the flag -m gives gpt-x and -C
  // gives nothing.
  static QString after(const QStringList& args, const char* flag) {
    const qsizetype at = args.indexOf(QLatin1String(flag));
    return at >= 0 && at + 1 < args.size() ? args[at + 1] : QString();
  }

  // Must stay declared before the settings, whose initialiser asks it for a path. Members are also
  // destroyed in reverse order, so the folder is removed after the settings object is gone.
  QTemporaryDir dir;
  Defaults settings{dir.filePath(QStringLiteral("defaults.json")), {}};
};

// Wraps a result message into one script step that prints it. The extra entries go in last and
// replace equal keys, so passing is_error as true turns the default success into an error.
QJsonObject result(const QJsonObject& extra) {
  QJsonObject o{{QStringLiteral("type"), QStringLiteral("result")}, {QStringLiteral("is_error"), false}};
  for (auto it = extra.begin(); it != extra.end(); ++it) o.insert(it.key(), it.value());
  return QJsonObject{{QStringLiteral("out"), o}};
}

// With both fields present the structured output is the answer and the result text is passed over.
// The result names two models, which shows below which of them is remembered.
TEST_F(ShortAskTest, ClaudeAnswersFromStructuredOutputWithoutAToolServer) {
  const QJsonObject structured{{QStringLiteral("clips"), QJsonArray{}}};
  // An output step can hold a ready string, as here, or an object, as result() builds it. Either
  // way the agent prints one line.
  writeAgentScript(script(), {{{QStringLiteral("out"), QStringLiteral("{\"type\":\"system\"}")}},
                              result({{QStringLiteral("structured_output"), structured},
                                      {QStringLiteral("result"), QStringLiteral("ignored")},
                                      {QStringLiteral("modelUsage"),
                                       QJsonObject{{QStringLiteral("claude-a"), QJsonObject{{QStringLiteral("outputTokens"), 5}}},
                                                   {QStringLiteral("claude-b"), QJsonObject{{QStringLiteral("outputTokens"), 50}}}}}})});
  ShortAI::Ask r = request(ShortEngine::claude);
  r.model = QStringLiteral("opus");
  QList<QByteArray> seen;
  // The handler sees the raw lines, the system line as well as the result, hence two of them
  // below.
  r.onLine = [&](const QByteArray& line) { seen << line; };
  const auto answer = ShortAI::ask(r);
  ASSERT_TRUE(std::holds_alternative<QByteArray>(answer));
  EXPECT_EQ(std::get<QByteArray>(answer), kAnswer);
  EXPECT_EQ(seen.size(), 2);
  const QJsonObject s = start();
  const QStringList a = args(s);
  EXPECT_EQ(a.first(), QStringLiteral("-p"));
  // An empty server list alone would still let the agent load servers from its own configuration.
  // The strict flag restricts it to this list, so the two belong together.
  EXPECT_EQ(after(a, "--mcp-config"), QStringLiteral("{\"mcpServers\":{}}"));
  EXPECT_TRUE(a.contains(QStringLiteral("--strict-mcp-config")));
  EXPECT_EQ(after(a, "--json-schema"), ShortAI::designSchema());
  EXPECT_EQ(after(a, "--append-system-prompt"), QStringLiteral("sistem"));
  EXPECT_EQ(after(a, "--model"), QStringLiteral("opus"));
  EXPECT_EQ(after(a, "--effort"), QStringLiteral("low"));
  // Without pictures the task goes in as plain text, so no input format is named and the recorded
  // input is the task itself.
  EXPECT_FALSE(a.contains(QStringLiteral("--input-format")));
  EXPECT_EQ(s.value(QStringLiteral("stdin")).toString(), QStringLiteral("görev metni"));
  EXPECT_EQ(s.value(QStringLiteral("cwd")).toString(), dir.filePath(QStringLiteral("work")));
  // The child's PATH is exactly the search path of the request, not an addition to the PATH of the
  // test process.
  EXPECT_EQ(s.value(QStringLiteral("env")).toObject().value(QStringLiteral("PATH")).toString(), dir.filePath(QStringLiteral("bin")));
  // The remembered model comes from the usage in the result, not from the requested name: claude-b
  // with 50 output tokens wins over claude-a with 5, although opus was asked for.
  EXPECT_EQ(settings.string(QStringLiteral("ai.seenModel.claude")), QStringLiteral("claude-b"));
}

TEST_F(ShortAskTest, AHugeLineIsTakenUpToTheLimitAndPastItDroppedWholeWithTheAnswerStillRead) {
  // The first case sits exactly on the limit, which still counts as within it; the second is far
  // past it.
  const struct {
    qsizetype length;
    bool taken;
  } cases[] = {{AgentParser::kLineLimit, true}, {100 * 1000 * 1000, false}};
  for (const auto& c : cases) {
    // The letter x is one byte in UTF-8, so the length in characters is also the length of the
    // line in bytes that the handler reports.
    writeAgentScript(script(), {{{QStringLiteral("out"), QString(c.length, QLatin1Char('x'))}},
                                result({{QStringLiteral("structured_output"), QJsonObject{{QStringLiteral("clips"), QJsonArray{}}}}})});
    ShortAI::Ask r = request(ShortEngine::claude);
    std::vector<qsizetype> seen;
    r.onLine = [&](const QByteArray& line) { seen.push_back(line.size()); };
    const auto answer = ShortAI::ask(r);
    ASSERT_TRUE(std::holds_alternative<QByteArray>(answer)) << c.length;
    EXPECT_EQ(std::get<QByteArray>(answer), kAnswer) << c.length;
    // Nothing of a line past the limit reaches the handler, not even its tail.
    ASSERT_EQ(seen.size(), c.taken ? 2u : 1u) << c.length;
    // The long line was printed first, so it is at the front when it was taken. The last line seen
    // is the short result in both cases.
    if (c.taken) EXPECT_EQ(seen.front(), c.length);
    EXPECT_LT(seen.back(), 1000) << c.length;
  }
}

// Here the result has no structured output, so the JSON object has to be found in the prose and
// the code fence around it.
TEST_F(ShortAskTest, ClaudeAnswersFromTheObjectInAFencedResult) {
  writeAgentScript(script(), {result({{QStringLiteral("result"),
                                       QStringLiteral("İşte yanıt:\n```json\n{\"clips\": []}\n```\n")}})});
  const auto answer = ShortAI::ask(request(ShortEngine::claude));
  ASSERT_TRUE(std::holds_alternative<QByteArray>(answer));
  // Compared after decoding, because the object in the text has a space behind the colon and need
  // not match the compact answer byte for byte.
  EXPECT_EQ(ShortAI::decodeDesign(std::get<QByteArray>(answer)), ShortAI::DesignAnswer{});

  // Text without an object in it is a failure, not an empty list of clips.
  writeAgentScript(script(), {result({{QStringLiteral("result"), QStringLiteral("yanıt yok")}})});
  EXPECT_TRUE(std::holds_alternative<ShortAI::Failure>(ShortAI::ask(request(ShortEngine::claude))));
}

// Pictures change the form of the input: the task, labels and image data travel together as the
// content of one JSON message.
TEST_F(ShortAskTest, ClaudeGetsTheLabelledPicturesOnItsInput) {
  writeAgentScript(script(), {result({{QStringLiteral("structured_output"), QJsonObject{{QStringLiteral("clips"), QJsonArray{}}}}})});
  QStringList images;
  for (const char* name : {"aday-1.jpg", "aday-2.jpg"}) {
    QFile f(dir.filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Each file holds its own name, so the decoded data below shows which picture was sent. The
    // bytes need not be a real JPEG, since the test checks only that they are passed on.
    f.write(QByteArray("jpeg ") + name);
    images << f.fileName();
  }
  ShortAI::Ask r = request(ShortEngine::claude);
  r.images = images;
  r.labels = {QStringLiteral("Frames of candidate 1:"), QStringLiteral("Frames of candidate 2:")};
  ASSERT_TRUE(std::holds_alternative<QByteArray>(ShortAI::ask(r)));
  const QJsonObject s = start();
  EXPECT_EQ(after(args(s), "--input-format"), QStringLiteral("stream-json"));
  // The whole input has to parse as a single JSON document. Anything but white space behind the
  // message would make parsing fail and leave the content empty.
  const QJsonObject message = QJsonDocument::fromJson(s.value(QStringLiteral("stdin")).toString().toUtf8()).object();
  const QJsonArray content = message.value(QStringLiteral("message")).toObject().value(QStringLiteral("content")).toArray();
  // One text for the task and then a label and an image for each of the two pictures: 1 + 2 × 2 =
  // 5. Each label stands directly before its picture, which ties the two together.
  ASSERT_EQ(content.size(), 5);
  EXPECT_EQ(content[0].toObject().value(QStringLiteral("text")).toString(), QStringLiteral("görev metni"));
  EXPECT_EQ(content[1].toObject().value(QStringLiteral("text")).toString(), QStringLiteral("Frames of candidate 1:"));
  EXPECT_EQ(QByteArray::fromBase64(content[2].toObject().value(QStringLiteral("source")).toObject()
                                       .value(QStringLiteral("data")).toString().toLatin1()),
            QByteArray("jpeg aday-1.jpg"));
  EXPECT_EQ(content[3].toObject().value(QStringLiteral("text")).toString(), QStringLiteral("Frames of candidate 2:"));
  EXPECT_EQ(content[4].toObject().value(QStringLiteral("type")).toString(), QStringLiteral("image"));
}

// For this engine the answer is read from a file whose path is handed over as an argument. The
// line printed on the output is progress and holds no answer.
TEST_F(ShortAskTest, CodexAnswersFromTheLastMessageFile) {
  writeAgentScript(script(), {{{QStringLiteral("out"), QStringLiteral("{\"type\":\"turn.started\"}")}},
                              {{QStringLiteral("lastMessage"), QString::fromUtf8(kAnswer)}}});
  ShortAI::Ask r = request(ShortEngine::codex);
  r.model = QStringLiteral("gpt-x");
  // This file is never created. Codex gets the path of a picture as an argument, where Claude gets
  // the contents.
  r.images = {dir.filePath(QStringLiteral("aday-1.jpg"))};
  r.labels = {QStringLiteral("Frames of candidate 1:")};
  const auto answer = ShortAI::ask(r);
  ASSERT_TRUE(std::holds_alternative<QByteArray>(answer));
  EXPECT_EQ(std::get<QByteArray>(answer), kAnswer);
  const QJsonObject s = start();
  const QStringList a = args(s);
  EXPECT_EQ(a.first(), QStringLiteral("exec"));
  EXPECT_EQ(after(a, "--image"), dir.filePath(QStringLiteral("aday-1.jpg")));
  EXPECT_EQ(after(a, "-m"), QStringLiteral("gpt-x"));
  EXPECT_EQ(after(a, "-C"), dir.filePath(QStringLiteral("work")));
  EXPECT_FALSE(a.join(QLatin1Char(' ')).contains(QStringLiteral("mcp_servers")));
  // Pictures passed as arguments cannot be placed between texts, so the labels come before the
  // task, with an empty line between them.
  EXPECT_TRUE(s.value(QStringLiteral("stdin")).toString().startsWith(QStringLiteral("Frames of candidate 1:\n\ngörev")));
  // The printed line names no model here, and the requested one is what gets remembered.
  EXPECT_EQ(settings.string(QStringLiteral("ai.seenModel.codex")), QStringLiteral("gpt-x"));
  // The schema file and the answer file are the call's own and gone afterwards.
  EXPECT_FALSE(QFile::exists(after(a, "--output-schema")));
  EXPECT_FALSE(QFile::exists(after(a, "--output-last-message")));
}

TEST_F(ShortAskTest, WithoutAWorkFolderTheCallRunsInATemporaryOneThatGoes) {
  writeAgentScript(script(), {{{QStringLiteral("lastMessage"), QString::fromUtf8(kAnswer)}}});
  ShortAI::Ask r = request(ShortEngine::codex);
  // An unset folder asks the call to make its own.
  r.workFolder.reset();
  ASSERT_TRUE(std::holds_alternative<QByteArray>(ShortAI::ask(r)));
  // The name of that folder is chosen inside the call, so the record is the only place to learn it
  // from. It has to match the folder given with -C, and it must be gone once the call has
  // returned.
  const QString folder = start().value(QStringLiteral("cwd")).toString();
  EXPECT_TRUE(folder.contains(QStringLiteral("pellavo-ai-kisa-"))) << folder.toStdString();
  EXPECT_EQ(after(args(start()), "-C"), folder);
  EXPECT_FALSE(QFileInfo::exists(folder));
}

// Walks through the ways a call can fail. std::get throws when the variant holds an answer
// instead, so an unexpected success also fails the test.
TEST_F(ShortAskTest, SignedOutFailedAndDeviceAreFailures) {
  // The sign-in message on the error output is recognised by its text and becomes a kind of
  // failure of its own, without the message.
  writeAgentScript(script(), {{{QStringLiteral("err"), QStringLiteral("Error: Not logged in · Please run /login")}},
                              {{QStringLiteral("exit"), 1}}});
  EXPECT_EQ(std::get<ShortAI::Failure>(ShortAI::ask(request(ShortEngine::claude))), ShortAI::Failure{ShortAI::NotConnected{}});

  // Other text on the error output is kept as the reason, word for word.
  writeAgentScript(script(), {{{QStringLiteral("err"), QStringLiteral("model overloaded")}}, {{QStringLiteral("exit"), 3}}});
  const auto failed = ShortAI::ask(request(ShortEngine::codex));
  ASSERT_TRUE(std::holds_alternative<ShortAI::Failure>(failed));
  EXPECT_EQ(std::get<ShortAI::Failure>(failed), ShortAI::Failure{ShortAI::Failed{QStringLiteral("model overloaded")}});

  // The same split applies to an error reported inside the result, where the script sets no exit
  // code: a sign-in text gives NotConnected, while another text is kept as the reason.
  writeAgentScript(script(), {result({{QStringLiteral("is_error"), true}, {QStringLiteral("result"), QStringLiteral("Invalid API key · Please run /login")}})});
  EXPECT_EQ(std::get<ShortAI::Failure>(ShortAI::ask(request(ShortEngine::claude))), ShortAI::Failure{ShortAI::NotConnected{}});
  writeAgentScript(script(), {result({{QStringLiteral("is_error"), true}, {QStringLiteral("result"), QStringLiteral("Prompt is too long")}})});
  EXPECT_EQ(std::get<ShortAI::Failure>(ShortAI::ask(request(ShortEngine::claude))),
            ShortAI::Failure{ShortAI::Failed{QStringLiteral("Prompt is too long")}});

  // The calls above left a record behind. It has to go first, or its absence at the end could not
  // show that the device engine starts no process.
  QFile::remove(record());
  ShortAI::Ask device = request(ShortEngine::device);
  const auto refused = ShortAI::ask(device);
  ASSERT_TRUE(std::holds_alternative<ShortAI::Failure>(refused));
  EXPECT_TRUE(std::holds_alternative<ShortAI::Failed>(std::get<ShortAI::Failure>(refused)));
  EXPECT_FALSE(QFile::exists(record()));  // nothing was started
}

// Covers both ways of stopping a hanging agent, first one that obeys SIGTERM and then one that
// ignores it.
TEST_F(ShortAskTest, AnAgentPastTheLimitIsStoppedAndReported) {
  writeAgentScript(script(), {{{QStringLiteral("hang"), true}}});
  ShortAI::Ask r = request(ShortEngine::claude);
  r.limit = 0.3;
  const auto late = ShortAI::ask(r);
  // The reason is the finder's own text, since the agent printed nothing that could be reported.
  EXPECT_EQ(std::get<ShortAI::Failure>(late), ShortAI::Failure{ShortAI::Failed{QStringLiteral("Yapay zeka zamanında yanıt vermedi.")}});
  EXPECT_EQ(test::recordedSignals(record()), QList<int>{SIGTERM});

  // One that ignores the request is killed after the grace period.
  QFile::remove(record());
  writeAgentScript(script(), {{{QStringLiteral("ignore"), QJsonArray{QStringLiteral("TERM")}}}, {{QStringLiteral("hang"), true}}});
  EXPECT_TRUE(std::holds_alternative<ShortAI::Failure>(ShortAI::ask(r)));
  // SIGKILL cannot be caught, so a process ended by it leaves no trace of that signal: the record
  // shows the one SIGTERM and no end line.
  EXPECT_EQ(test::recordedSignals(record()), QList<int>{SIGTERM});
  for (const QJsonObject& line : readRecord(record())) EXPECT_FALSE(line.contains(QStringLiteral("end")));
}

TEST_F(ShortAskTest, AnAgentThatCannotStartIsAFailureWithTheReason) {
  ShortAI::Ask r = request(ShortEngine::claude);
  // Replaces the linked agent by a path where no file exists.
  r.agentPath = dir.filePath(QStringLiteral("bin/yok"));
  const auto failed = ShortAI::ask(r);
  ASSERT_TRUE(std::holds_alternative<ShortAI::Failure>(failed));
  // The pointer leads into the variant held by failed, so it is good only while that lives. It is
  // null for another kind of failure and is checked before it is used. The wording of the reason
  // is left open.
  const auto* reason = std::get_if<ShortAI::Failed>(&std::get<ShortAI::Failure>(failed));
  ASSERT_TRUE(reason);
  EXPECT_FALSE(reason->message.isEmpty());
}

// Follows one design from the agent's answer to the finished picks, then goes through the ways in
// which nothing is left to pick.
TEST_F(ShortAskTest, TheSinglePassTurnsDesignedClipsIntoPicksAndReportsItsSteps) {
  // Two clips by sentence number, counted from 1: the first takes sentences 2 to 4, the second
  // takes sentence 1 alone and has the higher marks.
  const QByteArray design = R"({"clips":[{"parts":[{"start":2,"end":4}],"story":"s","title":"Başlık","hook_text":"Kanca",
      "reason":"Neden","tag":"tip","hook":4,"standalone":4,"payoff":4,"value":4},
      {"parts":[{"start":1,"end":1}],"story":"s","title":"Kısa","hook_text":"K","reason":"N","tag":"tip","hook":5,
      "standalone":5,"payoff":5,"value":5}]})";
  writeAgentScript(script(), {result({{QStringLiteral("structured_output"), QJsonDocument::fromJson(design).object()}})});
  qputenv("PELLAVO_SHORTS_LEGACY", "1");  // the single pass alone, without the four passes before it
  ShortAI::Search s;
  // Six sentences of nine seconds, starting at 0, 10, 20 and so on. Sentences 2 to 4 run from 10
  // to 39, which is 29 s and fits the bounds of 20 and 60 set below.
  for (int i = 0; i < 6; ++i)
    s.sentences.push_back({i * 10.0, i * 10.0 + 9, QStringLiteral("cümle %1").arg(i), 2, false});
  s.input.duration = 60;
  s.minLength = 20;
  s.maxLength = 60;
  s.title = QStringLiteral("Yayın");
  s.language = QStringLiteral("tr");
  s.count = 2;
  s.query = QStringLiteral("kedi");
  s.engine = ShortEngine::claude;
  // Called for its side effect of linking the agent and for the path; nothing else of that request
  // is used.
  s.agentPath = request(ShortEngine::claude).agentPath;
  s.searchPath = dir.filePath(QStringLiteral("bin"));
  std::vector<ShortAI::Step> steps;
  s.progress = [&](const ShortAI::Step& step) { steps.push_back(step); };
  const auto found = ShortAI::findShorts(s);
  ASSERT_TRUE(std::holds_alternative<ShortAI::Found>(found));
  const auto& picks = std::get<ShortAI::Found>(found).picks;
  ASSERT_EQ(picks.size(), 1u);  // the second is one 9 s sentence
  // The agent counts sentences from 1 and a pick counts them from 0, so 2 to 4 turns into 1 to 3.
  EXPECT_EQ(picks[0].start, 1);
  EXPECT_EQ(picks[0].end, 3);
  EXPECT_EQ(picks[0].title, QStringLiteral("Başlık"));
  EXPECT_EQ(picks[0].score, ShortAI::score(4, 4, 4, 4, 0));
  // The whole list is compared, so the order and number of the reports are fixed too: the reading
  // at 0 of 1, then at 1 of 1, then the final cut.
  EXPECT_EQ(steps, (std::vector<ShortAI::Step>{{ShortAI::Step::Reading{0, 1}}, {ShortAI::Step::Reading{1, 1}},
                                                {ShortAI::Step::FinalCut{1}}}));
  const QJsonObject started = start();
  // The search sets its own effort. The low effort of request() plays no part, as only the path
  // was taken from it.
  EXPECT_EQ(after(args(started), "--effort"), QStringLiteral("medium"));
  EXPECT_EQ(after(args(started), "--append-system-prompt"), ShortAI::designPrompt());
  const QString task = started.value(QStringLiteral("stdin")).toString();
  EXPECT_TRUE(task.startsWith(QStringLiteral("Task: design the shorts for this video (details at the end).\n\n<video>\n")));
  // Sentences are numbered from 1 in the prompt, so the answer's numbers refer to these lines. The
  // first sentence runs from 0 to 9 s.
  EXPECT_TRUE(task.contains(QStringLiteral("<transcript>\n1 [00:00.0–00:09.0] cümle 0\n")));
  // The wanted count of 2 is put to the agent as a range of 2 to 4, and the length bounds appear
  // as whole seconds.
  EXPECT_TRUE(task.contains(QStringLiteral("\n<task>\nDesign 2–4 shorts (fewer if the video does not have them), each "
                                           "20–60 seconds in total, best first. Your focus: stories")));
  EXPECT_TRUE(task.endsWith(QStringLiteral("The creator is looking for: kedi. Prefer shorts about that; if nothing "
                                           "fits, design the best ones anyway. \n</task>\n")));
  EXPECT_FALSE(task.contains(QStringLiteral("<video_map>")));

  writeAgentScript(script(), {result({{QStringLiteral("structured_output"), QJsonObject{{QStringLiteral("clips"), QJsonArray{}}}}})});
  EXPECT_EQ(std::get<ShortAI::Failure>(ShortAI::findShorts(s)),
            ShortAI::Failure{ShortAI::Failed{QStringLiteral("Uygun bir aralık önerilmedi.")}});
  QJsonObject tooShort = QJsonDocument::fromJson(design).object();
  QJsonArray clips = tooShort.value(QStringLiteral("clips")).toArray();
  // Leaves only the clip of nine seconds. The agent did propose something this time, so the
  // message speaks of the length instead of saying that nothing was proposed.
  clips.removeFirst();
  tooShort[QStringLiteral("clips")] = clips;
  writeAgentScript(script(), {result({{QStringLiteral("structured_output"), tooShort}})});
  EXPECT_EQ(std::get<ShortAI::Failure>(ShortAI::findShorts(s)),
            ShortAI::Failure{ShortAI::Failed{QStringLiteral("Önerilen aralıklar uzunluğa uymadı.")}});
  // The script still offers a clip, yet a search without sentences reports that there was no
  // speech.
  s.sentences.clear();
  EXPECT_EQ(std::get<ShortAI::Failure>(ShortAI::findShorts(s)),
            ShortAI::Failure{ShortAI::Failed{QStringLiteral("Konuşma bulunamadı.")}});
}

}  // namespace
}  // namespace pellavo::shorts
