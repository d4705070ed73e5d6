// Plain titles drawn over one clip's picture in its own 4:2:0 planes against
// the same frame composed in BGRA: a smooth picture, so that what differs is
// the titles alone (their edges between chroma pairs), for the motions, the
// boxes, several titles and the captions over them.

#include "editor/render/EditorRenderer.h"
#include "editor/render/testing/DrawnEditor.h"
#include "editor/render/testing/TitleAndCaptionStandIns.h"
#include "platform/picture/BandWorkers.h"
#include "platform/picture/PixelConversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace pellavo {
namespace {

constexpr int kWidth = 270, kHeight = 480;

// Slow ramps in luma and both chroma, as a softly lit face fills an upright short.
PixelBufferRef smoothPicture() {
  PixelBufferRef p = PixelBuffer::make(kWidth, kHeight, PixelFormat::nv12Video, ColorTags::defaultsFor(PixelFormat::nv12Video));
  if (!p) return p;
  for (int y = 0; y < kHeight; ++y) {
    uint8_t* l = p->plane(0) + ptrdiff_t(y) * p->bytesPerRow(0);
    for (int x = 0; x < kWidth; ++x) l[x] = uint8_t(60 + (x * 80) / kWidth + (y * 40) / kHeight);
  }
  for (int y = 0; y < kHeight / 2; ++y) {
    uint8_t* c = p->plane(1) + ptrdiff_t(y) * p->bytesPerRow(1);
    for (int x = 0; x < kWidth / 2; ++x) {
      c[2 * x] = uint8_t(110 + (x * 30) / (kWidth / 2));
      c[2 * x + 1] = uint8_t(120 + (y * 30) / (kHeight / 2));
    }
  }
  return p;
}

// Over every sample of both planes.
double psnr(const PixelBuffer& a, const PixelBuffer& b) {
  double squares = 0;
  int64_t samples = 0;
  for (int p = 0; p < a.planeCount(); ++p)
    for (int y = 0; y < a.planeHeight(p); ++y) {
      const uint8_t* r = a.plane(p) + ptrdiff_t(y) * a.bytesPerRow(p);
      const uint8_t* s = b.plane(p) + ptrdiff_t(y) * b.bytesPerRow(p);
      for (int x = 0; x < a.planeRowBytes(p); ++x, ++samples) squares += double(r[x] - s[x]) * (r[x] - s[x]);
    }
  return squares == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * double(samples) / squares);
}

EditorSnapshot::TitleShow title(double ds, double de, double y, const char* motion = "", double motionTime = 0) {
  EditorSnapshot::TitleShow show = titletests::titleShow(ds, de, y, "Kendi egonu yen", 96, motion, motionTime);
  show.item.style.weight = TextStyle::Weight::heavy;
  return show;
}

// Whether the stand-in captions come as a placed band of pixels.
bool captionAsBand = false;

TEST(EditorTitlePlanes, TitlesOverThePlanesLookAsComposed) {
  const editortest::DrawnEditor drawn;
  // A caption phrase as the studio draws one: a translucent box with a word in it.
  titletests::StandInCaptions captions([](const std::vector<SilenceCut::Span>&, const std::optional<QString>&,
                         const EditorEdit::CaptionStyle&) -> std::unique_ptr<EditorRendererServices::CaptionDrawer> {
    struct Drawer final : EditorRendererServices::CaptionDrawer {
      std::optional<Picture> drawPhrase(double, double w, double h) override {
        if (captionAsBand) {
          // As the short's captions are between their pop-ins: a band of
          // whole rows, drawn once, moved into place.
          const int rows = 24;
          PixelBufferRef band = PixelBuffer::make(int(w), rows, PixelFormat::bgra);
          if (!band) return std::nullopt;
          for (int y = 0; y < rows; ++y)
            for (int x = 0; x < int(w); ++x) {
              uint8_t* p = band->row(y) + 4 * x;
              const bool word = y > 6 && y < 18 && x > w * 0.3 && x < w * 0.6, box = x > w * 0.1 && x < w * 0.9;
              const uint8_t a = word ? 255 : box ? 153 : 0;
              p[0] = word ? 25 : 0, p[1] = word ? 190 : 0, p[2] = word ? 230 : 0, p[3] = a;
            }
          return Picture::fromBuffer(band).translated(0, std::floor(h * 0.3));
        }
        return Picture::roundedRectangle(RectF(w * 0.3 + 3, h * 0.3 + 5, w * 0.4, h * 0.04), 0, {0.9, 0.75, 0.1, 1})
            .compositedOver(Picture::roundedRectangle(RectF(w * 0.1 + 1, h * 0.28, w * 0.8, h * 0.08), 4, {0, 0, 0, 0.6}));
      }
    };
    return std::make_unique<Drawer>();
  });

  const PixelBufferRef picture = smoothPicture();
  ASSERT_TRUE(picture);
  // The BGRA road gets the picture as the decoder converts it.
  PixelBufferRef decoded = PixelBuffer::make(kWidth, kHeight, PixelFormat::bgra);
  ASSERT_TRUE(decoded);
  convertNv12ToBgra(*picture, 0, kHeight, 0, kWidth, decoded->row(0), decoded->bytesPerRow(0));
  decoded->setOpaque(true);

  EditorSnapshot base;
  base.media = {EditorEdit::MediaItem{QUuid::createUuid(), "yuz.mp4", "klip", 4, kWidth, kHeight, 30, true, false,
                                      std::nullopt, std::nullopt}};
  EditorSnapshot::Clip clip;
  clip.id = QUuid::createUuid();
  clip.media = base.media[0].id;
  clip.ds = 0, clip.de = 4, clip.a = 0, clip.b = 4;
  base.clips = {clip};
  base.duration = base.storyEnd = 4;
  base.fps = 30;
  captions.services.scenes = &drawn.scenes;
  base.renderer = &captions.services;

  struct Case {
    const char* what;
    std::function<void(EditorSnapshot&)> change;
    double t;
    bool band = false;  // the caption a placed band of pixels
  };
  const auto captioned = [](EditorSnapshot& s) {
    EditorSnapshot::TitleShow show = title(0, 3, 0.68, "fade", 0.5);
    show.item.style.shadow = false;
    s.titles = {show};
    s.captionMedia = s.media[0].id;
    s.captions = {{0, 3, QStringLiteral("dünya"), std::nullopt, std::nullopt}};
    s.captionKey = captionKey(s.captions, s.captionStyle);
  };
  const std::vector<Case> cases = {
      {"fading in, mid-way", [](EditorSnapshot& s) { s.titles = {title(0, 3, 0.2, "fade", 0.6)}; }, 0.3},
      {"fully in", [](EditorSnapshot& s) { s.titles = {title(0, 3, 0.2, "fade", 0.6)}; }, 1.5},
      {"fading out", [](EditorSnapshot& s) { s.titles = {title(0, 3, 0.2, "fade", 0.6)}; }, 2.8},
      {"growing in", [](EditorSnapshot& s) { s.titles = {title(0, 3, 0.5, "grow", 0.6)}; }, 0.2},
      {"rising in a box",
       [](EditorSnapshot& s) {
         EditorSnapshot::TitleShow show = title(0, 3, 0.6, "rise", 0.6);
         show.item.background = RGBA{0.1, 0.1, 0.4, 0.7};
         s.titles = {show};
       },
       0.4},
      {"two titles, the second over the first",
       [](EditorSnapshot& s) { s.titles = {title(0, 3, 0.45), title(1, 3, 0.5, "left", 0.5)}; }, 1.2},
      {"a title without its shadow and a caption over it", captioned, 1.0},
      {"a title and a caption band of whole rows over it", captioned, 1.0, true},
  };
  for (const Case& c : cases) {
    captionAsBand = c.band;
    auto snap = std::make_shared<EditorSnapshot>(base);
    c.change(*snap);
    const std::optional<WholePicture> whole = EditorRenderer::wholePicture(*snap, c.t, QSize(kWidth, kHeight));
    ASSERT_TRUE(whole && whole->titleTime) << c.what;
    EXPECT_FALSE(whole->asDecoded()) << c.what;
    EditorRenderer planes(nullptr, snap, false), composing(nullptr, snap, false);
    const PixelBufferRef drawn = planes.drawWholePicture(*picture, *whole);
    ASSERT_TRUE(drawn) << c.what;
    PixelBufferRef composed = PixelBuffer::make(kWidth, kHeight, PixelFormat::bgra);
    ASSERT_TRUE(composed && composing.drawFrame(*composed, {{QStringLiteral("clip:0"), decoded}}, c.t)) << c.what;
    PixelBufferRef encoded = PixelBuffer::make(kWidth, kHeight, picture->format(), picture->tags());
    ASSERT_TRUE(encoded && convertBgraToNv12(*composed, *encoded, BandWorkers::shared())) << c.what;
    // The titles draw nothing outside the boxes the planes get for them.
    if (snap->captions.empty()) {
      std::vector<RectF> boxes;
      for (const auto& show : snap->titles)
        if (show.ds <= c.t && c.t < show.de)
          boxes.push_back(EditorRenderer::titleExtent(
              EditorRenderer::shownTitleScene(show, QUuid(), c.t, kWidth, kHeight), kWidth, kHeight));
      int outside = 0;
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
          const PointF centre{x + 0.5, kHeight - y - 0.5};
          if (std::any_of(boxes.begin(), boxes.end(), [&](const RectF& b) { return b.contains(centre); })) continue;
          for (int k = 0; k < 3; ++k)
            if (std::abs(int(composed->row(y)[4 * x + k]) - int(decoded->row(y)[4 * x + k])) > 1) ++outside;
        }
      EXPECT_EQ(outside, 0) << c.what;
    }
    // Even half faded, a title parts the frame from the bare picture below
    // 40 dB; the two roads meet above 60.
    EXPECT_LT(psnr(*drawn, *picture), 40) << c.what << ": the titles show";
    EXPECT_GE(psnr(*drawn, *encoded), 45) << c.what;
  }
}

}  // namespace
}  // namespace pellavo
