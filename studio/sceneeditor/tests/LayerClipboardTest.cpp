// The layer clipboard on the offscreen platform's clipboard: copying and
// pasting layers and groups, and what other programs leave there.

#include "engine/sceneedits/LayerClipboard.h"
#include "engine/model/LayerPresentation.h"
#include "engine/switcher/tests/SwitcherFixture.h"
#include "support/Localized.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QUrl>

#include <cmath>

using namespace pellavo;
using namespace pellavo::test;

namespace {

Layer shape(const QString& name, NRect frame = {0.4, 0.4, 0.2, 0.2}) {
  return Layer::make(name, LayerKind::Shape{}, frame);
}

// The clipboard takes ownership of the data, so callers pass a heap object and must not delete it
// or put it there twice.
void putOnClipboard(QMimeData* data) { QGuiApplication::clipboard()->setMimeData(data); }

class LayerClipboardTest : public SwitcherTest {
 protected:
  // The clipboard is shared by the whole process, so what one test leaves there would reach the
  // next.
  void SetUp() override { QGuiApplication::clipboard()->clear(); }
  Switcher& open(std::vector<Layer> layers, std::vector<LayerGroup> groups = {}) {
    StudioScene scene = makeScene("S", std::move(layers));
    scene.groups = std::move(groups);
    writeScenes({scene});
    Switcher& s = start();
    s.setEditingSceneID(scene.id);
    return s;
  }
  // Each call returns a fresh copy, so a layer taken from it has to be copied into a local; a
  // pointer into the temporary would dangle after the statement.
  const StudioScene scene() const { return *switcher->editingScene(); }
};

TEST_F(LayerClipboardTest, PastingBackStepsEachCopyFurther) {
  Switcher& s = open({shape("A")});
  s.setSelection({scene().layers[0].id});
  ASSERT_TRUE(s.copySelection());
  for (int k = 1; k <= 2; ++k) {
    ASSERT_TRUE(s.pasteLayers());
    const Layer pasted = scene().layers.back();
    // The step grows with each paste: the first lands at 0.42, 0.43 and the second at 0.44, 0.46.
    // With a fixed step the second copy would cover the first exactly.
    EXPECT_NEAR(pasted.frame.x, 0.4 + 0.02 * k, 1e-12);
    EXPECT_NEAR(pasted.frame.y, 0.4 + 0.03 * k, 1e-12);
    EXPECT_EQ(s.selection(), Selection{pasted.id});
  }
}

TEST_F(LayerClipboardTest, AGroupOfThreeArrivesWithNewIdsAndItsLayersSelected) {
  // The original is hidden and locked, and its layers are locked too. The pasted group must come
  // out visible and unlocked with unlocked layers, so that it can be seen and moved at once.
  const LayerGroup g{QUuid::createUuid(), QStringLiteral("G"), false, true};
  std::vector<Layer> layers = {shape("A"), shape("B"), shape("C")};
  for (Layer& l : layers) {
    l.group = g.id;
    l.locked = true;
  }
  Switcher& s = open(layers, {g});
  s.setSelection({g.id});
  ASSERT_TRUE(s.copySelection());
  ASSERT_TRUE(s.pasteLayers());
  const StudioScene after = scene();
  ASSERT_EQ(after.groups.size(), 2u);
  const LayerGroup& copy = after.groups[1];
  EXPECT_NE(copy.id, g.id);
  EXPECT_EQ(copy.name, "G");
  EXPECT_TRUE(copy.visible);
  EXPECT_FALSE(copy.locked);
  ASSERT_EQ(after.layers.size(), 6u);
  Selection pasted;
  // Pasted layers follow the three originals, at indices 3 to 5. The selection holds their ids and
  // not the new group's id.
  for (size_t i = 3; i < 6; ++i) {
    EXPECT_EQ(after.layers[i].group, copy.id);
    EXPECT_FALSE(after.layers[i].locked);
    pasted.insert(after.layers[i].id);
  }
  EXPECT_EQ(s.selection(), pasted);
}

TEST_F(LayerClipboardTest, CopyingWritesTheTextsOfTextLayersAsPlainText) {
  Layer text = Layer::make("T", LayerKind::Text{QStringLiteral("Merhaba"), TextStyle{}}, NRect{0, 0, 0.2, 0.1});
  Switcher& s = open({text, shape("A")});
  s.setSelection({scene().layers[0].id, scene().layers[1].id});
  ASSERT_TRUE(s.copySelection());
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "Merhaba");
  s.setSelection({scene().layers[1].id});
  ASSERT_TRUE(s.copySelection());  // only shapes: the earlier text is gone
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "");
  s.setSelection({});
  EXPECT_FALSE(s.copySelection());
}

TEST_F(LayerClipboardTest, AValueJsonCannotCarryFailsTheCopyAndLeavesTheClipboard) {
  Switcher& s = open({shape("A")});
  StudioScene broken = scene();
  // JSON has no way to write NaN, so encoding fails. The clipboard may only be replaced once
  // encoding has succeeded, which the text set below makes visible.
  broken.layers[0].frame.x = std::nan("");
  s.sceneList().updateScene(broken);
  QGuiApplication::clipboard()->setText(QStringLiteral("önceki"));
  s.setSelection({scene().layers[0].id});
  EXPECT_FALSE(s.copySelection());
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "önceki");
}

TEST_F(LayerClipboardTest, PlainTextFromElsewhereBecomesATrimmedTextLayer) {
  struct Case {
    QString text;
    QString layerText;
    QString name;
  };
  const QString forty = QStringLiteral("1234567890").repeated(4);
  // 23 letters then a flag of two code-point pairs: the name keeps the flag whole.
  const QString flagged = QStringLiteral("abcdefghijklmnopqrstuvw") + QStringLiteral("\U0001F1F9\U0001F1F7") + "xyz";
  // The text is kept whole apart from the trimmed ends, but the name stops after 24 visible
  // characters. In the flagged text the flag is the 24th and takes four UTF-16 units, so the cut
  // falls at 23 + 4 = 27 units; cutting at 24 would split the flag.
  const Case cases[] = {{"  Merhaba dünya \n", "Merhaba dünya", "Merhaba dünya"},
                        {forty, forty, forty.left(24)},
                        {flagged, flagged, flagged.left(27)}};
  Switcher& s = open({});
  for (const Case& c : cases) {
    auto* data = new QMimeData;
    data->setText(c.text);
    putOnClipboard(data);
    ASSERT_TRUE(s.pasteLayers());
    const Layer layer = scene().layers.back();
    ASSERT_TRUE(layer.kind.is<LayerKind::Text>());
    EXPECT_EQ(layer.kind.as<LayerKind::Text>()->text, c.layerText);
    EXPECT_EQ(layer.name, c.name);
  }
  // Where it stands before the studio fits the box to the text.
  QMimeData data;
  data.setText(QStringLiteral("Merhaba"));
  const LayerClipboard::Payload read = LayerClipboard::read(data);
  ASSERT_EQ(read.layers.size(), 1u);
  // The box is centred on the canvas: 0.25 + 0.5 / 2 and 0.42 + 0.16 / 2 are both 0.5.
  EXPECT_EQ(read.layers[0].frame, (NRect{0.25, 0.42, 0.5, 0.16}));
  EXPECT_EQ(read.layers[0].fit, Layer::Fit::fill);
}

TEST_F(LayerClipboardTest, ImageFilesThatLoadBecomeCentredPictures) {
  QTemporaryDir picked;
  const QString good = picked.filePath("manzara.png");
  QImage(400, 100, QImage::Format_RGB32).save(good);
  const QString bad = picked.filePath("bozuk.png");
  QFile f(bad);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("no picture");
  f.close();
  Switcher& s = open({});

  auto* data = new QMimeData;
  // The broken file comes first, to show that it is skipped without ending the paste. The text
  // beside the files must not add a layer either.
  data->setUrls({QUrl::fromLocalFile(bad), QUrl::fromLocalFile(good)});
  data->setText(QStringLiteral("yedek"));
  putOnClipboard(data);
  ASSERT_TRUE(s.pasteLayers());
  ASSERT_EQ(scene().layers.size(), 1u);
  const Layer layer = scene().layers[0];
  EXPECT_EQ(layer.name, "manzara");
  EXPECT_EQ(layer.fit, Layer::Fit::fit);
  // The layer points to a file in the media folder, not to the picked one, which disappears with
  // the temporary directory.
  EXPECT_TRUE(layer.kind.as<LayerKind::Image>()->path.startsWith(mediaFolder()));
  // The picture is four times as wide as high. At 0.9 of a 16:9 canvas's width its height is 0.9 ×
  // (16/9) / 4 = 0.4, and centring puts it at (1 - 0.4) / 2 = 0.3.
  EXPECT_NEAR(layer.frame.w, 0.9, 1e-12);
  EXPECT_NEAR(layer.frame.h, 0.4, 1e-12);
  EXPECT_NEAR(layer.frame.y, 0.3, 1e-12);

  // Only unloadable files: nothing, and the text beside them is not used.
  auto* only = new QMimeData;
  only->setUrls({QUrl::fromLocalFile(bad)});
  only->setText(QStringLiteral("yedek"));
  putOnClipboard(only);
  EXPECT_FALSE(s.pasteLayers());
}

TEST_F(LayerClipboardTest, ABitmapIsSavedAsPngInTheMediaFolder) {
  Switcher& s = open({});
  auto* data = new QMimeData;
  QImage image(160, 90, QImage::Format_ARGB32);
  image.fill(Qt::red);
  data->setImageData(image);
  putOnClipboard(data);
  ASSERT_TRUE(s.pasteLayers());
  const Layer layer = scene().layers.back();
  const QString path = layer.kind.as<LayerKind::Image>()->path;
  EXPECT_TRUE(QFileInfo(path).fileName().startsWith("yapistir-")) << path.toStdString();
  // Loading the file back shows that the bitmap was really written at its full size. A bitmap
  // brings no file name, so the layer gets a general one.
  EXPECT_EQ(QImage(path).size(), QSize(160, 90));
  EXPECT_EQ(layer.name, localized("Görsel"));
}

TEST_F(LayerClipboardTest, TheOwnTypeWinsEvenWhenItHoldsNoLayers) {
  Switcher& s = open({});
  auto* data = new QMimeData;
  // The payload is valid but empty. Finding this type settles the paste, so the text is not tried
  // as a fallback and nothing is added.
  data->setData(LayerClipboard::kMimeType, R"({"layers":[],"groups":[]})");
  data->setText(QStringLiteral("yedek"));
  putOnClipboard(data);
  EXPECT_FALSE(s.pasteLayers());
  EXPECT_TRUE(scene().layers.empty());
}

TEST(LayerClipboardPayload, DecodesThePayloadOrABareListAndNothingElse) {
  const Layer layer = shape("A");
  const LayerGroup group{QUuid::createUuid(), QStringLiteral("G"), true, false};
  const LayerClipboard::Payload payload{{layer}, {group}};
  const Result<QByteArray> bytes = LayerClipboard::encode(payload);
  ASSERT_TRUE(bytes);
  EXPECT_FALSE(bytes->contains('\n'));  // compact
  EXPECT_EQ(LayerClipboard::decode(*bytes), payload);
  // An empty bare list decodes to an empty payload, which is different from the failure the junk
  // below gives.
  EXPECT_EQ(LayerClipboard::decode(QByteArray("[]")), LayerClipboard::Payload{});
  // An object needs both keys, each holding a list: the first entry lacks groups and the last has
  // an object there. A bare list fails as well when an item is not a layer.
  for (const QByteArray& junk : {QByteArray("{\"layers\":[]}"), QByteArray("{}"), QByteArray("\"x\""),
                                 QByteArray("[{\"id\":1}]"), QByteArray("{\"layers\":[],\"groups\":{}}")})
    EXPECT_FALSE(LayerClipboard::decode(junk)) << junk.toStdString();
}

}  // namespace
