/*
 * Tests the layout lab from its parts up to a whole run. The first tests check picture filling by
 * the colours of known stripes, the placement check with a working and a failing sync, and the
 * report line by exact text. Others pin the order and sharing of the sample cases and make sure a
 * shrunk title does not wrap. The last ones run the lab into temporary folders and look at the
 * spoken lines and the files left behind. Most runs need only two helpers: Settings, for a store
 * of their own, and Lines, which collects what is said.
 */
#include "diagnostics/labs/vertical/VerticalLab.h"

#include "platform/picture/PictureRenderer.h"
#include "engine/text/TextImages.h"
#include "engine/vertical/VerticalLayout.h"
#include "engine/vertical/VerticalPlacement.h"
#include "support/Defaults.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace pellavo::VerticalLab {
namespace {

// The settings store a check reads the vertical output's style from: the defaults, on a file of its own.
struct Settings {
  // Must stay above store: members are built in order and destroyed in reverse, so the folder
  // exists before the store gets its path and outlives it.
  QTemporaryDir folder;
  Defaults store{folder.filePath(QStringLiteral("defaults.json")), {}};
};

struct Lines {
  QStringList said;
  // The returned function holds a pointer to this object, so the object must stay in place while
  // the lab runs.
  Say say() {
    return [this](const QString& line) { said << line; };
  }
};

// Four stripes of colour across the longer side of a w × h picture.
QImage stripes(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::white};
  QPainter p(&image);
  for (int i = 0; i < 4; ++i) {
    // A square picture gets columns. The divisions are whole numbers, so the longer side should be
    // a multiple of four, or its last pixels stay unpainted.
    if (w >= h)
      p.fillRect(QRect(i * w / 4, 0, w / 4, h), colours[i]);
    else
      p.fillRect(QRect(0, i * h / 4, w, h / 4), colours[i]);
  }
  return image;
}

TEST(VerticalLabFill, CoversTheTargetCentredAndCutsTheOverflow) {
  const PictureRenderer pictures(WorkingSpace::srgb, 1);
  struct Case {
    const char* name;
    int w, h;       // the picture
    double W, H;    // the target
    QPoint probes[2];  // pixels of the target (top-left origin)
    QRgb expected[2];
  };
  // The probes sit near the edges of the result, where a wrong offset shows. In the first case
  // columns 150 to 249 are kept, so x = 10 reads column 160 (green) and x = 90 reads column 240
  // (blue).
  const Case cases[] = {
      // 400 × 100 into 100 × 100: the middle 100 columns, green then blue.
      {"wide into tall", 400, 100, 100, 100, {QPoint(10, 50), QPoint(90, 50)}, {qRgb(0, 255, 0), qRgb(0, 0, 255)}},
      // 100 × 400 into 100 × 50: scaled to 100 × 400 and the middle 50 rows kept.
      {"tall into wide", 100, 400, 100, 50, {QPoint(50, 5), QPoint(50, 45)}, {qRgb(0, 255, 0), qRgb(0, 0, 255)}},
      // The same shape, twice the size: every stripe, no cut.
      {"exact fit", 200, 100, 400, 200, {QPoint(10, 100), QPoint(390, 100)}, {qRgb(255, 0, 0), qRgb(255, 255, 255)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Picture filled = fill(Picture::fromImage(stripes(c.w, c.h)), c.W, c.H);
    EXPECT_EQ(filled.extent(), RectF(0, 0, c.W, c.H));
    const QImage out = pictures.renderImage(filled, RectF(0, 0, c.W, c.H));
    ASSERT_FALSE(out.isNull());
    // Setting the alpha bits on the result makes this a comparison of colour alone.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(out.pixel(c.probes[i]) | 0xff000000, c.expected[i]) << i;
  }
}

TEST(VerticalLabFill, BringsAMirroredPictureBackToTheOrigin) {
  const PictureRenderer pictures(WorkingSpace::srgb, 1);
  // Mirroring about x = 0 moves the picture to −400…0, outside the target. The fill has to shift
  // it back without undoing the mirroring, so white is now on the left and red on the right.
  const Picture mirrored = Picture::fromImage(stripes(400, 100)).transformed(AffineTransform::scale(-1, 1));
  const QImage out = pictures.renderImage(fill(mirrored, 400, 100), RectF(0, 0, 400, 100));
  ASSERT_FALSE(out.isNull());
  EXPECT_EQ(out.pixel(10, 50) | 0xff000000, qRgb(255, 255, 255));
  EXPECT_EQ(out.pixel(390, 50) | 0xff000000, qRgb(255, 0, 0));
}

// Stops just before the list or count of reflowed items, so the tests that use it do not depend on
// that part.
const QString kPassing = QStringLiteral(
    "düzenleyici sınaması: GEÇTİ · elle yerleşen [\"saat\"] · yeri istenen yerde · yeniden akan diğer öğeler ");

TEST(VerticalLabPlacement, PassesOnTheFirstSampleSceneWithTheEditorsSync) {
  Settings settings;
  Lines lines;
  // No sync is passed, so the check runs with its default one; the next test passes its own.
  EXPECT_TRUE(checkPlacement(sampleCases().front().scene, settings.store, lines.say()));
  ASSERT_EQ(lines.said.size(), 1);
  EXPECT_TRUE(lines.said[0].startsWith(kPassing)) << lines.said[0].toStdString();
  EXPECT_TRUE(lines.said[0].endsWith(
      QStringLiteral(" · otomatiğe dönüş tamam · grup [\"ad\", \"unvan\", \"şerit\"]")))
      << lines.said[0].toStdString();
}

TEST(VerticalLabPlacement, FailsWhenTheSyncLosesAHandPlacement) {
  // The sync of a faulty editor: the placement it makes for the clock is lost.
  const Sync losing = [](const StudioScene& tall, StudioScene& wide) {
    // Runs the real sync first, then drops only the clock's placement, so the check fails on that
    // one loss and not on a sync that did nothing.
    syncVerticalPlacement(tall, wide, VerticalLayout::Style::automatic);
    for (Layer& layer : wide.layers)
      if (layer.name == QLatin1String("saat")) layer.vertical.reset();
  };
  Settings settings;
  Lines lines;
  EXPECT_FALSE(checkPlacement(sampleCases().front().scene, settings.store, lines.say(), losing));
  ASSERT_EQ(lines.said.size(), 1);
  EXPECT_TRUE(lines.said[0].startsWith(QStringLiteral("düzenleyici sınaması: KALDI · elle yerleşen [] · yeri FARKLI")))
      << lines.said[0].toStdString();
}

TEST(VerticalLabPlacement, ASceneWithoutAClockGivesTheShortLine) {
  StudioScene scene = sampleCases().front().scene;
  // The check moves the layer named "saat"; without it there is nothing to place, and it must
  // return false with one line instead of a full report.
  std::erase_if(scene.layers, [](const Layer& l) { return l.name == QLatin1String("saat"); });
  Settings settings;
  Lines lines;
  EXPECT_FALSE(checkPlacement(scene, settings.store, lines.say()));
  EXPECT_EQ(lines.said, QStringList{QStringLiteral("düzenleyici sınaması: saat yok")});
}

TEST(VerticalLabCases, ReportLinesGiveEveryLayerInPixelsOfTheTallPicture) {
  StudioScene tall;
  // An empty scene still gives the count and the separator.
  EXPECT_EQ(caseLine(QStringLiteral("bos"), tall), QStringLiteral("bos: 0 öğe · "));
  tall.layers = {Layer::make(QStringLiteral("kamera"), LayerKind::Source{QStringLiteral("lab-cam")}, {0, 0.25, 1, 0.5}),
                 Layer::make(QStringLiteral("saat"), LayerKind::Source{}, {0.1, 0.05, 0.2, 0.03})};
  // Across is scaled by 1080 and down by 1920, then rounded: 0.25 × 1920 = 480, and 0.03 × 1920 =
  // 57.6 is reported as 58.
  EXPECT_EQ(caseLine(QStringLiteral("x"), tall),
            QStringLiteral("x: 2 öğe · kamera 0,480 1080×960 | saat 108,96 216×58"));
}

TEST(VerticalLabCases, EightCasesInOrderWithTheSharedSceneOfTwoAndThree) {
  const std::vector<Case> cases = sampleCases();
  QStringList names;
  for (const Case& c : cases) names << c.name;
  // Order and spelling both matter: other tests pick cases by index, and the names become the
  // lab's file names.
  EXPECT_EQ(names, (QStringList{"1-kamera", "2-ekran-kamera", "3-ekran-kamera-yalniz-kamera", "4-iki-kamera",
                                "5-yalniz-ekran", "6-tasarim", "7-mercek", "8-elle-yerlesim"}));
  EXPECT_EQ(cases[1].scene.id, cases[2].scene.id);
  EXPECT_EQ(cases[2].style, VerticalLayout::Style::camera);
  EXPECT_EQ(cases[7].scene.id, cases[0].scene.id);
  int placed = 0;
  // Counts only placements that hold a frame: the camera, the strip and its two texts. The chat
  // layer has a placement without a frame and must not count.
  for (const Layer& layer : cases[7].scene.layers) placed += layer.vertical && layer.vertical->frame ? 1 : 0;
  EXPECT_EQ(placed, 4);
}

// A drawn camera picture: a light face disc on a dark room.
QString drawnCamera(const QDir& folder) {
  QImage image(1280, 720, QImage::Format_RGB32);
  image.fill(QColor(40, 44, 52));
  QPainter p(&image);
  p.setBrush(QColor(230, 190, 160));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(700, 300), 120, 150);
  // The painter has to let go of the image before it is saved.
  p.end();
  const QString path = folder.filePath(QStringLiteral("kamera.jpg"));
  image.save(path, "jpg");
  return path;
}

// How many lines a text layer's text takes in its frame of a canvas `w` wide,
// less the inset text bitmaps keep on each side (6 % of the size).
int linesIn(const Layer& layer, double w) {
  const auto* text = layer.kind.as<LayerKind::Text>();
  // Zero lines for a layer that is not text, so a caller expecting one line fails instead of
  // passing by accident.
  if (!text) return 0;
  // Gives the layout a device to measure text for; nothing is drawn on it.
  QImage device(8, 8, QImage::Format_ARGB32_Premultiplied);
  // For the card's title, 0.62 × 1920 = 1190.4 less 2 × 0.06 × 120 = 14.4 leaves 1176 pixels for
  // the text.
  const double width = layer.frame.w * w - 2 * 0.06 * text->style.size;
  return layoutTextBlock(text->text, text->style, width, 1, &device).layout->lineCount();
}

// A title that fills its 16:9 box on one line stays on one line when the
// tall layout shrinks it into the safe area (the designed card's title, and
// the same title boxed tightly at other sizes).
TEST(VerticalLabCases, AShrunkTitleKeepsItsLine) {
  std::vector<Layer> titles;
  for (const Case& c : sampleCases())
    if (c.name == QStringLiteral("6-tasarim"))
      for (const Layer& l : c.scene.layers)
        if (l.name == QStringLiteral("başlık")) titles.push_back(l);
  // Stops here if the card or its title was renamed, since the lines below read the first entry.
  ASSERT_EQ(titles.size(), 1u);
  const QString words = titles.front().kind.as<LayerKind::Text>()->text;
  for (const double size : {108.0, 137.0, 163.0}) {
    TextStyle style = titles.front().kind.as<LayerKind::Text>()->style;
    style.size = size;
    Layer tight = Layer::make(QStringLiteral("başlık"), LayerKind::Text{words, style}, {0.02, 0.4, 0.5, 0.1});
    QImage device(8, 8, QImage::Format_ARGB32_Premultiplied);
    // The huge width keeps the text from wrapping, so this is the length of the whole title on one
    // line.
    const double natural = layoutTextBlock(words, style, 1e6, 1, &device).naturalWidth;
    // Its box 0.5 px wider than the text with its insets: wider than the
    // safe area, so the tall layout shrinks it.
    tight.frame.w = (natural + 2 * 0.06 * size + 0.5) / 1920;
    titles.push_back(tight);
  }
  for (const Layer& wide : titles) {
    SCOPED_TRACE(wide.kind.as<LayerKind::Text>()->style.size);
    // The starting point has to hold first: a title already on two lines would say nothing about
    // shrinking.
    ASSERT_EQ(linesIn(wide, 1920), 1);
    StudioScene scene;
    scene.layers = {wide};
    const StudioScene tall =
        VerticalLayout::derive(scene, VerticalLayout::Style::automatic, VerticalLayout::wholePicture, 0);
    ASSERT_EQ(tall.layers.size(), 1u);
    // Compares pixels, not fractions, because the two canvases differ in width. It proves that the
    // box did shrink, without which the last check would prove little.
    ASSERT_LT(tall.layers[0].frame.w * 1080, wide.frame.w * 1920);
    EXPECT_EQ(linesIn(tall.layers[0], 1080), 1);
  }
}

TEST(VerticalLabRun, WritesTwoPicturesACaseAndNineLines) {
  QTemporaryDir dir;
  const QDir root(dir.path());
  // Two levels deep and not there yet, so the run also shows that the lab makes its output folder.
  const QString out = root.filePath(QStringLiteral("cikti/dikey"));
  Settings settings;
  Lines lines;
  runLayoutLab(out, drawnCamera(root), std::nullopt, settings.store, lines.say());
  // One line for the placement check, then one for each of the eight cases; that is why the loop
  // reads line i + 1.
  ASSERT_EQ(lines.said.size(), 9) << lines.said.join('\n').toStdString();
  EXPECT_TRUE(lines.said[0].startsWith(kPassing)) << lines.said[0].toStdString();
  const std::vector<Case> cases = sampleCases();
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name.toStdString());
    EXPECT_TRUE(lines.said[int(i) + 1].startsWith(cases[i].name + QStringLiteral(": ")));
    const QImage tall(QDir(out).filePath(cases[i].name + QStringLiteral("-dikey.png")));
    EXPECT_EQ(tall.size(), QSize(1080, 1920));
    const QImage sheet(QDir(out).filePath(cases[i].name + QStringLiteral(".png")));
    EXPECT_EQ(sheet.height(), 1080);
    EXPECT_GE(sheet.width(), 2567);
  }
  // Two pictures for each of the eight cases, and no other PNG files.
  EXPECT_EQ(QDir(out).entryList({QStringLiteral("*.png")}, QDir::Files).size(), 16);
  // The hand-placed camera of case 8 sits where it was put: 0.05, 0.16 of the tall picture.
  EXPECT_NE(lines.said[8].indexOf(QStringLiteral("kamera 54,307 972×960")), -1) << lines.said[8].toStdString();
}

TEST(VerticalLabRun, AnUnreadableCameraPictureWritesNothing) {
  QTemporaryDir dir;
  Settings settings;
  Lines lines;
  runLayoutLab(dir.filePath(QStringLiteral("out")), dir.filePath(QStringLiteral("yok.jpg")), std::nullopt,
               settings.store, lines.say());
  EXPECT_EQ(lines.said, QStringList{QStringLiteral("kamera görseli okunamadı")});
  // Holds whether the folder is missing or empty, as both list no files.
  EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("out"))).entryList(QDir::Files).isEmpty());
}

TEST(VerticalLabRun, FlagsWithoutTheirArgumentsLeaveTheStudioToStart) {
  Settings settings;
  // Each flag needs two values after it, and here the second is missing. The empty result tells
  // the caller that no lab ran.
  EXPECT_FALSE(runIfRequested(CommandLine({QStringLiteral("--verticallab"), QStringLiteral("out")}), settings.store));
  EXPECT_FALSE(runIfRequested(CommandLine({QStringLiteral("--verticalvideo"), QStringLiteral("out")}), settings.store));
}

TEST(VerticalLabRun, TheVideoLabWinsWhenBothFlagsAreComplete) {
  QTemporaryDir dir;
  const QDir root(dir.path());
  const QString layoutOut = root.filePath(QStringLiteral("yerlesim"));
  const QString camera = drawnCamera(root);
  Settings settings;
  const auto status = runIfRequested(CommandLine({QStringLiteral("--verticallab"), layoutOut, camera,
                                                  QStringLiteral("--verticalvideo"), root.filePath(QStringLiteral("v")),
                                                  root.filePath(QStringLiteral("kareler-yok"))}),
                                     settings.store);
  EXPECT_EQ(status, std::optional<int>(0));
  EXPECT_FALSE(QDir(layoutOut).exists());
}

}  // namespace
}  // namespace pellavo::VerticalLab
