// The studio's registration of the kit kinds is whole and is the only place
// the kinds come from: each of its rows names the kind's data row and holds
// its tools, documents, port and previews, and the kit library, the store,
// the tool server and the store's previews serve exactly the registered
// kinds. A kind missing a part is named, and a registration that lacks a
// row makes captions, documents and a tool catalogue that lack the kind.

#include "agent/toolserver/Server.h"
#include "agent/toolserver/kinds/KindTools.h"
#include "app/engine/StudioModels.h"
#include "app/tests/StudioWiringOnce.h"
#include "agent/toolserver/tests/EveryKindTools.h"
#include "app/wiring/KitKindRegistry.h"
#include "kits/library/KitKind.h"
#include "kits/library/KitLibrary.h"
#include "kits/library/KitManifest.h"
#include "kits/testing/KitKindsForTests.h"
#include "kits/previews/KitPreview.h"
#include "kits/validation/KitReport.h"
#include "store/client/StoreCenter.h"
#include "store/views/KitCaptions.h"
#include "support/Defaults.h"
#include "support/Localized.h"

#include <QJsonArray>
#include <QJsonDocument>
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

QStringList registeredIds() {
  QStringList ids;
  for (const KitKindRegistration& row : kitKindRegistry()) ids << row.kind().id;
  return ids;
}

template <class Map>
QStringList keysOf(const Map& map) {
  QStringList keys;
  for (const auto& [key, value] : map) keys << key;
  keys.sort();
  return keys;
}

TEST_F(WiringKitKinds, EachRegisteredKindHasEachOfItsParts) {
  StudioModels& models = test::wiredModels();
  const std::vector<KindTools> toolRows = kitKindToolRows();
  // The tool server of the studio's kit mode, asked for its catalogue as an agent asks.
  KitPreviews previews;
  std::optional<QJsonObject> listed;
  Server server([&](const QByteArray& line) { listed = QJsonDocument::fromJson(line).object(); }, previews,
                models.kits.services, models.defaults, toolRows);
  server.handle(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})");
  ASSERT_TRUE(listed);
  QSet<QString> catalogue;
  for (const QJsonValue& tool : listed->value(QStringLiteral("result"))[QStringLiteral("tools")].toArray())
    catalogue.insert(tool[QStringLiteral("name")].toString());
  const QTemporaryDir empty;
  ASSERT_TRUE(empty.isValid());
  QStringList missing;
  const QStringList packageFolders = models.kits.services.kinds.packageFolders();
  for (const KitKindRegistration& row : kitKindRegistry()) {
    if (!row.kind || !row.tools || !row.port || !row.previews) {
      missing.append(QStringLiteral("a registration lacks its data row, tools, port or previews"));
      continue;
    }
    const KitKind own = row.kind();
    const KitKind* kind = &own;
    const QString id = kind->id;
    auto lacks = [&](const QString& part) { missing.append(id + QStringLiteral(": ") + part); };
    if (id.isEmpty() || kind->folder.isEmpty() || kind->indexFile.isEmpty() || !kind->caption || !kind->describes)
      lacks(QStringLiteral("its data row lacks its id, folder, index file or texts"));
    if (!packageFolders.contains(kind->folder)) lacks(QStringLiteral("its folder is not one a package may hold"));
    // The kit library adds, lists and removes through the row it was handed.
    const KitKind* held = models.kits.services.kinds.find(id);
    if (!held || held->folder != kind->folder || held->indexFile != kind->indexFile)
      lacks(QStringLiteral("the kit library holds another row"));
    // The kit library reaches the kind's library through its port, which lists what the library holds.
    const KitLibraryServices::Port* port = models.kits.services.port(id);
    if (!port || !port->entries || !port->install || !port->remove) {
      lacks(QStringLiteral("its port"));
    } else {
      const std::vector<KitLibraryEntry> entries = port->entries();
      if (std::any_of(entries.begin(), entries.end(), [](const KitLibraryEntry& e) { return e.id.isEmpty(); }))
        lacks(QStringLiteral("its port lists an entry without an id"));
    }
    // The tool server validates, previews and saves the kind, and its catalogue lists them.
    const KindTools tools = row.tools();
    if (id != QLatin1String(tools.argument) || !tools.kind || tools.row().id != id)
      lacks(QStringLiteral("its tools are another kind's"));
    if (!tools.validate || !tools.preview || !tools.save || !tools.catalogue) lacks(QStringLiteral("its tools"));
    const KindTools* served = kindTools(toolRows, id);
    for (const char* verb : {"validate_", "preview_", "save_"}) {
      const QString name = QLatin1String(verb) + id;
      const auto call = kindCall(toolRows, name);
      if (!call || call->kind != served) lacks(name + QStringLiteral(" calls no tool of its own"));
      if (!catalogue.contains(name)) lacks(name + QStringLiteral(" is not in the tool catalogue"));
    }
    // The store's shot and clip (a sheet too, but for a kind that only shows
    // itself moving); an item that is not there draws nothing and fails nothing.
    const KitPreviewKind* drawn = models.kitPreviews.kind(id);
    if (!drawn || !drawn->promo || !drawn->frames) {
      lacks(QStringLiteral("its previews"));
    } else {
      KitManifest::Item absent;
      absent.type = id;
      absent.path = kind->folder + QStringLiteral("/yok.json");
      if (!drawn->promo(absent, empty.path(), QStringLiteral("local.yok"), false, 96, 54, 24).empty() ||
          !drawn->frames(absent, empty.path(), QStringLiteral("local.yok"), 96, 54).empty())
        lacks(QStringLiteral("its previews drew an item that is not there"));
    }
    // Its tools read and check its documents; one with only a manifest's head is not a valid item.
    if (!tools.document.read || !tools.document.check) {
      lacks(QStringLiteral("its documents' reading and check"));
    } else {
      const auto report = std::make_shared<KitReport>();
      const KitAssetLookup none = [](const QString&) -> std::optional<QString> { return std::nullopt; };
      (void)tools.document.read(QJsonObject{{"kit", 1}, {"type", id}, {"name", "Boş"}},
                                QStringLiteral("kit:deneme/bos"), &none, report);
      if (report->isValid()) lacks(QStringLiteral("its reader took a document with nothing of the kind in it"));
    }
  }
  EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char('\n')).toStdString();
  // The store's publications draw their videos with the kinds' previews above.
  EXPECT_EQ(models.store.kitPreviews(), &models.kitPreviews);
}

QStringList idsOf(const KitKinds& kinds) {
  QStringList ids;
  for (const KitKind& kind : kinds) ids << kind.id;
  return ids;
}

// The registration and what the studio serves hold the same kinds: a kind
// in one of them only is named by the comparison.
TEST_F(WiringKitKinds, TheStudioServesExactlyTheRegisteredKinds) {
  StudioModels& models = test::wiredModels();
  const QStringList registered = registeredIds();
  // In the registration's order, which the removals and the tool catalogue walk.
  EXPECT_EQ(idsOf(models.kits.services.kinds), registered);
  EXPECT_EQ(idsOf(models.store.kitKinds()), registered);
  EXPECT_EQ(idsOf(models.review.services().kinds), registered);
  // The tests below the wiring make the same kinds from the kinds' own rows.
  EXPECT_EQ(idsOf(test::allKitKinds()), registered);
  QStringList sorted = registered;
  sorted.sort();
  EXPECT_EQ(keysOf(models.kits.services.ports), sorted);
  QStringList drawn = sorted;
  drawn << kitSceneKind().id;
  drawn.sort();
  EXPECT_EQ(keysOf(models.kitPreviews.kinds), drawn);
  QStringList served;
  for (const KindTools& tools : kitKindToolRows()) served << QLatin1String(tools.argument);
  EXPECT_EQ(served, QStringList{kitSceneKind().id} + registered);
  // The tool server's tests below the wiring serve the same tool rows.
  QStringList tested;
  for (const KindTools& tools : test::everyKindTools()) tested << QLatin1String(tools.argument);
  EXPECT_EQ(tested, served);
}

// What the tool server of `rows` lists in its catalogue and answers to a call of `name`.
struct Served {
  QSet<QString> catalogue;
  QString unknownCall;  // the error a call of an unserved tool gets; empty when it was served
};
Served served(const std::vector<KindTools>& rows, const KitKinds& kinds, const QString& name) {
  KitPreviews previews;
  KitLibraryServices services;
  services.kinds = kinds;
  std::vector<QJsonObject> replies;
  Server server([&](const QByteArray& line) { replies.push_back(QJsonDocument::fromJson(line).object()); }, previews,
                services, Defaults::shared(), rows);
  server.handle(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})");
  const QJsonObject call{{"jsonrpc", "2.0"},
                         {"id", 2},
                         {"method", "tools/call"},
                         {"params", QJsonObject{{"name", name}, {"arguments", QJsonObject()}}}};
  server.handle(QJsonDocument(call).toJson(QJsonDocument::Compact));
  Served out;
  if (replies.size() != 2) return out;
  for (const QJsonValue& tool : replies[0][QStringLiteral("result")][QStringLiteral("tools")].toArray())
    out.catalogue.insert(tool[QStringLiteral("name")].toString());
  out.unknownCall = replies[1][QStringLiteral("error")][QStringLiteral("message")].toString();
  return out;
}

// Each kind dropped from the registration in turn, as a build without its
// row: the store's captions, the documents the tools read and the tool
// catalogue made from what is left know every kind left and not the one dropped.
TEST(WiringKitKindsRows, WhatIsMadeFromARegistrationKnowsExactlyItsKinds) {
  const std::vector<KitKindRegistration> full = kitKindRegistry();
  const QString sceneLine = localized("Sahne");
  for (size_t dropped = 0; dropped < full.size(); ++dropped) {
    std::vector<KitKindRegistration> rows = full;
    rows.erase(rows.begin() + std::ptrdiff_t(dropped));
    const QString gone = full[dropped].kind().id;
    SCOPED_TRACE(gone.toStdString());
    const KitKinds kinds = registeredKitKinds(rows);
    const std::vector<KindTools> toolRows = kitKindToolRows(rows);
    const Served server = served(toolRows, kinds, QStringLiteral("validate_") + gone);
    EXPECT_TRUE(server.unknownCall.contains(QStringLiteral("Unknown tool"))) << server.unknownCall.toStdString();
    for (const KitKindRegistration& row : full) {
      const KitKind kind = row.kind();
      const bool kept = kind.id != gone;
      SCOPED_TRACE(kind.id.toStdString());
      EXPECT_EQ(kinds.find(kind.id) != nullptr, kept);
      EXPECT_EQ(kinds.packageFolders().contains(kind.folder), kept);
      // The store's line of the kind, or the scene's for a kind it does not know.
      EXPECT_EQ(kitKindCaption(kinds, KitCaptionInput::ofType(kind.id)), kept ? kind.describes({}) : sceneLine);
      // Its documents are read by its own row, and only while it is registered.
      const KindTools* tools = kindTools(toolRows, kind.id);
      ASSERT_EQ(tools != nullptr, kept);
      if (tools) {
        const auto report = std::make_shared<KitReport>();
        const KitKindItem read = tools->document.read(QJsonObject{{"kit", 1}, {"type", kind.id}, {"name", "Boş"}},
                                                      QStringLiteral("kit:deneme/bos"), nullptr, report);
        EXPECT_FALSE(report->isValid()) << "a document with only a manifest's head was taken";
      }
      for (const char* verb : {"validate_", "preview_", "save_"}) {
        const QString name = QLatin1String(verb) + kind.id;
        EXPECT_EQ(server.catalogue.contains(name), kept) << name.toStdString();
        EXPECT_EQ(kindCall(toolRows, name).has_value(), kept) << name.toStdString();
      }
    }
  }
}

}  // namespace
}  // namespace pellavo
