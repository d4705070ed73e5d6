// The editor written to PNGs for checking by eye, over the real frame
// engine's editor picture, in both appearances: a selected rotated layer
// being dragged with its guides, a marquee, in-place text, the tall layout
// with a corner resize, the inspector's blocks, the empty state and the
// standalone window.

#include "platform/gfx/WindowPng.h"
#include "engine/content/DrawnContent.h"
#include "studio/sceneeditor/canvas/EditorCanvas.h"
#include "studio/widgets/inspector/InspectorBlocks.h"
#include "studio/sceneeditor/shell/SceneEditorView.h"
#include "engine/frames/FrameStore.h"
#include "engine/frames/SourceIds.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/monitor/FrameView.h"
#include "studio/navigation/Navigation.h"
#include "engine/renderer/SceneRenderer.h"
#include "engine/switcher/tests/SteppedEngine.h"
#include "engine/switcher/tests/SwitcherFixture.h"
#include "test/support/SettleMotions.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>

using namespace pellavo;
using namespace pellavo::test;

namespace {

class EditorSnapshot : public SwitcherTest {
 protected:
  EditorSnapshot() {
    installRendererContent(scenes_);
    SceneRenderer::setLazyEnabledForTesting(false);
    Compositor::Options options = steppedEngineOptions(frames, 960, 540, &scenes_);
    // The tall layout as the studio's engine has it.
    options.neighbours.verticalLayout = leastVerticalLayout(frames);
    engine = std::make_unique<Compositor>(std::move(options));
    link = std::make_unique<SteppedEngine>(*engine);
    compositorLink = link.get();
  }
  ~EditorSnapshot() override {
    view.reset();
    switcher.reset();
    SceneRenderer::setLazyEnabledForTesting(std::nullopt);
    StudioAppearance::shared().setAppearance(Appearance::dark);
  }
  void tick() {
    engine->tickOnce();
    QApplication::processEvents();
    if (view) view->canvas()->frameView()->refresh();
  }
  void send(QEvent::Type type, QPointF p, Qt::MouseButtons buttons) {
    EditorCanvas* c = view->canvas();
    QMouseEvent event(type, p, c->mapToGlobal(p), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, {});
    QApplication::sendEvent(c, &event);
  }
  QPointF at(double fx, double fy) const {
    const QRectF r = view->canvas()->canvasRect();
    return {r.left() + fx * r.width(), r.top() + fy * r.height()};
  }
  void write(const QString& name) {
    const QString dir = qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS") ? qEnvironmentVariable("PELLAVO_SNAPSHOTS")
                                                                       : QDir::currentPath();
    const auto written = gfx::writeWindowPng(view.get(), dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    ASSERT_TRUE(written.ok()) << written.failure().message.toStdString();
  }

  RendererServices scenes_ = RendererServices::defaults();  // what the engine's scenes draw with, text and all
  std::unique_ptr<Compositor> engine;
  std::unique_ptr<SteppedEngine> link;
  std::unique_ptr<SceneEditorView> view;
};

// A camera's picture: a teal wash, lighter towards the top.
PixelBufferRef cameraPicture() {
  PixelBufferRef picture = PixelBuffer::make(640, 360, PixelFormat::bgra);
  for (int y = 0; y < 360; ++y) {
    uint8_t* row = picture->row(y);
    for (int x = 0; x < 640; ++x) {
      const int lift = 120 - y / 3;
      row[4 * x] = uint8_t(110 + lift / 2);
      row[4 * x + 1] = uint8_t(90 + lift);
      row[4 * x + 2] = uint8_t(30 + x / 16);
      row[4 * x + 3] = 255;
    }
  }
  return picture;
}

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
  Navigation::of(s).setIsEditing(true);
  for (const auto& [appearance, tag] : {std::pair{Appearance::dark, "koyu"}, std::pair{Appearance::light, "acik"}}) {
    StudioAppearance::shared().setAppearance(appearance);
    const QString suffix = QString::fromLatin1(tag);
    s.sceneList().updateScene(scene);
    view = std::make_unique<SceneEditorView>(s, data, false, nullptr, nullptr, *defaults);
    view->resize(1400, 860);
    view->show();
    QApplication::processEvents();
    tick();
    // A selected rotated layer held in a drag whose centre snapped to the middle line.
    s.setSelection({scene.layers[1].id});
    const QPointF from = at(0.78, 0.33);
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, at(0.78, 0.502), Qt::LeftButton);
    tick();
    EXPECT_FALSE(view->canvas()->drag().guides.empty());
    write(QStringLiteral("duzenleyici-secim-") + suffix);
    send(QEvent::MouseButtonRelease, at(0.78, 0.502), Qt::NoButton);
    // A marquee over the title and the camera.
    send(QEvent::MouseButtonPress, at(0.02, 0.95), Qt::LeftButton);
    send(QEvent::MouseMove, at(0.3, 0.6), Qt::LeftButton);
    EXPECT_EQ(s.selection().size(), 2);
    write(QStringLiteral("duzenleyici-secim-kutusu-") + suffix);
    send(QEvent::MouseButtonRelease, at(0.3, 0.6), Qt::NoButton);
    // The title edited in place.
    s.setSelection({scene.layers[2].id});
    Navigation::of(s).setInlineTextLayerID(scene.layers[2].id);
    tick();
    write(QStringLiteral("duzenleyici-metin-") + suffix);
    Navigation::of(s).setInlineTextLayerID(std::nullopt);
    // The title bound to the chat: the inspector and the in-place editor name the stream's keys.
    StudioScene bound = scene;
    bound.layers[2].kind.as<LayerKind::Text>()->text = QStringLiteral("{{yayin.sohbet.yazar}}: {{yayin.sohbet.mesaj}}");
    s.sceneList().updateScene(bound);
    Navigation::of(s).setInlineTextLayerID(scene.layers[2].id);
    tick();
    write(QStringLiteral("duzenleyici-canli-veri-metin-") + suffix);
    Navigation::of(s).setInlineTextLayerID(std::nullopt);
    s.sceneList().updateScene(scene);
    // The tall layout: the engine's 9:16 picture, the card resized by a corner with its size tag.
    s.setEditVertical(true);
    // The canvas and the engine's renderer read the switcher's store.
    frames.put(cameraPicture(), QStringLiteral("av:kamera"));
    view->canvas()->checkPlaceholders();
    tick();
    tick();
    s.setSelection({scene.layers[1].id});
    QApplication::processEvents();
    const auto box = view->canvas()->selectionBox();
    ASSERT_TRUE(box);
    const QPointF centre = box->rect().center();
    const QPointF corner = QTransform().rotate(view->canvas()->selectionBoxRotation()).map(box->handlePoint({1, 1}) - centre) +
                           centre + view->canvas()->canvasOrigin();
    send(QEvent::MouseButtonPress, corner, Qt::LeftButton);
    send(QEvent::MouseMove, corner + QPointF(12, 20), Qt::LeftButton);
    settleMotions(view.get());
    tick();
    const QImage tall = view->canvas()->frameView()->grab().toImage();
    EXPECT_GT(tall.pixelColor(tall.width() / 2, tall.height() / 2).lightness(), 5) << "the tall picture stays black";
    write(QStringLiteral("duzenleyici-dikey-") + suffix);
    send(QEvent::MouseButtonRelease, corner + QPointF(12, 20), Qt::NoButton);
    settleMotions(view.get());
    s.setEditVertical(false);
    view.reset();
  }
  // The inspector's blocks, the "more" block open.
  for (const auto& [appearance, tag] : {std::pair{Appearance::dark, "koyu"}, std::pair{Appearance::light, "acik"}}) {
    StudioAppearance::shared().setAppearance(appearance);
    QWidget column;
    column.setAutoFillBackground(true);
    QPalette tone = column.palette();
    tone.setColor(QPalette::Window, Palette::panel.of(&column));
    column.setPalette(tone);
    auto* stack = new QVBoxLayout(&column);
    stack->setContentsMargins(0, 0, 0, 0);
    auto* frame = new InspectorFrame(new InspectorHeader(QStringLiteral("square"), QStringLiteral("Kart"), nullptr,
                                                         new DeleteButton([] {})));
    // As a layer's section holds it: under the section's own controls.
    auto* body = new QWidget;
    auto* rows = new QVBoxLayout(body);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);
    rows->addWidget(new QLineEdit(QStringLiteral("100 %")));
    auto* more = new MoreSection(QStringLiteral("Daha fazla"), new QLineEdit(QStringLiteral("Köşe 12")));
    rows->addWidget(more);
    frame->addSection(new PanelSection(QStringLiteral("Görünüm"), body));
    stack->addWidget(frame);
    column.resize(300, 300);
    column.show();
    more->button()->click();
    settleMotions(&column);
    // The new height climbs the nested layouts one turn of the loop at a time.
    for (int turn = 0; turn < 6; ++turn) QApplication::processEvents();
    const QString dir = qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS") ? qEnvironmentVariable("PELLAVO_SNAPSHOTS")
                                                                       : QDir::currentPath();
    ASSERT_TRUE(gfx::writeWidgetPng(&column, dir + QStringLiteral("/duzenleyici-daha-fazla-") + QString::fromLatin1(tag) +
                                                 QStringLiteral(".png"))
                    .ok());
  }
  // The empty state.
  s.sceneList().setScenes({});
  for (const auto& [appearance, tag] : {std::pair{Appearance::dark, "koyu"}, std::pair{Appearance::light, "acik"}}) {
    StudioAppearance::shared().setAppearance(appearance);
    view = std::make_unique<SceneEditorView>(s, data, true, nullptr, nullptr, *defaults);
    view->resize(1000, 640);
    view->show();
    QApplication::processEvents();
    write(QStringLiteral("duzenleyici-bos-") + QString::fromLatin1(tag));
    view.reset();
  }
}
