/*
 * Checks how the process-wide output rate is decided, changed, saved and signalled, and how stored
 * resolution and format texts are read back, with unknown ones falling back. The rate cases point
 * the shared OutputRate at a JSON store in a temporary folder, then set the environment and the
 * saved value and forget the rate, so that the next use decides it afresh. The rate and the
 * environment variable belong to the process, so the fixture's tear-down has to undo both before
 * the next case.
 */
#include "output/settings/OutputSettings.h"
#include "support/Defaults.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <cstdlib>
#include <optional>

using namespace pellavo;

namespace {

// The process-wide rate reading a store of the test's own, for the life of the case.
class RateFixture : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  // Declared after dir because its path comes from dir; members are also destroyed in reverse, so
  // the store goes before its folder.
  Defaults settings{dir.filePath(QStringLiteral("defaults.json")), {}};
  void SetUp() override { OutputRate::useSettings(&settings); }
  void TearDown() override {
    // The shared rate outlives this fixture and would otherwise keep a pointer to the destroyed
    // settings.
    OutputRate::useSettings(nullptr);
    resetOutputRateForTesting();
    unsetenv("PELLAVO_FPS");
  }
  // A fresh decision with its own environment and saved value.
  void prepare(const char* env, std::optional<int> saved) {
    if (env) setenv("PELLAVO_FPS", env, 1);
    else unsetenv("PELLAVO_FPS");
    if (saved) ASSERT_TRUE(settings.set("output.fps", *saved));
    else settings.remove("output.fps");
    resetOutputRateForTesting();
  }
};

}  // namespace

TEST_F(RateFixture, FirstValueFromEnvironmentOrSavedValue) {
  struct Case { const char* env; std::optional<int> saved; int expected; };
  // A number in the environment wins even when it is not 60: "25" and "-60" give 30 although 60 is
  // saved. Text that does not count as a number leaves the saved value to decide: "abc" gives the
  // saved 60, " 60" the saved 30.
  const Case cases[] = {
      {"60", 30, 60},   {"25", 60, 30},    {"+60", std::nullopt, 60}, {"-60", 60, 30},
      {"abc", 60, 60},  {"", 60, 60},      {" 60", 30, 30},          {"60 ", 60, 60},
      {"6o", 30, 30},   {nullptr, 60, 60}, {nullptr, 50, 30},        {nullptr, std::nullopt, 30},
  };
  for (const Case& c : cases) {
    prepare(c.env, c.saved);
    // In a failure message, -1 stands for no saved value.
    EXPECT_EQ(OutputRate::fps(), c.expected) << (c.env ? c.env : "<unset>") << " / " << c.saved.value_or(-1);
  }
}

TEST_F(RateFixture, SetSavesAndSignalsOnlyRealChanges) {
  prepare(nullptr, std::nullopt);
  QSignalSpy spy(&OutputRate::shared(), &OutputRate::changed);
  QSignalSpy saved(&settings, &Defaults::changed);

  OutputRate::set(60);
  OutputRate::set(60);  // equal: nothing saved, nothing signalled
  EXPECT_EQ(spy.count(), 1);
  EXPECT_EQ(saved.count(), 1);
  EXPECT_EQ(OutputRate::fps(), 60);
  EXPECT_EQ(settings.integer("output.fps"), 60);

  OutputRate::set(24);  // anything but 60 is 30
  EXPECT_EQ(spy.count(), 2);
  EXPECT_EQ(OutputRate::fps(), 30);
  EXPECT_EQ(settings.integer("output.fps"), 30);

  // A later start with PELLAVO_FPS set ignores the saved value.
  prepare("60", std::nullopt);
  // The environment starts the rate at 60, so 30 is a real change and gets saved. The next
  // decision still gives 60, because the environment is asked before that saved 30.
  OutputRate::set(30);
  EXPECT_EQ(settings.integer("output.fps"), 30);
  resetOutputRateForTesting();
  EXPECT_EQ(OutputRate::fps(), 60);
}

TEST_F(RateFixture, WithoutSettingsTheRateStartsAt30AndIsNotSaved) {
  prepare(nullptr, 60);
  // The process's own store says 60 too: a rate handed no settings reads neither.
  ASSERT_TRUE(Defaults::shared().set("output.fps", 60));
  OutputRate::useSettings(nullptr);
  resetOutputRateForTesting();
  EXPECT_EQ(OutputRate::fps(), 30);
  QSignalSpy spy(&OutputRate::shared(), &OutputRate::changed);
  OutputRate::set(60);
  EXPECT_EQ(spy.count(), 1) << "the change still reaches the rate's readers";
  EXPECT_EQ(OutputRate::fps(), 60);
  OutputRate::set(30);
  // Both stores were given 60 beforehand, so a save of the 30 just set would show up in either of
  // them.
  EXPECT_EQ(settings.integer("output.fps"), 60);
  EXPECT_EQ(Defaults::shared().integer("output.fps"), 60);
  // The process's own store outlives the case, so the value has to be taken out again.
  Defaults::shared().remove("output.fps");
}

TEST(OutputSettings, SavedEnumerationsFallBack) {
  QTemporaryDir dir;
  Defaults defaults(dir.filePath(QStringLiteral("defaults.json")), {});
  struct Case { QString resolutionText; OutputResolution resolution; QString formatText; OutputFormat format; };
  const Case cases[] = {
      {"1440p", OutputResolution::qhd, "both", OutputFormat::both},
      {"2160p", OutputResolution::uhd, "tall", OutputFormat::tall},
      {"720p", OutputResolution::hd, "square", OutputFormat::wide},
      {"", OutputResolution::hd, "WIDE", OutputFormat::wide},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(defaults.set("outputResolution", c.resolutionText));
    ASSERT_TRUE(defaults.set("outputFormat", c.formatText));
    EXPECT_EQ(currentOutputResolution(defaults), c.resolution) << c.resolutionText.toStdString();
    EXPECT_EQ(currentOutputFormat(defaults), c.format) << c.formatText.toStdString();
  }
  defaults.remove("outputResolution");
  // With the key gone altogether the result is the same as for unknown text.
  EXPECT_EQ(currentOutputResolution(defaults), OutputResolution::hd);
  // A value of another type counts as unset.
  ASSERT_TRUE(defaults.set("outputFormat", 3));
  EXPECT_EQ(currentOutputFormat(defaults), OutputFormat::wide);

  saveOutputResolution(defaults, OutputResolution::uhd);
  EXPECT_EQ(defaults.string("outputResolution"), "2160p");
  EXPECT_EQ(width(OutputResolution::uhd), 3840);
  EXPECT_EQ(height(OutputResolution::qhd), 1440);
  for (OutputResolution r : kAllOutputResolutions) EXPECT_FALSE(explanation(r).isEmpty());
  for (OutputFormat f : kAllOutputFormats) EXPECT_FALSE(title(f).isEmpty());
}
