// One interaction view of 20 nodes (4 texts, 2 images, 1 shadowed panel and
// 13 plain bars and dots) composed into a 640×576 box over a 1080p and a
// 2160p picture, as the overlay draws it every frame. Bitmaps come from the
// caches after the first frame. One bar changes every frame, as votes move
// it, so every frame is composed (a view that stands still is composed once).
// Target: under 2 ms at 1080p.

#include "bench/BenchFigures.h"
#include "kits/interactions/InteractionRenderer.h"

#include <QGuiApplication>
#include <QImage>

#include <chrono>
#include <cstdio>

using namespace pellavo;
using namespace pellavo::interaction;

namespace {

std::vector<InteractionNode> view() {
  std::vector<InteractionNode> nodes;
  auto add = [&](const QString& id, InteractionNode::Kind kind, double x, double y, double w, double h) -> InteractionNode& {
    InteractionNode n;
    n.id = id;
    n.kind = kind;
    n.x = x, n.y = y, n.w = w, n.h = h;
    nodes.push_back(n);
    return nodes.back();
  };
  auto& panel = add("panel", InteractionNode::Kind::rect, 0, 0, 640, 576);
  panel.r = 26, panel.fill = 0x141821F0u, panel.fill2 = 0x1E2433F0u, panel.shadow = 0x00000090u, panel.blur = 18, panel.sy = -6;
  for (int i = 0; i < 4; ++i) {
    auto& t = add(QString("text%1").arg(i), InteractionNode::Kind::text, 28, 24 + i * 120, 580, 40);
    t.text = i == 0 ? QStringLiteral("Bu akşam ne oynayalım?") : QStringLiteral("Seçenek %1 · 42%").arg(i);
    t.size = i == 0 ? 30 : 22;
  }
  for (int i = 0; i < 2; ++i) {
    auto& img = add(QString("img%1").arg(i), InteractionNode::Kind::image, 28 + i * 80, 500, 56, 56);
    img.src = i == 0 ? QStringLiteral("asset:logo") : QStringLiteral("avatar");
    img.userName = QStringLiteral("deniz");
    img.r = 28;
  }
  for (int i = 0; i < 13; ++i) {
    auto& bar = add(QString("bar%1").arg(i), i % 3 ? InteractionNode::Kind::rect : InteractionNode::Kind::circle,
                    28 + (i % 2) * 300, 80 + i * 30, 280, 20);
    bar.r = 10, bar.fill = 0x0A84FFFFu, bar.fill2 = 0x30B0C7FFu, bar.dir = QStringLiteral("h");
    if (i % 4 == 0) bar.stroke = 0xFFFFFF40u, bar.line = 2;
  }
  return nodes;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QImage logo(512, 512, QImage::Format_ARGB32_Premultiplied);
  logo.fill(QColor(255, 201, 60));
  const std::vector<InteractionNode> nodes = view();
  for (int side : {1080, 2160}) {
    const double W = side * 16.0 / 9, H = side, k = side / 1080.0;
    InteractionRenderer renderer({{QStringLiteral("logo"), Picture::fromImage(logo)}});
    renderer.update(nodes, 0);
    const Picture background = Picture::color(PictureColor{0.1, 0.1, 0.11, 1}).cropped(RectF(0, 0, W, H));
    const QRect box(int(W - 680 * k), int(40 * k), int(640 * k), int(576 * k));
    std::vector<double> ms;
    std::vector<InteractionNode> moving = nodes;
    for (int i = 0; i < 230; ++i) {
      moving.back().w = 200 + i % 80;
      renderer.update(moving, 10 + i / 30.0);
      const auto start = std::chrono::steady_clock::now();
      const Picture out = renderer.composite(background, box, k, H, 10 + i / 30.0);
      const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      if (out.id() == background.id()) return 1;
      if (i >= 30) ms.push_back(took);
    }
    printFigures(side == 1080 ? "20 nodes 640x576 @1080p" : "20 nodes 640x576 @2160p", ms);
  }
  std::printf("reference: p50 under 2 ms at 1080p on 8 cores\n");
  return 0;
}
