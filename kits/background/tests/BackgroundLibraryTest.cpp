// Installed backgrounds and how scene backgrounds find them.

#include "kits/background/BackgroundLibrary.h"
#include "kits/shader/KitShader.h"
#include "support/Slug.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

// The sample backgrounds as documents of packages under a packages root.
class BackgroundLibraryTest : public ::testing::Test {
 protected:
  // Lays out a package on disk and returns the entry that describes it, leaving the install call
  // to the test. The document is stored under stem, which may differ from the sample's name. A
  // second call for the same package adds its document beside the first; QFile::copy does not
  // overwrite, so assets already there stay as they are.
  KitLibraryEntry background(const QString& package, const QString& sample, const QString& stem) {
    const QString folder = root.filePath("installed/" + package);
    QDir().mkpath(folder + "/assets");
    QDir().mkpath(folder + "/backgrounds");
    for (const QString& name : QDir(PELLAVO_BACKGROUND_SAMPLES "/assets").entryList(QDir::Files))
      QFile::copy(PELLAVO_BACKGROUND_SAMPLES "/assets/" + name, folder + "/assets/" + name);
    QFile::copy(PELLAVO_BACKGROUND_SAMPLES "/backgrounds/" + sample + ".json", folder + "/backgrounds/" + stem + ".json");
    KitLibraryEntry e;
    // The id, the origin and the copied file share one document path, so a change to its form has
    // to be made in all of them.
    e.id = BackgroundLibrary::kitID(package, "backgrounds/" + stem + ".json");
    e.origin = SceneOrigin{package, "1", "backgrounds/" + stem + ".json", "r1"};
    e.folder = folder;
    return e;
  }
  // Deleted with its contents at the end of each test, so no package carries over to the next.
  QTemporaryDir root;
};

TEST_F(BackgroundLibraryTest, SceneBackgroundsResolveByIdPathReplacedPackageOrOldStyle) {
  ASSERT_TRUE(kitShaderDevice()) << "EGL with OpenGL 4.3 core is needed (llvmpipe in CI)";
  BackgroundLibrary lib(root.path());
  const auto aurora = background("pkg.new", "aurora", "aurora");
  // Stored under the slug of this title instead of "rain"; the codeRain case below expects to land
  // on this id.
  const auto rain = background("pkg.new", "rain", kitSlug("Kod Yağmuru"));
  ASSERT_TRUE(lib.install(aurora, true));
  ASSERT_TRUE(lib.install(rain, true));
  EXPECT_EQ(lib.documentPath(aurora.id), std::optional(aurora.folder + "/backgrounds/aurora.json"));
  EXPECT_FALSE(lib.documentPath("kit:pkg.new/none"));

  // Sets just the fields a case names. Without a style, motion stays unset altogether, which
  // differs from a motion with an empty style.
  auto scene = [](std::optional<QString> id, std::optional<QString> path, std::optional<QString> style) {
    Background b;
    b.kind = Background::Kind::animated;
    b.itemID = std::move(id);
    b.itemPath = std::move(path);
    if (style) {
      b.motion.emplace();
      b.motion->style = *style;
    }
    return b;
  };
  // Points at the sample itself, not at the installed copy, so the match is expected under a
  // "path:" id and not under rain.id.
  const QString rainPath = QStringLiteral(PELLAVO_BACKGROUND_SAMPLES "/backgrounds/rain.json");
  struct Case {
    const char* name;
    Background background;
    std::optional<QString> found;
  };
  // pkg.old is never installed, so its aurora has to be found through the document of the same
  // name in pkg.new.
  const Case cases[] = {
      {"by id", scene(aurora.id, std::nullopt, std::nullopt), aurora.id},
      {"by path", scene(std::nullopt, rainPath, std::nullopt), "path:" + rainPath},
      {"the id wins over the path", scene(aurora.id, rainPath, std::nullopt), aurora.id},
      {"the package replaced", scene("kit:pkg.old/aurora", std::nullopt, std::nullopt), aurora.id},
      {"an old style", scene(std::nullopt, std::nullopt, "codeRain"), rain.id},
      {"an old style nobody installed", scene(std::nullopt, std::nullopt, "flow"), std::nullopt},
      {"an unknown style", scene(std::nullopt, std::nullopt, "sparkle"), std::nullopt},
      {"nothing named", scene(std::nullopt, std::nullopt, std::nullopt), std::nullopt},
      {"an id without a slash", scene("aurora", std::nullopt, std::nullopt), std::nullopt},
  };
  for (const Case& c : cases) {
    const auto item = lib.resolve(c.background);
    EXPECT_EQ(item ? std::optional(item->id) : std::nullopt, c.found) << c.name;
  }
}

}  // namespace
}  // namespace pellavo
