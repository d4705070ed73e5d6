// Lens application (arguments, stand-ins, work done only when read), the
// quality check, and the reference glasses on the fixture portrait.

#include "kits/lens/KitLensItem.h"
#include "kits/lens/KitLensService.h"
#include "kits/library/KitLibraryEntry.h"
#include "platform/picture/PictureRenderer.h"
#include "platform/vision/VisionNet.h"
#include "engine/frames/SharedCI.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

namespace pellavo {
namespace {

// Lens items are built here from short shader bodies and applied to a synthetic camera picture, so
// the expected bytes can be worked out by hand. itemOf compiles a body, camera draws the input,
// pixels renders a picture to 8-bit sRGB and maxDifference compares two such images. The apply
// tests look at the arguments and at the counters of blurred copies and soft masks. The check
// tests first feed numbers straight to the verdict functions, then run the whole quality check on
// compiled lenses. The head stops before its closing bracket, which itemOf adds.
const QString kApplyHead =
    QStringLiteral("float4 lens(sampler src, float2 size, float2 uv, float time, float amount, float4 p, KitLens k");

// compile returns either a shader or the text of its failure. A failure is recorded without
// stopping the test, and the item comes back with no shader set, so the first message to read is
// the compile text and not a later pixel mismatch.
KitLensItem itemOf(const QString& body, std::vector<KitLensItem::Blur> blurs = {}) {
  auto c = KitLensShader::compile(kApplyHead + QStringLiteral(") {\n") + body + QStringLiteral("\n}\n"));
  KitLensItem item;
  if (auto* failure = std::get_if<QString>(&c)) {
    ADD_FAILURE() << failure->toStdString();
    return item;
  }
  item.shader = std::get<std::shared_ptr<const KitLensShader>>(c);
  item.blurs = std::move(blurs);
  return item;
}

// A 320 × 180 camera: a horizontal ramp of red over mid green, with dark
// stripes every 16 columns when asked.
Picture camera(int w = 320, int h = 180, bool stripes = false) {
  auto b = PixelBuffer::make(w, h, PixelFormat::bgra);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = b->row(y);
    for (int x = 0; x < w; ++x) {
      row[4 * x + 0] = 40;
      // Columns 0 to 7 keep green 128, columns 8 to 15 drop to 0, and column 16 starts over. The
      // edges give a blur something to change; the plain ramp alone would hardly show one.
      row[4 * x + 1] = stripes && (x / 8) % 2 ? 0 : 128;
      // The integer division puts 0 in the first column and 255 in the last: column 10 of 320 gets
      // 2550 / 319 = 7. The width must be above 1, or this divides by zero.
      row[4 * x + 2] = static_cast<uint8_t>(255 * x / (w - 1));
      row[4 * x + 3] = 255;
    }
  }
  b->setOpaque(true);
  return Picture::fromBuffer(b);
}

// The conversion to RGBA8888 fixes four bytes per pixel in a known order, which maxDifference
// counts on when it walks width × 4 bytes.
QImage pixels(const Picture& p) {
  const auto renderer = SharedCI::shared().context(SharedCI::Space::srgb);
  return renderer->renderImage(p, p.extent()).convertToFormat(QImage::Format_RGBA8888);
}

// Takes the largest difference of a single channel, so one wrong pixel is enough to show. The size
// comes from the first image; the second must be at least as large and in the same format.
int maxDifference(const QImage& a, const QImage& b) {
  int worst = 0;
  for (int y = 0; y < a.height(); ++y) {
    const uchar* ra = a.constScanLine(y);
    const uchar* rb = b.constScanLine(y);
    for (int x = 0; x < a.width() * 4; ++x) worst = std::max(worst, std::abs(int(ra[x]) - int(rb[x])));
  }
  return worst;
}

TEST(KitLensApply, AmountZeroLeavesTheCameraAndOneChangesIt) {
  const KitLensItem item = itemOf(QStringLiteral("return mix(PIC(uv), float4(1.0, 0.0, 1.0, 1.0), amount);"));
  const Picture cam = camera();
  const QImage before = pixels(cam);
  // One level of difference is allowed for rounding on the way through the shader and the render.
  EXPECT_LE(maxDifference(pixels(item.apply(cam, restingLensTrack(), std::nullopt, {}, 3, 0)), before), 1);
  const QImage full = pixels(item.apply(cam, restingLensTrack(), std::nullopt, {}, 3, 1));
  EXPECT_EQ(full.pixelColor(10, 10).red(), 255);
  EXPECT_EQ(full.pixelColor(10, 10).green(), 0);
}

TEST(KitLensApply, ArgumentsReachTheShader) {
  // red: amount; green: the wrapped time / 10; blue: stand-ins of the mask and images.
  const KitLensItem item = itemOf(QStringLiteral(
      "float b = MASK(k, uv) * 0.25 + SOFT(k, uv) * 0.25 + k.maskOn * 0.25 + IMG1(k, uv).a + k.img1Size.x + "
      "k.img2Size.y;\nreturn float4(amount, time / 10.0, b, 1.0);"));
  struct Case {
    double time, amount;
    int red, green;
  };
  // Amounts outside 0 to 1 are clamped and NaN counts as 0, so 3 gives red 255 and the other two
  // give 0. Time 7200.5 wraps to 0.5, and 0.5 / 10 × 255 is 12.75, hence 13; times 1 and 2 give
  // 25.5 and 51.
  for (const Case c : {Case{7200.5, 3, 255, 13}, Case{1.0, -1, 0, 26}, Case{2.0, std::nan(""), 0, 51}}) {
    const QImage out = pixels(item.apply(camera(), restingLensTrack(), std::nullopt, {}, c.time, c.amount));
    const QColor px = out.pixelColor(100, 50);
    EXPECT_NEAR(px.red(), c.red, 1) << c.time;
    EXPECT_NEAR(px.green(), c.green, 1) << c.time;
    EXPECT_NEAR(px.blue(), 128, 1) << c.time;  // the white stand-ins, maskOn 0, no images
  }
  // A black mask handed in: MASK and SOFT read 0, maskOn 1.
  const Picture black = Picture::color({0, 0, 0, 1}).cropped(camera().extent());
  const QImage masked = pixels(item.apply(camera(), restingLensTrack(), black, {}, 1, 1));
  EXPECT_NEAR(masked.pixelColor(100, 50).blue(), 64, 1);
}

TEST(KitLensApply, BlurredCopiesAndSoftMaskOnlyWhenRead) {
  const Picture cam = camera(320, 180, true);
  const Picture mask = Picture::color({1, 1, 1, 1}).cropped(cam.extent());
  const QImage before = pixels(cam);
  // BLUR1 without a blur entry reads the camera itself.
  const KitLensItem reads = itemOf(QStringLiteral("return BLUR1(k, uv);"));
  // The counters belong to the class and keep counting across tests in the same process, so only
  // the growth from this starting value is compared.
  const int64_t blursBefore = KitLensItem::blurredCopiesMade();
  EXPECT_LE(maxDifference(pixels(reads.apply(cam, restingLensTrack(), std::nullopt, {}, 1, 1)), before), 1);
  EXPECT_EQ(KitLensItem::blurredCopiesMade(), blursBefore);

  // The same shader as before, now with a blur entry: exactly one copy is made, and the stripes it
  // smears move some channel by more than 30 levels.
  const KitLensItem blurred = itemOf(QStringLiteral("return BLUR1(k, uv);"), {{0.03, false, false}});
  const QImage soft = pixels(blurred.apply(cam, restingLensTrack(), std::nullopt, {}, 1, 1));
  EXPECT_EQ(KitLensItem::blurredCopiesMade(), blursBefore + 1);
  EXPECT_GT(maxDifference(soft, before), 30);

  // The item has a blur entry and is given a mask, but its shader reads neither BLUR1 nor SOFT.
  // Both counters must therefore stand still; reading MASK alone does not call for the soft mask.
  const KitLensItem unread = itemOf(QStringLiteral("return PIC(uv) * MASK(k, uv);"), {{0.03, false, false}});
  const int64_t softBefore = KitLensItem::softMasksMade();
  unread.apply(cam, restingLensTrack(), mask, {}, 1, 1);
  EXPECT_EQ(KitLensItem::blurredCopiesMade(), blursBefore + 1);
  EXPECT_EQ(KitLensItem::softMasksMade(), softBefore);
  itemOf(QStringLiteral("return PIC(uv) * SOFT(k, uv);")).apply(cam, restingLensTrack(), mask, {}, 1, 1);
  EXPECT_EQ(KitLensItem::softMasksMade(), softBefore + 1);

  // Without a mask a background blur blurs the whole picture; with one the
  // person's colour stays out of the blurred room.
  const RectF e = cam.extent();
  const QImage whole = pixels(KitLensItem::blurredCopy(cam, {0.03, false, false}, std::nullopt, e));
  EXPECT_EQ(maxDifference(pixels(KitLensItem::blurredCopy(cam, {0.03, false, true}, std::nullopt, e)), whole), 0);
  // White marks the person and black the room, so columns 0 to 159 are the person here.
  const Picture leftHalf = Picture::color({1, 1, 1, 1}).cropped(RectF(0, 0, 160, 180)).compositedOver(
      Picture::color({0, 0, 0, 1}).cropped(e));
  const QImage cut = pixels(KitLensItem::blurredCopy(cam, {0.03, true, true}, leftHalf, e));
  // Column 300 lies in the room. Keeping the person's colour out of the blur must not leave the
  // room partly transparent.
  EXPECT_EQ(cut.pixelColor(300, 90).alpha(), 255);
  EXPECT_GT(maxDifference(cut, whole), 10);

  // At a height of 1080 the sizes spread over 4.32, 21.6 and 32.4 pixels. The wider the blur, the
  // smaller the scale it is worked out at: full, half and quarter.
  for (const auto& [size, scale] : std::vector<std::pair<double, double>>{{0.004, 1}, {0.02, 0.5}, {0.03, 0.25}}) {
    EXPECT_EQ(KitLensItem::blurScale(1080 * size), scale) << size;
  }
}

TEST(KitLensCheck, Verdicts) {
  using L = KitIssue::Level;
  // Each check runs on a fresh report, so the number of issues belongs to that one call.
  auto issues = [](const std::function<void(KitReport&)>& check) {
    KitReport r;
    check(r);
    return r.issues;
  };
  // The share is written as a whole percentage, 0.37 as 37%. A difference of 0.015 at amount 0 is
  // still tolerated below.
  auto untouched = issues([](KitReport& r) { lensCheckUntouched(0.37, r); });
  ASSERT_EQ(untouched.size(), 1u);
  EXPECT_TRUE(untouched[0].message.contains(QStringLiteral("it differs by 37% on average")));
  EXPECT_EQ(untouched[0].path, QStringLiteral("shader"));
  EXPECT_TRUE(issues([](KitReport& r) { lensCheckUntouched(0.015, r); }).empty());
  EXPECT_EQ(issues([](KitReport& r) { lensCheckVisible(0.003, r); }).size(), 1u);

  struct Moving {
    double early, late;
    bool error;
  };
  // Falling from 0.01 to 0.001 is reported, while falling to 0.002 is not. A start of 0.002 is too
  // little movement to judge, so even a late value of 0 passes.
  for (const Moving m : {Moving{0.01, 0.001, true}, Moving{0.01, 0.002, false}, Moving{0.002, 0, false}}) {
    EXPECT_EQ(issues([&](KitReport& r) { lensCheckMoving(m.early, m.late, r); }).size(), m.error ? 1u : 0u)
        << m.early << " " << m.late;
  }
  struct Dark {
    double dark, d1;
    bool warn;
  };
  // Both numbers decide: 0.98 is reported beside 0.5 but not beside 0.95, and 0.96 is not reported
  // at all.
  for (const Dark d : {Dark{0.98, 0.5, true}, Dark{0.98, 0.95, false}, Dark{0.96, 0.5, false}}) {
    EXPECT_EQ(issues([&](KitReport& r) { lensCheckDark(d.dark, d.d1, r); }).size(), d.warn ? 1u : 0u) << d.dark;
  }
  struct Cost {
    double ms;
    std::optional<L> level;
    QString words;
  };
  // 10 and 30 ms share a level but not their words, so the text is compared as well. A cost of 0
  // reports nothing.
  for (const Cost& c : {Cost{10, L::warning, "takes 10 ms on this computer; that is heavy for a lens on an older computer"},
                        Cost{30, L::warning, "takes 30 ms on this computer; a lens is on for the whole stream"},
                        Cost{150, L::error, "takes 150 ms on this computer; that would freeze the camera"},
                        Cost{0, std::nullopt, ""}}) {
    const auto found = issues([&](KitReport& r) { lensCheckCost(c.ms, r); });
    // Must stop the test on a mismatch, because found[0] is read next.
    ASSERT_EQ(found.size(), c.level ? 1u : 0u) << c.ms;
    if (c.level) {
      EXPECT_EQ(found[0].level, *c.level);
      EXPECT_TRUE(found[0].message.contains(c.words)) << found[0].message.toStdString();
    }
  }
}

TEST(KitLensCheck, RendersTheLensUnderControlledConditions) {
  const Picture cam = camera(1920, 1080);
  {
    KitReport r;  // the effect without the slider: differs at amount 0
    const double cost = itemOf(QStringLiteral("return float4(1.0 - PIC(uv).rgb, 1.0);"))
                            .qualityCheck(cam, restingLensTrack(), std::nullopt, r);
    EXPECT_GE(cost, 0);
    bool untouched = false;
    // Other issues may be in the report too, such as the cost on a slow machine, so the list is
    // searched by message start instead of being counted.
    for (const auto& i : r.issues) untouched |= i.message.startsWith(QStringLiteral("at amount 0"));
    EXPECT_TRUE(untouched);
  }
  {
    KitReport r;  // a lens that does nothing: a warning, and no error but its cost on this machine
    itemOf(QStringLiteral("return PIC(uv);")).qualityCheck(cam, restingLensTrack(), std::nullopt, r);
    bool visible = false;
    for (const auto& i : r.issues) visible |= i.message.startsWith(QStringLiteral("at amount 1 the picture"));
    EXPECT_TRUE(visible);
    for (const auto& i : r.issues) {
      // The cost message depends on the speed of the computer running the test, so it alone may be
      // an error here.
      if (!i.message.startsWith(QStringLiteral("one 1080p frame"))) {
        EXPECT_NE(i.level, KitIssue::Level::error) << i.message.toStdString();
      }
    }
  }
}

}  // namespace
}  // namespace pellavo
