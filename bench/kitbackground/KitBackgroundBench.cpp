// Background kits: one 1920 × 1080 frame of each reference pixel background
// on the kit GL device, over the simulated sound track, through the plain
// path (drawn and read back on the caller's thread) and through the fast path
// (drawn and read back behind a fence): its time on the caller's thread per
// frame, and how many of the frames handed out were the frame asked for
// rather than an earlier finished one; then a strand background of 20,000
// strips with its three-level bloom.
//   kit_background_bench [threads]   (llvmpipe's LP_NUM_THREADS; 0: every core)

#include "bench/BenchFigures.h"
#include "kits/background/KitBackgroundCheck.h"
#include "kits/background/KitBackgroundFastPath.h"
#include "kits/background/KitBackgroundPlayer.h"
#include "kits/shader/KitShader.h"
#include "platform/MediaClock.h"

#include <QGuiApplication>

#include <cstdlib>
#include <set>

using namespace pellavo;

int main(int argc, char** argv) {
  if (argc > 1 && std::atoi(argv[1]) > 0) setenv("LP_NUM_THREADS", argv[1], 1);
  QGuiApplication app(argc, argv);
  if (!kitShaderDevice()) {
    std::fprintf(stderr, "no GL device\n");
    return 1;
  }
  std::printf("llvmpipe threads: %s\n", getenv("LP_NUM_THREADS") ? getenv("LP_NUM_THREADS") : "default");
  for (const char* name : {"aurora", "rings", "rain"}) {
    const auto item = KitBackgroundItem::loadPath(QStringLiteral(PELLAVO_BACKGROUND_SAMPLES "/backgrounds/") +
                                                  QLatin1String(name) + QStringLiteral(".json"));
    if (!item) {
      std::fprintf(stderr, "%s does not load\n", name);
      return 1;
    }
    auto request = [&](double t) { return simulatedRequest(*item, t, true, {}, item->base, item->accent); };
    KitBackgroundPlayer player;
    std::vector<double> ms;
    for (int k = 0; k < 12; ++k) {
      const KitBackgroundPlayer::Request r = request(4 + k / 30.0);
      const double start = MediaClock::now();
      const auto picture = player.render(*item, r);
      if (!picture) {
        std::fprintf(stderr, "%s draws nothing\n", name);
        return 1;
      }
      if (k >= 2) ms.push_back((MediaClock::now() - start) * 1000);
    }
    printFigures((std::string("plain path 1080p ") + name).c_str(), ms);

    if (!KitBackgroundFastPath::waitForPrograms(item->shader, kitShaderDevice())) {
      std::fprintf(stderr, "%s: the fast path's programs do not compile\n", name);
      return 1;
    }
    KitBackgroundPlayer fastPlayer;
    KitBackgroundFastPath fast;
    std::vector<double> fastMs;
    std::set<uint64_t> handed;
    int answered = 0;
    constexpr int kFrames = 30;
    for (int k = 0; k < kFrames; ++k) {
      const KitBackgroundPlayer::Request r = request(4 + k / 30.0);
      const double start = MediaClock::now();
      const auto picture = fastPlayer.renderFast(*item, r, fast);
      fastMs.push_back((MediaClock::now() - start) * 1000);
      fast.sweep();
      if (picture) {
        ++answered;
        handed.insert(fast.lastPixels()->serial());
      }
    }
    printFigures((std::string("fast path 1080p ") + name + " (caller)").c_str(), fastMs);
    std::printf("fast path 1080p %s: %d of %d frames answered, %zu of them fresh\n", name, answered, kFrames,
                handed.size());
  }
  auto strands = KitBackgroundItem::loadPath(QStringLiteral(PELLAVO_BACKGROUND_SAMPLES "/backgrounds/threads.json"));
  if (!strands || !strands->mesh) {
    std::fprintf(stderr, "threads does not load\n");
    return 1;
  }
  // More strips than a document may ask for: the cost of a heavy drawing;
  // then one strip, which leaves mostly the bloom stage's own cost.
  for (const int strips : {20000, 1}) {
    strands->meshSpec.instances = strips;
    strands->resolution = std::nullopt;  // all 1080 lines
    KitBackgroundPlayer player;
    std::vector<double> ms;
    for (int k = 0; k < 12; ++k) {
      const double t = 4 + k / 30.0;
      const KitBackgroundPlayer::Request r = simulatedRequest(*strands, t, true, {}, strands->base, strands->accent);
      const double start = MediaClock::now();
      if (!player.render(*strands, r)) {
        std::fprintf(stderr, "threads draws nothing\n");
        return 1;
      }
      if (k >= 2) ms.push_back((MediaClock::now() - start) * 1000);
    }
    printFigures(("strands 1080p with bloom, strips: " + std::to_string(strips)).c_str(), ms);
  }
  return 0;
}
