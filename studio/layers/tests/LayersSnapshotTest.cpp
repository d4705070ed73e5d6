// Pictures of the panel and the stand-in editor for checking by eye, dark and
// light: groups with a selected block, hidden and locked layers, a drag with
// its marker, an open rename field and the item menu.

#include "studio/layers/LayersPanel.h"
#include "studio/layers/RenameField.h"
#include "studio/layers/tests/LayersFixture.h"

#include "platform/gfx/UiFont.h"
#include "platform/gfx/WindowPng.h"
#include "platform/picture/PictureRenderer.h"
#include "engine/content/DrawnContent.h"
#include "engine/frames/SourceIds.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/StudioStyle.h"
#include "studio/widgets/monitor/FrameView.h"
#include "engine/renderer/SceneRenderer.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QMenu>

using namespace pellavo;
using namespace pellavo::test;

namespace {

// Builds the scene that the pictures share. The order of the list matters: the lines below and the
// test pick layers by index, with 1 for "Logo", 2 to 4 for the lower band, 5 for "Saat" and 6 for
// "Sohbet". A layer put in between shifts them all.
StudioScene showScene() {
  auto layer = [](const char* name, LayerKind kind, NRect frame) {
    // The names hold letters such as "İ" that Latin-1 lacks, so the bytes are read as UTF-8.
    return Layer::make(QString::fromUtf8(name), std::move(kind), frame);
  };
  TextStyle style;
  style.size = 46;
  style.color = RGBA{1, 1, 1, 1};
  StudioScene s = makeScene(QStringLiteral("Konuk"));
  s.background.kind = Background::Kind::color;
  s.background.color = RGBA{0.08, 0.08, 0.12, 1};
  s.layers = {
      layer("Kamera", LayerKind::Source{QStringLiteral("av:cam")}, kWholeCanvas),
      layer("Logo", LayerKind::Image{}, NRect{0.85, 0.05, 0.1, 0.1}),
      layer("Alt bant", LayerKind::Shape{ShapeStyle{RGBA{0.9, 0.21, 0.17, 1}, {}}}, NRect{0.05, 0.76, 0.38, 0.085}),
      layer("İsim", LayerKind::Text{QStringLiteral("Adın Soyadın"), style}, NRect{0.065, 0.76, 0.36, 0.085}),
      layer("Unvan", LayerKind::Text{QStringLiteral("Yayıncı"), style}, NRect{0.065, 0.85, 0.36, 0.05}),
      layer("Saat", LayerKind::Clock{}, NRect{0.8, 0.85, 0.15, 0.08}),
      layer("Sohbet", LayerKind::Chat{}, NRect{0.7, 0.2, 0.25, 0.5}),
  };
  const QUuid band = QUuid::createUuid();
  const QUuid corner = QUuid::createUuid();
  s.groups = {LayerGroup{band, QStringLiteral("Alt üçte bir"), true, false},
              LayerGroup{corner, QStringLiteral("Köşe"), false, false}};
  // Membership is stored on the layer as the group's id, so a group needs no list of its members.
  // The three are neighbours in the layer list.
  for (int i : {2, 3, 4}) s.layers[size_t(i)].group = band;
  s.layers[5].group = corner;
  s.layers[1].locked = true;    // Logo
  s.layers[6].visible = false;  // Sohbet
  return s;
}

}  // namespace

TEST_F(LayersTest, SnapshotsOfThePanelAndTheStandInEditor) {
  // Style and font are set before the panel is built, so it is polished and measured with them
  // from the start. The application takes ownership of the style.
  QApplication::setStyle(new StudioStyle);
  QApplication::setFont(gfx::uiFont(13));
  const StudioScene s = showScene();
  Switcher& sw = open(s);
  sw.program().setProgramSceneID(s.id);
  const QString dir = qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS") ? qEnvironmentVariable("PELLAVO_SNAPSHOTS")
                                                                     : QDir::currentPath();
  // Creates missing parent folders too, and does no harm when the folder is already there.
  QDir().mkpath(dir);

  // What the frame engine would have stored as the editor picture.
  RendererServices services = RendererServices::defaults();
  installRendererContent(services);
  SceneRenderer::setLazyEnabledForTesting(false);
  {
    // The inner scope ends the renderer's life before the testing switch is taken back. The switch
    // is set through a static call, so it would otherwise outlast this block and reach later
    // renderers.
    SceneRenderer renderer(services);
    const Picture picture = renderer.render(s, false, 1280, 720, 0);
    renderer.endFrame();
    PixelBufferRef buffer = PictureRenderer().renderBuffer(picture, RectF(0, 0, 1280, 720));
    ASSERT_TRUE(buffer);
    frames.put(buffer, sourceid::edit);
  }
  SceneRenderer::setLazyEnabledForTesting(std::nullopt);

  // An ASSERT inside a lambda leaves only the lambda. A picture that can't be written is therefore
  // recorded as a failure, while the remaining pictures are still made.
  const auto write = [&](QWidget* w, const QString& name) {
    const auto written = gfx::writeWindowPng(w, dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    ASSERT_TRUE(written.ok()) << written.failure().message.toStdString();
  };
  // Each pass writes five pictures, told apart by the suffix, such as "katmanlar-menu-koyu.png"
  // and "katmanlar-menu-acik.png".
  for (const auto& [appearance, suffix] : {std::pair{Appearance::dark, "koyu"}, std::pair{Appearance::light, "acik"}}) {
    StudioAppearance::shared().setAppearance(appearance);
    const QString tag = QString::fromLatin1(suffix);
    // Selection and rename state live in the switcher and outlast the panel. Without this the
    // second pass would start with the layer that the first one selected for renaming.
    sw.setSelection({s.groups[0].id});
    sw.setRenamingLayerID(std::nullopt);
    LayersPanel panel(sw, nullptr);
    panel.resize(248, 420);
    panel.show();
    QApplication::setActiveWindow(&panel);
    // Activation comes from the window system and takes a while, so the test runs the event loop
    // until it has happened and ends here if it doesn't.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    list.reset();
    LayerList* rows = panel.list();
    write(&panel, QStringLiteral("katmanlar-secim-") + tag);

    // A drag of "Alt bant" to the slot below "Unvan", beyond the indent, then over the hidden group's row.
    const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
      // The events are delivered directly, not queued, so the list has handled each one before the
      // next line takes a picture. `buttons` is what is still held after the event, which is why
      // the release passes NoButton.
      QMouseEvent event(type, at, rows->mapToGlobal(at), Qt::LeftButton, buttons, {});
      QApplication::sendEvent(rows, &event);
    };
    const QPointF from = rows->rowRect(6).center();
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    // A short move of 8 pixels comes first, so the start of the drag and the hover over its target
    // are separate events.
    send(QEvent::MouseMove, from - QPointF(0, 8), Qt::LeftButton);
    send(QEvent::MouseMove, LayerList::fromRows({60, 4 * kLayerRowHeight + 3}), Qt::LeftButton);
    write(&panel, QStringLiteral("katmanlar-surukle-") + tag);
    send(QEvent::MouseMove, LayerList::fromRows({60, 1.5 * kLayerRowHeight}), Qt::LeftButton);
    write(&panel, QStringLiteral("katmanlar-gruba-") + tag);
    // Dropped above the first row; the scene is put back for the next pictures.
    send(QEvent::MouseButtonRelease, LayerList::fromRows({60, -40}), Qt::NoButton);
    sw.sceneList().updateScene(s);

    sw.setSelection({s.layers[3].id});
    sw.setRenamingLayerID(s.layers[3].id);
    // Lets queued work run, so that the rename field has been made before it is looked up.
    QCoreApplication::processEvents();
    ASSERT_NE(rows->renameField(), nullptr);
    write(&panel, QStringLiteral("katmanlar-adlandir-") + tag);
    sw.setRenamingLayerID(std::nullopt);
    QCoreApplication::processEvents();

    const QPoint at = rows->rowRect(1).center().toPoint();
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, rows->mapToGlobal(at));
    // sendEvent returns only when the handler does, so the list has to open its menu without
    // blocking; otherwise the picture below would wait for the menu to close.
    QApplication::sendEvent(rows, &menuEvent);
    ASSERT_NE(rows->itemMenu(), nullptr);
    write(rows->itemMenu(), QStringLiteral("katmanlar-menu-") + tag);
    rows->itemMenu()->close();
    // The menu finishes closing before the panel, a local of this pass, is destroyed.
    QCoreApplication::processEvents();
  }
  // The appearance is shared by the whole process and the loop ends on light, so dark is set again
  // for whatever runs next.
  StudioAppearance::shared().setAppearance(Appearance::dark);
}
