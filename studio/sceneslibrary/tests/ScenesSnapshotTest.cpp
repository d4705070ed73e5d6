// Pictures of the library for checking by eye: the default scenes with their
// thumbnails, a search and the gallery, dark and light.

#include "studio/sceneslibrary/SceneLibraryCard.h"
#include "studio/sceneslibrary/SceneSearch.h"
#include "studio/sceneslibrary/ScenesView.h"
#include "studio/sceneslibrary/TemplateGallery.h"
#include "studio/sceneslibrary/tests/LibraryFixture.h"

#include "platform/gfx/UiFont.h"
#include "platform/gfx/WindowPng.h"
#include "platform/picture/PictureRenderer.h"
#include "engine/content/DrawnContent.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/StudioStyle.h"
#include "engine/renderer/SceneRenderer.h"

#include <QApplication>
#include <QDir>
#include <QImage>

using namespace pellavo;
using namespace pellavo::test;

namespace {

// What the frame engine would have stored: each scene drawn at thumbnail size.
void putThumbnails(const std::vector<StudioScene>& scenes, FrameStore& store) {
  RendererServices services = RendererServices::defaults();
  installRendererContent(services);
  // Set before the renderer is built, because each scene gets a single render call and its picture
  // is stored straight away.
  SceneRenderer::setLazyEnabledForTesting(false);
  SceneRenderer renderer(services);
  const PictureRenderer pictures;
  for (const StudioScene& scene : scenes) {
    const Picture picture = renderer.render(scene, false, 640, 360, 0);
    renderer.endFrame();
    PixelBufferRef buffer = pictures.renderBuffer(picture, RectF(0, 0, 640, 360));
    // ASSERT_TRUE leaves the function with a plain return, so this helper has to return void.
    ASSERT_TRUE(buffer);
    // The stage key in the entry's name keeps the scenes apart in the store.
    store.put(buffer, QStringLiteral("scene:") + stageKey(scene.id));
  }
  SceneRenderer::setLazyEnabledForTesting(std::nullopt);
}

}  // namespace

TEST_F(LibraryTest, SnapshotsOfTheDefaultLibrarySearchAndGallery) {
  // The application takes ownership of the style. Style and font are set before the first view is
  // built, so every picture is laid out with them.
  QApplication::setStyle(new StudioStyle);
  QApplication::setFont(gfx::uiFont(13));
  Switcher& sw = start();
  ASSERT_EQ(names(), (QStringList{"Kamera", "Çerçeve", "Konuk"}));
  sw.program().setProgramSceneID(sw.sceneList().scenes()[0].id);
  putThumbnails(sw.sceneList().scenes(), frames);
  // This name hides the fixture's temporary directory, so the pictures outlive the test.
  const QString dir = qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS") ? qEnvironmentVariable("PELLAVO_SNAPSHOTS")
                                                                     : QDir::currentPath();
  struct Look {
    Appearance appearance;
    const char* name;
    QRgb window;
  };
  // Two looks with four shots each give eight files, such as sahneler-arama-koyu.png for the
  // search in dark.
  for (const Look look : {Look{Appearance::dark, "koyu", 0xFF1E1E1E}, Look{Appearance::light, "acik", 0xFFF5F5F5}}) {
    StudioAppearance::shared().setAppearance(look.appearance);
    for (const char* shot : {"kutuphane", "arama", "galeri", "sil"}) {
      // A new view for each shot keeps a query, a hover or an open overlay from carrying over into
      // the next picture.
      ScenesView view(sw);
      view.resize(1120, 720);
      if (QByteArray(shot) == "arama") view.setQuery("konuk");
      // One card under the pointer, to show its actions and shade.
      if (QByteArray(shot) == "kutuphane") view.card(sw.sceneList().scenes()[1].id)->setHovered(true);
      if (QByteArray(shot) == "galeri") view.openGallery();
      if (QByteArray(shot) == "sil") view.requestDelete(sw.sceneList().scenes()[0]);
      const QString file = dir + QStringLiteral("/sahneler-%1-%2.png").arg(QLatin1String(shot), QLatin1String(look.name));
      const auto written = gfx::writeWindowPng(&view, file);
      ASSERT_TRUE(written.ok()) << written.failure().message.toStdString();
      const QImage image(written.value());
      // The gallery and the delete question lie over the screen, so the corner pixel is compared
      // with the plain window colour only in the other two shots. Setting the top byte on the
      // pixel leaves just red, green and blue to compare.
      if (QByteArray(shot) != "galeri" && QByteArray(shot) != "sil") {
        EXPECT_EQ(image.pixel(4, 4) | 0xFF000000, look.window) << file.toStdString();
      }
    }
  }
  // The appearance is shared by the whole process, so it is left dark for tests that run
  // afterwards.
  StudioAppearance::shared().setAppearance(Appearance::dark);
}
