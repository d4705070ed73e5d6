#include "app/CommandLineModes.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace pellavo;

namespace {

// Three stand-in entries shaped like the real ones: one flag each, the second
// needs an argument and is ignored when that argument is missing.
std::optional<int> first(const CommandLine& line) {
  if (!line.has(QStringLiteral("--kitcheck"))) return std::nullopt;
  return 0;
}
std::optional<int> second(const CommandLine& line) {
  auto folder = line.value(QStringLiteral("--mattelab"));
  if (!folder) return std::nullopt;
  return folder->isEmpty() ? 1 : 0;
}
std::optional<int> third(const CommandLine& line) {
  if (!line.has(QStringLiteral("--mcp"))) return std::nullopt;
  return 7;
}

const ModeEntry kTable[] = {{"first", first}, {"absent", nullptr}, {"second", second}, {"third", third}};

}  // namespace

TEST(CommandLineModes, FirstEntryInTableOrderWins) {
  struct Case {
    QStringList args;
    const char* entry;  // null: start-up goes on
    int status;
  };
  const Case cases[] = {
      {{"--mcp", "--kitcheck"}, "first", 0},          // the earlier entry wins whatever the argument order
      {{"--mattelab", "x", "--mcp"}, "second", 0},
      {{"--mattelab", "", "--mcp"}, "second", 1},     // failure status passes through
      {{"--mcp", "--mattelab"}, "third", 7},          // flag missing its argument falls through
      {{"--mattelab"}, nullptr, 0},
      {{}, nullptr, 0},
      {{"-app.language", "tr"}, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const auto outcome = runFirstMode(kTable, CommandLine(c.args));
    if (!c.entry) {
      EXPECT_FALSE(outcome.has_value());
      continue;
    }
    ASSERT_TRUE(outcome.has_value());
    EXPECT_STREQ(outcome->entry, c.entry);
    EXPECT_EQ(outcome->status, c.status);
  }
}

TEST(CommandLineModes, TableKeepsTheFixedOrder) {
  const auto entries = modeEntries();
  ASSERT_EQ(entries.size(), 43u);
  EXPECT_STREQ(entries[0].name, "kitModeFlags");
  EXPECT_STREQ(entries[28].name, "liveTestFlags");
  EXPECT_STREQ(entries[42].name, "webLabFlags");
}

TEST(CommandLineModes, UsageLineNamesTheFlagsOfEntriesThatRun) {
  const ModeEntry table[] = {{"kitModeFlags", nullptr}, {"liveTestFlags", first}, {"perfLabFlags", third}};
  const QString line = usageLine(table);
  EXPECT_TRUE(line.contains("--livetest, --livetest-dyn, --livetest-dikey, --perflab")) << line.toStdString();
  EXPECT_FALSE(line.contains("--kitcheck")) << line.toStdString();
  // Asked for help, neither the studio opens nor a mode runs: the line and status 2.
  EXPECT_EQ(runModes(CommandLine({"--help"})), 2);
  EXPECT_EQ(runModes(CommandLine({"--livetest", "rtmp://127.0.0.1:1/live", "k", "5", "--help"})), 2);
}
