/*
 * Checks how the output format, the layout style and the render lease behave on a defaults store
 * in a temporary folder. Outputs built within a test share that store, so a later one reads what
 * an earlier one wrote. Times are passed in as plain numbers, so a lease runs out without waiting.
 */
#include "engine/vertical/VerticalOutput.h"

#include "support/Defaults.h"
#include "support/DefaultsFrozen.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

struct FormatSetting : ::testing::Test {
  // The flag lives outside the fixture; resetting it here keeps a test that ends early from
  // leaving it set for the next.
  void TearDown() override { defaultsFrozen = false; }
  // Must stay above defaults, whose path comes from it; destruction runs in reverse, so the folder
  // outlasts the store.
  QTemporaryDir dir;
  Defaults defaults{dir.filePath(QStringLiteral("defaults.json")), {}};
};

TEST_F(FormatSetting, DivisorFollowsFormatAndLease) {
  VerticalOutput out{defaults};
  EXPECT_EQ(out.renderDivisor(10), 0);  // nobody asked yet
  out.setFormat(OutputFormat::wide);
  out.keepAliveAt(100);
  EXPECT_EQ(out.renderDivisor(100.5), 0);  // wide wants no tall picture, watched or not
  for (OutputFormat f : {OutputFormat::tall, OutputFormat::both}) {
    out.setFormat(f);
    out.keepAliveAt(100);
    EXPECT_EQ(out.renderDivisor(101.1), 1);
    EXPECT_EQ(out.renderDivisor(101.2), 0);  // the lease has run out at its end
    EXPECT_EQ(out.renderDivisor(150), 0);
  }
}

TEST_F(FormatSetting, FormatSurvivesARestartButNotADiagnosticRun) {
  {
    VerticalOutput out{defaults};
    EXPECT_EQ(out.chosenFormat(), OutputFormat::wide);
    out.setFormat(OutputFormat::both);
  }
  EXPECT_EQ(defaults.string("outputFormat"), "both");
  // The first output is gone by now, so the format can only come from the store.
  VerticalOutput restarted{defaults};
  EXPECT_EQ(restarted.chosenFormat(), OutputFormat::both);
  // Choosing the same format writes again (a value changed elsewhere is overwritten).
  ASSERT_TRUE(defaults.set("outputFormat", "tall"));
  restarted.setFormat(OutputFormat::both);
  EXPECT_EQ(defaults.string("outputFormat"), "both");

  // While frozen, a choice counts in memory but the stored text stays "both".
  defaultsFrozen = true;
  restarted.setFormat(OutputFormat::tall);
  EXPECT_EQ(restarted.chosenFormat(), OutputFormat::tall);
  defaultsFrozen = false;
  EXPECT_EQ(defaults.string("outputFormat"), "both");
}

TEST_F(FormatSetting, OnlyExactlyCameraPicksTheCameraStyle) {
  const std::pair<QString, VerticalLayout::Style> cases[] = {
      {"camera", VerticalLayout::Style::camera},
      {"Camera", VerticalLayout::Style::automatic},
      {"auto", VerticalLayout::Style::automatic},
  };
  for (const auto& [text, style] : cases) {
    ASSERT_TRUE(defaults.set("vertical.style", text));
    EXPECT_EQ(VerticalOutput(defaults).currentStyle(), style) << text.toStdString();
  }
  defaults.remove("vertical.style");
  EXPECT_EQ(VerticalOutput(defaults).currentStyle(), VerticalLayout::Style::automatic);
}

}  // namespace
}  // namespace pellavo
