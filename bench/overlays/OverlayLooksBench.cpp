// The looks drawn on air: the built-in alert card's plan at 1080p and 2160p
// (script call and card drawing), one frame of a free-form alert through the
// overlay, and one chat row of each built-in chat look at scale 1 and 2.
// Targets: a card plan under 5 ms at 1080p; a free frame under 4 ms.

#include "bench/BenchFigures.h"
#include "chat/overlay/LiveOverlay.h"
#include "kits/overlays/alerts/AlertLibrary.h"
#include "kits/overlays/chatlooks/ChatLibrary.h"
#include "support/Defaults.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

namespace {

// Calls run 20 times more than asked and drops those first times as warm-up. The index keeps
// counting through both parts: with 200 runs it goes from 0 to 219, and the times of 20 to 219 are
// returned.
template <class F>
std::vector<double> timed(int runs, F&& run) {
  std::vector<double> ms;
  for (int i = 0; i < runs + 20; ++i) {
    const auto start = std::chrono::steady_clock::now();
    run(i);
    const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (i >= 20) ms.push_back(took);
  }
  return ms;
}

}  // namespace

// Loads the built-in looks from the source tree and times three kinds of drawing one after
// another. A look that is missing or fails to load ends the run with status 1, as does a card plan
// without a result.
int main(int argc, char** argv) {
  using namespace pellavo;
  // Must come before the application object, which picks its platform plugin when constructed. A
  // value already set in the environment is overwritten.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  // Fresh directory handed to both libraries; declared before them, so it is removed only after
  // they are gone.
  QTemporaryDir root;
  AlertLibrary alerts(Defaults::shared(), QStringLiteral(PELLAVO_SOURCE_DIR "/resources/Alerts"), root.path());
  const auto kart = alerts.find(std::nullopt);
  if (!kart || !kart->script) {
    std::fprintf(stderr, "the built-in alert look did not load\n");
    return 1;
  }
  const QList<ChatMessage> samples = sampleChatMessages();
  // Built once here, so preparing the settings is not part of the plan's time.
  const QVariantMap s = AlertScript::settingsObject(kart->settings, {});
  // Both rows plan for a 1920 by 1080 area; only the scale factor differs, 2.0 standing for 2160p.
  for (const auto& [name, factor] : {std::pair{"alert card plan 1080p", 1.0}, std::pair{"alert card plan 2160p", 2.0}}) {
    bool ok = true;
    const double scale = factor;  // clang 14 lambdas cannot capture a structured binding
    // plan stands left of the && so that it still runs after a failure, while ok stays false once
    // any call, warm-up included, gave no value.
    printFigures(name, timed(200, [&](int i) { ok = kart->script->plan(samples[i % samples.size()], s, 1920, 1080, scale).has_value() && ok; }));
    if (!ok) return 1;
  }

  auto freeLook = std::make_shared<AlertItem>();
  freeLook->id = QStringLiteral("bench:free");
  freeLook->title = QStringLiteral("free");
  // The dots move with t, so successive frames differ. They stay inside the declared box: the last
  // one ends at x 580 + 23 * 32 + 14 = 1330 of 1360, and the lowest point is 200 + 20 + 14 = 234
  // of 260.
  auto script = AlertScript::make(QStringLiteral(R"JS(
function alert(e, W, H, s) {
  return {duration: 6, box: {x: 560, y: 60, width: 800, height: 200}, draw: function (c, t) {
    var a = K.easeOut(t / 0.5);
    c.setFillColor([0.07, 0.08, 0.11, 0.85 * a]);
    c.addPath(K.rounded(rect(560, 60 - 40 * (1 - a), 800, 160), 28));
    c.fillPath();
    for (var i = 0; i < 24; i++) {
      c.setFillColor([1, 0.36 + i / 60, 0.56, 0.8]);
      c.addPath(K.ellipse(rect(580 + i * 32, 200 + 20 * Math.sin(t * 6 + i), 14, 14)));
      c.fillPath();
    }
    K.text(c, e.author, {size: 40, weight: 700, color: K.white(1)}, 600, 84, 700);
    K.text(c, e.line, {size: 28, color: [1, 0.36, 0.56, 1]}, 600, 136, 700);
  }};
}
)JS"), {}, {});
  if (!script) return 1;
  freeLook->script = *script;
  LiveOverlay overlay;
  overlay.setAlertItem(freeLook);
  const Picture base = Picture::color({0.1, 0.12, 0.16, 1}).cropped(RectF(0, 0, 1920, 1080));
  // One alert serves all calls and only the time passed to drawAlert advances: 0.04 on the first
  // call, 0.84 on the first one counted.
  const LiveOverlay::Timed alert{samples[0], 0};
  // 1/25 s apart: every call repaints the free frame.
  printFigures("free alert frame 1080p", timed(200, [&](int i) {
                 (void)overlay.drawAlert(base, alert, 10, false, 1, 1920, 1080, 0.04 * (i + 1));
               }));

  ChatLibrary chats(QStringLiteral(PELLAVO_SOURCE_DIR "/resources/Chats"), root.path());
  ChatLookStyle style;
  for (const char* id : {"builtin:chat/kart", "builtin:chat/balon", "builtin:chat/sade"}) {
    const auto look = chats.item(QString::fromLatin1(id));
    // Comparing the id as well keeps a different look from being timed under this name.
    if (!look || look->id != QLatin1String(id)) return 1;
    for (double scale : {1.0, 2.0}) {
      const QString name = QStringLiteral("chat row %1 @%2").arg(QString::fromLatin1(id).section('/', 1)).arg(scale);
      printFigures(qPrintable(name), timed(200, [&](int i) {
                     // The script's lock is held for the whole row call, and taking it is part of
                     // the measured time.
                     std::lock_guard guard(look->script->lock);
                     (void)look->script->row(samples[i % samples.size()], 520, style, scale);
                   }));
    }
  }
  return 0;
}
