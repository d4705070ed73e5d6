// The three other derivations differ only in where the picture aspect and the
// face boxes come from: none for a kit check, placeholder faces and the frame
// store for a kit preview, the recording for the editor.

#include "engine/frames/FrameStore.h"
#include "engine/vertical/VerticalLayout.h"

#include <gtest/gtest.h>

namespace pellavo {
namespace {

using Style = VerticalLayout::Style;

Layer source(const QString& id, NRect frame) { return Layer::make(id, LayerKind::Source{id}, frame); }
Layer title() { return Layer::make("title", LayerKind::Text{"title", TextStyle{}}, {0.4, 0.45, 0.2, 0.1}); }

StudioScene scene(std::vector<Layer> layers) {
  StudioScene s;
  s.layers = std::move(layers);
  return s;
}

// Top edge and height of a derived layer, in pixels of the tall frame.
std::pair<double, double> rows(const StudioScene& s, const QString& name) {
  for (const Layer& l : s.layers)
    if (l.name == name) return {l.frame.y * 1920, l.frame.h * 1920};
  return {-1, -1};
}

PixelBufferRef picture(int w, int h) { return PixelBuffer::make(w, h, PixelFormat::bgra); }

// A full-frame camera with a title on the face: in the middle (836) without a
// face zone, 16 below the zone (1091.2) with the placeholder face.
constexpr double kMiddle = 836, kBelowFace = 518.4 + 556.8 + 16;

TEST(VerticalVariants, APortraitCheckKnowsNoFacesAndNoPictures) {
  // The framer's facts would move the title and resize the 4:3 screen; the
  // check sees neither.
  const StudioScene s = scene({source("kit-cam-1", {0, 0, 1, 1}), title()});
  EXPECT_EQ(rows(VerticalLayout::deriveForCheck(s, Style::automatic, VerticalLayout::wholePicture, 0), "title").first,
            kMiddle);
  const StudioScene screen = scene({source("screen:1", {0, 0, 1, 1}), source("c", {0.7, 0.7, 0.3, 0.3})});
  EXPECT_DOUBLE_EQ(
      rows(VerticalLayout::deriveForCheck(screen, Style::automatic, VerticalLayout::wholePicture, 0), "screen:1").second,
      607.5);
}

TEST(VerticalVariants, APreviewGivesPlaceholderCamerasTheirFixedFace) {
  FrameStore store;
  struct Case {
    const char* name;
    QString camera;
    bool stored;  // the placeholder's 16:9 picture already in the store
    double titleY;
  };
  const Case cases[] = {
      {"placeholder camera with its picture", "kit-cam-1", true, kBelowFace},
      {"placeholder camera before its picture", "kit-cam-2", false, kBelowFace},
      {"any other camera has no face", "av:1", true, kMiddle},
  };
  for (const Case& c : cases) {
    if (c.stored) store.put(picture(640, 360), c.camera);
    const StudioScene d = VerticalLayout::deriveForPreview(scene({source(c.camera, {0, 0, 1, 1}), title()}),
                                                           Style::automatic, VerticalLayout::wholePicture, 0, &store);
    EXPECT_NEAR(rows(d, "title").first, c.titleY, 1e-9) << c.name;
  }
  // The content's height follows its stored picture: 4:3 shown whole.
  store.put(picture(400, 300), QStringLiteral("screen:1"));
  const StudioScene screen = scene({source("screen:1", {0, 0, 1, 1}), source("c", {0.7, 0.7, 0.3, 0.3})});
  EXPECT_DOUBLE_EQ(
      rows(VerticalLayout::deriveForPreview(screen, Style::automatic, VerticalLayout::wholePicture, 0, &store),
           "screen:1")
          .second,
      810);
}

TEST(VerticalVariants, TheEditorUsesTheRecordedFacesAtTheFaceTime) {
  // Faces are recorded for "cam" at 7 s only; the picture time 3 goes to the
  // crop provider alone.
  const auto face = [](const QString& id, double t) -> std::optional<VerticalLayout::Face> {
    if (id != QStringLiteral("cam") || t != 7) return std::nullopt;
    return VerticalLayout::Face{0.5, 0.43, 0.13, 0.2};
  };
  const auto aspect = [](const QString& id) -> std::optional<double> {
    return id == QStringLiteral("screen:1") ? std::optional(4.0 / 3) : std::nullopt;
  };
  double askedAt = -1;
  const VerticalLayout::CropProvider crop = [&](const QString&, double, double t) {
    askedAt = t;
    return NRect{0, 0, 1, 1};
  };
  const StudioScene s = scene({source("cam", {0, 0, 1, 1}), title()});
  EXPECT_NEAR(rows(VerticalLayout::deriveForEditor(s, Style::automatic, crop, 3, aspect, face, 7), "title").first,
              kBelowFace, 1e-9);
  EXPECT_EQ(askedAt, 3);
  EXPECT_EQ(rows(VerticalLayout::deriveForEditor(s, Style::automatic, crop, 3, aspect, face, 6), "title").first, kMiddle);
  const StudioScene other = scene({source("cam2", {0, 0, 1, 1}), title()});
  EXPECT_EQ(rows(VerticalLayout::deriveForEditor(other, Style::automatic, crop, 3, aspect, face, 7), "title").first,
            kMiddle);
  const StudioScene screen = scene({source("screen:1", {0, 0, 1, 1}), source("c", {0.7, 0.7, 0.3, 0.3})});
  EXPECT_DOUBLE_EQ(rows(VerticalLayout::deriveForEditor(screen, Style::automatic, crop, 3, aspect, face, 7), "screen:1")
                       .second,
                   810);
}

}  // namespace
}  // namespace pellavo
