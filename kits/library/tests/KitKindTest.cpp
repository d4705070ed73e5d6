#include "kits/library/KitKind.h"
#include "kits/library/KitKindDocument.h"
#include "kits/library/KitManifest.h"
#include "kits/testing/KitKindsForTests.h"

#include <QSet>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

TEST(KitKind, EveryKindHasEachMemberAndNamesNoOtherKindsPlaces) {
  const KitKinds kinds = test::allKitKinds();
  const QStringList packageFolders = kinds.packageFolders();
  QSet<QString> ids, folders, indexFiles, captions;
  for (const KitKind& kind : kinds) {
    SCOPED_TRACE(kind.id.toStdString());
    EXPECT_FALSE(kind.id.isEmpty());
    EXPECT_FALSE(kind.folder.isEmpty());
    EXPECT_TRUE(kind.indexFile.endsWith(".json"));
    ASSERT_NE(kind.addedLine, nullptr);
    EXPECT_TRUE(QString::fromUtf8(kind.addedLine).startsWith("[paket] "));
    ASSERT_TRUE(kind.caption && kind.copyFailed && kind.unreadable);
    EXPECT_FALSE(kind.caption().isEmpty());
    EXPECT_NE(kind.copyFailed(), kind.unreadable());
    // What its port logs and raises, and the kit tools' words for it.
    ASSERT_TRUE(kind.toolWord && kind.toolDefaultName);
    EXPECT_FALSE(QString::fromUtf8(kind.toolWord).isEmpty());
    EXPECT_FALSE(QString::fromUtf8(kind.toolDefaultName).isEmpty());
    if (kind.id == "moment") {
      EXPECT_EQ(kind.removedLine, nullptr) << "the moment centre logs its own removals";
    } else {
      ASSERT_NE(kind.removedLine, nullptr);
      EXPECT_TRUE(QString::fromUtf8(kind.removedLine).endsWith(" kaldırıldı: "));
    }
    // A package's folder of this kind is one the manifest's digests cover and an item may be written in.
    EXPECT_TRUE(packageFolders.contains(kind.folder));
    EXPECT_TRUE(kinds.itemFolders().contains(kind.folder));
    EXPECT_EQ(kinds.find(kind.id), &kind);
    EXPECT_EQ(kinds.caption(kind.id), kind.caption());
    ids.insert(kind.id);
    folders.insert(kind.folder);
    indexFiles.insert(kind.indexFile);
    captions.insert(kind.caption());
  }
  const qsizetype count = qsizetype(kinds.size());
  EXPECT_EQ(ids.size(), count);
  EXPECT_EQ(folders.size(), count);
  EXPECT_EQ(indexFiles.size(), count);
  EXPECT_EQ(captions.size(), count);
  // Scenes join the scene list, not a library of their own.
  EXPECT_EQ(kinds.find("scene"), nullptr);
  EXPECT_EQ(kinds.caption("scene"), "scene");
  EXPECT_EQ(kitSceneKind().id, "scene");
  EXPECT_EQ(kitSceneKind().folder, "scenes");
}

// The package's folders keep their fixed order (scenes, the kinds' in theirs,
// assets, previews), which the integrity digests and new drafts follow;
// assets and previews hold no item documents.
TEST(KitKind, PackageFoldersFollowTheKindsInTheirOrder) {
  EXPECT_EQ(test::allKitKinds().packageFolders(),
            QStringList({"scenes", "moments", "transitions", "looks", "lenses", "backgrounds", "pages", "interactions",
                         "chats", "alerts", "assets", "previews"}));
  const KitKinds none;
  EXPECT_EQ(none.packageFolders(), QStringList({"scenes", "assets", "previews"}));
  EXPECT_EQ(none.itemFolders(), QStringList({"scenes"}));
  EXPECT_EQ(none.find("moment"), nullptr);
  KitLibraryServices services;
  EXPECT_EQ(services.unsetPorts(), QStringList({"kinds"})) << "a library that knows no kinds is not wired";
  services.kinds = test::allKitKinds();
  EXPECT_EQ(services.unsetPorts().size(), qsizetype(services.kinds.size()));
}

// An item goes through a row without its type and comes back out only as the type it went in as.
TEST(KitKind, ItemsComeBackAsTheirOwnType) {
  struct Lens {
    QString title;
  };
  EXPECT_FALSE(KitKindItem());
  EXPECT_EQ(KitKindItem().as<Lens>(), nullptr);
  EXPECT_FALSE(KitKindItem::of(std::optional<Lens>())) << "an item that did not read is none";
  const KitKindItem item = KitKindItem::of(std::optional<Lens>(Lens{"Gözlük"}));
  ASSERT_TRUE(item);
  ASSERT_NE(item.as<Lens>(), nullptr);
  EXPECT_EQ(item.as<Lens>()->title, "Gözlük");
  EXPECT_EQ(item.as<QString>(), nullptr);
  EXPECT_EQ(item.as<std::optional<Lens>>(), nullptr);
  // Copies hold the same item, so a pointer taken from one stays good while any copy lives.
  const KitKindItem copy = item;
  EXPECT_EQ(copy.as<Lens>(), item.as<Lens>());
}

}  // namespace
}  // namespace pellavo
