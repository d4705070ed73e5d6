// The window a short takes from a take's program picture: it cuts no text box
// of the scene (a name tag's plate and lines count as one), keeps clear of the
// burnt-in captions, and stays upright (filling the short's frame) when it
// cannot leave every box whole.

#include "editor/render/EditorRenderer.h"
#include "engine/sceneedits/NewLayers.h"

#include <gtest/gtest.h>

namespace pellavo {
namespace {

bool inside(const NRect& b, const NRect& w) {
  return b.x >= w.x - 1e-6 && b.y >= w.y - 1e-6 && b.x + b.w <= w.x + w.w + 1e-6 && b.y + b.h <= w.y + w.h + 1e-6;
}
bool clear(const NRect& b, const NRect& w) {
  return b.x + b.w <= w.x + 1e-6 || b.x >= w.x + w.w - 1e-6 || b.y + b.h <= w.y + 1e-6 || b.y >= w.y + w.h - 1e-6;
}

TEST(EditorShortScene, TheProgramWindowCutsNoTextBox) {
  const newlayers::NameTag tag = newlayers::nameTag(QStringLiteral("Ayşe Yılmaz"), QStringLiteral("Ekmek Ustası"));
  const Layer camera = Layer::make("Kamera", LayerKind::Source{"kamera.1"}, {0, 0, 1, 1});
  const Layer label = Layer::make("Etiket", LayerKind::Text{"KAMERA 1", TextStyle{}}, {0.0, 0.04, 0.2, 0.08});
  const Layer captions = Layer::make("Altyazı", LayerKind::Caption{}, {0.12, 0.8, 0.76, 0.14});
  const Layer ticker = Layer::make("Haber", LayerKind::Ticker{}, {0.05, 0.45, 0.9, 0.08});
  struct Case {
    const char* name;
    std::vector<Layer> layers;
    bool upright;  // a window that cuts no text box
  };
  std::vector<Layer> tagged{camera};
  tagged.insert(tagged.end(), tag.layers.begin(), tag.layers.end());
  std::vector<Layer> crowded = tagged;
  crowded.insert(crowded.end(), {label, captions, ticker});
  const Case cases[] = {
      {"a camera label at the left edge", {camera, label}, true},
      {"a name tag, its plate and lines as one box", tagged, true},
      {"live captions across the bottom", {camera, label, captions}, true},
      {"a ticker across the middle as well", crowded, false},
  };
  const double aspect = 16.0 / 9;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StudioScene scene;
    scene.layers = c.layers;
    scene.groups = {tag.group};
    const EditorRenderer::ProgramBoxes boxes = EditorRenderer::textBoxes(scene);
    const std::optional<NRect> window = EditorRenderer::programWindow(boxes, aspect, 0.5, 0.5);
    ASSERT_EQ(window.has_value(), c.upright);
    // Whatever it cuts, the short's window is upright: it fills the frame, no band above or below.
    const NRect shown = EditorRenderer::shortWindow(boxes, aspect, 0.5, 0.5);
    if (window) EXPECT_EQ(shown, *window);
    EXPECT_NEAR(shown.w / shown.h * aspect, 1080.0 / 1920, 1e-9) << "the upright frame's shape";
    EXPECT_GE(shown.h, 0.5);
    for (const Layer& l : c.layers) {
      if (l.kind.is<LayerKind::Source>() || l.group) continue;
      if (l.kind.is<LayerKind::Caption>()) EXPECT_TRUE(clear(l.frame, shown)) << "the captions burnt in are left out";
      else if (c.upright) EXPECT_TRUE(inside(l.frame, shown) || clear(l.frame, shown)) << l.name.toStdString();
    }
    // The name tag as a whole: shown whole or left out whole.
    NRect plate = tag.layers.front().frame;
    for (const Layer& l : tag.layers) {
      const double x0 = std::min(plate.x, l.frame.x), y0 = std::min(plate.y, l.frame.y);
      plate = {x0, y0, std::max(plate.x + plate.w, l.frame.x + l.frame.w) - x0,
               std::max(plate.y + plate.h, l.frame.y + l.frame.h) - y0};
    }
    if (c.layers.size() > 3) EXPECT_TRUE(inside(plate, shown) || clear(plate, shown)) << "the name tag";
  }
}

}  // namespace
}  // namespace pellavo
