// The editor written to PNGs for checking by eye, over the real frame
// engine's editor picture, in both appearances: a selected rotated layer
// being dragged with its guides, a marquee, in-place text, the empty state
// and the standalone window.

#include "platform/gfx/WindowPng.h"
#include "studio/content/DrawnContent.h"
#include "studio/editor/canvas/EditorCanvas.h"
#include "studio/editor/shell/SceneEditorView.h"
#include "studio/frames/SourceIds.h"
#include "studio/look/Appearance.h"
#include "studio/monitor/FrameView.h"
#include "studio/renderer/SceneRenderer.h"
#include "studio/switcher/tests/SteppedEngine.h"
#include "studio/switcher/tests/SwitcherFixture.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>

using namespace pellavo;
using namespace pellavo::test;

namespace {

// Runs the editor over a frame engine that the test steps by hand. Each test builds its own view,
// so the helpers that use the view need one to exist, while tick() also works without it.
class EditorSnapshot : public SwitcherTest {
 protected:
  EditorSnapshot() {
    installRendererContent(RendererServices::shared());
    // A process-wide setting, so the destructor must clear it again with nullopt or later tests
    // would inherit it.
    SceneRenderer::setLazyEnabledForTesting(false);
    // The link refers to the engine, and the base fixture keeps a bare pointer to the link. Both
    // must therefore exist before start() and outlive the switcher.
    engine = std::make_unique<Compositor>(steppedEngineOptions(frames, 960, 540));
    link = std::make_unique<SteppedEngine>(*engine);
    compositorLink = link.get();
  }
  // The view goes first because it uses the switcher. The switcher must go here too: it belongs to
  // the base class, which is destroyed after this class's members, so it would otherwise outlive
  // the engine and the link.
  ~EditorSnapshot() override {
    view.reset();
    switcher.reset();
    SceneRenderer::setLazyEnabledForTesting(std::nullopt);
    StudioAppearance::shared().setAppearance(Appearance::dark);
  }
  void tick() {
    engine->tickOnce();
    QApplication::processEvents();
    // Refreshed last, once the engine has stepped and the queued events have been delivered.
    if (view) view->canvas()->frameView()->refresh();
  }
  void send(QEvent::Type type, QPointF p, Qt::MouseButtons buttons) {
    EditorCanvas* c = view->canvas();
    // A move reports no button of its own, and the last argument but one holds the buttons still
    // down after the event. That is why a release is sent with NoButton there.
    QMouseEvent event(type, p, c->mapToGlobal(p), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, {});
    QApplication::sendEvent(c, &event);
  }
  // Turns fractions of the canvas into widget coordinates, so the points in the test match layer
  // frames at any window size: (0.5, 0.5) is the middle of the canvas.
  QPointF at(double fx, double fy) const {
    const QRectF r = view->canvas()->canvasRect();
    return {r.left() + fx * r.width(), r.top() + fy * r.height()};
  }
  void write(const QString& name) {
    const QString dir = qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS") ? qEnvironmentVariable("PELLAVO_SNAPSHOTS")
                                                                       : QDir::currentPath();
    const auto written = gfx::writeWindowPng(view.get(), dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    // A failed assertion leaves just this helper; the calling test is marked as failed but runs
    // on.
    ASSERT_TRUE(written.ok()) << written.failure().message.toStdString();
  }

  std::unique_ptr<Compositor> engine;
  std::unique_ptr<SteppedEngine> link;
  std::unique_ptr<SceneEditorView> view;
};

// The test picks layers by their place in this list: 1 is the rotated card, 2 the title.
StudioScene sampleScene() {
  Layer camera = sourceLayer(QStringLiteral("av:kamera"), {0.04, 0.08, 0.56, 0.56});
  camera.name = QStringLiteral("Kamera");
  Layer card = Layer::make(QStringLiteral("Kart"), LayerKind::Shape{ShapeStyle{{0.95, 0.29, 0.16, 1}, RGBA{1, 0.6, 0.2, 1}}},
                           {0.64, 0.16, 0.28, 0.34});
  card.rotation = 8;
  card.cornerRadius = 0.1;
  TextStyle big;
  big.size = 72;
  big.weight = TextStyle::Weight::bold;
  Layer title = Layer::make(QStringLiteral("Alt bant"), LayerKind::Text{QStringLiteral("Alt bant"), big},
                            {0.06, 0.74, 0.42, 0.1});
  StudioScene scene = makeScene("Sohbet", {camera, card, title});
  scene.background.color = {0.08, 0.1, 0.16, 1};
  return scene;
}

}  // namespace

TEST_F(EditorSnapshot, WritesTheEditorInBothAppearances) {
  const StudioScene scene = sampleScene();
  writeScenes({scene});
  Switcher& s = start();
  s.setEditingSceneID(scene.id);
  s.setIsEditing(true);
  for (const auto& [appearance, tag] : {std::pair{Appearance::dark, "koyu"}, std::pair{Appearance::light, "acik"}}) {
    StudioAppearance::shared().setAppearance(appearance);
    const QString suffix = QString::fromLatin1(tag);
    // Puts back the layout that the drag of the previous pass changed, so both appearances start
    // with the card in the same place.
    s.updateScene(scene);
    view = std::make_unique<SceneEditorView>(s, false, nullptr, &frames, nullptr, defaults.get());
    view->resize(1400, 860);
    view->show();
    QApplication::processEvents();
    tick();
    // A selected rotated layer held in a drag whose centre snapped to the middle line.
    s.setSelection({scene.layers[1].id});
    // The card's centre: 0.64 + 0.28 / 2 = 0.78 and 0.16 + 0.34 / 2 = 0.33.
    const QPointF from = at(0.78, 0.33);
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    // Brings the centre to 0.502 of the height, 0.002 off the middle line and so near enough to
    // snap.
    send(QEvent::MouseMove, at(0.78, 0.502), Qt::LeftButton);
    tick();
    EXPECT_FALSE(view->canvas()->drag().guides.empty());
    write(QStringLiteral("duzenleyici-secim-") + suffix);
    send(QEvent::MouseButtonRelease, at(0.78, 0.502), Qt::NoButton);
    // A marquee over the title and the camera.
    send(QEvent::MouseButtonPress, at(0.02, 0.95), Qt::LeftButton);
    // The box spans 0.02 to 0.3 across and 0.6 to 0.95 down. It covers the title (0.06 to 0.48
    // across) and the camera (down to 0.64) just in part, yet both count as selected. The card
    // starts at 0.64 across and stays out.
    send(QEvent::MouseMove, at(0.3, 0.6), Qt::LeftButton);
    EXPECT_EQ(s.selection().size(), 2);
    write(QStringLiteral("duzenleyici-secim-kutusu-") + suffix);
    send(QEvent::MouseButtonRelease, at(0.3, 0.6), Qt::NoButton);
    // The title edited in place.
    s.setSelection({scene.layers[2].id});
    s.setInlineTextLayerID(scene.layers[2].id);
    tick();
    write(QStringLiteral("duzenleyici-metin-") + suffix);
    s.setInlineTextLayerID(std::nullopt);
    view.reset();
  }
  // The empty state.
  s.setScenes({});
  for (const auto& [appearance, tag] : {std::pair{Appearance::dark, "koyu"}, std::pair{Appearance::light, "acik"}}) {
    StudioAppearance::shared().setAppearance(appearance);
    view = std::make_unique<SceneEditorView>(s, true, nullptr, &frames, nullptr, defaults.get());
    view->resize(1000, 640);
    view->show();
    QApplication::processEvents();
    write(QStringLiteral("duzenleyici-bos-") + QString::fromLatin1(tag));
    view.reset();
  }
}
