/*
 * Checks how model lists, labels and saved choices come out of JSON text and settings, without a
 * real agent. The catalogue test feeds the parser hand-written files; the label and store tests
 * each keep a Defaults file in a temporary folder of their own, so they share no settings. Within
 * those two the steps build on each other: what was written earlier decides the later
 * expectations, so their order matters.
 */
#include "agent/core/AIModels.h"
#include "support/Defaults.h"
#include "support/Localized.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace pellavo {
namespace {

// Wraps a comma-separated run of JSON objects into the catalogue file's outer object.
QByteArray cache(const char* models) { return QByteArray(R"({"models": [)") + models + "]}"; }

QStringList ids(const std::vector<AIModels::Model>& list) {
  QStringList out;
  for (const auto& m : list) out << m.id;
  return out;
}

TEST(CodexCatalogue, VisibilityPriorityAndEfforts) {
  struct Row {
    const char* name;
    QByteArray file;
    QStringList ids;
  };
  // Only visibility "list" is shown: "b", which has none, is dropped like the hidden "a". Lower
  // priorities come first and ties keep the file's order, which gives first1, second1, p50. Models
  // without a priority follow, and 1.5, 1e34 and -1e34 count as none because they are not 64-bit
  // integers: "fraction" lands after "late", and "low" stays behind "huge" in spite of its minus
  // sign. Files of the wrong shape give an empty list.
  const Row rows[] = {
      {"hiddenOnly", cache(R"({"slug": "a", "visibility": "hide"}, {"slug": "b"})"), {}},
      {"tiesKeepFileOrder",
       cache(R"({"slug": "late", "visibility": "list"}, {"slug": "p50", "visibility": "list", "priority": 50},
               {"slug": "first1", "visibility": "list", "priority": 1}, {"slug": "second1", "visibility": "list", "priority": 1},
               {"slug": "fraction", "visibility": "list", "priority": 1.5})"),
       {QStringLiteral("first1"), QStringLiteral("second1"), QStringLiteral("p50"), QStringLiteral("late"), QStringLiteral("fraction")}},
      {"priorityPastInt64IsUnset",
       cache(R"({"slug": "huge", "visibility": "list", "priority": 1e34}, {"slug": "low", "visibility": "list", "priority": -1e34},
               {"slug": "p5", "visibility": "list", "priority": 5})"),
       {QStringLiteral("p5"), QStringLiteral("huge"), QStringLiteral("low")}},
      {"noSlugSkipped", cache(R"({"visibility": "list"}, {"slug": 7, "visibility": "list"}, {"slug": "ok", "visibility": "list"})"),
       {QStringLiteral("ok")}},
      {"notAnObject", "[1, 2]", {}},
      {"modelsNotArray", R"({"models": {}})", {}},
  };
  for (const Row& row : rows) EXPECT_EQ(ids(AIModels::codexModelsFrom(row.file)), row.ids) << row.name;

  const auto parsed = AIModels::codexModelsFrom(cache(
      R"({"slug": "m", "visibility": "list", "display_name": "Model M", "description": "fast",
          "supported_reasoning_levels": [{"effort": "high"}, {"effort": "ultra"}, {"effort": "minimal"}]},
         {"slug": "n", "visibility": "list", "supported_reasoning_levels": [{"effort": "ultra"}]})"));
  // Stops the test on a wrong count, since the lines below index both entries.
  ASSERT_EQ(parsed.size(), 2u);
  // The unknown "ultra" is dropped, and the other two efforts keep the file's order.
  EXPECT_EQ(parsed[0], (AIModels::Model{QStringLiteral("m"), QStringLiteral("Model M"), QStringLiteral("fast"),
                                        {QStringLiteral("high"), QStringLiteral("minimal")}}));
  // Without a display name the slug serves as the title.
  EXPECT_EQ(parsed[1].title, QStringLiteral("n"));
  EXPECT_EQ(parsed[1].detail, QString());
  // "ultra" was the only effort given, so nothing known is left and the model gets the default
  // three.
  EXPECT_EQ(parsed[1].efforts, (QStringList{QStringLiteral("low"), QStringLiteral("medium"), QStringLiteral("high")}));
}

TEST(ModelLabels, IdentifiersAndSeenModels) {
  QTemporaryDir home;
  Defaults d(home.filePath(QStringLiteral("defaults.json")), {});
  struct Row {
    const char* id;
    const char* label;
  };
  // The date at the end is dropped and the version numbers are joined with a dot, so 4 and 1 give
  // "4.1". The three-digit 123 is not taken as a version, nor is the 4 after it, which leaves
  // "Opus". An id with nothing after "claude-", or of an unknown family, comes back unchanged.
  const Row rows[] = {{"claude-opus-4-1-20250805", "Opus 4.1"}, {"claude-sonnet-4-5", "Sonnet 4.5"},
                      {"claude-", "claude-"},                   {"claude-haiku", "Haiku"},
                      {"claude-opus-123-4", "Opus"},            {"sonnet", "Sonnet"},
                      {"unknown-model", "unknown-model"}};
  for (const Row& row : rows)
    EXPECT_EQ(AIModels::claudeModelLabel(AgentKind::claude, QString::fromLatin1(row.id), d), QString::fromLatin1(row.label)) << row.id;

  // No model has been seen yet, so the title is the general one.
  EXPECT_EQ(AIModels::agentModelTitle(AgentKind::claude, d), localized("Claude Code'un modeli"));
  // The older key is read when the new one is missing.
  (void)d.set(QStringLiteral("shorts.seenModel.claude"), QStringLiteral("claude-opus-4-1-20250805"));
  EXPECT_EQ(AIModels::seenModel(AgentKind::claude, d), QStringLiteral("claude-opus-4-1-20250805"));
  EXPECT_EQ(AIModels::agentModelTitle(AgentKind::claude, d), QStringLiteral("Opus 4.1"));
  // A bare "opus" takes its version from the seen model, which is of the same family; "sonnet" has
  // no seen version to borrow.
  EXPECT_EQ(AIModels::claudeModelLabel(AgentKind::claude, QStringLiteral("opus"), d), QStringLiteral("Opus 4.1"));
  EXPECT_EQ(AIModels::claudeModelLabel(AgentKind::claude, QStringLiteral("sonnet"), d), QStringLiteral("Sonnet"));
  // With no model chosen the label names the seen one.
  EXPECT_EQ(AIModels::choiceLabel(AgentKind::claude, std::nullopt, QStringLiteral("high"), QStringLiteral("Otomatik"), d),
            QStringLiteral("Opus 4.1 · ") + localized("Yüksek"));
  // With no effort chosen the caller's own text takes its place, here "auto".
  EXPECT_EQ(AIModels::choiceLabel(AgentKind::claude, QStringLiteral("haiku"), std::nullopt, QStringLiteral("auto"), d),
            QStringLiteral("Haiku · auto"));
  (void)d.set(QStringLiteral("shorts.seenModel.claude"), QString());
  // No seen model and no codex cache in the test's home.
  EXPECT_EQ(AIModels::agentModelTitle(AgentKind::codex, d), localized("Codex'in modeli"));
}

TEST(EffortTexts, KnownAndUnknown) {
  EXPECT_EQ(AIModels::effortLabel(QStringLiteral("xhigh")), localized("Çok yüksek"));
  EXPECT_EQ(AIModels::effortNote(QStringLiteral("minimal")), AIModels::effortNote(QStringLiteral("low")));
  // An unknown effort is shown by its own name and has an empty note, so an unfamiliar value still
  // gets a readable label.
  EXPECT_EQ(AIModels::effortLabel(QStringLiteral("turbo")), QStringLiteral("turbo"));
  EXPECT_EQ(AIModels::effortNote(QStringLiteral("turbo")), QString());
}

TEST(ChoiceStore, ChangesPersistAndEffortsFollowTheModel) {
  QTemporaryDir home;
  Defaults d(home.filePath(QStringLiteral("defaults.json")), {});
  (void)d.set(QStringLiteral("test1.effort.claude"), QStringLiteral("max"));
  AIChoiceStore store(d, {{"test1.model.", "", "", "test"}, {"test1.effort.", "", "", "test"}});
  // Nothing is saved for codex, so its choice is empty. The "max" saved before the store was built
  // is found under the prefix followed by the agent's name.
  EXPECT_EQ(store.currentChoice(AgentKind::codex), AIModels::Choice{});
  EXPECT_EQ(store.currentChoice(AgentKind::claude).effort, QStringLiteral("max"));

  int notified = 0;
  QObject::connect(&store, &AIChoiceStore::choicesChanged, [&] { ++notified; });
  // Without a codex cache a chosen model is not in the list: the effort stays.
  store.setEffort(QStringLiteral("xhigh"), AgentKind::codex);
  store.setModel(QStringLiteral("gpt-unlisted"), AgentKind::codex);
  EXPECT_EQ(store.currentChoice(AgentKind::codex),
            (AIModels::Choice{QStringLiteral("gpt-unlisted"), QStringLiteral("xhigh")}));
  // An unlisted model offers the default three, and the "xhigh" kept above is not among them.
  EXPECT_EQ(store.availableEfforts(AgentKind::codex),
            (QStringList{QStringLiteral("low"), QStringLiteral("medium"), QStringLiteral("high")}));
  // One signal for each of the two changes.
  EXPECT_EQ(notified, 2);
  EXPECT_EQ(d.string(QStringLiteral("test1.model.codex")), QStringLiteral("gpt-unlisted"));
  EXPECT_EQ(d.string(QStringLiteral("test1.effort.codex")), QStringLiteral("xhigh"));

  // A claude model whose efforts lack the chosen one clears it; "max" is offered by all four.
  store.setModel(QStringLiteral("haiku"), AgentKind::claude);
  EXPECT_EQ(store.currentChoice(AgentKind::claude).effort, QStringLiteral("max"));
  store.setEffort(QStringLiteral("minimal"), AgentKind::claude);
  store.setModel(QStringLiteral("opus"), AgentKind::claude);
  // "minimal" is not among the efforts of opus, so choosing that model clears it, and the settings
  // then hold an empty text.
  EXPECT_EQ(store.currentChoice(AgentKind::claude), (AIModels::Choice{QStringLiteral("opus"), std::nullopt}));
  EXPECT_EQ(d.string(QStringLiteral("test1.effort.claude")), QString());
  store.setEffort(QStringLiteral("low"), AgentKind::claude);
  store.setModel(std::nullopt, AgentKind::claude);
  // Going back to no model keeps "low".
  EXPECT_EQ(store.currentChoice(AgentKind::claude), (AIModels::Choice{std::nullopt, QStringLiteral("low")}));
  EXPECT_EQ(store.availableEfforts(AgentKind::claude).size(), 5);

  // A fresh store reads back what was written; the empty text is no choice.
  AIChoiceStore again(d, {{"test1.model.", "", "", "test"}, {"test1.effort.", "", "", "test"}});
  EXPECT_EQ(again.currentChoice(AgentKind::claude), (AIModels::Choice{std::nullopt, QStringLiteral("low")}));
  EXPECT_EQ(again.currentChoice(AgentKind::codex), store.currentChoice(AgentKind::codex));
}

}  // namespace
}  // namespace pellavo
