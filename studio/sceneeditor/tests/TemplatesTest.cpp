// The add-layer templates: every field of what they make, the name tag's
// stacking and pictures from files.

#include "platform/media/tests/MediaTestFiles.h"
#include "engine/sceneedits/EditorServices.h"
#include "studio/sceneeditor/ImageFileDialog.h"
#include "engine/sceneedits/NewLayers.h"
#include "engine/scenes/ScenesFile.h"
#include "engine/model/ScreenFrame.h"
#include "engine/switcher/tests/SwitcherFixture.h"
#include "support/Localized.h"

#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

using namespace pellavo;
using namespace pellavo::test;

namespace {

// Stands in for the file dialog: it hands back a fixed list of paths, so a test can drive
// addImageLayers without a window. Tests put it in editorServices.images before they add pictures,
// and replace it there to make a second choice.
class ChosenFiles final : public ImageFileChooser {
 public:
  explicit ChosenFiles(QStringList files) : files_(std::move(files)) {}
  QStringList chooseImages() override { return files_; }

 private:
  QStringList files_;
};

// Shared setup for the switcher tests below: open() brings up a scene to edit, and last() reads
// the layer that was added most recently.
class TemplatesTest : public SwitcherTest {
 protected:
  // Starts a switcher that edits a scene with one shape, "A", over the whole canvas. Tests rely on
  // this: layer counts begin at 1, index 0 is A, and overlap checks must leave A out because it
  // meets everything.
  Switcher& open() {
    StudioScene scene = makeScene("S", {Layer::make("A", LayerKind::Shape{}, NRect{0, 0, 1, 1})});
    writeScenes({scene});
    Switcher& s = start();
    s.setEditingSceneID(scene.id);
    return s;
  }
  // Returns a copy, so a test can keep it across later adds. It reads the edited scene without a
  // check, so one must be set before the call.
  Layer last() const { return switcher->editingScene()->layers.back(); }
};

// Builds a text style from the fields in which the templates differ. Uppercase and vertical
// alignment are fixed here, and whatever is not assigned keeps the TextStyle default.
TextStyle style(double size, TextStyle::Weight weight, RGBA color, TextStyle::Align align, bool shadow) {
  TextStyle s;
  s.size = size;
  s.weight = weight;
  s.color = color;
  s.align = align;
  s.shadow = shadow;
  s.uppercase = false;
  s.vertical = TextStyle::Align::center;
  return s;
}

// The layer a template must make, the id aside: the template defaults, then its own fields.
Layer expected(const QString& name, LayerKind kind, NRect frame, const std::function<void(Layer&)>& more = {}) {
  // Both sides start from Layer::make, so the cases list only what a template changes on top of
  // it. An omitted callback is an empty std::function, and calling that would throw, hence the
  // check.
  Layer layer = Layer::make(name, std::move(kind), frame);
  if (more) more(layer);
  return layer;
}

TEST_F(TemplatesTest, EachTemplateMakesItsLayerAndSelectsIt) {
  using W = TextStyle::Weight;
  using A = TextStyle::Align;
  const RGBA white{1, 1, 1, 1};
  const ShapeStyle dark{RGBA{22.0 / 255, 25.0 / 255, 36.0 / 255, 0.92}, RGBA{35.0 / 255, 40.0 / 255, 56.0 / 255, 0.92}};
  // Content fields are spelt out here instead of being left to the type's defaults. If a default
  // changed under a template that relies on it, the comparison below would fail.
  TickerContent ticker;
  ticker.items = {localized("Canlı yayın devam ediyor"), localized("Hoş geldiniz")};
  ticker.separator = QStringLiteral("   \u2022   ");
  ticker.speed = 120;
  ticker.style = style(40, W::semibold, white, A::leading, false);
  ticker.background = RGBA{11.0 / 255, 11.0 / 255, 16.0 / 255, 0.85};
  ChatBox chat;
  chat.look = ChatBox::Look::cards;
  chat.events = true;
  chat.size = 30;
  chat.alignRight = false;
  chat.life = 0;
  chat.icons = true;
  chat.background = 0.8;
  CaptionBox caption;
  caption.look = CaptionBox::Look::box;
  caption.size = 42;
  caption.lines = 2;
  caption.align = CaptionBox::Align::center;
  caption.hold = 4;
  caption.background = 0.72;
  caption.accent = "#FFD43B";
  caption.show = CaptionBox::Show::both;
  // Pairs the layer a template made with the layer it must equal.
  struct Case {
    Layer made;
    Layer layer;
  };
  const Case cases[] = {
      {newlayers::title(), expected(localized("Başlık"), LayerKind::Text{localized("Başlık Yazısı"),
                                                                          style(72, W::bold, white, A::center, true)},
                                    {0.25, 0.42, 0.5, 0.16})},
      {newlayers::ticker(), expected(localized("Kayan Yazı"), LayerKind::Ticker{ticker}, {0, 0.92, 1, 0.08})},
      {newlayers::clock(), expected(localized("Saat"), LayerKind::Clock{"HH:mm", style(44, W::semibold, white, A::trailing, true)},
                                    {0.82, 0.04, 0.14, 0.08})},
      {newlayers::shape(newlayers::ShapeKind::box),
       expected(localized("Kutu"), LayerKind::Shape{dark}, {0.3, 0.38, 0.4, 0.24}, [](Layer& l) { l.shadow = true; })},
      {newlayers::shape(newlayers::ShapeKind::roundedBox),
       expected(localized("Yuvarlak Kutu"), LayerKind::Shape{dark}, {0.3, 0.38, 0.4, 0.24}, [](Layer& l) {
         // The rounded box differs from the plain one only in its name and this radius; colours,
         // frame and shadow are the same.
         l.shadow = true;
         l.cornerRadius = 24;
       })},
      {newlayers::shape(newlayers::shapeKind(7)),
       expected(localized("Daire"), LayerKind::Shape{dark}, {0.42, 0.36, 0.16, 0.16 * 16 / 9}, [](Layer& l) {
         // The frame is square in pixels although its two fractions differ: 0.16 of 1920 and 0.16
         // × 16 / 9 of 1080 are both 307.2, so the shape comes out round on a 16:9 canvas. The
         // index 7 passed to shapeKind must give the circle.
         l.shadow = true;
         l.circle = true;
       })},
      {newlayers::guest(2), expected(localized("Konuk %lld", 2LL), LayerKind::Source{"guest:2"}, {0.52, 0.18, 0.42, 0.42},
                                     [](Layer& l) { l.cornerRadius = 20; })},
      {newlayers::camera("Masa", "cam:7"), expected("Masa", LayerKind::Source{"cam:7"}, {0.66, 0.6, 0.3, 0.3},
                                                    [](Layer& l) {
                                                      l.cornerRadius = 24;
                                                      l.shadow = true;
                                                    })},
      {newlayers::chat(), expected(localized("Sohbet"), LayerKind::Chat{chat}, {0.025, 0.24, 0.27, 0.68})},
      {newlayers::caption(), expected(localized("Altyazı"), LayerKind::Caption{caption}, {0.12, 0.74, 0.76, 0.22})},
      {newlayers::screen("screen:1", "Ekran", std::nullopt, QSizeF(1920, 1080)),
       expected("Ekran", LayerKind::Source{"screen:1"}, {0.04, 0.06, 0.72, 0.648}, [](Layer& l) {
         l.cornerRadius = 16;
         l.shadow = true;
         l.fit = Layer::Fit::fit;
       })},
      {newlayers::three("anket", "Anket", InteractionPlace{"center", 0.5, 0.5, 0.03}, QStringLiteral("/kits/a/anket")),
       expected("Anket", LayerKind::Three{ThreeBox{"anket", QStringLiteral("/kits/a/anket"), std::nullopt}},
                {0.25, 0.25, 0.5, 0.5})},
  };
  for (const Case& c : cases) {
    // The cases are const, so the id is replaced in a copy.
    Layer made = c.made;
    // Two separately made layers do not share an id. Taking over the expected one leaves every
    // other compared field to decide the result.
    made.id = c.layer.id;
    EXPECT_EQ(made, c.layer) << c.layer.name.toStdString();
  }
  // An index that names no text template falls back to the plain text.
  EXPECT_EQ(newlayers::textKind(9), newlayers::TextKind::text);
  // The defaults every template starts from.
  const Layer plain = Layer::make("x", LayerKind::Shape{}, {0, 0, 1, 1});
  EXPECT_TRUE(plain.visible);
  EXPECT_FALSE(plain.locked);
  EXPECT_EQ(plain.opacity, 1);
  EXPECT_EQ(plain.cornerRadius, 0);
  EXPECT_EQ(plain.borderWidth, 0);
  // The outer parentheses are needed: without them the preprocessor would split the macro's
  // arguments at the commas inside the braces.
  EXPECT_EQ(plain.borderColor, (RGBA{1, 1, 1, 1}));
  EXPECT_FALSE(plain.shadow);
  EXPECT_EQ(plain.fit, Layer::Fit::fill);
  EXPECT_EQ(plain.crop, kWholeCanvas);
  // One expression covers all the optional extras, so a failure says that one of them is set but
  // not which.
  EXPECT_FALSE(plain.circle || plain.group || plain.backdrop || plain.matte || plain.look || plain.lens ||
               plain.shader || plain.rotation || plain.motion || plain.enter || plain.vertical);

  // Through the switcher: above the rest, and selected.
  Switcher& s = open();
  // The name tag, addTextLayer(1), is left out on purpose: it adds three layers and selects their
  // group, which would break both checks in the loop.
  const std::function<void()> adds[] = {[&] { s.addTextLayer(0); }, [&] { s.addTextLayer(2); },
                                        [&] { s.addTextLayer(3); }, [&] { s.addShapeLayer(1); },
                                        [&] { s.addGuestLayer(1); }, [&] { s.addChatLayer(); },
                                        [&] { s.addCaptionLayer(); }};
  // Starts at 1 for the shape that open() put in the scene.
  size_t count = 1;
  for (const auto& add : adds) {
    add();
    // The increment inside the macro is sound because EXPECT_EQ evaluates each argument once.
    EXPECT_EQ(s.editingScene()->layers.size(), ++count);
    EXPECT_EQ(s.selection(), Selection{last().id});
  }
  EXPECT_TRUE(last().kind.is<LayerKind::Caption>());
}

TEST_F(TemplatesTest, ANewCaptionLayerCoversNoTextOfTheScene) {
  // The comparisons are strict, so boxes that only share an edge do not meet: one ending at x 0.5
  // and one starting there are apart.
  const auto meet = [](const NRect& a, const NRect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
  };
  // A name tag in the lower third: the captions go above it, not over it.
  Switcher& s = open();
  // The name tag has to be there first. Its box ends at 0.93 and the captions' own place spans
  // 0.74 to 0.96, so captions that did not move would cover it.
  s.addTextLayer(1);
  s.addCaptionLayer();
  const StudioScene tagged = *s.editingScene();
  const Layer& captions = tagged.layers.back();
  ASSERT_TRUE(captions.kind.is<LayerKind::Caption>());
  // Skips index 0, the full-canvas shape, and the last index, the captions themselves. That leaves
  // the box, name and title of the tag.
  for (size_t i = 1; i + 1 < tagged.layers.size(); ++i)
    EXPECT_FALSE(meet(captions.frame, tagged.layers[i].frame)) << tagged.layers[i].name.toStdString();
  // Index 1 is the tag's box, which encloses both texts, so clearing its top edge clears them too.
  // The small slack allows for rounding where the two edges touch.
  EXPECT_LT(captions.frame.y + captions.frame.h, tagged.layers[1].frame.y + 1e-9) << "just above the name tag";
  // The captions are moved, not narrowed.
  EXPECT_EQ(captions.frame.w, 0.76);

  // Captions first, then a name tag: the captions step above it in the scene too.
  Switcher& t = open();
  t.addCaptionLayer();
  // The reverse order: here adding the tag has to move a caption layer that already exists.
  t.addTextLayer(1);
  const StudioScene later = *t.editingScene();
  // Looked up by kind, so the check does not depend on where the captions ended up among the
  // layers.
  const auto caption = std::find_if(later.layers.begin(), later.layers.end(),
                                    [](const Layer& l) { return l.kind.is<LayerKind::Caption>(); });
  ASSERT_NE(caption, later.layers.end());
  // Only the tag's layers belong to a group, so this condition also leaves out the full-canvas
  // shape.
  for (const Layer& l : later.layers)
    if (!l.kind.is<LayerKind::Caption>() && l.group)
      EXPECT_FALSE(meet(caption->frame, l.frame)) << l.name.toStdString();

  // Calls the template directly with the layers already in the scene; y is the top edge the
  // captions must get.
  struct Case {
    const char* name;
    std::vector<Layer> others;
    double y;
  };
  const Case cases[] = {
      {"an empty scene keeps the lower third", {}, 0.74},
      {"a picture there is no text", {Layer::make("p", LayerKind::Image{}, {0, 0.7, 1, 0.3})}, 0.74},
      {"a hidden title is no text", [] {
         // At 0.8 to 0.9 this title lies inside the captions' own band of 0.74 to 0.96, so it
         // would push them away if it were visible.
         Layer l = Layer::make("t", LayerKind::Text{}, {0.1, 0.8, 0.8, 0.1});
         l.visible = false;
         return std::vector<Layer>{l};
       }(), 0.74},
      {"a title at the top leaves the lower third", {Layer::make("t", LayerKind::Text{}, {0.1, 0.05, 0.8, 0.1})}, 0.74},
      {"texts from top to bottom leave nowhere: the lower third", {Layer::make("t", LayerKind::Text{}, {0.4, 0, 0.2, 1})}, 0.74},
  };
  for (const Case& c : cases) EXPECT_NEAR(newlayers::caption(c.others).frame.y, c.y, 1e-12) << c.name;
}

// A chat or a ticker added to a scene with a name on it starts where it covers none of its texts.
TEST_F(TemplatesTest, NewChatAndTickerLayersCoverNoTextOfTheScene) {
  // Unlike a plain strict test, this one needs an overlap of more than 1e-9, so edges that touch
  // after rounding do not count as covering.
  const auto meet = [](const NRect& a, const NRect& b) {
    constexpr double e = 1e-9;
    return a.x + e < b.x + b.w && b.x + e < a.x + a.w && a.y + e < b.y + b.h && b.y + e < a.y + a.h;
  };
  const auto isText = [](const Layer& l) { return l.kind.is<LayerKind::Text>(); };
  struct Case {
    const char* name;
    bool guest;  // the first start's Guest scene, else the plain one with a name tag from the toolbar
    std::function<void(Switcher&)> add;
  };
  const Case cases[] = {{"chat on the Guest scene", true, [](Switcher& s) { s.addChatLayer(); }},
                        {"ticker on the Guest scene", true, [](Switcher& s) { s.addTextLayer(2); }},
                        {"chat beside a name tag", false, [](Switcher& s) { s.addChatLayer(); }},
                        {"ticker under a name tag", false, [](Switcher& s) { s.addTextLayer(2); }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Switcher* s = nullptr;
    if (c.guest) {
      // Taken by position, so this case depends on the Guest scene staying third in the default
      // list.
      const StudioScene guest = defaultScenes().at(2);
      writeScenes({guest});
      s = &start();
      s->setEditingSceneID(guest.id);
    } else {
      s = &open();
      // The tag's box ends at 0.93, while the ticker's own strip starts at 0.92 and the chat's own
      // place reaches down to 0.92. Neither can stay where its template puts it.
      s->addTextLayer(1);
    }
    // Copied before the add, so the new layer is not compared with itself.
    const std::vector<Layer> before = s->editingScene()->layers;
    c.add(*s);
    const Layer added = last();
    // The frame the template gives when it knows of no other layers; the checks below measure any
    // move against it.
    const NRect own = added.kind.is<LayerKind::Chat>() ? newlayers::chat().frame : newlayers::ticker().frame;
    // Making room never changes the left edge.
    EXPECT_EQ(added.frame.x, own.x);
    // The margins bind only a layer that was moved. The ticker's own strip runs from 0.92 to 1,
    // past the 0.98 limit, and is still allowed when nothing is in the way.
    if (added.frame != own) {
      EXPECT_GE(added.frame.y, 0.02 - 1e-9) << "moved within the canvas' margins";
      EXPECT_LE(added.frame.y + added.frame.h, 0.98 + 1e-9) << "moved within the canvas' margins";
    }
    // Grouped layers count as well as texts, so the box behind a name must stay uncovered too.
    // Grouped sources are exempt and may be covered.
    for (const Layer& l : before)
      if (isText(l) || (l.group && !l.kind.is<LayerKind::Source>()))
        EXPECT_FALSE(meet(added.frame, l.frame)) << l.name.toStdString();
  }
  // Where nothing is in the way, each keeps its own place.
  Switcher& plain = open();
  // The full-canvas shape is no text and pushes nothing away. The chat ends at 0.24 + 0.68 = 0.92,
  // just where the ticker starts, so both keep their own frames.
  plain.addChatLayer();
  EXPECT_EQ(last().frame, newlayers::chat().frame);
  plain.addTextLayer(2);
  EXPECT_EQ(last().frame, newlayers::ticker().frame);
}

TEST_F(TemplatesTest, TheNameTagStacksItsTextsInABoxEndingLowOnTheCanvas) {
  Switcher& s = open();
  s.addTextLayer(1);
  const StudioScene scene = *s.editingScene();
  // The shape from open() plus the tag's box, name and title. Both size checks are ASSERTs because
  // the indexing below would otherwise run out of range.
  ASSERT_EQ(scene.layers.size(), 4u);
  ASSERT_EQ(scene.groups.size(), 1u);
  // The group is selected, not its layers, so the tag is handled as one item.
  EXPECT_EQ(s.selection(), Selection{scene.groups[0].id});
  EXPECT_EQ(scene.groups[0].name, localized("İsimlik"));
  // The box comes before the texts in the list and so lies beneath them.
  const Layer& box = scene.layers[1];
  const Layer& name = scene.layers[2];
  const Layer& title = scene.layers[3];
  EXPECT_EQ(name.kind.as<LayerKind::Text>()->text, localized("Adın Soyadın"));
  EXPECT_EQ(title.kind.as<LayerKind::Text>()->text, localized("Unvan veya Konu"));
  for (const Layer* l : {&box, &name, &title}) EXPECT_EQ(l->group, scene.groups[0].id);
  EXPECT_NEAR(box.frame.y + box.frame.h, 0.93, 1e-12);
  // 0.052 is the space around the texts: 0.024 above the name, 0.004 between the two and 0.024
  // below the title.
  EXPECT_NEAR(box.frame.h, name.frame.h + title.frame.h + 0.052, 1e-12);
  EXPECT_NEAR(name.frame.y, box.frame.y + 0.024, 1e-12);
  EXPECT_NEAR(title.frame.y, name.frame.y + name.frame.h + 0.004, 1e-12);
  EXPECT_EQ(box.frame.x, 0.045);
  EXPECT_EQ(box.cornerRadius, 14);

  // Texts fitted to heights 0.05 and 0.04: the box spans 0.788 … 0.93, the
  // name sits at 0.812 and the title at 0.866; short texts keep the box 0.3 wide.
  const newlayers::NameTag tag =
      newlayers::stackNameTag(Layer::make("n", LayerKind::Text{}, {0.061, 0, 0.2, 0.05}),
                              Layer::make("t", LayerKind::Text{}, {0.061, 0, 0.25, 0.04}));
  // The stack is worked out upwards from the fixed bottom edge: 0.05 + 0.04 + 0.052 gives a height
  // of 0.142, and 0.93 − 0.142 = 0.788. The y of 0 passed in for each text is replaced.
  EXPECT_NEAR(tag.layers[0].frame.y, 0.788, 1e-12);
  EXPECT_NEAR(tag.layers[0].frame.h, 0.142, 1e-12);
  // The wider text needs 0.25 + 2 × 0.016 = 0.282, which is below the minimum width.
  EXPECT_NEAR(tag.layers[0].frame.w, 0.3, 1e-12);
  EXPECT_NEAR(tag.layers[1].frame.y, 0.812, 1e-12);
  EXPECT_NEAR(tag.layers[2].frame.y, 0.866, 1e-12);
  // A long title widens the box to hold it with 0.016 on each side.
  const newlayers::NameTag wide =
      newlayers::stackNameTag(Layer::make("n", LayerKind::Text{}, {0.061, 0, 0.2, 0.05}),
                              Layer::make("t", LayerKind::Text{}, {0.061, 0, 0.5, 0.04}));
  // 0.5 + 2 × 0.016 = 0.532, now above the minimum of 0.3.
  EXPECT_NEAR(wide.layers[0].frame.w, 0.532, 1e-12);
}

TEST_F(TemplatesTest, PicturesFromFilesKeepTheirShapeAndSkipUnreadableFiles) {
  QTemporaryDir picked;
  const QString wide = picked.filePath("genis.png");
  // Only the 4:1 shape matters here; the pixels are never filled in.
  QImage(4000, 1000, QImage::Format_RGB32).save(wide);
  const QString bad = picked.filePath("bozuk.png");
  QFile f(bad);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The name ends in .png but the content is plain text, so the file has to be turned down by
  // reading it, not by its suffix.
  f.write("no picture");
  // Closing flushes the bytes, so the file is complete on disk before the switcher reads it.
  f.close();
  editorServices.images = std::make_shared<ChosenFiles>(QStringList{wide, bad});
  Switcher& s = open();
  s.addImageLayers();
  const StudioScene scene = *s.editingScene();
  // One layer for the readable picture; the bad file is passed over without stopping the rest.
  ASSERT_EQ(scene.layers.size(), 2u);
  const Layer& layer = scene.layers[1];
  EXPECT_EQ(layer.name, "genis");
  // The width is capped at 0.9, which is 1728 of 1920 pixels. At 4:1 that makes 432 pixels of
  // height, or 0.4 of 1080. The left edge centres the layer, while the top at 0.25 lies a little
  // above the centred 0.3.
  EXPECT_NEAR(layer.frame.x, 0.05, 1e-12);
  EXPECT_NEAR(layer.frame.y, 0.25, 1e-12);
  EXPECT_NEAR(layer.frame.w, 0.9, 1e-12);
  EXPECT_NEAR(layer.frame.h, 0.4, 1e-12);
  EXPECT_EQ(layer.fit, Layer::Fit::fit);
  EXPECT_EQ(s.selection(), Selection{layer.id});

  // With nothing readable in the choice, the scene stays as it was.
  editorServices.images = std::make_shared<ChosenFiles>(QStringList{bad});
  s.addImageLayers();
  EXPECT_EQ(s.editingScene()->layers.size(), 2u);
}

TEST_F(TemplatesTest, AVideoFileBecomesAPictureLayerOfItsShape) {
  QTemporaryDir picked;
  const QString clip = picked.filePath("klip.mp4");
  // The clip is 320 × 80, so 4:1 like the wide picture above, and must get the same size.
  ASSERT_TRUE(mediatest::makeTestVideo(clip, 0.5, 320, 80, 10));
  editorServices.images = std::make_shared<ChosenFiles>(QStringList{clip});
  Switcher& s = open();
  s.addImageLayers();
  ASSERT_EQ(s.editingScene()->layers.size(), 2u);
  const Layer layer = last();
  EXPECT_EQ(layer.name, "klip");
  // Null if the layer is of another kind, hence the ASSERT. The pointer leads into the local copy,
  // so it stays valid to the end of the test.
  const auto* image = layer.kind.as<LayerKind::Image>();
  ASSERT_NE(image, nullptr);
  EXPECT_TRUE(image->path.endsWith(".mp4"));
  EXPECT_TRUE(QFileInfo::exists(image->path));  // the copy in the media folder
  EXPECT_NEAR(layer.frame.w, 0.9, 1e-12);        // 4:1 is wider than the canvas allows
  EXPECT_NEAR(layer.frame.h, 0.9 * 16 / 9 / 4, 1e-12);
}

TEST(ImageFilePanel, OffersPicturesAndTheVideosALayerPlays) {
  // Patterns are searched for as substrings, so the filter may group or order them freely.
  const QString filter = ImageFileDialog::nameFilter();
  for (const char* pattern : {"*.png", "*.jpg", "*.gif", "*.mp4", "*.mov", "*.m4v"})
    EXPECT_TRUE(filter.contains(QLatin1String(pattern))) << pattern;
}

TEST_F(TemplatesTest, TheTestPatternDrawsWhileSomeSceneHoldsItsLayer) {
  Switcher& s = open();
  EXPECT_TRUE(services.patterns.isEmpty());
  s.addTestPatternLayer();
  const Layer layer = last();
  EXPECT_EQ(s.selection(), Selection{layer.id});
  // Must hold before the optional is dereferenced on the next line.
  ASSERT_TRUE(layer.sourceID());
  EXPECT_TRUE(services.patterns.contains(*layer.sourceID()));
  StudioScene scene = *s.editingScene();
  // The pattern was added last, so this removes exactly its layer from the copy. The pattern has
  // to stop once updateScene stores a scene without it, with no separate call to end it.
  scene.layers.pop_back();
  s.sceneList().updateScene(scene);
  EXPECT_TRUE(services.patterns.isEmpty());
}

TEST(DataTemplates, LiveDataPicksMakeTheirLayers) {
  using K = newlayers::DataPick::Kind;
  // A path and whether its last part should be taken for a picture of a person.
  struct ImageCase {
    QString path;
    bool portrait;
  };
  // The match ignores case and works within a longer word, as in "userImage". A plain "photo" is
  // not taken for a portrait.
  for (const ImageCase& c : {ImageCase{"viewer.AVATAR", true}, ImageCase{"top.Profile_pic", true},
                             ImageCase{"last.userImage", true}, ImageCase{"stream.photo", false}}) {
    const Layer layer = newlayers::dataLayer({K::image, c.path});
    EXPECT_EQ(layer.kind.as<LayerKind::Image>()->path, "{{" + c.path + "}}");
    EXPECT_DOUBLE_EQ(layer.cornerRadius, c.portrait ? 153.6 : 18) << c.path.toStdString();
    EXPECT_EQ(layer.shadow, c.portrait);
    EXPECT_EQ(layer.fit, c.portrait ? Layer::Fit::fill : Layer::Fit::fit);
  }
  EXPECT_EQ(newlayers::dataLayer({K::value, "kanal.abone"}).kind.as<LayerKind::Text>()->text, "{{kanal.abone}}");
  // A format adds its own suffix after a bar inside the braces; the plain value above has none.
  const Layer counted = newlayers::dataLayer({K::value, "kanal.abone", DataFormat::integer});
  EXPECT_EQ(counted.kind.as<LayerKind::Text>()->text, "{{kanal.abone|tam}}");
  EXPECT_EQ(counted.name, "abone");
  // Without a text field the row template falls back to the {{#}} placeholder; with one, as below,
  // it shows that field.
  EXPECT_EQ(newlayers::dataLayer({K::list, "sira"}).kind.as<LayerKind::List>()->list.templateText, "{{#}}");
  const Layer named = newlayers::dataLayer({K::list, "sira"}, QStringLiteral("ad"), QStringLiteral("resim"));
  EXPECT_EQ(named.kind.as<LayerKind::List>()->list.templateText, "{{ad}}");
  EXPECT_EQ(named.kind.as<LayerKind::List>()->list.imageField, std::optional<QString>("resim"));
  const Layer bar = newlayers::dataLayer({K::metric, "hedef.bagis", DataFormat::plain, Metric::Display::bar});
  EXPECT_EQ(bar.frame, (NRect{0.2, 0.74, 0.6, 0.12}));
  EXPECT_EQ(bar.kind.as<LayerKind::Metric>()->metric.style.size, 90);
  EXPECT_EQ(bar.kind.as<LayerKind::Metric>()->metric.label, "bagis");
  // The label is the last part that is not empty: "a..b." splits into "a", "", "b" and "", which
  // gives "b". A path of dots alone has no such part and is returned whole.
  EXPECT_EQ(newlayers::dataPathLabel("a..b."), "b");
  EXPECT_EQ(newlayers::dataPathLabel("..."), "...");
}

// Records the ids of registered screens in order and captures nothing.
class SeenScreens final : public ScreenSources {
 public:
  void add(const ScreenSource& source) override { added << source.id; }
  QStringList added;
};

TEST_F(TemplatesTest, AScreenIsRegisteredAndPlacedByItsShape) {
  auto screens = std::make_shared<SeenScreens>();
  editorServices.screens = screens;
  Switcher& s = open();
  // With neither size known, the layer gets the template's fixed frame.
  s.addScreenLayer({"screen:1", "Ekran", std::nullopt, std::nullopt});
  EXPECT_EQ(last().frame, (NRect{0.04, 0.06, 0.72, 0.648}));
  EXPECT_EQ(last().fit, Layer::Fit::fit);
  s.addScreenLayer({"screen:2", "Pencere", QSizeF(800, 600), QSizeF(1600, 900)});
  // The shape comes from the first size, 800 × 600 or 4:3, and not from the second, which is 16:9.
  EXPECT_EQ(last().frame, fittedScreenFrame(800.0 / 600, 0.5, 0.92));
  // Registering does not depend on an edited scene: the third id must still show up in the list
  // below.
  s.setEditingSceneID(std::nullopt);
  s.addScreenLayer({"screen:3", "Pencere", std::nullopt, std::nullopt});
  EXPECT_EQ(screens->added, (QStringList{"screen:1", "screen:2", "screen:3"}));
}

TEST_F(TemplatesTest, WithoutAnEditedSceneNothingIsAdded) {
  Switcher& s = open();
  s.setEditingSceneID(std::nullopt);
  // Cleared first, so that any selection found afterwards could only come from the adds.
  s.setSelection({});
  s.addTextLayer(0);
  s.addChatLayer();
  EXPECT_TRUE(s.selection().isEmpty());
  // Read from the scene list because there is no edited scene to ask; the one layer is the shape
  // from open().
  EXPECT_EQ(s.sceneList().scenes()[0].layers.size(), 1u);
}

}  // namespace

namespace {

// A library that knows a single item, so both the found and the unknown case can be tested.
class KnownItems final : public InteractionLibrary {
 public:
  std::optional<Entry> entry(const QString& id) const override {
    if (id != QLatin1String("zar")) return std::nullopt;
    Entry e;
    e.id = id;
    e.origin.item = QStringLiteral("zar-oyunu");
    // The trailing slash matters: the path expected below has just one slash before the item, and
    // ends in origin.item, not in the id.
    e.folder = QStringLiteral("/kitler/oyunlar/");
    return e;
  }
};

TEST_F(TemplatesTest, A3DItemSitsWhereItsBoxIsAndFindsItsFolder) {
  editorServices.interactions = std::make_shared<KnownItems>();
  Switcher& s = open();
  s.addThreeLayer({"zar", "Zar", InteractionPlace{"top-right", 0.3, 0.4, 0.03}});
  const Layer dice = last();
  EXPECT_EQ(dice.name, "Zar");
  EXPECT_EQ(s.selection(), Selection{dice.id});
  // The box (1311, 32, 577, 433) of the 1920 × 1080 canvas.
  EXPECT_DOUBLE_EQ(dice.frame.x, 1311.0 / 1920);
  EXPECT_DOUBLE_EQ(dice.frame.y, 32.0 / 1080);
  EXPECT_DOUBLE_EQ(dice.frame.w, 577.0 / 1920);
  EXPECT_DOUBLE_EQ(dice.frame.h, 433.0 / 1080);
  EXPECT_EQ(dice.kind, (LayerKind{LayerKind::Three{ThreeBox{"zar", QStringLiteral("/kitler/oyunlar/zar-oyunu"), {}}}}));
  // An item the library does not know has no folder.
  s.addThreeLayer({"yok", "Yok", InteractionPlace{"center", 0.5, 0.5, 0}});
  // The layer is added all the same; only its path stays empty.
  EXPECT_EQ(last().kind.as<LayerKind::Three>()->box.path, std::nullopt);
}

// Boxes are rounded outwards. For the first case the margin is 0.03 × 1080 = 32.4 and the width
// 0.3 × 1920 = 576, so the box runs from 1311.6 to 1887.6. That becomes 1311 to 1888, which is 577
// pixels.
TEST(InteractionPlaceTest, BoxesAreWholePixelsAroundThePlace) {
  struct Case {
    InteractionPlace place;
    double width, height;
    QRect box;
  };
  // On a tall canvas the width share gives way to the full width between the margins: 1080 − 2 ×
  // 32.4 = 1015.2, rounded outwards to 1016. "left-bottom" is placed at the left and centred in
  // height, since "bottom" counts only at the start of the name.
  const Case cases[] = {
      {{"top-right", 0.3, 0.4, 0.03}, 1920, 1080, {1311, 32, 577, 433}},
      {{"top-right", 0.3, 0.4, 0.03}, 1080, 1920, {32, 97, 1016, 461}},
      {{"bottom", 0.3, 0.4, 0.03}, 1080, 1920, {32, 1297, 1016, 461}},
      {{"bottom", 0.3, 1.0, 0.03}, 1080, 1920, {32, 951, 1016, 807}},   // at most 0.42 of a tall canvas
      {{"bottom", 0.3, 0.0, 0.03}, 1080, 1920, {32, 1335, 1016, 423}},  // at least 0.22
      {{"left-bottom", 0.25, 0.5, 0.02}, 1920, 1080, {21, 270, 481, 540}},  // "bottom" must come first
      {{"center", 0.5, 0.5, 0.03}, 1920, 1080, {480, 270, 960, 540}},
      {{"bottom-left", 1, 1, 0.05}, 1920, 1080, {54, 54, 1812, 972}},  // no closer than the margin
      {{"TOP", 0.5, 0.5, 0.1}, 1000, 1000, {250, 100, 500, 500}},        // square counts as wide, any case
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.place.rect(c.width, c.height), c.box) << c.place.at.toStdString() << " " << c.width << "x" << c.height;
}

}  // namespace
