// The add-layer templates: every field of what they make, the name tag's
// stacking and pictures from files.

#include "studio/editor/EditorServices.h"
#include "studio/editor/NewLayers.h"
#include "studio/model/ScreenFrame.h"
#include "studio/switcher/tests/SwitcherFixture.h"
#include "support/Localized.h"

#include <QImage>

using namespace pellavo;
using namespace pellavo::test;

namespace {

// Answers the request for pictures with a fixed list of files, so no dialog opens during a test.
class ChosenFiles final : public ImageFileChooser {
 public:
  explicit ChosenFiles(QStringList files) : files_(std::move(files)) {}
  QStringList chooseImages() override { return files_; }

 private:
  QStringList files_;
};

class TemplatesTest : public SwitcherTest {
 protected:
  // The services are shared by the whole process, so a chooser that a test installed is replaced
  // here before the next test runs.
  ~TemplatesTest() override { EditorServices::shared().images = std::make_shared<ImageFileChooser>(); }
  // Starts the switcher on a scene with one layer that fills the canvas. Layer counts in the tests
  // therefore begin at 1, and a layer added by a template has index 1 or higher.
  Switcher& open() {
    StudioScene scene = makeScene("S", {Layer::make("A", LayerKind::Shape{}, NRect{0, 0, 1, 1})});
    writeScenes({scene});
    Switcher& s = start();
    s.setEditingSceneID(scene.id);
    return s;
  }
  // The topmost layer, as a copy. It needs an edited scene, so it cannot be used after the editing
  // scene id has been cleared.
  Layer last() const { return switcher->editingScene()->layers.back(); }
};

TextStyle style(double size, TextStyle::Weight weight, RGBA color, TextStyle::Align align, bool shadow) {
  TextStyle s;
  s.size = size;
  s.weight = weight;
  s.color = color;
  s.align = align;
  s.shadow = shadow;
  // Set outright, like the vertical alignment below, so that the comparison does not lean on the
  // defaults of TextStyle for them.
  s.uppercase = false;
  s.vertical = TextStyle::Align::center;
  return s;
}

// The layer a template must make, the id aside.
Layer expected(const QString& name, LayerKind kind, NRect frame, const std::function<void(Layer&)>& more = {}) {
  // The extra changes run after the layer is made, so they can override whatever make() filled in.
  Layer layer = Layer::make(name, std::move(kind), frame);
  if (more) more(layer);
  return layer;
}

// Checks the templates first as plain values, field by field, and then through the switcher, where
// adding a layer must also select it.
TEST_F(TemplatesTest, EachTemplateMakesItsLayerAndSelectsIt) {
  using W = TextStyle::Weight;
  using A = TextStyle::Align;
  const RGBA white{1, 1, 1, 1};
  const ShapeStyle dark{RGBA{22.0 / 255, 25.0 / 255, 36.0 / 255, 0.92}, RGBA{35.0 / 255, 40.0 / 255, 56.0 / 255, 0.92}};
  TickerContent ticker;
  ticker.items = {localized("Canlı yayın devam ediyor"), localized("Hoş geldiniz")};
  ticker.separator = QStringLiteral("   \u2022   ");
  ticker.speed = 120;
  ticker.style = style(40, W::semibold, white, A::leading, false);
  ticker.background = RGBA{11.0 / 255, 11.0 / 255, 16.0 / 255, 0.85};
  struct Case {
    Layer made;
    Layer layer;
  };
  // The circle's height is 0.16 * 16 / 9, about 0.284, because frames are fractions of a 16:9
  // canvas: at 1920 by 1080 both sides come to 307.2 pixels. Without the factor it would be an
  // ellipse.
  const Case cases[] = {
      {newlayers::title(), expected(localized("Başlık"), LayerKind::Text{localized("Başlık Yazısı"),
                                                                          style(72, W::bold, white, A::center, true)},
                                    {0.25, 0.42, 0.5, 0.16})},
      {newlayers::ticker(), expected(localized("Alt Yazı Şeridi"), LayerKind::Ticker{ticker}, {0, 0.92, 1, 0.08})},
      {newlayers::clock(), expected(localized("Saat"), LayerKind::Clock{"HH:mm", style(44, W::semibold, white, A::trailing, true)},
                                    {0.82, 0.04, 0.14, 0.08})},
      {newlayers::shape(newlayers::ShapeKind::box),
       expected(localized("Kutu"), LayerKind::Shape{dark}, {0.3, 0.38, 0.4, 0.24}, [](Layer& l) { l.shadow = true; })},
      {newlayers::shape(newlayers::ShapeKind::roundedBox),
       expected(localized("Yuvarlak Kutu"), LayerKind::Shape{dark}, {0.3, 0.38, 0.4, 0.24}, [](Layer& l) {
         l.shadow = true;
         l.cornerRadius = 24;
       })},
      {newlayers::shape(newlayers::shapeKind(7)),
       expected(localized("Daire"), LayerKind::Shape{dark}, {0.42, 0.36, 0.16, 0.16 * 16 / 9}, [](Layer& l) {
         l.shadow = true;
         l.circle = true;
       })},
      {newlayers::guest(2), expected(localized("Konuk %lld", 2LL), LayerKind::Source{"guest:2"}, {0.52, 0.18, 0.42, 0.42},
                                     [](Layer& l) { l.cornerRadius = 20; })},
  };
  for (const Case& c : cases) {
    // The id is taken over from the expected layer because the two were made separately; every
    // other field must match on its own.
    Layer made = c.made;
    made.id = c.layer.id;
    EXPECT_EQ(made, c.layer) << c.layer.name.toStdString();
  }
  EXPECT_EQ(newlayers::textKind(9), newlayers::TextKind::text);

  // Through the switcher: above the rest, and selected.
  Switcher& s = open();
  // Index 1 is left out of the text layers: it adds a name tag, which is three layers and a group,
  // and would break the count of one layer for each call.
  const std::function<void()> adds[] = {[&] { s.addTextLayer(0); }, [&] { s.addTextLayer(2); },
                                        [&] { s.addTextLayer(3); }, [&] { s.addShapeLayer(1); },
                                        [&] { s.addGuestLayer(1); }, [&] { s.addChatLayer(); },
                                        [&] { s.addCaptionLayer(); }};
  // Counts the layer from open(). The seven calls below take it to 8.
  size_t count = 1;
  for (const auto& add : adds) {
    add();
    EXPECT_EQ(s.editingScene()->layers.size(), ++count);
    EXPECT_EQ(s.selection(), Selection{last().id});
  }
  EXPECT_TRUE(last().kind.is<LayerKind::Caption>());
}

// A name tag is a box with two texts above it in one group. The group is what ends up selected,
// not its layers, so the tag moves as one.
TEST_F(TemplatesTest, TheNameTagStacksItsTextsInABoxEndingLowOnTheCanvas) {
  Switcher& s = open();
  s.addTextLayer(1);
  const StudioScene scene = *s.editingScene();
  ASSERT_EQ(scene.layers.size(), 4u);
  ASSERT_EQ(scene.groups.size(), 1u);
  EXPECT_EQ(s.selection(), Selection{scene.groups[0].id});
  EXPECT_EQ(scene.groups[0].name, localized("İsimlik"));
  // List order is stacking order, so the box has to come before the texts or it would cover them.
  const Layer& box = scene.layers[1];
  const Layer& name = scene.layers[2];
  const Layer& title = scene.layers[3];
  EXPECT_EQ(name.kind.as<LayerKind::Text>()->text, localized("Adınız Soyadınız"));
  EXPECT_EQ(title.kind.as<LayerKind::Text>()->text, localized("Unvan veya Konu"));
  for (const Layer* l : {&box, &name, &title}) EXPECT_EQ(l->group, scene.groups[0].id);
  EXPECT_NEAR(box.frame.y + box.frame.h, 0.93, 1e-12);
  // The 0.052 is the space around the texts: 0.024 above the name, 0.004 between the two, and the
  // 0.024 that remains below the title.
  EXPECT_NEAR(box.frame.h, name.frame.h + title.frame.h + 0.052, 1e-12);
  EXPECT_NEAR(name.frame.y, box.frame.y + 0.024, 1e-12);
  EXPECT_NEAR(title.frame.y, name.frame.y + name.frame.h + 0.004, 1e-12);
  EXPECT_EQ(box.frame.x, 0.045);
  EXPECT_EQ(box.cornerRadius, 14);

  // With the heights the table gives, the box spans 0.788 … 0.93.
  newlayers::NameTag tag = newlayers::nameTag("Ayşe", "Sunucu");
  // The box height is summed from the texts' own heights, so this check holds whatever those
  // heights are. The box grows upwards from its fixed lower edge at 0.93.
  const double p = tag.layers[1].frame.h + tag.layers[2].frame.h + 0.052;
  EXPECT_NEAR(tag.layers[0].frame.y, 0.93 - p, 1e-12);
}

TEST_F(TemplatesTest, PicturesFromFilesKeepTheirShapeAndSkipUnreadableFiles) {
  QTemporaryDir picked;
  const QString wide = picked.filePath("genis.png");
  QImage(4000, 1000, QImage::Format_RGB32).save(wide);
  // Has the name of a picture but not the content, so it can be told apart just by trying to read
  // it.
  const QString bad = picked.filePath("bozuk.png");
  QFile f(bad);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("no picture");
  // Closing writes the buffered bytes out before the switcher reads the file.
  f.close();
  EditorServices::shared().images = std::make_shared<ChosenFiles>(QStringList{wide, bad});
  Switcher& s = open();
  s.addImageLayers();
  const StudioScene scene = *s.editingScene();
  ASSERT_EQ(scene.layers.size(), 2u);
  const Layer& layer = scene.layers[1];
  EXPECT_EQ(layer.name, "genis");
  // The picture is 4 times as wide as high. At a width of 0.9 on a 16:9 canvas its height is 0.9 *
  // 16 / 9 / 4 = 0.4, and x = (1 - 0.9) / 2 = 0.05 centres it. The y of 0.25 sits a little above
  // the 0.3 that would centre it vertically.
  EXPECT_NEAR(layer.frame.x, 0.05, 1e-12);
  EXPECT_NEAR(layer.frame.y, 0.25, 1e-12);
  EXPECT_NEAR(layer.frame.w, 0.9, 1e-12);
  EXPECT_NEAR(layer.frame.h, 0.4, 1e-12);
  EXPECT_EQ(layer.fit, Layer::Fit::fit);
  EXPECT_EQ(s.selection(), Selection{layer.id});

  // With no readable file in the list the scene stays as it was.
  EditorServices::shared().images = std::make_shared<ChosenFiles>(QStringList{bad});
  s.addImageLayers();
  EXPECT_EQ(s.editingScene()->layers.size(), 2u);
}

// Needs no switcher, as the templates are plain functions that turn a pick into a layer.
TEST(DataTemplates, LiveDataPicksMakeTheirLayers) {
  using K = newlayers::DataPick::Kind;
  struct ImageCase {
    QString path;
    bool portrait;
  };
  // Whether a picture is a portrait is judged from its path, whatever the case of the letters.
  // Portraits fill their frame and get a shadow and a large corner radius; other pictures are
  // fitted whole, without a shadow.
  for (const ImageCase& c : {ImageCase{"viewer.AVATAR", true}, ImageCase{"top.Profile_pic", true},
                             ImageCase{"last.userImage", true}, ImageCase{"stream.photo", false}}) {
    const Layer layer = newlayers::dataLayer({K::image, c.path});
    EXPECT_EQ(layer.kind.as<LayerKind::Image>()->path, "{{" + c.path + "}}");
    EXPECT_DOUBLE_EQ(layer.cornerRadius, c.portrait ? 153.6 : 18) << c.path.toStdString();
    EXPECT_EQ(layer.shadow, c.portrait);
    EXPECT_EQ(layer.fit, c.portrait ? Layer::Fit::fill : Layer::Fit::fit);
  }
  EXPECT_EQ(newlayers::dataLayer({K::value, "kanal.abone"}).kind.as<LayerKind::Text>()->text, "{{kanal.abone}}");
  const Layer counted = newlayers::dataLayer({K::value, "kanal.abone", DataFormat::integer});
  // A number format is appended to the placeholder after a bar, while the layer's name comes from
  // the last part of the path alone.
  EXPECT_EQ(counted.kind.as<LayerKind::Text>()->text, "{{kanal.abone|tam}}");
  EXPECT_EQ(counted.name, "abone");
  // Without a field to show, a list falls back to the {{#}} template; with one, that field's name
  // takes its place.
  EXPECT_EQ(newlayers::dataLayer({K::list, "sira"}).kind.as<LayerKind::List>()->list.templateText, "{{#}}");
  const Layer named = newlayers::dataLayer({K::list, "sira"}, QStringLiteral("ad"), QStringLiteral("resim"));
  EXPECT_EQ(named.kind.as<LayerKind::List>()->list.templateText, "{{ad}}");
  EXPECT_EQ(named.kind.as<LayerKind::List>()->list.imageField, std::optional<QString>("resim"));
  const Layer bar = newlayers::dataLayer({K::metric, "hedef.bagis", DataFormat::plain, Metric::Display::bar});
  EXPECT_EQ(bar.frame, (NRect{0.2, 0.74, 0.6, 0.12}));
  EXPECT_EQ(bar.kind.as<LayerKind::Metric>()->metric.style.size, 90);
  EXPECT_EQ(bar.kind.as<LayerKind::Metric>()->metric.label, "bagis");
  // Empty parts are skipped, so the trailing dot does not give an empty label. A path with nothing
  // but dots has no part to use and is returned whole.
  EXPECT_EQ(newlayers::dataPathLabel("a..b."), "b");
  EXPECT_EQ(newlayers::dataPathLabel("..."), "...");
}

// Records the ids in the order they are registered, repeats included.
class SeenScreens final : public ScreenSources {
 public:
  void add(const ScreenSource& source) override { added << source.id; }
  QStringList added;
};

TEST_F(TemplatesTest, AScreenIsRegisteredAndPlacedByItsShape) {
  auto screens = std::make_shared<SeenScreens>();
  EditorServices::shared().screens = screens;
  Switcher& s = open();
  s.addScreenLayer({"screen:1", "Ekran", std::nullopt, std::nullopt});
  EXPECT_EQ(last().frame, (NRect{0.04, 0.06, 0.72, 0.648}));
  EXPECT_EQ(last().fit, Layer::Fit::fit);
  s.addScreenLayer({"screen:2", "Pencere", QSizeF(800, 600), QSizeF(1600, 900)});
  // The shape comes from the first size, 800 / 600 or about 1.33. The screen above has no size and
  // gets a fixed frame.
  EXPECT_EQ(last().frame, fittedScreenFrame(800.0 / 600, 0.5, 0.92));
  s.setEditingSceneID(std::nullopt);
  // With no scene being edited there is nowhere to place a layer, but the source is still
  // registered, as the list below shows.
  s.addScreenLayer({"screen:3", "Pencere", std::nullopt, std::nullopt});
  EXPECT_EQ(screens->added, (QStringList{"screen:1", "screen:2", "screen:3"}));
  // The fixture's destructor puts back just the image chooser, so the screens have to be restored
  // here.
  EditorServices::shared().screens = std::make_shared<ScreenSources>();
}

TEST_F(TemplatesTest, WithoutAnEditedSceneNothingIsAdded) {
  Switcher& s = open();
  s.setEditingSceneID(std::nullopt);
  s.setSelection({});
  s.addTextLayer(0);
  s.addChatLayer();
  EXPECT_TRUE(s.selection().isEmpty());
  // Read from the list of scenes, because there is no edited scene to ask at this point.
  EXPECT_EQ(s.scenes()[0].layers.size(), 1u);
}

}  // namespace
