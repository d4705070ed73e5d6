// The layer inspector written to PNGs for checking by eye, in both
// appearances: a camera with its backdrop, lens and filter, a screen, a text
// and a metric layer, the motion section with a custom motion, the caption
// part style open and closed, and the lens picker with its settings card.

#include "platform/gfx/WindowPng.h"
#include "engine/sceneedits/EditorServices.h"
#include "studio/sceneeditor/EditorViews.h"
#include "studio/sceneeditor/inspector/layer/FilterPicker.h"
#include "studio/sceneeditor/inspector/layer/LayerInspector.h"
#include "studio/sceneeditor/inspector/layer/LensPicker.h"
#include "studio/widgets/partstyle/PartStyleEditor.h"
#include "studio/sceneeditor/motion/MotionEditor.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/Palette.h"
#include "studio/widgets/StudioMotion.h"
#include "engine/switcher/tests/SwitcherFixture.h"
#include "test/support/SettleMotions.h"
#include "test/support/SnapshotChecks.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace pellavo;
using namespace pellavo::test;

namespace {

// Draws the layer inspector and some of its sections into PNGs and checks what can be measured
// without an eye: that each file is written, that no text is clipped and that the light picture is
// clearly lighter than the dark one. Small catalogues of looks, lenses and settings cards feed the
// inspector fixed data. The fixture's open() stores a scene, starts the switcher and builds an
// inspector for one layer, so it comes before write(), which hosts a widget on a panel-coloured
// ground, sizes it to its content and draws it in both appearances.
struct SnapLooks : EditorLooks {
  std::vector<EditorLook> looks() const override {
    return {{"kit:pkg/sicak", "Sıcak", EditorLook::Category::cinema, "Altın saat tonları, yumuşak kontrast."},
            {"kit:pkg/soguk", "Soğuk", EditorLook::Category::cinema, "Mavi gölgeler."},
            {"kit:pkg/noir", "Noir", EditorLook::Category::cinema, "Siyah beyaz, sert ışık."}};
  }
  // Searches a list built anew for each call. The match is copied into the result, so nothing
  // points into that list afterwards; an unknown id gives no value.
  std::optional<EditorLook> find(const QString& id) const override {
    for (const EditorLook& l : looks())
      if (l.id == id) return l;
    return std::nullopt;
  }
  // Paints a half-transparent wash over a converted copy, so the caller's picture stays as it was.
  // The id's ending picks the colour, and any other id gets the grey one. An alpha of 90 out of
  // 255 is about 35 percent: black under the first wash becomes roughly (90, 53, 14).
  std::optional<QImage> apply(const QImage& picture, const QString& id) const override {
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    QPainter p(&out);
    p.fillRect(out.rect(), id.endsWith(QLatin1String("sicak"))   ? QColor(255, 150, 40, 90)
                           : id.endsWith(QLatin1String("soguk")) ? QColor(40, 120, 255, 90)
                                                                 : QColor(128, 128, 128, 160));
    return out;
  }
};

struct SnapLenses : EditorLenses {
  std::vector<EditorLens> lenses() const override {
    return {{"kit:lens/hologram", "Hologram", "sparkles", 0x39C6FF, "Parlayan tarama çizgileri.", "Parlaklık", true},
            {"kit:lens/terminal", "Terminal", "sparkles", 0x30D158, "Görüntü harflerle çizilir.", "Yoğunluk", false}};
  }
  std::optional<EditorLens> resolve(const QString& reference) const override {
    for (const EditorLens& l : lenses())
      if (l.id == reference) return l;
    return std::nullopt;
  }
};

// Gives every lens the same label, whatever the reference. The parent passed in owns it, as usual
// in Qt.
struct SnapLensCards : LensCards {
  // The studio's own card comes from the kit settings; here a stand-in of its size.
  QWidget* settingsCard(const QString&, Switcher*, QWidget* parent) override {
    auto* card = new QLabel(QStringLiteral("Ayarlar: Stil · Noktalar · Çerçeve"), parent);
    card->setMinimumHeight(60);
    return card;
  }
};

// The inspector column's own ground, as the editor window paints behind it.
class ColumnGround : public QWidget {
 public:
  // Adding the content to the layout makes this widget its parent, so the content would be deleted
  // along with it unless it is detached first.
  explicit ColumnGround(QWidget* content) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
  }

 protected:
  // The colour is looked up on each paint, so the ground follows a change of appearance between
  // two pictures.
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Palette::panel.of(this)); }
};

// Holds the scene, the card provider and the inspector under test. Appearance and instant motion
// are shared by the whole process, so the destructor puts both back for the tests that follow.
class InspectorSnapshot : public SwitcherTest {
 protected:
  InspectorSnapshot() {
    StudioMotion::setInstant(true);
    // The catalogues are set before open() builds an inspector that shows them.
    editorServices.looks = std::make_shared<SnapLooks>();
    editorServices.lenses = std::make_shared<SnapLenses>();
    views.lenses = std::make_shared<SnapLensCards>();
  }
  ~InspectorSnapshot() override {
    // The inspector goes first, so it no longer exists when the appearance and motion settings
    // change.
    inspector.reset();
    StudioAppearance::shared().setAppearance(Appearance::dark);
    StudioMotion::setInstant(false);
  }
  void open(std::vector<Layer> layers, const QUuid& id) {
    scene = makeScene("S", std::move(layers));
    writeScenes({scene});
    Switcher& s = start();
    s.setEditingSceneID(scene.id);
    // Reads and writes go through the switcher's scene being edited, so the editing id has to be
    // set before the inspector is built.
    SceneBinding binding{[this] { return switcher->editingScene(); },
                         [this](const StudioScene& sc) { switcher->sceneList().updateScene(sc); }};
    inspector = std::make_unique<LayerInspector>(s, data, views, *defaults, binding, id);
    // The inspector is also the connection's context object: once it is destroyed Qt drops the
    // connection, and the lambda can't run on an empty pointer.
    QObject::connect(&s.sceneList(), &SceneList::scenesChanged, inspector.get(), [this] { inspector->refresh(); });
  }
  // The whole column, however tall, in both appearances: the light one
  // lighter, every text inside its label. The dark picture.
  QImage write(QWidget* content, const QString& name, int width = 300) {
    // The ground lives on the stack and becomes the content's parent for the length of this call.
    ColumnGround ground(content);
    QWidget* widget = &ground;
    std::vector<QImage> drawn;
    widget->resize(width, 400);
    widget->show();
    settleMotions(widget);
    QApplication::processEvents();
    const QString dir = qEnvironmentVariableIsSet("PELLAVO_SNAPSHOTS") ? qEnvironmentVariable("PELLAVO_SNAPSHOTS")
                                                                       : QDir::currentPath();
    for (const auto& [appearance, suffix] : {std::pair{Appearance::dark, "koyu"}, std::pair{Appearance::light, "acik"}}) {
      StudioAppearance::shared().setAppearance(appearance);
      QWidget* column = widget;
      // A scroll area's own size hint doesn't show how long its content is, so the scrolled widget
      // is measured instead.
      if (auto* scroll = widget->findChild<QScrollArea*>()) column = scroll->widget();
      // The scrolled case gets 60 extra for what surrounds the content, and 200 is the least
      // height: a scrolled hint of 900 gives 960, an unscrolled one of 150 gives 200.
      const int height = std::max(200, column->sizeHint().height() + (column == widget ? 0 : 60));
      // The height is worked out again for each appearance, then motions and pending events are
      // run so the picture shows the finished layout.
      widget->resize(width, height);
      settleMotions(widget);
      QApplication::processEvents();
      const auto written =
          gfx::writeWindowPng(widget, dir + QLatin1Char('/') + name + QLatin1Char('-') + QString::fromLatin1(suffix) + ".png");
      EXPECT_TRUE(written.ok()) << written.failure().message.toStdString();
      // Dark is drawn first, so drawn[0] is dark and drawn[1] light, provided both were written.
      if (written.ok()) drawn.push_back(QImage(written.value()));
      EXPECT_EQ(clippedTexts(widget), QStringList{}) << name.toStdString() << " " << suffix;
    }
    StudioAppearance::shared().setAppearance(Appearance::dark);
    // The content must leave the ground before the ground is destroyed. Otherwise it would be
    // deleted here and again by its real owner, a unique_ptr or the caller's stack.
    content->setParent(nullptr);
    // With a picture missing there is nothing to compare. The failure is already recorded in the
    // loop, and the caller gets a null image.
    if (drawn.size() != 2) return {};
    EXPECT_GT(meanLightness(drawn[1]), meanLightness(drawn[0]) + 40) << name.toStdString();
    return drawn[0];
  }
  StudioScene scene;
  EditorViews views;  // the lens cards the snapshots show
  std::unique_ptr<LayerInspector> inspector;
};

}  // namespace

TEST_F(InspectorSnapshot, CameraScreenTextAndMetricLayers) {
  // The camera's picture is stored first because the filter thumbnails below are made from the
  // latest frame of that source.
  putPicture(frames, QStringLiteral("av:snap"), 640, 360);
  Layer cam = Layer::make("Konuk", LayerKind::Source{"av:snap"}, {0, 0, 1, 1});
  cam.backdrop = Layer::Backdrop::remove;
  cam.look = LookSettings{"kit:pkg/sicak", 0.85};
  cam.lens = LensSettings{"kit:lens/hologram", 0.6};
  cam.enter = makeEnterMotion(EnterPreset::up, 0.6, 0, 0.04);
  const Layer screen = Layer::make("Ekran", LayerKind::Source{"screen:1"}, {0.1, 0.1, 0.5, 0.5});
  const Layer text = textLayer("Canlı yayındayız");
  Metric m;
  m.path = QStringLiteral("yayin.izleyici");
  const Layer metric = Layer::make("Sayaç", LayerKind::Metric{m}, {0.1, 0.1, 0.3, 0.2});
  open({cam, screen, text, metric}, cam.id);
  FilterPicker* filter = inspector->filter();
  ASSERT_NE(filter, nullptr);
  // The thumbnails are made and merged directly here, so they are in place before the picture is
  // written.
  auto thumbs = FilterPicker::makeThumbnails(cam.kind, {"kit:pkg/sicak", "kit:pkg/soguk", "kit:pkg/noir"},
                                             editorServices.looks, frames.latest(QStringLiteral("av:snap")));
  ASSERT_TRUE(thumbs);
  filter->mergeThumbnails(*thumbs);
  write(inspector.get(), QStringLiteral("katman-kamera"));
  for (const auto& [layer, name] : {std::pair{screen.id, "katman-ekran"}, std::pair{text.id, "katman-yazi"},
                                    std::pair{metric.id, "katman-metrik"}}) {
    // The scene and switcher stay as open() left them; only the inspector is replaced, each time
    // for another layer of the same scene.
    inspector.reset();
    SceneBinding binding{[this] { return switcher->editingScene(); },
                         [this](const StudioScene& sc) { switcher->sceneList().updateScene(sc); }};
    inspector = std::make_unique<LayerInspector>(*switcher, data, views, *defaults, binding, layer);
    write(inspector.get(), QString::fromLatin1(name));
  }
}

TEST_F(InspectorSnapshot, MotionSectionWithACustomMotionAndPartStyle) {
  Layer card = Layer::make("Kart", LayerKind::Shape{}, {0.1, 0.1, 0.3, 0.3});
  LayerMotion custom;
  // Both tracks are keyed by hand and run to zero, x from 0.1 and the rotation from -20, while the
  // loop motion below comes from a preset.
  custom.x = std::vector<LayerMotion::Key>{{0, 0.1, std::nullopt}, {2, 0, QStringLiteral("out")}};
  custom.rotate = std::vector<LayerMotion::Key>{{0, -20, std::nullopt}, {2, 0, QStringLiteral("out")}};
  card.enter = custom;
  card.motion = makeLoopMotion(LoopPreset::spin, 10, 1);
  open({card}, card.id);
  write(inspector->motion(), QStringLiteral("hareket-ozel"));

  std::optional<PartStyle> style;
  PartStyle s;
  s.shadow = false;
  s.color = RGBA{1, 0.85, 0.2, 1};
  style = s;
  // The binding refers to the local style, which is declared before the editor and so outlives it.
  ValueBinding<std::optional<PartStyle>> binding{[&] { return style; },
                                                 [&](const std::optional<PartStyle>& v) { style = v; }};
  // This variable hides the fixture's open() for the rest of the test, so the scene has to be
  // opened above it.
  PartStyleEditor open(CaptionBox::Look::clean, binding, *defaults, nullptr);
  const QImage unfolded = write(&open, QStringLiteral("bicim-acik"));
  open.toggleOpen();
  const QImage folded = write(&open, QStringLiteral("bicim-kapali"));
  // Both heights come from the dark pictures. Since write() never goes below 200, the unfolded
  // editor must be taller than that for the comparison to hold.
  EXPECT_LT(folded.height(), unfolded.height()) << "folding the style leaves its rows out";
}

TEST_F(InspectorSnapshot, LensPickerWithSettings) {
  Layer cam = Layer::make("Kamera", LayerKind::Source{"av:lens"}, {0, 0, 1, 1});
  // The reference matches an entry in the lens catalogue above, so the picker has a chosen lens to
  // show settings for.
  cam.lens = LensSettings{"kit:lens/hologram", 0.6};
  open({cam}, cam.id);
  // Only the lens section is drawn: write() takes it out of the inspector and puts it on a ground
  // of its own.
  write(inspector->lens(), QStringLiteral("mercek"));
}
