// Installed lenses and the references camera layers name them by.

#include "kits/lens/KitLensService.h"
#include "kits/lens/LensLibrary.h"
#include "support/Slug.h"
#include "test/support/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

// Lenses are laid out as packages in a temporary folder, entered in a library, and looked up again
// by the references a camera layer can hold. The helper lens writes a package's files and returns
// its entry without installing it. One test installs such entries and resolves ids and old names;
// the other writes the index file directly, so the library meets the entries while it is being
// built, and then reaches them through the service. The folder is new for each test, so no library
// sees another test's lenses.
class LensLibraryTest : public ::testing::Test {
 protected:
  // The fixture lens as <package>/lenses/<stem>.json of a package under the root.
  KitLibraryEntry lens(const QString& package, const QString& stem) {
    const QString folder = root.filePath("installed/" + package);
    QDir().mkpath(folder + "/assets");
    QDir().mkpath(folder + "/lenses");
    // QFile::copy does not overwrite, so a second lens in the same package keeps the shader that
    // is already there.
    QFile::copy(PELLAVO_LENS_FIXTURES "/glasses.metal", folder + "/assets/glasses.metal");
    QFile::copy(PELLAVO_LENS_FIXTURES "/glasses.json", folder + "/lenses/" + stem + ".json");
    KitLibraryEntry e;
    e.id = LensLibrary::kitID(package, "lenses/" + stem + ".json");
    e.origin = SceneOrigin{package, "1", "lenses/" + stem + ".json", "r1"};
    e.folder = folder;
    return e;
  }
  QTemporaryDir root;
};

TEST_F(LensLibraryTest, ReferencesResolveByIdOrByTheSlugOfAnOldLensName) {
  LensLibrary lib(root.path());
  const auto first = lens("a.pack", kitSlug("Hologram"));
  const auto second = lens("b.pack", "hologram");
  const auto glasses = lens("a.pack", "gozluk");
  for (const auto& e : {first, second, glasses}) ASSERT_TRUE(lib.install(e, true));

  struct Case {
    QString reference;
    std::optional<QString> found;
  };
  // Vision is an old name too, but no installed lens has the slug of its title, so it finds
  // nothing.
  const Case cases[] = {
      {"kit:a.pack/gozluk", glasses.id},
      {"kit:b.pack/hologram", second.id},
      {"kit:a.pack/none", std::nullopt},
      {"hologram", first.id},  // the first listed of two
      {"vision", std::nullopt},
      {"gozluk", std::nullopt},  // only the six old names stand for a lens
      {"", std::nullopt},
      {"/hologram", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto item = lib.resolve(c.reference);
    EXPECT_EQ(item ? std::optional(item->lens.id) : std::nullopt, c.found) << c.reference.toStdString();
    if (c.reference.startsWith("kit:")) {
      EXPECT_EQ(item, lib.item(c.reference));
    }
  }
  for (const char* name : {"vision", "attention", "ascii", "hologram", "code", "hat"}) {
    EXPECT_TRUE(LensLibrary::legacyLensTitle(name)) << name;
  }
  // An old name is matched through its title: hat leads to a title whose slug is kirmizi-sapka,
  // and the lens with that slug is found in c.pack.
  const auto slugged = lens("c.pack", kitSlug(*LensLibrary::legacyLensTitle("hat")));
  ASSERT_TRUE(lib.install(slugged, true));
  EXPECT_EQ(slugged.id, "kit:c.pack/kirmizi-sapka");
  ASSERT_TRUE(lib.resolve("hat"));
  EXPECT_EQ(lib.resolve("hat")->lens.id, slugged.id);

  const std::vector<Lens> pickers = lib.lenses();
  ASSERT_EQ(pickers.size(), 4u);
  // The glasses were installed third and are listed third, after both holograms.
  EXPECT_EQ(pickers[2].id, glasses.id);
  EXPECT_EQ(pickers[2].title, "Gözlük");
}

TEST_F(LensLibraryTest, TheRendererFindsInstalledLensesAndIndexPathsStayInsideTheirPackage) {
  const auto glasses = lens("test.pack", "gozluk");
  KitLibraryEntry escaping = glasses;
  escaping.id = "kit:test.pack/escaping";
  // The path leaves the package folder and comes back to the same existing file. The entry must
  // therefore be skipped for its path, not because a file is missing.
  escaping.origin.item = "../test.pack/lenses/gozluk.json";
  ASSERT_TRUE(writeKitIndex(QDir(root.path()).filePath("lenses.json"), {glasses, escaping}));
  // The capture has to start before the library is built, since the skipped entry is logged while
  // the index is read.
  test::LogCapture log;
  LensLibrary lib(root.path());
  EXPECT_TRUE(log.contains("[paket] mercek okunamadı, atlandı: kit:test.pack/escaping"));
  ASSERT_EQ(lib.items().size(), 1u);

  KitLensService service([&lib](const QString& ref) { return lib.resolve(ref); });
  const auto item = service.resolve(glasses.id);
  ASSERT_TRUE(item);
  EXPECT_TRUE(item->wants().face);
  EXPECT_FALSE(service.resolve("kit:test.pack/other"));
}

}  // namespace
}  // namespace pellavo
