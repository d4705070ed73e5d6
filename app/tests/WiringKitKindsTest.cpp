// Every kind of the kit kind table has each of its parts in the wired
// studio, and the kind missing one is named: its studio registration, the
// folder its packages keep it in, its port, its tools with its documents'
// reading and check, and its previews.

#include "agent/toolserver/ToolCatalogue.h"
#include "agent/toolserver/kinds/KindTools.h"
#include "app/engine/StudioModels.h"
#include "app/tests/StudioWiringOnce.h"
#include "app/wiring/KitLibraryWiring.h"
#include "kits/library/KitKind.h"
#include "kits/library/KitLibrary.h"
#include "kits/library/KitManifest.h"
#include "kits/previews/KitPreview.h"
#include "kits/validation/KitReport.h"
#include "store/client/StoreCenter.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace pellavo {
namespace {

class WiringKitKinds : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::wireStudioOnce(); }
};

TEST_F(WiringKitKinds, EveryKindOfTheTableHasEachOfItsParts) {
  StudioModels& models = test::wiredModels();
  QSet<QString> catalogue;
  for (const QJsonValue& tool : toolCatalogue()) catalogue.insert(tool.toObject().value(QStringLiteral("name")).toString());
  const QTemporaryDir empty;
  ASSERT_TRUE(empty.isValid());
  QStringList missing;
  for (const KitKind& kind : kitKinds()) {
    const QString id = kind.id;
    auto lacks = [&](const QString& part) { missing.append(id + QStringLiteral(": ") + part); };
    const auto& rows = kitKindWirings();
    if (std::none_of(rows.begin(), rows.end(), [&](const KitKindWiring& row) { return id == QLatin1String(row.id); }))
      lacks(QStringLiteral("no row of kitKindWirings()"));
    if (!kitFolders().contains(kind.folder)) lacks(QStringLiteral("its folder is not one a package may hold"));
    // The kit library reaches the kind's library through its port, which lists what the library holds.
    const KitLibraryServices::Port* port = models.kits.services.port(id);
    if (!port || !port->entries || !port->install || !port->remove) {
      lacks(QStringLiteral("its port"));
    } else {
      const std::vector<KitLibraryEntry> entries = port->entries();
      if (std::any_of(entries.begin(), entries.end(), [](const KitLibraryEntry& e) { return e.id.isEmpty(); }))
        lacks(QStringLiteral("its port lists an entry without an id"));
    }
    // The kit tools validate, preview and save the kind, and the catalogue lists them.
    const KindTools* tools = kindTools(id);
    if (!tools) lacks(QStringLiteral("its tools"));
    for (const char* verb : {"validate_", "preview_", "save_"}) {
      const QString name = QLatin1String(verb) + id;
      const auto call = kindCall(name);
      if (!call || call->kind != tools) lacks(name + QStringLiteral(" calls no tool of its own"));
      if (!catalogue.contains(name)) lacks(name + QStringLiteral(" is not in the tool catalogue"));
    }
    // The store's shot and clip (a sheet too, but for a kind that only shows
    // itself moving); an item that is not there draws nothing and fails nothing.
    const KitPreviewKind* previews = models.kitPreviews.kind(id);
    if (!previews || !previews->promo || !previews->frames) {
      lacks(QStringLiteral("its previews"));
    } else {
      KitManifest::Item absent;
      absent.type = id;
      absent.path = kind.folder + QStringLiteral("/yok.json");
      if (!previews->promo(absent, empty.path(), QStringLiteral("local.yok"), false, 96, 54, 24).empty() ||
          !previews->frames(absent, empty.path(), QStringLiteral("local.yok"), 96, 54).empty())
        lacks(QStringLiteral("its previews drew an item that is not there"));
    }
    // Its tools read and check its documents; one with only a manifest's head is not a valid item.
    if (!tools || !tools->document.read || !tools->document.check) {
      lacks(QStringLiteral("its documents' reading and check"));
    } else {
      const auto report = std::make_shared<KitReport>();
      const KitAssetLookup none = [](const QString&) -> std::optional<QString> { return std::nullopt; };
      (void)tools->document.read(QJsonObject{{"kit", 1}, {"type", id}, {"name", "Boş"}},
                                 QStringLiteral("kit:deneme/bos"), &none, report);
      if (report->isValid()) lacks(QStringLiteral("its reader took a document with nothing of the kind in it"));
    }
  }
  EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char('\n')).toStdString();
  // The store's publications draw their videos with the kinds' previews above.
  EXPECT_EQ(models.store.kitPreviews(), &models.kitPreviews);
  for (const KitKindWiring& row : kitKindWirings()) EXPECT_NE(kitKind(QLatin1String(row.id)), nullptr) << row.id;
  EXPECT_EQ(kitKindWirings().size(), kitKinds().size());
}

}  // namespace
}  // namespace pellavo
