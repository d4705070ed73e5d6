/*
 * Tests the chat's history file: how a Saved value is encoded and decoded, and what AgentChat does
 * with the file at start, on saving and on clearing. The first two tests use encode and decode
 * alone. The others write chat.json into a temporary folder before they construct the chat,
 * because the constructor is what loads it, and then look at the entries and at the files left on
 * disk.
 */
#include "agent/chat/AgentChat.h"
#include "agent/core/AIModels.h"
#include "support/Defaults.h"
#include "test/support/LogCapture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace pellavo {
namespace {

using Entry = AgentChat::Entry;

// Fields not set here keep the defaults of Entry, so a test changes just the ones it is about.
Entry entry(Entry::Kind kind, const QString& text) {
  Entry e;
  e.id = QUuid::createUuid();
  e.kind = kind;
  e.text = text;
  return e;
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  // ASSERT_TRUE leaves this helper alone; the calling test goes on, marked as failed.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// Fills the optional fields in some entries and leaves them out in others, so both forms go
// through the file and back.
TEST(ChatHistory, RoundTripKeepsEveryField) {
  AgentChat::Saved saved;
  saved.agent = AgentKind::codex;
  saved.session = QStringLiteral("th-1");
  Entry user = entry(Entry::Kind::user, QStringLiteral("make a scene"));
  // A picture without a length and a video with one, whose frame numbers 0 and 2 have a gap; the
  // list must come back as it was, not be rebuilt from a count.
  user.attachments = std::vector<AgentChat::Attachment>{
      {QUuid::createUuid(), QStringLiteral("a.png"), QStringLiteral("A.png"), false, {QStringLiteral("A-model.jpg")}, std::nullopt},
      {QUuid::createUuid(), QStringLiteral("b.mov"), QStringLiteral("B.mov"), true,
       {QStringLiteral("B-0.jpg"), QStringLiteral("B-2.jpg")}, 12.5}};
  Entry step = entry(Entry::Kind::step, QStringLiteral("Saved."));
  step.tool = QStringLiteral("save_scene");
  step.arg = QStringLiteral("Neon");
  step.state = AgentChat::StepState::done;
  step.images = {QStringLiteral("/x/images/1.png")};
  saved.entries = {user, step, entry(Entry::Kind::text, QStringLiteral("Done")), entry(Entry::Kind::error, QStringLiteral("Oops"))};

  const QByteArray bytes = AgentChat::encode(saved);
  EXPECT_FALSE(bytes.contains('\n'));  // compact
  const std::optional<AgentChat::Saved> back = AgentChat::decode(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->agent, saved.agent);
  EXPECT_EQ(back->session, saved.session);
  // Compares the entries as whole values, identifiers and attachments included.
  EXPECT_EQ(back->entries, saved.entries);
  // Optional members are left out, never null; identifiers are upper-case.
  const QJsonArray entries = QJsonDocument::fromJson(bytes).object().value(QStringLiteral("entries")).toArray();
  // Index 2 is the plain text entry, which has no tool, state or attachments to write.
  const QJsonObject text = entries[2].toObject();
  EXPECT_FALSE(text.contains(QStringLiteral("attachments")));
  EXPECT_FALSE(text.contains(QStringLiteral("tool")));
  EXPECT_FALSE(text.contains(QStringLiteral("state")));
  EXPECT_EQ(text.value(QStringLiteral("id")).toString(), text.value(QStringLiteral("id")).toString().toUpper());
  // The first attachment is the picture; having no length, it must lack the member altogether.
  EXPECT_FALSE(entries[0].toObject().value(QStringLiteral("attachments")).toArray()[0].toObject().contains(QStringLiteral("seconds")));
}

TEST(ChatHistory, ReadingTable) {
  const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
  // Builds a file with one entry: the fixed part holds id, kind and text, the given members
  // follow, and the closing brackets are added last. The members must therefore begin with a
  // comma.
  const auto one = [&](const QString& members) {
    return (QString::fromUtf8(R"({"entries":[{"id":"%1","kind":"text","text":"t")").arg(id) + members + QStringLiteral("}]}")).toUtf8();
  };
  struct Row {
    const char* name;
    QByteArray file;
    bool readable;
  };
  // An entry must have images and live, and the file must have entries; the optional members may
  // be absent or null. One unknown value for a state, kind or agent makes the whole file
  // unreadable, not just the entry that holds it.
  const Row rows[] = {
      {"minimal", one(QString::fromUtf8(R"(,"images":[],"live":false)")), true},
      {"nullOptionals", one(QString::fromUtf8(R"(,"images":[],"live":false,"tool":null,"arg":null,"state":null,"attachments":null)")), true},
      {"withoutImages", one(QString::fromUtf8(R"(,"live":false)")), false},
      {"withoutLive", one(QString::fromUtf8(R"(,"images":[])")), false},
      {"unknownState", one(QString::fromUtf8(R"(,"images":[],"live":false,"state":"paused")")), false},
      {"unknownAgent", R"({"agent":"gemini","entries":[]})", false},
      {"nullAgent", R"({"agent":null,"session":null,"entries":[]})", true},
      {"noEntries", R"({"agent":"claude"})", false},
      {"unknownKind", R"({"entries":[{"id":"A","kind":"note","text":"","images":[],"live":false}]})", false},
      {"notJson", "{", false},
  };
  for (const Row& row : rows) EXPECT_EQ(AgentChat::decode(row.file).has_value(), row.readable) << row.name;
}

TEST(ChatHistory, SavesTheLast400AndLoadsThemStopped) {
  QTemporaryDir dir;
  AgentChat::Saved saved;
  // The texts are the numbers 0 to 449, so the text of an entry tells its place. With the last 400
  // kept, the first left is 450 - 400 = 50.
  for (int i = 0; i < 450; ++i) saved.entries.push_back(entry(Entry::Kind::text, QString::number(i)));
  // The last entry is written as a step still running and live, as a turn cut off midway would
  // leave it. No process belongs to it after loading, so it must come back stopped.
  Entry& last = saved.entries.back();
  last.kind = Entry::Kind::step;
  last.state = AgentChat::StepState::running;
  last.live = true;
  writeFile(dir.filePath(QStringLiteral("chat.json")), AgentChat::encode(saved));
  Defaults settings(dir.filePath(QStringLiteral("defaults.json")), {});
  const AIChoiceStore choices(settings, AIChoiceStore::chatKeys());
  AgentChat chat(dir.path(), choices);
  ASSERT_EQ(chat.entries().size(), 400u);
  EXPECT_EQ(chat.entries().front().text, QStringLiteral("50"));
  EXPECT_EQ(chat.entries().back().state, AgentChat::StepState::stopped);
  EXPECT_FALSE(chat.entries().back().live);
  EXPECT_EQ(chat.agent(), std::nullopt);
  EXPECT_EQ(chat.session(), std::nullopt);
}

TEST(ChatHistory, AnUnreadableFileIsMovedAsideNotReplaced) {
  QTemporaryDir dir;
  // Valid JSON that decode refuses for its unknown agent, so the test also shows that well-formed
  // files from elsewhere are not lost.
  const QByteArray broken = R"({"agent":"gemini","session":"s","entries":[]})";
  writeFile(dir.filePath(QStringLiteral("chat.json")), broken);
  // The capture starts before the chat is built, since the message is logged while the constructor
  // loads the file.
  test::LogCapture log;
  Defaults settings(dir.filePath(QStringLiteral("defaults.json")), {});
  const AIChoiceStore choices(settings, AIChoiceStore::chatKeys());
  AgentChat chat(dir.path(), choices);
  EXPECT_TRUE(chat.entries().empty());
  // The end of the new name varies, so the file is found by its fixed beginning.
  const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("chat.json.broken-*")});
  ASSERT_EQ(aside.size(), 1);
  QFile kept(dir.filePath(aside.first()));
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  // The bytes must be the same as before: the file is renamed, not written anew.
  EXPECT_EQ(kept.readAll(), broken);
  EXPECT_TRUE(log.contains(QStringLiteral("[ai] sohbet geçmişi okunamadı")));
  // The next save writes a fresh file beside the one kept aside.
  chat.persist();
  // If the file cannot be opened, the lambda gives empty bytes, which do not decode, so a missing
  // file fails the check as well.
  EXPECT_TRUE(AgentChat::decode([&] {
                QFile f(chat.historyFile());
                return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
              }())
                  .has_value());
}

TEST(ChatHistory, ClearEmptiesTheChatAndItsFolders) {
  QTemporaryDir dir;
  AgentChat::Saved saved;
  saved.agent = AgentKind::claude;
  saved.session = QStringLiteral("s");
  saved.entries = {entry(Entry::Kind::text, QStringLiteral("hi"))};
  // The history and a file in each of three folders are in place before the chat loads, so clear()
  // has something to remove and something to leave.
  writeFile(dir.filePath(QStringLiteral("chat.json")), AgentChat::encode(saved));
  writeFile(dir.filePath(QStringLiteral("images/1.png")), "x");
  writeFile(dir.filePath(QStringLiteral("attachments/A.png")), "x");
  writeFile(dir.filePath(QStringLiteral("work/keep")), "x");
  Defaults settings(dir.filePath(QStringLiteral("defaults.json")), {});
  const AIChoiceStore choices(settings, AIChoiceStore::chatKeys());
  AgentChat chat(dir.path(), choices);
  ASSERT_EQ(chat.entries().size(), 1u);
  chat.clear();
  EXPECT_TRUE(chat.entries().empty());
  EXPECT_EQ(chat.session(), std::nullopt);
  EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("images"))));
  EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("attachments"))));
  // The agent's work folder is not part of the conversation and must survive a clear.
  EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("work/keep"))));
  QFile f(chat.historyFile());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The file is written again at once, without agent and session, so a restart does not bring the
  // old conversation back.
  EXPECT_EQ(f.readAll(), QByteArray(R"({"entries":[]})"));
}

}  // namespace
}  // namespace pellavo
