// A package's scene as the package library reads it: bindings to the studio's
// cameras and screens, the installed copy's assets and the failure texts.

#include "kits/scenes/KitPackageScene.h"
#include "kits/scenes/tests/KitSceneTesting.h"

#include "support/Localized.h"

namespace pellavo {
namespace {

using namespace pellavo::testing;

// Checks how a package folder, a list of cameras and an optional screen become a KitBinding, and
// how readPackageScene uses that binding on files written into a Draft folder. The first test
// calls the binding's camera and screen functions directly. The second passes the binding to the
// reader and looks at the resolved layers, or at the failure's message and detail.
TEST(KitPackageScene, Bindings) {
  KitSceneServices checks;
  checks.shaderCompiles = [](const QString& path) { return path == "/p/a.frag"; };
  const KitBinding three = packageSceneBinding(checks, "/p", {"a", "b", "c"}, std::nullopt);
  EXPECT_EQ(three.camera(1), "a");
  // Slots count from 1, and a slot past the end gives the last camera: slot 5 of three is "c".
  EXPECT_EQ(three.camera(5), "c");
  EXPECT_EQ(three.screen(2), "screen:none");
  EXPECT_FALSE(three.guest);
  EXPECT_FALSE(three.cutout);
  EXPECT_EQ(three.home, "/p");
  ASSERT_TRUE(three.checks.shaderCompiles);
  EXPECT_TRUE(three.checks.shaderCompiles("/p/a.frag"));
  const KitBinding none = packageSceneBinding({}, "/p", {}, QString("screen:x11-1"));
  EXPECT_EQ(none.camera(1), "");
  EXPECT_EQ(none.screen(3), "screen:x11-1");
}

TEST(KitPackageScene, Reading) {
  Draft copy(QStringLiteral("local.haber"));
  copy.write("assets/logo.png", "x");
  copy.write("scenes/ok.json", scene(QByteArray(R"({"type": "camera", "slot": 2, )") + kSmall + "}, " +
                                     R"({"type": "image", "asset": "logo.png", )" + kSmall + "}"));
  copy.write("scenes/bad.json", R"({"kit": 2, "name": "", "layers": []})");
  copy.write("scenes/broken.json", "{");
  const KitBinding binding = packageSceneBinding({}, copy.folder(), {"cam-a", "cam-b"}, std::nullopt);

  const Result<KitSceneResult> ok = readPackageScene(copy.folder(), "scenes/ok.json", binding);
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok->scene.layers.at(0).sourceID(), "cam-b");
  EXPECT_EQ(ok->scene.layers.at(1).kind.as<LayerKind::Image>()->path, copy.path("assets/logo.png"));
  // One camera layer that names slot 2 gives 2, so this is not the number of camera layers.
  EXPECT_EQ(ok->cameras, 2);

  const Result<KitSceneResult> bad = readPackageScene(copy.folder(), "scenes/bad.json", binding);
  ASSERT_FALSE(bad.ok());
  // The message carries the number of errors, while the detail holds a single finding, its path
  // "kit" followed by its text.
  EXPECT_EQ(bad.failure().message, localized("Sahne okunamadı (%lld hata).", 2));
  EXPECT_EQ(bad.failure().detail, "kit this app reads kit version 1");

  // Malformed JSON and a file that does not exist fail with the same message, without an error
  // count.
  for (const char* item : {"scenes/broken.json", "scenes/missing.json"}) {
    const Result<KitSceneResult> unreadable = readPackageScene(copy.folder(), item, binding);
    ASSERT_FALSE(unreadable.ok());
    EXPECT_EQ(unreadable.failure().message, localized("Sahne eklenemedi.")) << item;
  }
}

}  // namespace
}  // namespace pellavo
