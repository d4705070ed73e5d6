// The settings lab's picture mode: its seven files (the dragged moments page
// in the dark appearance only), and the item card it draws showing the
// stored 1.3 on the power slider, not the setting's default.

#include "app/settings/ItemSettingsCard.h"
#include "onair/moments/engine/MomentLibrary.h"
#include "app/settings/MomentsSettings.h"
#include "app/labs/SettingsLab.h"
#include "app/labs/UpdateLab.h"
#include "app/labs/tests/LabModels.h"
#include "kits/library/KitLibraryEntry.h"
#include "support/Defaults.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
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
  // The moments page lists the library's moments through a centre of the
  // test's own; the live page's alert setting is read from its own chat hub
  // and its live window switch from its own live window.
  test::LabStudio studio;
  const std::optional<int> status =
      UpdateLab::runFlags(CommandLine({QStringLiteral("--settingslab"), folder}), studio.models());
  ASSERT_EQ(status, std::optional<int>(0));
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
  std::unique_ptr<QWidget> page(UpdateLab::itemCardPage(studio.itemSettings, sample));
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

// A kit root whose moments.json lists `count` installed moments.
void momentRoot(const QString& root, int count) {
  std::vector<KitLibraryEntry> entries;
  for (int i = 0; i < count; ++i) {
    const QString name = QStringLiteral("an%1").arg(i);
    const QString folder = root + QStringLiteral("/installed/local.lab/") + QString(12, QChar('1' + i));
    QDir().mkpath(folder + "/moments");
    QFile file(folder + "/moments/" + name + ".json");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"kit": 1, "type": "moment", "name": "An", "duration": 1, "tracks": {"gray": [{"t": 0, "v": 1}, {"t": 1, "v": 0}]}})");
    KitLibraryEntry e;
    e.id = kitItemID("local.lab", "moments/" + name + ".json");
    e.origin = {"local.lab", "1.0.0", "moments/" + name + ".json", QString(64, QChar('1' + i))};
    e.folder = folder;
    entries.push_back(e);
  }
  ASSERT_TRUE(writeKitIndex(root + "/moments.json", entries));
}

TEST(SettingsLab, HidesTheSecondMomentOnlyWhenThereIsOne) {
  for (const int count : {0, 1, 3}) {
    SCOPED_TRACE(count);
    QTemporaryDir root;
    momentRoot(root.path(), count);
    MomentLibrary library(root.path());
    ASSERT_EQ(int(library.entries().size()), count);
    int changes = 0;
    library.setOnChange([&] { ++changes; });
    UpdateLab::hideSecondMoment(library);
    EXPECT_EQ(changes, count >= 2 ? 1 : 0);
    // What the file keeps: the mark on the second entry alone.
    QFile index(root.filePath("moments.json"));
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    const QJsonArray saved = QJsonDocument::fromJson(index.readAll()).array();
    for (int i = 0; i < int(saved.size()); ++i)
      EXPECT_EQ(saved[i].toObject().value("hidden").toBool(false), count >= 2 && i == 1) << i;
  }
}

}  // namespace
}  // namespace pellavo
