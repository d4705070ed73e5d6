/*
 * Tests what AgentChat does with parsed agent events, without starting a process. The fixture
 * makes a Run, has the chat adopt it as the current one and feeds events to apply() together with
 * that Run; the tests then read the entries, the session and the callbacks. Streamed text shows up
 * after a delay, so those tests wait, while the other events can be checked as soon as apply()
 * returns.
 */
#include "agent/chat/AgentChat.h"
#include "support/Defaults.h"
#include "agent/core/AIModels.h"
#include "kits/library/KitLibrary.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace pellavo {
namespace {

using namespace AgentEvents;
using Entry = AgentChat::Entry;

// A chat whose current run is a bare one: events are applied as a run's
// reader would hand them over, without a process.
class ChatEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    chat_ = std::make_unique<AgentChat>(dir_.path(), choices_);
    run_ = std::make_shared<AgentChat::Run>();
    // The chat acts on events that come with its current run, so the fixture keeps the same Run
    // and passes it with each event.
    chat_->adoptRunForTesting(run_);
  }
  void apply(std::initializer_list<AgentEvent> events) {
    for (const AgentEvent& e : events) chat_->apply(e, run_);
  }
  const std::vector<Entry>& entries() const { return chat_->entries(); }

  // Declared in order of use: the settings need the folder, the choices need the settings and the
  // chat needs the choices.
  QTemporaryDir dir_;
  Defaults settings_{dir_.filePath(QStringLiteral("defaults.json")), {}};
  AIChoiceStore choices_{settings_, AIChoiceStore::chatKeys()};
  std::unique_ptr<AgentChat> chat_;
  std::shared_ptr<AgentChat::Run> run_;
};

TEST_F(ChatEventsTest, DeltasAreCoalescedThenTheFullTextEndsTheEntry) {
  int changes = 0;
  QObject::connect(chat_.get(), &AgentChat::changed, [&] { ++changes; });
  // The line breaks at the front of the stream are dropped, so the three pieces join to "Hello
  // there" with the inner space kept.
  apply({Delta{QStringLiteral("\n\nHel")}, Delta{QStringLiteral("lo")}, Delta{QStringLiteral(" there")}});
  EXPECT_TRUE(entries().empty());  // nothing until the scheduled flush
  ASSERT_TRUE(test::waitUntil([&] { return !entries().empty(); }));
  ASSERT_EQ(entries().size(), 1u);
  EXPECT_EQ(entries()[0].text, QStringLiteral("Hello there"));
  EXPECT_TRUE(entries()[0].live);
  apply({Delta{QStringLiteral(" friend")}});
  ASSERT_TRUE(test::waitUntil([&] { return entries()[0].text.endsWith(QLatin1String("friend")); }));
  EXPECT_EQ(entries()[0].text, QStringLiteral("Hello there friend"));
  // The full text replaces what was streamed in the same entry instead of adding a second one, and
  // ends its live state.
  apply({Text{QStringLiteral("Hello there, friend.")}});
  ASSERT_EQ(entries().size(), 1u);
  EXPECT_EQ(entries()[0].text, QStringLiteral("Hello there, friend."));
  EXPECT_FALSE(entries()[0].live);
}

TEST_F(ChatEventsTest, TextWithoutStreaming) {
  // Text of blanks alone makes no entry, but the blanks around real text are kept as they came.
  apply({Text{QStringLiteral("   ")}, Text{QStringLiteral(" Done. ")}});
  ASSERT_EQ(entries().size(), 1u);
  EXPECT_EQ(entries()[0].text, QStringLiteral(" Done. "));
  EXPECT_FALSE(entries()[0].live);
}

TEST_F(ChatEventsTest, ATextThenAStepStandInTheirOrder) {
  // The step does not wait for the scheduled flush: the pending text is written out and closed
  // first, so it stands above the step. The second start with the id t1 adds nothing.
  apply({Delta{QStringLiteral("Let me look.")}, ToolStart{QStringLiteral("t1"), QStringLiteral("get_guide"), QStringLiteral("start")},
         ToolStart{QStringLiteral("t1"), QStringLiteral("get_guide"), QStringLiteral("start")}});
  ASSERT_EQ(entries().size(), 2u);
  EXPECT_EQ(entries()[0].kind, Entry::Kind::text);
  EXPECT_FALSE(entries()[0].live);
  EXPECT_EQ(entries()[1].kind, Entry::Kind::step);
  EXPECT_EQ(entries()[1].state, AgentChat::StepState::running);
  EXPECT_EQ(entries()[1].arg, QStringLiteral("start"));
  // The first end finds its step by id and fills in the result; its image name becomes a path in
  // the images folder. The second has an id no start gave, so its result gets an entry of its own,
  // with "?" as the tool.
  apply({ToolEnd{QStringLiteral("t1"), std::nullopt, true, QStringLiteral("guide"), {QStringLiteral("p.png")}},
         ToolEnd{QStringLiteral("unknown"), std::nullopt, false, QStringLiteral("bad"), {}}});
  ASSERT_EQ(entries().size(), 3u);
  EXPECT_EQ(entries()[1].state, AgentChat::StepState::done);
  EXPECT_EQ(entries()[1].text, QStringLiteral("guide"));
  EXPECT_EQ(entries()[1].images, QStringList{chat_->imagesFolder() + QStringLiteral("/p.png")});
  EXPECT_EQ(entries()[2].tool, QStringLiteral("?"));
  EXPECT_EQ(entries()[2].state, AgentChat::StepState::failed);
  EXPECT_EQ(entries()[2].arg, std::nullopt);
}

TEST_F(ChatEventsTest, AProblemIsShownAndTheEndsFailureThenAddsNone) {
  // A blank problem and an end without a failure leave the chat empty.
  apply({Problem{QStringLiteral("  ")}, Done{std::nullopt}});
  EXPECT_TRUE(entries().empty());
  // The problem is trimmed and shown, and the end's "Stopped" is held back because this run has
  // already reported an error.
  apply({Problem{QStringLiteral(" Tools failed \n")}, Done{QStringLiteral("Stopped")}});
  ASSERT_EQ(entries().size(), 1u);
  EXPECT_EQ(entries()[0].kind, Entry::Kind::error);
  EXPECT_EQ(entries()[0].text, QStringLiteral("Tools failed"));
  // Each problem the agent reports is shown; the turn goes on.
  apply({Problem{QStringLiteral("Another")}});
  ASSERT_EQ(entries().size(), 2u);
  EXPECT_EQ(entries()[1].text, QStringLiteral("Another"));
}

TEST_F(ChatEventsTest, DoneWithAFailureIsTheTurnsError) {
  // No problem came before, so the end's failure text is the one sign of what went wrong and must
  // be shown.
  apply({Done{QStringLiteral("Quota used up")}});
  ASSERT_EQ(entries().size(), 1u);
  EXPECT_EQ(entries()[0].text, QStringLiteral("Quota used up"));
}

TEST_F(ChatEventsTest, SessionIsTakenAtOnceAndStaleRunsChangeNothing) {
  apply({Session{QStringLiteral("s-1")}});
  EXPECT_EQ(chat_->session(), QStringLiteral("s-1"));
  // A second Run object is enough to make its events stale; they are counted, and neither the
  // session nor the entries change.
  const auto other = std::make_shared<AgentChat::Run>();
  chat_->apply(Session{QStringLiteral("s-2")}, other);
  chat_->apply(Text{QStringLiteral("late")}, other);
  EXPECT_EQ(chat_->session(), QStringLiteral("s-1"));
  EXPECT_TRUE(entries().empty());
  EXPECT_EQ(chat_->staleDeliveries(), 2);
}

TEST_F(ChatEventsTest, SavedDraftsReloadTheKitLibrary) {
  struct Row {
    const char* tool;
    bool ok;
    bool reloads;
  };
  // A reload needs both a tool that changes drafts and a successful end: save_scene reloads with
  // ok true and not with ok false, while validating, previewing and reading the guide never do.
  const Row rows[] = {{"save_scene", true, true},     {"save_scene", false, false}, {"validate_scene", true, false},
                      {"create_draft", true, true},   {"add_asset", true, true},    {"preview_scene", true, false},
                      {"get_guide", true, false}};
  KitLibrary library;
  chat_->draftsChanged = [&library] { library.reload(); };
  int n = 0;
  for (const Row& row : rows) {
    // A stamp no scan gives: any reload replaces it.
    library.stamp = QStringLiteral("before");
    // A new id for each row, since a repeated id would be taken as the same step.
    const QString id = QString::number(++n);
    apply({ToolStart{id, QString::fromLatin1(row.tool), std::nullopt},
           ToolEnd{id, std::nullopt, row.ok, QString(), {}}});
    EXPECT_EQ(library.stamp != QStringLiteral("before"), row.reloads) << row.tool << " " << row.ok;
  }
}

}  // namespace
}  // namespace pellavo
