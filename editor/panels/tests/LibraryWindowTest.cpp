// The library in a real editor window: two videos imported from the media
// tab, one skimmed and placed, and a look tile clicked onto its clip, which
// the viewer then draws in the look's colours.

#include "editor/render/testing/DrawnEditor.h"
#include "engine/frames/FrameStore.h"
#include "editor/document/EditorDocument.h"
#include "editor/panels/EditorLibraryPanel.h"
#include "editor/panels/EditorMediaShelf.h"
#include "editor/panels/EffectTile.h"
#include "editor/panels/MediaFilePanels.h"
#include "editor/panels/MediaPosters.h"
#include "editor/panels/MediaTile.h"
#include "editor/player/EditorPlayer.h"
#include "editor/window/EditorView.h"
#include "editor/window/EditorViewerPanel.h"
#include "editor/window/VideoEditorWindows.h"
#include "platform/gfx/WindowPng.h"
#include "platform/media/tests/MediaTestFiles.h"
#include "support/Defaults.h"
#include "vision/looks/Look.h"
#include "vision/looks/LookRender.h"
#include "engine/renderer/RendererServices.h"
#include "test/support/WaitUntil.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace pellavo;

namespace {

// One installed look that turns every picture grey.
class GreyLooks final : public LookSource {
 public:
  std::vector<Look> items() const override {
    Look look;
    look.id = QStringLiteral("kit:deneme/gri");
    look.title = QStringLiteral("Gri");
    look.grade = [](LookRGB c) {
      const float y = lookLuma(c);
      return LookRGB{y, y, y};
    };
    return {look};
  }
  std::optional<Look> item(const QString& id) const override {
    for (Look& l : items())
      if (l.id == id) return l;
    return std::nullopt;
  }
};

void snapshot(QWidget* w, const QString& name) {
  const QString dir = qEnvironmentVariable("PELLAVO_SNAPSHOTS");
  if (dir.isEmpty()) return;
  EXPECT_TRUE(gfx::writeWindowPng(w, dir + "/" + name + ".png"));
}

// How far from grey the middle of the viewer's picture is.
int saturationAtCentre(EditorView& view) {
  const QImage shot = view.grab().toImage();
  const QRectF box = view.viewer().pictureBox().translated(view.viewer().pos());
  int most = 0;
  for (double fx : {0.2, 0.35, 0.5, 0.65, 0.8}) {
    const QColor c = shot.pixelColor(QPointF(box.left() + fx * box.width(), box.center().y()).toPoint() *
                                     shot.devicePixelRatio());
    most = std::max(most, std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}));
  }
  return most;
}

}  // namespace

TEST(LibraryWindow, ImportSkimPlaceAndLookFromTheLibrary) {
  editortest::DrawnEditor drawn;
  // As the studio installs them: colour looks of the layers.
  drawn.scenes.looks = makeLayerLooks(std::make_shared<GreyLooks>());
  EditorKitItems kitItems;
  kitItems.looks = [] { return std::vector<EditorKitItem>{{"kit:deneme/gri", "Gri", {}, 0, {}}}; };
  EditorEffects effects(kitItems);
  VideoEditorWindows::Services hooks;
  hooks.alert = [](const QString&, const QString&) {};
  hooks.effects = &effects;
  hooks.libraries = &drawn.libraries;
  FrameStore frames;
  VideoEditorWindows windows(Defaults::shared(), frames, std::move(hooks));

  QTemporaryDir dir;
  const QString a = dir.filePath("bir.mp4"), b = dir.filePath("iki.mp4");
  ASSERT_TRUE(mediatest::makeTestVideo(a, 3, 320, 180, 30));
  ASSERT_TRUE(mediatest::makeTestVideo(b, 2, 320, 180, 30));
  const auto folder = EditorDocument::createProject("Kütüphane", {}, dir.path());
  ASSERT_TRUE(folder);
  EditorWindow* w = windows.open(*folder, QRect(60, 40, 1440, 900));
  ASSERT_TRUE(w);
  EditorDocument& doc = w->document();
  EditorLibraryPanel& library = w->view().library();
  EXPECT_EQ(library.tab(), EditorLibraryPanel::media);

  // The media tab's import, with the two files its panel would hand over.
  std::optional<std::vector<QUuid>> ids;
  importChosenMedia(doc, {a, b}, MediaImportPlacement::none, [&](const std::vector<QUuid>& got) { ids = got; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return ids.has_value(); }, pellavo::test::kTestLimitMs));
  ASSERT_EQ(ids->size(), 2u);
  EXPECT_TRUE(doc.edit().clips.empty());  // imported, not placed
  EditorMediaShelf* shelf = library.mediaShelf();
  ASSERT_EQ(shelf->tiles().size(), 2u);
  MediaTile* first = shelf->tiles()[0];
  ASSERT_TRUE(QTest::qWaitFor([&] { return first->hasPoster(); }, pellavo::test::kTestLimitMs));

  // The pointer over the first video skims it.
  QTest::mouseMove(first, first->pictureRect().center().toPoint() + QPoint(20, 0));
  ASSERT_TRUE(first->skimAt());
  ASSERT_TRUE(first->skimmer());
  QSignalSpy idle(first->skimmer(), &MediaSkimmer::idle);
  ASSERT_TRUE(idle.wait(pellavo::test::kTestLimitMs));
  snapshot(w, "library-window-skim");

  // A double click places it on the timeline.
  QTest::mouseDClick(first, Qt::LeftButton, {}, first->pictureRect().center().toPoint());
  ASSERT_EQ(doc.edit().clips.size(), 1u);
  EXPECT_EQ(doc.edit().clips[0].media, (*ids)[0]);
  ASSERT_TRUE(test::waitUntil([&] { return w->player().itemReady() && !w->player().seekPending(); }));
  doc.setPlayhead(1);
  ASSERT_TRUE(test::waitUntil([&] { return saturationAtCentre(w->view()) > 60; }));

  // A click on the look tile puts the look on the clip under the playhead, and the viewer turns grey.
  library.setTab(EditorLibraryPanel::effects);
  library.setCategory(EditorLibraryPanel::Category::look);
  const auto tiles = library.findChildren<EffectTile*>();
  ASSERT_EQ(tiles.size(), 1);
  QTest::mouseClick(tiles[0], Qt::LeftButton, {}, QPoint(10, 10));
  ASSERT_EQ(doc.edit().looks.size(), 1u);
  EXPECT_EQ(doc.edit().looks[0].effect, "kit:deneme/gri");
  EXPECT_EQ(doc.edit().looks[0].clip, doc.edit().clips[0].id);
  EXPECT_TRUE(test::waitUntil([&] { return saturationAtCentre(w->view()) < 12; }));
  snapshot(w, "library-window-look");

  for (EditorWindow* open : windows.all()) delete open;
}
