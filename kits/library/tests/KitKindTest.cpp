#include "kits/library/KitKind.h"
#include "kits/library/KitKindDocument.h"
#include "kits/library/KitManifest.h"

#include <QSet>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

TEST(KitKind, EveryKindHasEachMemberAndNamesNoOtherKindsPlaces) {
  QSet<QString> ids, folders, indexFiles, captions;
  for (const KitKind& kind : kitKinds()) {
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
    // A package's folder of this kind is one the manifest accepts.
    EXPECT_TRUE(kitFolders().contains(kind.folder));
    EXPECT_EQ(kitKind(kind.id), &kind);
    EXPECT_EQ(kitKindCaption(kind.id), kind.caption());
    EXPECT_EQ(kitKindIndexFile(kind.id), kind.indexFile);
    ids.insert(kind.id);
    folders.insert(kind.folder);
    indexFiles.insert(kind.indexFile);
    captions.insert(kind.caption());
  }
  const qsizetype count = qsizetype(kitKinds().size());
  EXPECT_EQ(ids.size(), count);
  EXPECT_EQ(folders.size(), count);
  EXPECT_EQ(indexFiles.size(), count);
  EXPECT_EQ(captions.size(), count);
  // Scenes join the scene list, not a library of their own.
  EXPECT_EQ(kitKind("scene"), nullptr);
  EXPECT_EQ(kitKindCaption("scene"), "scene");
  EXPECT_TRUE(kitKindIndexFile("scene").isEmpty());
  EXPECT_EQ(kitSceneKind().id, "scene");
  EXPECT_EQ(kitSceneKind().folder, "scenes");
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
