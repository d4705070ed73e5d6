#include "kits/library/KitKind.h"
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
}

}  // namespace
}  // namespace pellavo
