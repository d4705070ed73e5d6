// Three running interactions (the sample poll on fake chat, each in its own
// place) drawn over a 1080p program picture by the overlay, as the
// compositor's program pass calls it every frame; the engines tick on their
// own queues meanwhile. Figures: the overlay call, and the frame rendered
// with the overlay minus the frame rendered without it.
// Target: under 3 ms a frame at 1080p.

#include "bench/BenchFigures.h"
#include "onair/interactions/InteractionCenter.h"
#include "kits/interactions/InteractionItem.h"
#include "platform/MediaClock.h"
#include "platform/picture/PictureRenderer.h"
#include "support/DefaultsFrozen.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>

#include <chrono>
#include <cstdio>
#include <thread>

using namespace pellavo;
using namespace pellavo::interaction;

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  defaultsFrozen = true;
  const QString folder = QStringLiteral(PELLAVO_SOURCE_DIR "/kits/interactions/samples");
  QFile doc(folder + QStringLiteral("/anket.json"));
  QFile script(folder + QStringLiteral("/anket.js"));
  if (!doc.open(QIODevice::ReadOnly) || !script.open(QIODevice::ReadOnly)) return 1;
  KitReport report;
  const InteractionItem::AssetPath assets = [folder](const QString& name) -> std::optional<QString> {
    return folder + QLatin1Char('/') + name;
  };
  auto parsed = InteractionItem::parse(QJsonDocument::fromJson(doc.readAll()).object(), QStringLiteral("bench:anket"),
                                       &assets, report, false);
  if (!parsed) return 1;
  const QString source = QString::fromUtf8(script.readAll());
  const char* places[] = {"topLeft", "right", "bottom"};
  std::vector<std::pair<InteractionPlace, std::shared_ptr<InteractionEngine>>> list;
  for (const char* at : places) {
    InteractionItem item = parsed->first;
    item.id += QString::fromLatin1(at);
    auto engine = InteractionEngine::create(item, source, InteractionItem::settingsValues(item.settings, {}), true,
                                            QStringLiteral("ix:bench"), item.place, false);
    if (engine->startError()) return 1;
    list.emplace_back(InteractionPlace{QString::fromLatin1(at), 0.32, 0.5, 0.035}, engine);
  }
  InteractionExchange exchange;
  {
    std::lock_guard guard(exchange.lock);
    exchange.placed = list;
  }
  const double W = 1920, H = 1080;
  const Picture background = Picture::color(PictureColor{0.1, 0.1, 0.11, 1}).cropped(RectF(0, 0, W, H));
  PictureRenderer renderer(WorkingSpace::srgb, 0);
  // The scripts lay out for the boxes the first frames tell them, and fake chat fills the bars.
  for (int i = 0; i < 45; ++i) {
    (void)renderer.renderImage(InteractionCenter::overlay(exchange, background, false, W, H, MediaClock::now()), RectF(0, 0, W, H));
    std::this_thread::sleep_for(std::chrono::milliseconds(33));
  }
  std::vector<double> overlayMs, withMs, withoutMs;
  for (int i = 0; i < 300; ++i) {
    const auto a = std::chrono::steady_clock::now();
    const Picture out = InteractionCenter::overlay(exchange, background, false, W, H, MediaClock::now());
    const auto b = std::chrono::steady_clock::now();
    (void)renderer.renderImage(out, RectF(0, 0, W, H));
    const auto c = std::chrono::steady_clock::now();
    (void)renderer.renderImage(background, RectF(0, 0, W, H));
    const auto d = std::chrono::steady_clock::now();
    overlayMs.push_back(std::chrono::duration<double, std::milli>(b - a).count());
    withMs.push_back(std::chrono::duration<double, std::milli>(c - a).count());
    withoutMs.push_back(std::chrono::duration<double, std::milli>(d - c).count());
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  printFigures("overlay call, 3 interactions @1080p", overlayMs);
  printFigures("frame with overlay @1080p", withMs);
  printFigures("frame without overlay @1080p", withoutMs);
  std::printf("added per frame (p50): %.3f ms\n", percentile(withMs, 0.5) - percentile(withoutMs, 0.5));
  std::printf("reference: under 3 ms a frame at 1080p\n");
  for (auto& [place, engine] : list) engine->stop();
  {
    std::lock_guard guard(exchange.lock);
    exchange.placed.clear();
  }
  return 0;
}
