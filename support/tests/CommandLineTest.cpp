#include "support/CommandLine.h"
#include "support/DiagnosticOptions.h"

#include <gtest/gtest.h>

using namespace pellavo;

TEST(CommandLine, FlagValues) {
  const CommandLine line({"--livetest", "rtmp://a/b", "key", "--x"});
  EXPECT_TRUE(line.has("--livetest"));
  EXPECT_EQ(line.value("--livetest"), QString("rtmp://a/b"));
  EXPECT_EQ(line.valuesAfter("--livetest"), QStringList({"rtmp://a/b", "key"}));
  EXPECT_FALSE(line.value("--x").has_value());  // last argument: no value
  EXPECT_FALSE(line.value("--y").has_value());
  EXPECT_TRUE(line.hasModeFlag());
  EXPECT_FALSE(CommandLine({"-cameras.added", "()"}).hasModeFlag());
}

TEST(CommandLine, ProcessArgumentsExcludeProgram) {
  const auto& args = CommandLine::process().arguments();
  for (const QString& a : args) EXPECT_FALSE(a.endsWith("support_tests"));
}

TEST(DiagnosticOptions, UiSnapshotOptionsSplit) {
  const auto o = parseUiSnapshotOptions("fonts=adv;x;fonts=1;a=b=c");
  EXPECT_EQ(o.value("fonts"), "1");  // a later entry replaces an earlier one
  EXPECT_TRUE(o.contains("x"));
  EXPECT_EQ(o.value("x"), "");
  EXPECT_EQ(o.value("a"), "b=c");  // split at the first "="
}

TEST(DiagnosticOptions, FrontOnlyForExactlyOneInBenchMode) {
  struct Case {
    const char* bench;
    const char* front;
    bool wanted;
  };
  const Case cases[] = {
      {"/tmp/bench", "1", true}, {"", "1", true},  // an empty bench folder is still bench mode
      {"/tmp/bench", "true", false}, {"/tmp/bench", "yes", false}, {"/tmp/bench", " 1", false},
      {"/tmp/bench", nullptr, false}, {nullptr, "1", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pellavo::frontRequested(c.bench, c.front), c.wanted) << (c.bench ? c.bench : "-") << " " << (c.front ? c.front : "-");
}
