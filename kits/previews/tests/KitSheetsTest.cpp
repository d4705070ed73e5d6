// The preview sheets of looks, lenses, backgrounds and interactions, and the
// pickers that choose an item picture from sheet frames.

#include "kits/background/KitBackgroundItem.h"
#include "kits/interactions/InteractionItem.h"
#include "kits/interactions/InteractionReplay.h"
#include "kits/lens/KitLensItem.h"
#include "kits/previews/KitRenderJobs.h"
#include "kits/previews/KitSheets.h"
#include "kits/previews/KitStandin.h"
#include "kits/previews/tests/PreviewTestSupport.h"
#include "kits/shader/KitShader.h"
#include "platform/MediaClock.h"
#include "support/CommandLine.h"
#include "support/JsonFile.h"
#include "vision/looks/Look.h"
#include "engine/sceneedits/InteractionPlace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

#include <cmath>

namespace pellavo {
namespace {

using interaction::InteractionItem;

// A missing JPEG and bytes that do not parse both end as a null image of size 0 × 0, so the size
// check that usually follows in a test catches either one.
QImage decode(const std::optional<QByteArray>& jpeg) { return jpeg ? QImage::fromData(*jpeg, "JPEG") : QImage(); }

// The RGBA8888 conversion gives images one byte layout, so they can be compared with == or read
// byte by byte. The default rectangle suits pictures of 1920 × 1080; one with another extent, such
// as the portrait frame of the interaction sheet, needs its own extent passed in.
QImage pixels(const Picture& picture, const RectF& rect = RectF{0, 0, 1920, 1080}) {
  return KitPreview::bitmap(picture, rect).convertToFormat(QImage::Format_RGBA8888);
}

// Mean of |ΔR| + |ΔG| + |ΔB| over two pictures of one size, in levels.
double meanDistance(const QImage& a, const QImage& b) {
  // -1 stands for "not comparable". It fails a check for a distance above a limit of zero or more
  // but passes a check for one below a limit, so assert the sizes first where only an upper limit
  // is tested.
  if (a.size() != b.size() || a.isNull()) return -1;
  const QImage x = a.convertToFormat(QImage::Format_RGBA8888), y = b.convertToFormat(QImage::Format_RGBA8888);
  double sum = 0;
  // Samples a quarter of the pixels: every second row and, since 8 bytes are two RGBA pixels,
  // every second column. Alpha is left out, so the largest possible result is 3 × 255 = 765.
  for (int row = 0; row < x.height(); row += 2) {
    const uchar* p = x.constScanLine(row);
    const uchar* q = y.constScanLine(row);
    for (int i = 0; i < x.width() * 4; i += 8)
      sum += std::abs(p[i] - q[i]) + std::abs(p[i + 1] - q[i + 1]) + std::abs(p[i + 2] - q[i + 2]);
  }
  // Half the height times half the width is the number of sampled pixels when both are even: 1920
  // × 1080 gives 960 × 540. Keep compared areas even-sized, or the mean comes out slightly high.
  return sum / ((x.height() / 2.0) * (x.width() / 2.0));
}

// Leaves a picture in the output folder for looking at by eye. A missing picture or a file that
// cannot be opened is skipped silently, so this does not decide whether a test passes.
void save(const std::optional<QByteArray>& jpeg, const QString& name) {
  if (!jpeg) return;
  QFile out(QDir(previewtest::outputFolder()).filePath(name));
  if (out.open(QIODevice::WriteOnly)) out.write(*jpeg);
}

// GoogleTest builds a new fixture for each test, so services and kinds that a test sets on
// previews end with it. The state behind the static reset functions outlives the fixture, which is
// why SetUp and TearDown both deal with it.
class Sheets : public ::testing::Test {
 protected:
  void SetUp() override {
    KitStandin::resetForTesting(QStringList{}, std::vector<std::shared_ptr<KitStandin>>{});
    KitPreview::resetTrackingForTesting();
  }
  void TearDown() override { KitStandin::resetForTesting(std::nullopt, std::nullopt); }
  FakeMediaClock clock{5000};
  KitPreviews previews;
};

// Red and blue change places: every person and every hue patch changes colour.
Look swapLook() {
  Look look;
  look.id = QStringLiteral("kit:test/takas");
  look.title = QStringLiteral("Takas");
  // Swapping the first and third channel leaves any grey as it is, since its channels are equal,
  // and turns red (1, 0, 0) into blue (0, 0, 1). The chart checks rely on both effects.
  look.grade = [](LookRGB c) { return LookRGB{c[2], c[1], c[0]}; };
  return look;
}

// The centre and the height are fractions of the frame: a height of 0.4 is 432 of 1080 pixels.
// faceOn = 1 marks the face as found; a test that wants a known position without a found face sets
// it back to 0.
KitMore faceAt(float x, float y, float height) {
  KitMore more;
  more.face = {x, y};
  more.faceSize = {height * 0.6f, height};
  more.faceOn = 1;
  return more;
}

TEST_F(Sheets, LookSheetShowsOriginalsOverGradedPeopleAndChart) {
  // The caption shows the strength as a whole percentage, with halves rounded up: 0.125 is 12.5 %
  // and must read "13%".
  for (const auto& [strength, percent] : {std::pair{1.0, "100%"}, {0.25, "25%"}, {0.125, "13%"}}) {
    const auto tiles = KitSheets::lookTiles(previews, swapLook(), strength);
    ASSERT_EQ(tiles.size(), 6u);
    EXPECT_EQ(tiles[0].caption, QStringLiteral("original · person 1"));
    EXPECT_EQ(tiles[2].caption, QStringLiteral("original · chart: gray ramp, hues, skin tones"));
    EXPECT_EQ(tiles[3].caption, QStringLiteral("Takas at ") + QLatin1String(percent) + QStringLiteral(" · person 1"));
    EXPECT_EQ(tiles[4].caption, QStringLiteral("Takas at ") + QLatin1String(percent) + QStringLiteral(" · person 2"));
  }
  const auto tiles = KitSheets::lookTiles(previews, swapLook(), 1);
  // Tiles 0 to 2 are the originals and 3 to 5 the same sources graded, in the same order, so
  // column and column + 3 show one source before and after.
  for (int column = 0; column < 3; ++column) {
    SCOPED_TRACE(column);
    EXPECT_GT(meanDistance(pixels(tiles[size_t(column)].picture), pixels(tiles[size_t(column + 3)].picture)), 4)
        << "the look changes the colours of its source";
  }
  // On the chart the grey ramp keeps its greys and the first hue (red) turns blue.
  const QImage chart = pixels(tiles[2].picture), graded = pixels(tiles[5].picture);
  // This point lies in the black end of the grey ramp, where swapping red and blue must change
  // nothing. Exact equality is possible because the tiles are compared before any JPEG encoding.
  EXPECT_EQ(chart.pixelColor(70, 100), graded.pixelColor(70, 100));
  EXPECT_GT(chart.pixelColor(100, 380).red(), chart.pixelColor(100, 380).blue());
  EXPECT_GT(graded.pixelColor(100, 380).blue(), graded.pixelColor(100, 380).red());

  const QImage sheet = decode(KitSheets::lookSheet(previews, swapLook(), 1));
  // Three columns of 640 make 1920, and two rows of 390 make 780. Each row is a 360-pixel picture
  // over a 30-pixel caption strip, so the copies below start at 0 and 390 and are 360 tall, which
  // keeps the differing captions out of the comparison.
  ASSERT_EQ(sheet.size(), QSize(1920, 780));
  EXPECT_GT(meanDistance(sheet.copy(0, 0, 1920, 360), sheet.copy(0, 390, 1920, 360)), 4);
  save(KitSheets::lookSheet(previews, swapLook(), 0.5), QStringLiteral("look-sheet.jpg"));
}

TEST_F(Sheets, TestChartPatches) {
  const QImage chart = pixels(KitSheets::testChart());
  ASSERT_EQ(chart.size(), QSize(1920, 1080));
  // 0.18 × 255 = 45.9, which rounds to 46.
  EXPECT_EQ(chart.pixelColor(10, 10).red(), 46);  // grey 0.18
  // The ramp runs from black at the left to white at the right.
  EXPECT_EQ(chart.pixelColor(70, 100).red(), 0);
  EXPECT_EQ(chart.pixelColor(1850, 100).red(), 255);
  // Hues run in order along a row: red first, then orange, yellow …
  const QColor first = chart.pixelColor(130, 700), third = chart.pixelColor(430, 700);
  EXPECT_LT(first.hueF(), third.hueF());
  // The tolerance of 0.01 leaves room for 8-bit rounding, where one level is about 0.004.
  EXPECT_NEAR(chart.pixelColor(200, 900).redF(), 0.95, 0.01);
}

TEST_F(Sheets, CloseUpRectangleAndPictureShift) {
  struct Case {
    std::optional<KitMore> face;
    QRectF rect;
    double shift;
  };
  // The position is off centre on purpose. If faceOn were ignored, the face at x = 384 would give
  // a shift of 160, not the 0 expected of a face that is not found.
  KitMore hidden = faceAt(0.2f, 0.5f, 0.3f);
  hidden.faceOn = 0;
  // The last case in numbers: the centre is (0.6 × 1920, 0.45 × 1080) = (1152, 486). The height
  // 0.2 × 1080 × 1.5 = 324 is below the minimum, so the box is 480 × 360 with its corner at (1152
  // - 240, 486 - 180) = (912, 306). Centring the face would take 960 - 1152 = -192, which is held
  // at -160.
  const Case cases[] = {
      {std::nullopt, QRectF(600, 210, 720, 540), 0},
      {hidden, QRectF(600, 210, 720, 540), 0},
      // A small face gets the smallest close-up, 480 × 360 around it.
      {faceAt(0.5f, 0.5f, 0.1f), QRectF(720, 360, 480, 360), 0},
      // 0.4 × 1080 × 1.5 = 648 tall, 864 wide, clipped at the left edge; the shift stops at 160.
      {faceAt(0.05f, 0.5f, 0.4f), QRectF(0, 216, 96 + 432, 648), 160},
      {faceAt(0.6f, 0.45f, 0.2f), QRectF(912, 306, 480, 360), -160},
  };
  for (const Case& c : cases) {
    const QRectF r = KitSheets::closeUpRect(c.face);
    EXPECT_NEAR(r.x(), c.rect.x(), 0.01);
    EXPECT_NEAR(r.y(), c.rect.y(), 0.01);
    EXPECT_NEAR(r.width(), c.rect.width(), 0.01);
    EXPECT_NEAR(r.height(), c.rect.height(), 0.01);
    EXPECT_NEAR(KitSheets::pictureShift(c.face), c.shift, 0.01);
  }
}

TEST_F(Sheets, LookCloseUpSplitsUngradedAndGraded) {
  const QImage plain = decode(KitSheets::lookCloseUp(previews, swapLook(), 1));
  ASSERT_EQ(plain.size(), QSize(720, 540)) << "no face tracker: the fixed rectangle";
  // The same rectangle that the close-up falls back to without a face, so the two images line up
  // pixel for pixel and each half can be compared directly.
  const QImage camera = KitStandin::cameraFrames(previews, 0).first.copy(600, 210, 720, 540);
  // The limit of 6 leaves room for JPEG loss; the swapped colours on the right have to exceed it.
  EXPECT_LT(meanDistance(plain.copy(0, 0, 360, 540), camera.copy(0, 0, 360, 540)), 6) << "left half ungraded";
  EXPECT_GT(meanDistance(plain.copy(360, 0, 360, 540), camera.copy(360, 0, 360, 540)), 6) << "right half graded";
  save(KitSheets::lookCloseUp(previews, swapLook(), 1), QStringLiteral("look-closeup.jpg"));

  // From here on the tracking service reports a small centred face. Its box would be only 0.1 ×
  // 1080 × 1.5 = 162 tall, so the minimum applies, and the JPEG has the size of that box instead
  // of being scaled to a fixed one.
  previews.services.bodyMore = [](const PixelBufferRef&, const std::vector<KitMore::Point>&) {
    return std::optional(faceAt(0.5f, 0.5f, 0.1f));
  };
  EXPECT_EQ(decode(KitSheets::lookCloseUp(previews, swapLook(), 1)).size(), QSize(480, 360));
}

TEST_F(Sheets, LookPictureIsSplitAtTheMiddleWithRepeatedEdges) {
  const QImage camera = KitStandin::cameraFrames(previews, 0).first.convertToFormat(QImage::Format_RGBA8888);
  const QImage still = decode(KitSheets::lookPicture(previews, swapLook()));
  ASSERT_EQ(still.size(), QSize(1920, 1080));
  // Three heights show that the dividing line runs down the picture and not just through its
  // centre. The tolerance of 12 at x = 400 is for JPEG loss.
  for (int y : {100, 540, 1000}) {
    EXPECT_GT(still.pixelColor(960, y).lightness(), 220) << "the white line at 958.5 to 961.5";
    EXPECT_LT(std::abs(still.pixelColor(400, y).red() - camera.pixelColor(400, y).red()), 12) << "ungraded left";
  }
  // Starts at 1000, well right of the white line, so that the difference comes from the grade and
  // not from the line.
  EXPECT_GT(meanDistance(still.copy(1000, 0, 900, 1080), camera.copy(1000, 0, 900, 1080)), 4) << "graded right";
  save(KitSheets::lookPicture(previews, swapLook()), QStringLiteral("look-picture.jpg"));

  // A face near the left edge moves the person right by 160 pixels; the left edge repeats its first column.
  previews.services.bodyMore = [](const PixelBufferRef&, const std::vector<KitMore::Point>&) {
    // The face centre is at 0.02 × 1920 = 38.4. Centring it would need a shift of 921.6, so the
    // limit of 160 decides.
    return std::optional(faceAt(0.02f, 0.5f, 0.2f));
  };
  const QImage moved = decode(KitSheets::lookPicture(previews, swapLook()));
  ASSERT_EQ(moved.size(), QSize(1920, 1080));
  for (int y : {100, 700}) {
    // All three columns lie left of 160, in the strip uncovered by the shift, and so must repeat
    // camera column 0 of the same row.
    for (int x : {0, 80, 150}) {
      const QColor edge = camera.pixelColor(0, y), shown = moved.pixelColor(x, y);
      EXPECT_LT(std::abs(edge.red() - shown.red()) + std::abs(edge.green() - shown.green()), 16) << x << ", " << y;
    }
    // 300 + 160 = 460: the camera pixel appears 160 to the right in the same row. Both columns are
    // left of the split at 960, so the grade does not disturb the comparison.
    const QColor source = camera.pixelColor(300, y), shown = moved.pixelColor(460, y);
    EXPECT_LT(std::abs(source.red() - shown.red()) + std::abs(source.green() - shown.green()), 16);
  }
}

// The look's shot and clip: the split starts in the middle, swings left, and
// the plain camera stays left of it.
TEST_F(Sheets, LookShotAndClipSwingTheSplit) {
  // At 24 frames a second, true gives 72 frames or 3 s, and false gives the longer 120 frames or 5
  // s.
  EXPECT_EQ(KitSheets::lookShot(previews, swapLook(), true, 960, 540, 24).size(), 72u);
  const auto shot = KitSheets::lookShot(previews, swapLook(), false, 960, 540, 24);
  ASSERT_EQ(shot.size(), 120u);
  // An entry of the shot is a function that yields the frame when called, and it may yield none,
  // hence the check before use. Frame 30 is 30 / 24 = 1.25 s. The x positions are in the 1920-wide
  // frame and halve in this 960-wide shot: 480 and 172.8.
  const auto first = shot[0](0), quarter = shot[30](0);  // 0 s: x = 960; 1.25 s: x = 345.6
  ASSERT_TRUE(first && quarter);
  EXPECT_EQ(first->size(), QSize(960, 540));
  // Scaled to the size of the shot, since meanDistance refuses images of different sizes.
  const QImage camera = KitStandin::cameraFrames(previews, 0).first.convertToFormat(QImage::Format_RGBA8888).scaled(960, 540);
  const QImage plain = first->convertToFormat(QImage::Format_RGBA8888);
  EXPECT_GT(plain.pixelColor(480, 270).lightness(), 200) << "the bar on the split";
  // This copy ends at 400 and the next one starts at 560, which leaves the bar around x = 480 out
  // of both.
  EXPECT_LT(meanDistance(plain.copy(0, 0, 400, 540), camera.copy(0, 0, 400, 540)), 4) << "ungraded left";
  EXPECT_GT(meanDistance(plain.copy(560, 0, 400, 540), camera.copy(560, 0, 400, 540)), 4) << "graded right";
  const QImage swung = quarter->convertToFormat(QImage::Format_RGBA8888);
  swung.save(QDir(previewtest::outputFolder()).filePath(QStringLiteral("look-shot-1.25s.png")));
  // Columns 200 to 320 were left of the split at 0 s, where it stood at 480, and are right of it
  // now that it has reached 172.8. Finding them graded therefore proves that the split moved.
  EXPECT_GT(meanDistance(swung.copy(200, 0, 120, 540), camera.copy(200, 0, 120, 540)), 4) << "graded after the swing";

  const auto clip = KitSheets::lookClip(previews, swapLook(), 320, 180);
  ASSERT_EQ(clip.size(), 90u);
  EXPECT_EQ(clip[0].size(), QSize(320, 180));
  const auto portrait = KitSheets::lookClip(previews, swapLook(), 180, 320);
  ASSERT_EQ(portrait.size(), 90u);
  EXPECT_EQ(portrait[0].size(), QSize(180, 320));  // letterboxed
  // A 16:9 frame 180 wide is only about 101 tall, so some 109 rows above and below it are black.
  // Row 5 lies in the upper band.
  EXPECT_EQ(portrait[0].pixelColor(90, 5).lightness(), 0);
}

// Mixes the camera with magenta by amount × max(faceOn, 0.6). At amount 1 a found face gives pure
// magenta and no face gives 60 %; at amount 0.5 a found face gives 50 %. The distance from magenta
// thus tells which strength and tracking result a frame was drawn with.
KitLensItem magentaLens() {
  const auto c = KitLensShader::compile(QStringLiteral(
      "float4 lens(sampler src, float2 size, float2 uv, float time, float amount, float4 p, KitLens k) {\n"
      "  return mix(PIC(uv), float4(1.0, 0.0, 1.0, 1.0), amount * max(k.faceOn, 0.6));\n}\n"));
  KitLensItem item;
  // ASSERT macros need a function returning void, so a compile error is recorded with ADD_FAILURE
  // and the item comes back without a shader.
  if (const auto* failure = std::get_if<QString>(&c)) {
    ADD_FAILURE() << failure->toStdString();
    return item;
  }
  item.shader = std::get<std::shared_ptr<const KitLensShader>>(c);
  item.lens.title = QStringLiteral("Mor");
  return item;
}

// Takes the size of the image it is compared with, as meanDistance needs two images of one size.
QImage magentaOf(const QImage& like) {
  QImage image(like.size(), QImage::Format_RGBA8888);
  image.fill(QColor(255, 0, 255));
  return image;
}

// The lens's shot leaves the camera untouched below 0.5 s and is full from
// 1.1 s; its clip fades in and out again.
TEST_F(Sheets, LensShotFadesInAndClipFadesOut) {
  ASSERT_TRUE(kitShaderDevice()) << "EGL with OpenGL 4.3 core is needed (llvmpipe in CI)";
  // Reports a found face for each frame, which makes the mix weight of the lens equal to its
  // amount. The distance from magenta then follows the fade alone.
  previews.services.lensTrack = [](const PixelBufferRef&, const LensTrack::Wants&,
                                   const std::vector<KitMore::Point>&) {
    LensTrack::Result result;
    result.more.faceOn = 1;
    return result;
  };
  const KitLensItem lens = magentaLens();
  EXPECT_EQ(KitSheets::lensShot(previews, lens, false, 960, 540, 24).size(), 132u);  // 5.5 s
  const auto shot = KitSheets::lensShot(previews, lens, true, 960, 540, 24);
  ASSERT_EQ(shot.size(), 72u);
  // Small when the lens is at full strength, large when the camera shows untouched.
  auto magentaDistance = [](const QImage& image) {
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    return meanDistance(rgba, magentaOf(rgba));
  };
  // Times are index / 24: 0 s, 0.46 s just before the fade, 0.79 s inside it, 1.13 s just after
  // it, and 2.5 s. A limit of 1000 cannot be exceeded, as 765 is the maximum, so it means no upper
  // limit. A lower limit of -1 still fails when meanDistance returns -1 for images it cannot
  // compare.
  const struct {
    int index;
    double below, above;  // distance from all magenta
  } table[] = {{0, 1000, 60}, {11, 1000, 60}, {19, 1000, 3}, {27, 3, -1}, {60, 3, -1}};
  std::map<int, double> distances;
  for (const auto& row : table) {
    const auto frame = shot[size_t(row.index)](0);
    ASSERT_TRUE(frame) << row.index;
    EXPECT_EQ(frame->size(), QSize(960, 540));
    const double d = magentaDistance(*frame);
    EXPECT_LT(d, row.below) << row.index;
    EXPECT_GT(d, row.above) << row.index;
    distances[row.index] = d;
  }
  // 0.79 s is 0.29 s into a fade of 0.6 s, so frame 19 must be clearly closer to magenta than
  // frame 11, which comes before the fade.
  EXPECT_LT(distances[19], distances[11] - 20) << "0.79 s: halfway in";
  const auto clip = KitSheets::lensClip(previews, lens, 320, 180);
  ASSERT_EQ(clip.size(), 96u);
  EXPECT_EQ(clip[0].size(), QSize(320, 180));
  EXPECT_GT(magentaDistance(clip[0]), 60) << "untouched at the start";
  EXPECT_LT(magentaDistance(clip[45]), 3) << "full in the middle";
  EXPECT_GT(magentaDistance(clip[90]), 60) << "faded out at the end";
}

TEST_F(Sheets, LensSheetOrdersItsStrengths) {
  ASSERT_TRUE(kitShaderDevice()) << "EGL with OpenGL 4.3 core is needed (llvmpipe in CI)";
  // The placeholder person is found as a face here; the resting record finds nothing.
  previews.services.lensTrack = [](const PixelBufferRef&, const LensTrack::Wants&,
                                   const std::vector<KitMore::Point>&) {
    LensTrack::Result result;
    result.more.faceOn = 1;
    return result;
  };
  const KitLensItem lens = magentaLens();
  const auto tiles = KitSheets::lensTiles(previews, lens);
  ASSERT_EQ(tiles.size(), 6u);
  const char* captions[] = {"1 · original", "2 · amount 1 · t = 0.4 s", "3 · amount 1 · t = 1.6 s",
                            "4 · amount 1 · t = 4.2 s · waving a hand", "5 · amount 0.5 · t = 1.6 s",
                            "6 · nothing found (no face, hands or mask)"};
  // The captions hold a middle dot outside ASCII, so they are decoded explicitly as UTF-8.
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(tiles[i].caption, QString::fromUtf8(captions[i]));
  // Same indices as tiles. With this lens the magenta shares are 0 for the original, 1 for
  // tiles[2], 0.5 for tiles[4] and 0.6 for tiles[5]; the checks below test the order that follows
  // from them.
  std::vector<double> fromMagenta;
  for (const auto& tile : tiles) {
    const QImage image = pixels(tile.picture);
    fromMagenta.push_back(meanDistance(image, magentaOf(image)));
  }
  EXPECT_LT(fromMagenta[2], 3) << "amount 1 with a face: all magenta";
  EXPECT_GT(fromMagenta[4], fromMagenta[2] + 20) << "half strength shows the camera through";
  EXPECT_GT(fromMagenta[0], fromMagenta[4] + 20) << "the original has no magenta";
  // The service above still reports a face, so this tile must leave its answer out. With faceOn at
  // 0 the share drops to 0.6 and part of the camera stays visible.
  EXPECT_GT(fromMagenta[5], fromMagenta[2] + 20) << "tile 6 runs with nothing tracked";
  EXPECT_LT(fromMagenta[5], fromMagenta[0]);

  const QImage sheet = decode(KitSheets::lensSheet(previews, lens));
  ASSERT_EQ(sheet.size(), QSize(1920, 780));
  // The middle of the third tile in the upper row: its left edge is at 2 × 640 = 1280, and its
  // picture is 640 × 360.
  const QColor tile3 = sheet.pixelColor(1280 + 320, 180);
  EXPECT_GT(tile3.red(), 230);
  EXPECT_LT(tile3.green(), 30);
  // Both points are inside caption strips, rows 360 to 390 and 750 to 780. A lens that ran over
  // the whole sheet instead of its tile would tint them.
  for (const QPoint at : {QPoint(1900, 385), QPoint(1900, 775)})
    EXPECT_NEAR(sheet.pixelColor(at).red(), 18, 2) << "caption strips stay grey";
  save(KitSheets::lensSheet(previews, lens), QStringLiteral("lens-sheet.jpg"));
  EXPECT_EQ(decode(KitSheets::lensPicture(previews, lens)).size(), QSize(1920, 1080));
}

TEST_F(Sheets, BackgroundFramesAndColours) {
  const auto& frames = KitSheets::backgroundFrames();
  ASSERT_EQ(frames.size(), 6u);
  EXPECT_EQ(frames[2].caption, QStringLiteral("t = 11 s · a beat"));
  EXPECT_DOUBLE_EQ(frames[2].time, 11.6);
  EXPECT_FALSE(frames[3].playing);
  EXPECT_DOUBLE_EQ(frames[4].time, 1806);
  EXPECT_TRUE(frames[5].lightBase);

  // Channels are cut down to a whole level, not rounded: 0.5 × 255 = 127.5 gives 7F and 0.999 ×
  // 255 = 254.7 gives FE. Whole levels such as 242 / 255 must still come back as F2. Values
  // outside 0 to 1 are clamped, and NaN counts as 0.
  const std::tuple<double, double, double, const char*> colours[] = {
      {1, 0.5, 0.999, "#FF7FFE"}, {0, 0, 0, "#000000"}, {242.0 / 255, 240.0 / 255, 234.0 / 255, "#F2F0EA"},
      {-1, 2, std::nan(""), "#00FF00"}};
  for (const auto& [r, g, b, text] : colours) EXPECT_EQ(KitSheets::hexColor(r, g, b), QLatin1String(text));

  // An item with nothing loaded must yield no value from these calls instead of an empty or black
  // picture.
  KitBackgroundItem plain;
  EXPECT_FALSE(KitSheets::threeBackgroundSource(plain, 1920, 1080)) << "not a 3D background";
  EXPECT_FALSE(KitSheets::backgroundSheet(previews, plain)) << "nothing drawn, no sheet";
  EXPECT_FALSE(KitSheets::backgroundPicture(previews, plain));
}

TEST_F(Sheets, BackgroundSheetDrawsTheSample) {
  ASSERT_TRUE(kitShaderDevice()) << "EGL with OpenGL 4.3 core is needed (llvmpipe in CI)";
  KitBackgroundItem::clearLoadCache();
  const auto item = KitBackgroundItem::loadPath(QStringLiteral(PELLAVO_SOURCE_DIR "/kits/background/samples/backgrounds/aurora.json"));
  ASSERT_TRUE(item);
  const auto pictures = KitSheets::backgroundPictures(previews, *item);
  ASSERT_EQ(pictures.size(), 6u);
  // The pictures keep the order of backgroundFrames(), which is what allows the fixed indices
  // below.
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(pictures[i].caption, KitSheets::backgroundFrames()[i].caption);
  const QImage at2 = pixels(pictures[0].picture), at6 = pixels(pictures[1].picture), light = pixels(pictures[5].picture);
  EXPECT_GT(meanDistance(at2, at6), 1) << "the background moves";
  EXPECT_GT(meanDistance(at6, light), 4) << "it follows the user's colours";
  const QImage sheet = decode(KitSheets::backgroundSheet(previews, *item));
  EXPECT_EQ(sheet.size(), QSize(1920, 780));
  save(KitSheets::backgroundSheet(previews, *item), QStringLiteral("background-sheet.jpg"));
  EXPECT_EQ(decode(KitSheets::backgroundPicture(previews, *item)).size(), QSize(1920, 1080));
}

// Loads the sample poll and returns the item with its script source. A failure is recorded without
// stopping the test and an empty pair comes back, so a caller should check the item before relying
// on it, for instance that it has actions.
std::pair<InteractionItem, QString> poll() {
  const QString folder = QStringLiteral(PELLAVO_SOURCE_DIR "/kits/interactions/samples");
  QFile file(folder + QStringLiteral("/anket.json"));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  // Maps an asset name to a path in the samples folder, or to nothing if no such file exists.
  const InteractionItem::AssetPath assets = [folder](const QString& name) -> std::optional<QString> {
    const QString path = folder + u'/' + name;
    return QFileInfo::exists(path) ? std::optional(path) : std::nullopt;
  };
  KitReport report;
  auto parsed = InteractionItem::parse(QJsonDocument::fromJson(file.readAll()).object(), QStringLiteral("kit:onizleme/anket"),
                                       &assets, report, true);
  EXPECT_TRUE(parsed);
  return parsed ? *parsed : std::pair<InteractionItem, QString>{};
}

TEST_F(Sheets, InteractionSheetPlaysTheSimulatedChat) {
  const auto [item, source] = poll();
  ASSERT_FALSE(item.actions.empty());
  const auto run = KitSheets::interactionSheet(previews, item, source);
  ASSERT_TRUE(run.replay);
  EXPECT_FALSE(run.replay->error) << run.replay->error.value_or(QString()).toStdString();
  // Six fixed frames plus one for the item's first action. Without actions that frame drops out
  // and "14 s" moves from index 6 to 5, as the quiet copy shows further down.
  ASSERT_EQ(run.pictures.size(), 7u);
  EXPECT_EQ(run.pictures[0].caption, QStringLiteral("1 s: just started"));
  EXPECT_EQ(run.pictures[3].caption, QStringLiteral("store cover at 8 s (framed on the interaction's place box)"));
  EXPECT_EQ(run.pictures[5].caption,
            QStringLiteral("1.5 s after the streamer pressed \"") + item.actions.front().title + u'"');
  EXPECT_EQ(run.pictures[6].caption, QStringLiteral("14 s"));
  // The one portrait picture checked here. The default rectangle of pixels() would not fit it, so
  // the repeat check below passes each picture's own extent.
  EXPECT_EQ(run.pictures[4].picture.extent(), (RectF{0, 0, 1080, 1920}));
  const QImage first = pixels(run.pictures[0].picture), later = pixels(run.pictures[2].picture);
  const QImage camera = KitStandin::cameraFrames(previews, 0).first;
  EXPECT_GT(meanDistance(first, camera), 1) << "the overlay is drawn over the camera";
  // The limit is low because the mean covers the whole frame: a change of 5 levels over 1 % of the
  // pixels already averages 0.05.
  EXPECT_GT(meanDistance(first, later), 0.05) << "the chat moves the overlay on";

  // The same item and script give the same frames.
  const auto again = KitSheets::interactionSheet(previews, item, source);
  ASSERT_EQ(again.pictures.size(), run.pictures.size());
  for (size_t i = 0; i < run.pictures.size(); ++i)
    EXPECT_EQ(pixels(again.pictures[i].picture, again.pictures[i].picture.extent()),
              pixels(run.pictures[i].picture, run.pictures[i].picture.extent()))
        << i;

  InteractionItem quiet = item;
  quiet.actions.clear();
  const auto six = KitSheets::interactionSheet(previews, quiet, source);
  ASSERT_EQ(six.pictures.size(), 6u);
  EXPECT_EQ(six.pictures[5].caption, QStringLiteral("14 s"));

  // A script that does not load keeps its error; the frames are drawn all the same.
  const auto broken = KitSheets::interactionSheet(previews, item, QStringLiteral("function start( {"));
  // Two outcomes are accepted: a replay that carries the error along with its full set of frames,
  // or no replay and no pictures. An error that goes unreported fails.
  if (broken.replay) {
    EXPECT_TRUE(broken.replay->error);
    EXPECT_EQ(broken.pictures.size(), 7u);
  } else {
    EXPECT_TRUE(broken.pictures.empty());
  }
  save(KitSheets::limitedSheet(run.pictures), QStringLiteral("interaction-sheet.jpg"));
}

TEST_F(Sheets, ReplayFromADocumentStartsThePoll) {
  const QString folder = QStringLiteral(PELLAVO_SOURCE_DIR "/kits/interactions/samples");
  QFile file(folder + QStringLiteral("/anket.json"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QJsonObject document = QJsonDocument::fromJson(file.readAll()).object();
  // The package's assets folder holds the script.
  QTemporaryDir dir;
  QDir().mkpath(dir.filePath(QStringLiteral("assets")));
  ASSERT_TRUE(QFile::copy(folder + QStringLiteral("/anket.js"), dir.filePath(QStringLiteral("assets/anket.js"))));
  // Takes the item document, the package folder and a name. The name becomes the last part of the
  // id, and the script is found under assets/ in the folder, so the copy above has to come first.
  const auto replay = KitSheets::interactionReplay(document, dir.path(), QStringLiteral("anket"));
  ASSERT_TRUE(replay);
  EXPECT_EQ(replay->item.id, QStringLiteral("kit:onizleme/anket"));
  EXPECT_FALSE(replay->error);
  // The participants are read only after the replay has been moved to 4 s, when the simulated chat
  // has had time to join.
  replay->advance(4, QSize(1920, 1080), std::nullopt);
  EXPECT_FALSE(replay->participants.isEmpty()) << "the simulated chat has joined";
  // A JSON value that is not an object gives no replay.
  EXPECT_FALSE(KitSheets::interactionReplay(QJsonValue(42), dir.path(), QStringLiteral("anket")));
}

TEST_F(Sheets, CoverBoxesFrameThePlace) {
  // Takes pixels of a 1920 × 1080 frame and stores them as the fractions that InteractionPlace
  // holds.
  auto place = [](double w, double h) { return InteractionPlace{QStringLiteral("center"), w / 1920, h / 1080, 0}; };
  {
    const InteractionPlace small = place(100, 50);
    // rect() gives whole pixels, so the expected centre is taken from its result. QRectF(r) keeps
    // a half-pixel centre that QRect::center() would round away.
    const QRect r = small.rect(1920, 1080);
    const auto box = KitSheets::interactionCoverBox(small);
    ASSERT_TRUE(box);
    // A place of 100 × 50 is far below the smallest box, so it gets 640 × 360 around its own
    // centre.
    EXPECT_NEAR(box->width(), 640, 1e-6);
    EXPECT_NEAR(box->height(), 360, 1e-6);
    EXPECT_NEAR(box->center().x(), QRectF(r).center().x(), 1e-6);
    EXPECT_NEAR(box->center().y(), QRectF(r).center().y(), 1e-6);
  }
  EXPECT_FALSE(KitSheets::interactionCoverBox(place(1920 * 0.95, 1080 * 0.95))) << "nearly the whole frame";
  EXPECT_FALSE(KitSheets::interactionCoverBox(place(8, 400))) << "too thin";
  // Large, but still under the limit: the box grows to the whole frame and is returned as such,
  // unlike the place of 95 %, which gives no box.
  EXPECT_EQ(KitSheets::interactionCoverBox(place(1700, 900)), QRectF(0, 0, 1920, 1080));
  {
    // 600 × 300 grows by 72 a side, then widens to 16:9.
    const InteractionPlace middle = place(600, 300);
    const auto box = KitSheets::interactionCoverBox(middle);
    ASSERT_TRUE(box);
    // 300 + 144 = 444 tall. At 16:9 that is 789.3 wide, more than the 600 + 144 = 744 needed, so
    // the height decides and the width follows.
    EXPECT_NEAR(box->height(), middle.rect(1920, 1080).height() + 144, 1e-6);
    EXPECT_NEAR(box->width() / box->height(), 16.0 / 9, 1e-9);
  }

  // Without a usable box the cover is the plain wide frame over the camera.
  auto [item, source] = poll();
  // One of the places without a box from above, so the frame is drawn with nullopt.
  item.place = place(1920 * 0.95, 1080 * 0.95);
  auto replay = interaction::InteractionReplay::create(item, source, QStringLiteral("en"), 42, {}, true);
  ASSERT_TRUE(replay);
  replay->advance(8, QSize(1920, 1080), std::nullopt);
  const Picture camera = Picture::fromImage(KitStandin::cameraFrames(previews, 0).first);
  const QImage plain = pixels(KitSheets::interactionFrame(*replay, camera, std::nullopt));
  EXPECT_EQ(plain, pixels(replay->composite(camera, false, 1920, 1080).cropped(RectF{0, 0, 1920, 1080})));
  // A box crops and enlarges: the cover is no longer the camera picture.
  const QImage framed = pixels(KitSheets::interactionFrame(*replay, camera, QRectF(640, 360, 640, 360)));
  EXPECT_EQ(framed.size(), QSize(1920, 1080));
  EXPECT_GT(meanDistance(framed, plain), 4);
}

TEST_F(Sheets, PickersChooseByCaption) {
  // Gives frame i a red of i / 10, so that the index can be read back from the picture a picker
  // returns.
  auto frames = [](const QStringList& captions) {
    std::vector<CaptionedPicture> out;
    for (int i = 0; i < captions.size(); ++i)
      out.push_back({captions[i], Picture::color(PictureColor{i / 10.0, 0.5, 1 - i / 10.0, 1}).cropped(RectF{0, 0, 320, 180})});
    return out;
  };
  // Which frame a picker took, told by its colour.
  auto taken = [](const std::optional<QByteArray>& jpeg) {
    const QImage image = decode(jpeg);
    // -1 means no picture. Neighbouring frames differ by 25.5 levels of red, so rounding to tenths
    // absorbs the small errors of JPEG coding.
    return image.isNull() ? -1 : static_cast<int>(std::lround(image.pixelColor(160, 90).redF() * 10));
  };
  const auto alerts = frames({"follow at 1 s", "subscription at 3 s", "subscription at 5 s"});
  // Two captions name a subscription; the earlier one is taken.
  EXPECT_EQ(taken(KitSheets::alertPicture(alerts)), 1);
  EXPECT_EQ(taken(KitSheets::alertPicture(frames({"follow", "raid"}))), 0) << "no match: the first frame";
  EXPECT_EQ(taken(KitSheets::pagePicture(frames({"chat", "the page at 2 s"}))), 1);
  // The store cover wins although a frame captioned "8 s" comes first. The next check has no
  // cover, and there the "8 s" frame is taken instead of the first one.
  EXPECT_EQ(taken(KitSheets::interactionPicture(frames({"8 s", "1 s", "store cover at 8 s (framed)"}))), 2);
  EXPECT_EQ(taken(KitSheets::interactionPicture(frames({"1 s", "8 s", "8 s later"}))), 1);
  EXPECT_EQ(taken(KitSheets::chatPicture(frames({"1.4 s", "6.5 s · full", "6.5 s"}))), 2);
  EXPECT_EQ(taken(KitSheets::chatPicture(frames({"1.4 s", "6.5 s · full"}))), 0) << "only the exact caption matches";
  EXPECT_EQ(taken(KitSheets::pictureByCaption(frames({"A", "a"}), QStringLiteral("a"))), 1) << "case counts";
  EXPECT_FALSE(KitSheets::pictureByCaption({}, QStringLiteral("a")));
  // No caption is "x", so the first frame is returned, in its own size of 320 × 180.
  EXPECT_EQ(decode(KitSheets::pictureByCaption(alerts, QStringLiteral("x"))).size(), QSize(320, 180))
      << "the frame unscaled";

  QStringList ten;
  for (int i = 0; i < 10; ++i) ten << QString::number(i);
  // Nine tiles fill three rows of 390, which makes 1170, and the tenth frame is dropped. Four
  // tiles need two rows, so 780.
  EXPECT_EQ(decode(KitSheets::limitedSheet(frames(ten))).size(), QSize(1920, 1170)) << "nine tiles";
  EXPECT_EQ(taken(KitSheets::pictureByCaption(frames(ten), QStringLiteral("9"))), 9) << "a picker sees the tenth";
  EXPECT_EQ(decode(KitSheets::limitedSheet(frames({"a", "b", "c", "d"}))).size(), QSize(1920, 780));
  EXPECT_FALSE(KitSheets::limitedSheet({}));
}

TEST_F(Sheets, KindsAreRegistered) {
  previews.kinds["look"] = KitSheets::lookPreviews(previews);
  previews.kinds["lens"] = KitSheets::lensPreviews(previews);
  previews.kinds["background"] = KitSheets::backgroundPreviews(previews);
  previews.kinds["interaction"] = KitSheets::interactionPreviews(previews);
  for (const char* type : {"look", "lens", "background", "interaction"}) {
    SCOPED_TRACE(type);
    // The kind is looked up by the same string that a manifest item carries as its type, so the
    // keys used above must match it.
    const KitPreviewKind* kind = previews.kind(QLatin1String(type));
    ASSERT_NE(kind, nullptr);
    EXPECT_TRUE(kind->sheet);
    EXPECT_TRUE(kind->picture);
    KitManifest::Item missing;
    missing.type = QLatin1String(type);
    missing.path = QStringLiteral("nowhere/missing.json");
    // A file that does not exist gives an empty sheet list and no picture, so one bad item need
    // not end a whole run.
    EXPECT_TRUE(kind->sheet(missing, QStringLiteral("/nonexistent")).empty());
    EXPECT_FALSE(kind->picture(missing, QStringLiteral("/nonexistent")));
  }
}


// The "--kitpreviews" mode writes each item's sheet and picture beside its video.
TEST_F(Sheets, PreviewModeWritesSheetsAndPictures) {
  // A new KitPreviews is made for each test, so the kinds are registered here, before kitModeFlags
  // receives the object.
  previews.kinds["look"] = KitSheets::lookPreviews(previews);
  previews.kinds["lens"] = KitSheets::lensPreviews(previews);
  previews.kinds["background"] = KitSheets::backgroundPreviews(previews);
  previews.kinds["interaction"] = KitSheets::interactionPreviews(previews);
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("pkg"));
  QDir().mkpath(folder + QStringLiteral("/looks"));
  QDir().mkpath(folder + QStringLiteral("/interactions"));
  QDir().mkpath(folder + QStringLiteral("/assets"));
  // Needs the target folder to exist, as QFile does not create folders. A failed ASSERT leaves
  // only this lambda, not the test.
  auto write = [&](const QString& path, const QByteArray& bytes) {
    QFile file(folder + u'/' + path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  };
  write(QStringLiteral("looks/soluk.json"),
        R"({"kit": 1, "type": "look", "name": "Soluk", "grade": [{"op": "saturation", "amount": 0.2}]})");
  const QString samples = QStringLiteral(PELLAVO_SOURCE_DIR "/kits/interactions/samples/");
  // The item document goes to interactions/, its script and sound to assets/.
  for (const char* name : {"anket.json", "anket.js", "oy.wav"}) {
    QFile in(samples + QLatin1String(name));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    write(QLatin1String(name) == QLatin1String("anket.json") ? QStringLiteral("interactions/anket.json")
                                                             : QStringLiteral("assets/") + QLatin1String(name),
          in.readAll());
  }
  KitManifest m;
  m.id = QStringLiteral("local.sheets");
  m.version = QStringLiteral("1.0.0");
  m.title = m.summary = QStringLiteral("Sheets");
  m.author.name = QStringLiteral("Test");
  m.license = QStringLiteral("MIT");
  m.language = QStringLiteral("tr");
  for (const auto& [type, path] : {std::pair{"look", "looks/soluk.json"}, {"interaction", "interactions/anket.json"}}) {
    KitManifest::Item item;
    item.type = QLatin1String(type);
    // The title is set to the path, slash included, while the outputs expected below are named
    // from the type and the bare file name, as in "look-soluk".
    item.path = item.title = QLatin1String(path);
    m.contents.push_back(item);
  }
  ASSERT_TRUE(writeJsonFile(folder + QStringLiteral("/manifest.json"), m.toJson()).ok());
  const QString out = dir.filePath(QStringLiteral("out"));
  // The mode returns an exit code, where 0 is success. It runs on the finished package, so the
  // items and the manifest have to be written first.
  EXPECT_EQ(kitModeFlags(CommandLine(QStringList{"pellavo", "--kitpreviews", folder, out}), previews), std::optional(0));
  auto image = [&](const char* name) { return QImage(QDir(out).filePath(QLatin1String(name))); };
  EXPECT_EQ(image("look-soluk-sayfa.jpg").size(), QSize(1920, 780));
  EXPECT_EQ(image("look-soluk-resim.jpg").size(), QSize(1920, 1080));
  // Seven pictures need three rows of 390, while the six tiles of the look sheet fit in two.
  EXPECT_EQ(image("interaction-anket-sayfa.jpg").size(), QSize(1920, 1170));
  const QImage cover = image("interaction-anket-resim.jpg");
  ASSERT_EQ(cover.size(), QSize(1920, 1080));
  // The limit is far above the 1 used for a plain overlay frame, because the cover is cropped and
  // enlarged and so differs from the camera nearly everywhere.
  EXPECT_GT(meanDistance(cover, KitStandin::cameraFrames(previews, 0).first), 20) << "the store cover, not the camera";
}

}  // namespace
}  // namespace pellavo
