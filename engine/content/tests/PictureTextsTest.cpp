// The words a scene's text layers put into its picture are noted for the
// look check where they show: the box a view is told must hold the letters,
// in the picture's own top-left fractions, whatever turns or fades the
// layer, and also when a still scene is drawn from the renderer's store.

#include "engine/content/tests/ContentTestSupport.h"
#include "platform/picture/PictureTexts.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace pellavo {
namespace {

using namespace contenttest;
using rendertest::Pixels;

// Texts are noted only in a look-check run, decided on the first ask.
const bool kLookCheckOn = [] { return qputenv("PELLAVO_LOOK_CHECK", "1"); }();

constexpr int kWidth = 640;
constexpr int kHeight = 360;

TEST(PictureTexts, EachTextLayerIsNotedWhereItsLettersShow) {
  ASSERT_TRUE(kLookCheckOn && pictureTextsKept());
  struct Case {
    const char* name;
    NRect frame;
    bool uppercase = false;
    double opacity = 1;
    std::optional<double> rotation;
    QString shown;
  };
  const QString name = QStringLiteral("Ayşe Yılmaz");
  const Case cases[] = {
      {"at the top left", {0.05, 0.05, 0.4, 0.2}, false, 1, std::nullopt, name},
      {"at the bottom right", {0.55, 0.75, 0.4, 0.2}, false, 1, std::nullopt, name},
      {"upper-cased by its style", {0.3, 0.4, 0.4, 0.2}, true, 1, std::nullopt, QStringLiteral("AYŞE YILMAZ")},
      {"at half opacity", {0.05, 0.6, 0.4, 0.2}, false, 0.5, std::nullopt, name},
      {"turned a quarter round", {0.3, 0.3, 0.4, 0.2}, false, 1, 90.0, name},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto data = std::make_shared<TableData>();
    SceneRenderer r(servicesWith(data));
    TextStyle style;
    style.size = 48;
    style.shadow = false;
    style.color = {1, 1, 1, 1};
    style.uppercase = c.uppercase;
    Layer text = Layer::make(QStringLiteral("ad"), LayerKind::Text{name, style}, c.frame);
    text.opacity = c.opacity;
    text.rotation = c.rotation;
    const StudioScene scene = rendertest::sceneOf({text}, rendertest::colorBackground({0, 0, 0, 1}));
    // The third frame of a still scene comes from the renderer's stored piece: its words are noted all the same.
    Picture frame;
    PictureTextsRef texts;
    for (int i = 0; i < 3; ++i) {
      const PictureTextScope scope;
      frame = r.render(scene, false, kWidth, kHeight, i / 30.0);
      texts = scope.finish(kWidth, kHeight);
      ASSERT_TRUE(texts) << "frame " << i;
    }
    EXPECT_GT(r.pieceHits, 0) << "the still scene was drawn from its piece";
    ASSERT_EQ(texts->size(), 1u);
    const PictureText& noted = texts->front();
    EXPECT_EQ(noted.text, c.shown);
    EXPECT_NEAR(noted.color.alphaF(), c.opacity, 0.01);
    EXPECT_NEAR(noted.size, 48.0 / 1080, 1e-6) << "the style's size on the 1080-line canvas";
    // Every lit pixel lies in the box (a pixel of slack for the letters' soft edges), and some do.
    const QRectF box(noted.box.x() * kWidth - 1, noted.box.y() * kHeight - 1, noted.box.width() * kWidth + 2,
                     noted.box.height() * kHeight + 2);
    const Pixels px(frame, kWidth, kHeight);
    int lit = 0, outside = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        if (px.atTop(x, y)[0] < 0.2f) continue;
        ++lit;
        if (!box.contains(QPointF(x + 0.5, y + 0.5))) ++outside;
      }
    EXPECT_GT(lit, 100);
    EXPECT_EQ(outside, 0) << "box " << noted.box.x() << "," << noted.box.y() << " " << noted.box.width() << "×"
                          << noted.box.height();
  }
}

// A ticker notes each copy of its strip that shows in the band, a list each
// row; every lit pixel of the words lies in a noted box, none lies beyond
// the layer's frame.
TEST(PictureTexts, TickerStripsAndListRowsAreNotedWhereTheirWordsShow) {
  ASSERT_TRUE(kLookCheckOn && pictureTextsKept());
  TextStyle style;
  style.size = 40;
  style.shadow = false;
  style.color = {1, 1, 1, 1};
  TickerContent ticker;
  ticker.items = {QStringLiteral("Canlı yayın"), QStringLiteral("Hoş geldiniz")};
  ticker.separator = QStringLiteral("   ·   ");
  ticker.speed = 120;
  ticker.style = style;
  ticker.background = {0, 0, 0, 0};
  DataList rows;
  rows.source = QStringLiteral("liste");
  rows.templateText = QStringLiteral("{{name}}");
  rows.limit = 3;
  rows.spacing = 10;
  rows.style = style;
  rows.rowBackground = RGBA{0.2, 0.2, 0.3, 1};
  struct Case {
    const char* name;
    LayerKind kind;
    NRect frame;
    double time;
    size_t least;  // runs at the least
  };
  DataList grid = rows;
  grid.layout = DataList::Layout::grid;
  grid.limit = 4;
  const Case cases[] = {
      {"a ticker wider than its strip", LayerKind::Ticker{ticker}, {0, 0.85, 1, 0.1}, 0, 2},
      {"a ticker moved on", LayerKind::Ticker{ticker}, {0.1, 0.1, 0.8, 0.1}, 2.5, 2},
      {"a list of three rows", LayerKind::List{rows}, {0.05, 0.1, 0.5, 0.7}, 0, 3},
      {"a grid of four", LayerKind::List{grid}, {0.3, 0.2, 0.65, 0.6}, 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto data = std::make_shared<TableData>();
    data->rows(QStringLiteral("liste"), 4);
    SceneRenderer r(servicesWith(data));
    const Layer layer = Layer::make(QStringLiteral("veri"), c.kind, c.frame);
    const StudioScene scene = rendertest::sceneOf({layer}, rendertest::colorBackground({0, 0, 0, 1}));
    const PictureTextScope scope;
    const Picture frame = r.render(scene, false, kWidth, kHeight, c.time);
    const PictureTextsRef texts = scope.finish(kWidth, kHeight);
    ASSERT_TRUE(texts);
    EXPECT_GE(texts->size(), c.least);
    const QRectF frameBox(c.frame.x * kWidth, c.frame.y * kHeight, c.frame.w * kWidth, c.frame.h * kHeight);
    std::vector<QRectF> boxes;
    for (const PictureText& t : *texts) {
      EXPECT_FALSE(t.text.trimmed().isEmpty());
      EXPECT_NEAR(t.size, 40.0 / 1080, 1e-6);
      const QRectF box(t.box.x() * kWidth, t.box.y() * kHeight, t.box.width() * kWidth, t.box.height() * kHeight);
      EXPECT_TRUE(frameBox.adjusted(-1, -1, 1, 1).contains(box)) << t.text.toStdString();
      boxes.push_back(box.adjusted(-1, -1, 1, 1));
    }
    // The letters are the only near-white pixels: the backdrop is black, a row's ground blue-grey.
    const Pixels px(frame, kWidth, kHeight);
    int lit = 0, outside = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        if (px.atTop(x, y)[0] < 0.6f) continue;
        ++lit;
        const QPointF at(x + 0.5, y + 0.5);
        if (std::none_of(boxes.begin(), boxes.end(), [&](const QRectF& b) { return b.contains(at); })) ++outside;
      }
    EXPECT_GT(lit, 100);
    EXPECT_EQ(outside, 0);
  }
}

TEST(PictureTexts, NothingIsNotedOutsideAScopeOrForAHiddenLayer) {
  ASSERT_TRUE(kLookCheckOn && pictureTextsKept());
  auto data = std::make_shared<TableData>();
  SceneRenderer r(servicesWith(data));
  TextStyle style;
  style.color = {1, 1, 1, 1};
  Layer text = Layer::make(QStringLiteral("ad"), LayerKind::Text{QStringLiteral("Merhaba"), style}, {0.1, 0.1, 0.5, 0.3});
  // Drawn with no scope open: nothing collects, nothing is left behind for the next.
  (void)r.render(rendertest::sceneOf({text}), false, kWidth, kHeight, 0);
  text.visible = false;
  const PictureTextScope scope;
  (void)r.render(rendertest::sceneOf({text}), false, kWidth, kHeight, 1);
  EXPECT_FALSE(scope.finish(kWidth, kHeight));
}

// A page's parts are drawn once and placed on many frames; their words are
// kept by whoever draws them. Two drawers (the program's page and a kit
// preview's) answer only for their own pictures, and a busy one does not push
// the other's words out.
TEST(PictureTexts, WordsOfPicturesAreKeptPerOwner) {
  ASSERT_TRUE(kLookCheckOn && pictureTextsKept());
  const auto run = [](const char* text) {
    PictureText t;
    t.text = QString::fromUtf8(text);
    t.box = QRectF(1, 2, 30, 10);
    return std::vector<PictureText>{t};
  };
  TextsOfPictures page, preview;
  page.keep(7, run("Abone ol"));
  ASSERT_EQ(page.of(7).size(), 1u);
  EXPECT_EQ(page.of(7).front().text, QStringLiteral("Abone ol"));
  EXPECT_TRUE(preview.of(7).empty());
  for (uint64_t id = 100; id < 1100; ++id) preview.keep(id, run("Beğen"));
  EXPECT_EQ(page.of(7).size(), 1u);
  // The owner's own older pictures do go: it keeps the last few hundred.
  EXPECT_TRUE(preview.of(100).empty());
  EXPECT_EQ(preview.of(1099).size(), 1u);
}

}  // namespace
}  // namespace pellavo
