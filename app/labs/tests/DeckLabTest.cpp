// The deck lab: every state in both appearances as files of their own names,
// its flag's arguments, and the small tools of its live run.

#include "app/labs/DeckLab.h"
#include "diagnostics/labs/windows/LabWindowTools.h"
#include "app/labs/UpdateLab.h"
#include "app/labs/tests/LabModels.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

TEST(DeckLab, WritesEveryStateOfBothPlacesInBothAppearances) {
  QTemporaryDir scratch;
  // PELLAVO_SNAPSHOTS keeps the pictures for the eye.
  const QString folder = qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS")
                             ? qEnvironmentVariable("PELLAVO_SNAPSHOTS") + QStringLiteral("/decklab")
                             : scratch.filePath(QStringLiteral("lab"));
  test::LabStudio studio;
  ASSERT_EQ(UpdateLab::runFlags(CommandLine({QStringLiteral("--decklab"), folder}), studio.models()), 0);
  QStringList expected;
  for (const char* look : {"koyu", "acik"}) {
    for (const char* state : {"indir", "eslestir", "baglaniyor", "baglandi", "olmadi"})
      expected << QStringLiteral("pencere-%1-%2.png").arg(QLatin1String(state), QLatin1String(look));
    for (const char* state : {"indir", "eslestir", "baglaniyor", "baglandi", "bagli", "kapali"})
      expected << QStringLiteral("ayarlar-%1-%2.png").arg(QLatin1String(state), QLatin1String(look));
  }
  QStringList written = QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files);
  expected.sort();
  written.sort();
  EXPECT_EQ(written, expected);
  // The popover is one column 320 points wide at twice its size; the settings card 660 plus the ground round it.
  EXPECT_EQ(QImage(QDir(folder).filePath(QStringLiteral("pencere-indir-koyu.png"))).width(), 640);
  EXPECT_EQ(QImage(QDir(folder).filePath(QStringLiteral("ayarlar-kapali-acik.png"))).width(), 2 * (660 + 44));
}

TEST(DeckLab, OnlyExactlySettingsPicksTheSettingsCardForTheLiveRun) {
  const std::pair<const char*, bool> cases[] = {{"settings", true}, {"", false}, {"Settings", false}, {"1", false}};
  for (const auto& [value, settings] : cases) EXPECT_EQ(deckLabLiveInSettings(QLatin1String(value)), settings) << value;
}

}  // namespace
}  // namespace pellavo
