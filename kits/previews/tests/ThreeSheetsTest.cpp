// Sheets of three.js backgrounds, drawn from the spinning-cube sample played
// as a background's 3D script.
#include "kits/background/KitBackgroundItem.h"
#include "kits/interactions/InteractionItem.h"
#include "kits/interactions/InteractionReplay.h"
#include "kits/previews/KitSheets.h"
#include "kits/scripthost/three/ThreeLayer.h"
#include "kits/validation/KitReport.h"
#include "engine/sceneedits/InteractionPlace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

using interaction::InteractionItem;

// The components are the bytes 16, 32 and 96 over 255, so the corner checks below can compare
// rendered pixels with those same bytes.
constexpr RGBA kBase{16.0 / 255, 32.0 / 255, 96.0 / 255, 1};

// kup3d.json's 3D part as a background's `three` section.
std::optional<KitBackgroundItem> cubeBackground() {
  const QString folder = QStringLiteral(PELLAVO_SOURCE_DIR "/kits/interactions/samples");
  QFile file(folder + QStringLiteral("/kup3d.json"));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  // An asset name resolves to a path only if the file exists; a missing one gives nullopt, so the
  // parse learns of it instead of receiving a dead path.
  const InteractionItem::AssetPath assets = [folder](const QString& name) -> std::optional<QString> {
    const QString path = folder + u'/' + name;
    return QFileInfo::exists(path) ? std::optional(path) : std::nullopt;
  };
  KitReport report;
  const auto parsed =
      InteractionItem::parse(QJsonDocument::fromJson(file.readAll()).object(), QStringLiteral("lab3d:kup3d"), &assets,
                             report, false);
  // A failed parse ends as nullopt, like an unreadable file, and the tests stop on it with
  // ASSERT_TRUE before they dereference the item.
  if (!parsed) return std::nullopt;
  KitBackgroundItem item;
  item.title = parsed->first.title;
  item.base = kBase;
  KitBackgroundThree three;
  three.id = QStringLiteral("bg3d:kup3d");
  three.title = parsed->first.title;
  three.settings = parsed->first.settings;
  item.three = three;
  // The parse's second half is the script source. It sits beside the `three` section on the item,
  // which is why the failure test below can swap the script and leave the settings alone.
  item.threeSource = parsed->second;
  return item;
}

// A fixed RGBA8888 format makes whole-image comparisons depend on the pixels, since QImage's
// operator== treats images of different formats as unequal.
QImage pixels(const Picture& picture, double width, double height) {
  return KitPreview::bitmap(picture, RectF{0, 0, width, height}).convertToFormat(QImage::Format_RGBA8888);
}

// Each channel may be off by 3, which absorbs small rounding differences from rendering: a red of
// 16 passes from 13 to 19. Alpha is not compared.
bool near(QRgb p, int r, int g, int b) {
  return std::abs(qRed(p) - r) <= 3 && std::abs(qGreen(p) - g) <= 3 && std::abs(qBlue(p) - b) <= 3;
}

class ThreeSheets : public ::testing::Test {
 protected:
  // GTEST_SKIP in SetUp also keeps the test body from running, so a checkout without the scripts
  // reports skipped tests rather than failures.
  void SetUp() override {
    if (!three::loadThreeScripts()) GTEST_SKIP() << "the Three resources are not set up (scripts/setup-three.sh)";
  }
  KitPreviews previews;
};

TEST_F(ThreeSheets, CubeBackgroundSheet) {
  const auto item = cubeBackground();
  ASSERT_TRUE(item);
  const KitSheets::ThreePreview sheet = KitSheets::threeSheet(previews, *item);
  EXPECT_FALSE(sheet.error) << sheet.error.value_or(QString()).toStdString();
  // Fatal, because the loop below indexes pictures 0 to 5.
  ASSERT_EQ(sheet.pictures.size(), 6u);
  struct Tile {
    const char* caption;
    double width, height;
    int r, g, b;  // the base colour in the corner
  };
  const Tile tiles[] = {
      {"1 s, music playing", 1920, 1080, 16, 32, 96},
      {"3 s", 1920, 1080, 16, 32, 96},
      {"6 s", 1920, 1080, 16, 32, 96},
      {"8 s, silence", 1920, 1080, 16, 32, 96},
      {"portrait (9:16) at 8 s", 1080, 1920, 16, 32, 96},
      {"a light base color picked by the user, 3 s", 1920, 1080, 242, 240, 234},
  };
  // Kept in tile order, so images[1] is the 3 s frame and images[2] the 6 s frame when the turn is
  // checked after the loop.
  std::vector<QImage> images;
  for (size_t i = 0; i < 6; ++i) {
    const Tile& t = tiles[i];
    const CaptionedPicture& p = sheet.pictures[i];
    EXPECT_EQ(p.caption, QString::fromUtf8(t.caption));
    EXPECT_EQ(p.picture.extent().width(), t.width) << t.caption;
    EXPECT_EQ(p.picture.extent().height(), t.height) << t.caption;
    const QImage image = pixels(p.picture, t.width, t.height);
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(near(image.pixel(4, 4), t.r, t.g, t.b)) << t.caption << ": the base colour around the cube";
    // A tall canvas puts the 3D picture in the band interactions take there.
    const QPoint middle = InteractionPlace{QStringLiteral("center"), 1, 1, 0}.rect(t.width, t.height).center();
    // The corner check alone would pass on a picture with nothing but the base colour; this one
    // needs something drawn at the middle.
    EXPECT_FALSE(near(image.pixel(middle), t.r, t.g, t.b)) << t.caption << ": the cube in the middle of its place";
    images.push_back(image);
  }
  EXPECT_NE(images[1], images[2]) << "the cube turns between 3 s and 6 s";
  EXPECT_FALSE(sheet.noCost) << "frames after the second second are measured";
  EXPECT_GT(sheet.cost.cpu, 0);
  // The contact sheet is written out for a person to look at; nothing is asserted on it. The JPEG
  // bytes are decoded first because the snapshot is saved as PNG.
  if (auto jpeg = KitPreview::contactSheet(sheet.pictures)) {
    QDir().mkpath(QStringLiteral(PELLAVO_BINARY_DIR "/snapshots"));
    QImage::fromData(*jpeg, "JPEG").save(QStringLiteral(PELLAVO_BINARY_DIR "/snapshots/three-background-sheet.png"));
  }
}

TEST_F(ThreeSheets, FrameSourceAndItemPicture) {
  auto item = cubeBackground();
  ASSERT_TRUE(item);
  const auto source = KitSheets::threeBackgroundSource(*item, 640, 360);
  ASSERT_TRUE(source);
  const QImage a = pixels((*source)(1), 640, 360);
  const QImage b = pixels((*source)(2.5), 640, 360);
  ASSERT_EQ(a.size(), QSize(640, 360));
  EXPECT_TRUE(near(a.pixel(2, 2), 16, 32, 96));
  EXPECT_NE(a, b) << "later times show the cube turned further";
  const auto picture = KitSheets::backgroundPicture(previews, *item);
  ASSERT_TRUE(picture) << "a 3D background's item picture comes from its script";
  const QImage decoded = QImage::fromData(*picture, "JPEG");
  EXPECT_EQ(decoded.size(), QSize(1920, 1080));
  // At 1920 × 1080 the pixel (960, 540) is the centre, where the cube must hide the base colour.
  EXPECT_FALSE(near(decoded.pixel(960, 540), 16, 32, 96));

  // The copy keeps the settings and the base colour, so the script is the only difference from the
  // item that just rendered.
  KitBackgroundItem broken = *item;
  broken.threeSource = QStringLiteral("throw new Error('bozuk');");
  const KitSheets::ThreePreview failed = KitSheets::threeSheet(previews, broken);
  ASSERT_TRUE(failed.error);
  EXPECT_TRUE(failed.error->contains(QStringLiteral("bozuk"))) << failed.error->toStdString();
  EXPECT_EQ(failed.pictures.size(), 6u) << "the frames are drawn all the same";
}

// The interaction sheet of a 3D item shows its 3D picture in its place over
// the placeholder camera, and the store cover frames it.
TEST_F(ThreeSheets, InteractionSheetOfA3DItemShowsTheCube) {
  const QString folder = QStringLiteral(PELLAVO_SOURCE_DIR "/kits/interactions/samples");
  QFile file(folder + QStringLiteral("/kup3d.json"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QJsonValue document = QJsonDocument::fromJson(file.readAll()).object();
  const InteractionItem::AssetPath assets = [folder](const QString& name) -> std::optional<QString> {
    const QString path = folder + u'/' + name;
    return QFileInfo::exists(path) ? std::optional(path) : std::nullopt;
  };
  KitReport report;
  const auto parsed = InteractionItem::parse(document, QStringLiteral("kit:onizleme/kup3d"), &assets, report, false);
  ASSERT_TRUE(parsed);
  const auto run = KitSheets::interactionSheet(previews, parsed->first, parsed->second);
  ASSERT_TRUE(run.replay);
  EXPECT_FALSE(run.replay->error) << run.replay->error.value_or(QString()).toStdString();
  // The fourth picture, index 3, is read below as the cover, so fewer than four must stop the test
  // here.
  ASSERT_GE(run.pictures.size(), 4u);
  const QImage first = pixels(run.pictures[0].picture, 1920, 1080);
  const QImage later = pixels(run.pictures[2].picture, 1920, 1080);
  // The cube turns in the middle of the place; the camera around it stays.
  EXPECT_NE(first.pixel(960, 540), later.pixel(960, 540));
  // An exact match is asked for here: a corner pixel outside the cube's place must not change at
  // all between the two times.
  EXPECT_EQ(first.pixel(40, 40), later.pixel(40, 40));
  const QImage cover = pixels(run.pictures[3].picture, 1920, 1080);
  EXPECT_NE(cover.pixel(960, 540), first.pixel(40, 40)) << "the cover shows the cube";
  QDir().mkpath(QStringLiteral(PELLAVO_BINARY_DIR "/snapshots"));
  first.scaled(960, 540).save(QStringLiteral(PELLAVO_BINARY_DIR "/snapshots/three-interaction-1s.png"));
  cover.scaled(960, 540).save(QStringLiteral(PELLAVO_BINARY_DIR "/snapshots/three-interaction-cover.png"));
}

}  // namespace
}  // namespace pellavo
