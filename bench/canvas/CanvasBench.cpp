// One chat-card-like drawing by a canvas script (rounded card with a shadow,
// two lines of text, an avatar disc) at scale 1 and 2, as the chat layer
// draws a row. Target: under 3 ms at scale 2 on one core.

#include "bench/BenchFigures.h"
#include "kits/overlays/canvas/CanvasScript.h"

#include <QGuiApplication>

#include <chrono>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  pellavo::CanvasScript::Setup setup;
  setup.source = QStringLiteral(R"JS(
function frame(c, W, H, s, t) {
  var card = rect(10, 10, W - 20, H - 20);
  c.saveGState();
  c.setShadow(0, 6, 14, [0, 0, 0, 0.45]);
  c.setFillColor(K.color(0x1C1F26));
  c.addPath(K.rounded(card, 18));
  c.fillPath();
  c.restoreGState();
  K.avatar(c, '', 'Ayşe Yılmaz', rect(card.x + 16, card.y + 16, 56, 56));
  K.text(c, 'Ayşe Yılmaz', {size: 20, weight: 700, color: K.color(0xFFC93C)}, card.x + 88, card.y + 14, card.width - 104);
  K.text(c, 'Yayın harika gidiyor, selamlar herkese! Bugün ne çiziyoruz?', {size: 17, color: K.white(0.9)},
         card.x + 88, card.y + 46, card.width - 104);
}
)JS");
  setup.logTag = QStringLiteral("bench");
  auto script = pellavo::CanvasScript::create(setup);
  if (!script || script->lastError) {
    std::fprintf(stderr, "script failed: %s\n", script && script->lastError ? qPrintable(*script->lastError) : "no engine");
    return 1;
  }
  std::lock_guard guard(script->lock);
  for (double scale : {1.0, 2.0}) {
    std::vector<double> ms;
    for (int i = 0; i < 230; ++i) {
      const auto start = std::chrono::steady_clock::now();
      auto out = script->renderFrame(std::nullopt, false, QRectF(0, 0, 600, 120), scale, 600, 120, {}, 0);
      const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      if (!out) return 1;
      if (i >= 30) ms.push_back(took);
    }
    printFigures(scale == 1 ? "chat card 600x120 @1" : "chat card 600x120 @2", ms);
  }
  return 0;
}
