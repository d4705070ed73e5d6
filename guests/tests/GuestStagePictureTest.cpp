// The stage scene as the renderer draws it, landscape and vertical, against
// pictures a person has looked at. PELLAVO_UPDATE_GOLDEN=1 writes them afresh.

#include "guests/model/GuestCard.h"
#include "guests/stage/StageScene.h"
#include "platform/MediaClock.h"
#include "platform/picture/PictureRenderer.h"
#include "engine/content/DrawnContent.h"
#include "engine/frames/FrameStore.h"
#include "engine/renderer/SceneRenderer.h"
#include "engine/vertical/VerticalLayout.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <cstring>

namespace pellavo::test {
namespace {

// Widths only; the heights follow from the aspect. The wide picture is 960 x 540 and the vertical
// one 540 x 960.
constexpr int kWide = 960;
constexpr int kTall = 540;

// A person-like test picture: a coloured room with a head and shoulders.
PixelBufferRef personPicture(QColor room, QColor shirt) {
  // On a little-endian machine this format stores its bytes as B, G, R, A, the order of the bgra
  // buffer, so rows can be copied without conversion.
  QImage image(1280, 720, QImage::Format_ARGB32_Premultiplied);
  image.fill(room);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(shirt);
  // The circle reaches down to y = 870 and the picture ends at 720, so only its upper part shows,
  // as shoulders. The head is painted afterwards and covers their top.
  p.drawEllipse(QRectF(440, 470, 400, 400));
  p.setBrush(QColor(230, 190, 160));
  p.drawEllipse(QRectF(540, 200, 200, 240));
  // The painter has to finish before the pixels are read below.
  p.end();
  PixelBufferRef buffer = PixelBuffer::make(1280, 720, PixelFormat::bgra);
  // Copied row by row because a buffer row may be longer than the 1280 * 4 = 5120 bytes of picture
  // in it.
  for (int y = 0; y < 720; ++y)
    std::memcpy(buffer->plane(0) + size_t(y) * buffer->bytesPerRow(0), image.constScanLine(y), 1280 * 4);
  buffer->setOpaque(true);
  return buffer;
}

PixelBufferRef screenPicture() {
  QImage image(1280, 720, QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor(245, 245, 245));
  QPainter p(&image);
  p.fillRect(QRect(0, 0, 1280, 60), QColor(60, 90, 160));
  // Eight bars like lines of text, with widths cycling through 600, 750 and 900. The last one ends
  // at y = 640, inside the picture.
  for (int i = 0; i < 8; ++i) p.fillRect(QRect(80, 120 + i * 70, 600 + (i % 3) * 150, 30), QColor(180, 180, 190));
  p.end();
  PixelBufferRef buffer = PixelBuffer::make(1280, 720, PixelFormat::bgra);
  for (int y = 0; y < 720; ++y)
    std::memcpy(buffer->plane(0) + size_t(y) * buffer->bytesPerRow(0), image.constScanLine(y), 1280 * 4);
  buffer->setOpaque(true);
  return buffer;
}

// Gives the share of pixels, from 0 to 1, in which at least one colour channel is off by more than
// the tolerance. Pictures of different sizes count as wholly different, which fails any limit
// below 1.
double differingShare(const QImage& a, const QImage& b, int tolerance) {
  if (a.size() != b.size()) return 1;
  // Brings both pictures to the same four bytes per pixel, so the loops can compare bytes directly
  // and leave out the fourth, which carries no colour.
  const QImage x = a.convertToFormat(QImage::Format_RGB32);
  const QImage y = b.convertToFormat(QImage::Format_RGB32);
  int64_t differing = 0;
  for (int row = 0; row < x.height(); ++row) {
    const auto* p = reinterpret_cast<const uint8_t*>(x.constScanLine(row));
    const auto* q = reinterpret_cast<const uint8_t*>(y.constScanLine(row));
    for (int i = 0; i < x.width() * 4; i += 4)
      for (int c = 0; c < 3; ++c)
        if (std::abs(int(p[i + c]) - int(q[i + c])) > tolerance) {
          // Leaving the channel loop here counts a pixel once, however many of its channels
          // differ.
          ++differing;
          break;
        }
  }
  return double(differing) / (double(x.width()) * x.height());
}

// guests may be at most 3, the length of the name and handle arrays and the number of guest
// pictures stored.
struct Shot {
  GuestLayout layout;
  int guests;
};

class GuestStagePicture : public ::testing::TestWithParam<Shot> {};

TEST_P(GuestStagePicture, TheStageSceneMatchesItsPictures) {
  FrameStore store;
  RendererServices services = RendererServices::defaults();
  services.frames = &store;
  installRendererContent(services);
  FakeMediaClock clock;
  // The layers find their pictures by these ids, so they must match the source ids that the scene
  // is built with: the host's camera, the host's card, the guests and the shared screen.
  store.put(personPicture(QColor(70, 80, 100), QColor(40, 60, 120)), "av:cam");
  store.put(guestCardBuffer("Deniz"), "guestcard:host");
  const QColor rooms[] = {QColor(110, 80, 60), QColor(60, 100, 80), QColor(90, 70, 110)};
  const QColor shirts[] = {QColor(160, 60, 50), QColor(50, 130, 90), QColor(120, 80, 160)};
  for (int i = 0; i < 3; ++i) store.put(personPicture(rooms[i], shirts[i]), QStringLiteral("guest:%1").arg(i + 1));
  store.put(screenPicture(), "screen:guest1");

  const Shot shot = GetParam();
  StageInputs in;
  in.id = stageSceneIDs()[0];
  StudioScene base;
  base.id = QUuid::createUuid();
  base.layers = {Layer::make("Kamera", LayerKind::Source{"av:cam"}, kWholeCanvas)};
  Layer logo = Layer::make("Logo", LayerKind::Shape{ShapeStyle{{0.95, 0.75, 0.2, 1}, std::nullopt}},
                           {0.93, 0.04, 0.05, 0.06});
  base.layers.push_back(logo);  // a shape: not carried over
  in.base = base;
  in.host = hostLayerIn(base);
  const char* names[] = {"Ayla Demir", "Berk", "Cem Yılmaz"};
  const char* handles[] = {"ayla", "", "cemy"};
  for (int i = 0; i < shot.guests; ++i) in.live.push_back({i + 1, names[i], handles[i], Layer::Backdrop::keep});
  if (shot.layout == GuestLayout::screen) in.screenGuest = 1;
  in.layout = shot.layout;
  // With several guests the second one speaks, so the pictures also cover the speaker's marking;
  // with a single guest nobody does.
  in.stageSpeaker = shot.guests > 1 ? 2 : -1;
  in.hostName = "Deniz";
  const StudioScene scene = buildStageScene(in);

  const QString name = rawValue(shot.layout) + QString::number(shot.guests);
  const QString golden = QStringLiteral(PELLAVO_GUEST_GOLDEN "/");
  const QString out = QDir::temp().filePath(QStringLiteral("pellavo-guest-stage"));
  QDir().mkpath(out);
  SceneRenderer renderer{services};
  const QImage wide = PictureRenderer().renderImage(renderer.render(scene, false, kWide, kWide * 9 / 16, 10),
                                                    RectF(0, 0, kWide, kWide * 9 / 16));
  // The vertical scene is derived from the finished wide one. The callback ignores which source is
  // asked about and crops each around its centre, taking it as 16:9.
  const StudioScene tallScene = VerticalLayout::derive(
      scene, VerticalLayout::Style::automatic,
      [](const QString&, double aspect, double) { return centredCrop(16.0 / 9, aspect); }, 10);
  SceneRenderer tallRenderer{services};
  const QImage tall = PictureRenderer().renderImage(tallRenderer.render(tallScene, false, kTall, kTall * 16 / 9, 10),
                                                    RectF(0, 0, kTall, kTall * 16 / 9));
  for (const auto& [suffix, image] : {std::pair{QStringLiteral(""), wide}, std::pair{QStringLiteral("-tall"), tall}}) {
    const QString file = name + suffix + QStringLiteral(".png");
    // Saved before any comparison, so a failed run leaves its rendering in the temporary folder to
    // be looked at.
    ASSERT_TRUE(image.convertToFormat(QImage::Format_RGB32).save(out + QLatin1Char('/') + file));
    // Only the presence of the variable counts, so setting it to 0 updates the pictures too. The
    // comparison below then runs against the file just written.
    if (std::getenv("PELLAVO_UPDATE_GOLDEN")) {
      QDir().mkpath(golden);
      ASSERT_TRUE(image.convertToFormat(QImage::Format_RGB32).save(golden + file));
    }
    const QImage expected(golden + file);
    ASSERT_FALSE(expected.isNull()) << "missing " << (golden + file).toStdString();
    // A channel may be off by 4 of 255 before its pixel counts. Of the 960 * 540 = 518400 pixels,
    // 0.3 % is 1555.2, so 1555 differing pixels still pass and 1556 do not.
    EXPECT_LT(differingShare(image, expected, 4), 0.003) << file.toStdString();
  }
}

// Five layouts with one and three guests make ten cases, and each case compares a wide and a
// vertical picture.
INSTANTIATE_TEST_SUITE_P(Layouts, GuestStagePicture,
                         ::testing::Values(Shot{GuestLayout::side, 1}, Shot{GuestLayout::side, 3},
                                           Shot{GuestLayout::grid, 1}, Shot{GuestLayout::grid, 3},
                                           Shot{GuestLayout::guestBig, 1}, Shot{GuestLayout::guestBig, 3},
                                           Shot{GuestLayout::hostBig, 1}, Shot{GuestLayout::hostBig, 3},
                                           Shot{GuestLayout::screen, 1}, Shot{GuestLayout::screen, 3}),
                         [](const auto& info) {
                           // The suffix doubles as the test's name, which GoogleTest wants unique
                           // and made of letters, digits and underscores.
                           return rawValue(info.param.layout).toStdString() + std::to_string(info.param.guests);
                         });

}  // namespace
}  // namespace pellavo::test
