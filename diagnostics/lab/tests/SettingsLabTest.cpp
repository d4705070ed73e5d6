// The settings lab's picture mode: its seven files (the dragged moments page
// in the dark appearance only), and the item card it draws showing the
// stored 1.3 on the power slider, not the setting's default.

#include "app/settings/ItemSettingsCard.h"
#include "app/settings/MomentsSettings.h"
#include "diagnostics/lab/SettingsLab.h"
#include "diagnostics/lab/UpdateLab.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

TEST(SettingsLab, WritesTheSevenPagesAndTheCardShowsTheStoredValue) {
  QTemporaryDir scratch;
  // PELLAVO_SNAPSHOTS keeps the pictures for the eye.
  const QString folder = qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS")
                             ? qEnvironmentVariable("PELLAVO_SNAPSHOTS") + QStringLiteral("/settingslab")
                             : scratch.filePath(QStringLiteral("lab"));
  qunsetenv("PELLAVO_SETTINGSLAB_LIVE");
  ASSERT_EQ(UpdateLab::runFlags(CommandLine({QStringLiteral("--settingslab"), folder})), 0);
  QStringList expected{"oge-ayarlari-koyu.png", "oge-ayarlari-acik.png", "anlar-koyu.png",     "anlar-acik.png",
                       "anlar-surukleme.png",   "canli-yayin-koyu.png",  "canli-yayin-acik.png"};
  QStringList written = QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files);
  expected.sort();
  written.sort();
  EXPECT_EQ(written, expected);
  for (const QString& name : written) {
    SCOPED_TRACE(name.toStdString());
    // 704 points wide, drawn at twice the size.
    EXPECT_EQ(QImage(QDir(folder).filePath(name)).width(), 2 * 704);
  }

  const std::vector<KitSetting> sample = UpdateLab::settingsLabSample();
  ASSERT_EQ(sample.size(), 4u);
  std::unique_ptr<QWidget> page(UpdateLab::itemCardPage(sample));
  auto* card = page->findChild<ItemSettingsCard*>();
  ASSERT_NE(card, nullptr);
  QWidget* power = card->controlFor(QStringLiteral("power"));
  ASSERT_NE(power, nullptr);
  auto* slider = power->findChild<SettingsSmallSlider*>();
  ASSERT_NE(slider, nullptr);
  EXPECT_DOUBLE_EQ(slider->value(), 1.3);
  EXPECT_TRUE(card->showsSoundRows());
  EXPECT_TRUE(card->showsLevel());
}

}  // namespace
}  // namespace pellavo
