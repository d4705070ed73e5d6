// Milliseconds for the once-a-second refit of 20 scenes × 10 text layers,
// with a warm cache (texts unchanged) and a cold one (every text new).
//
//   text_fit_bench [--rounds N]     (runs on the offscreen platform)

#include "engine/textfit/TextFit.h"

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace pellavo;

namespace {

// Builds 20 scenes of text layers and times TextFit::fitScene over the whole list. The warm series
// fits the same list again and again after one untimed pass, while the cold series builds a list
// with a new salt and resets TextFit before each timed pass. Both series end as a median.
std::vector<StudioScene> scenes(int salt) {
  std::vector<StudioScene> list(20);
  for (int s = 0; s < 20; ++s)
    for (int l = 0; l < 10; ++l) {
      TextStyle style;
      // Sizes run through 32, 40, 48, 56 and 64 while alignment repeats every three layers, so the
      // ten layers of a scene all differ in their pair of size and alignment.
      style.size = 32 + 8 * (l % 5);
      style.align = TextStyle::Align(l % 3);
      const QString text = QStringLiteral("Sahne %1 katman %2 — canlı yayın %3").arg(s).arg(l).arg(salt);
      list[s].layers.push_back(Layer::make(QStringLiteral("Yazı"), LayerKind(LayerKind::Text{text, style}), {0.1, 0.1, 0.3, 0.1}));
    }
  return list;
}

double refitMs(std::vector<StudioScene>& list) {
  const auto start = std::chrono::steady_clock::now();
  for (StudioScene& scene : list) TextFit::fitScene(scene);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Takes a copy, so sorting leaves the caller's order alone. The list must not be empty.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  int rounds = 15;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
  std::vector<double> warm, cold;
  auto list = scenes(0);
  refitMs(list);
  for (int r = 0; r < rounds; ++r) warm.push_back(refitMs(list));
  for (int r = 0; r < rounds; ++r) {
    // The salt starts at 1 because the warm list used 0. Building the scenes and resetting both
    // happen outside the time refitMs measures.
    auto fresh = scenes(r + 1);
    TextFit::forTesting::reset();
    cold.push_back(refitMs(fresh));
  }
  std::printf("text fitting, 20 scenes x 10 text layers: warm %.3f ms, cold %.3f ms (median of %d)\n", median(warm),
              median(cold), rounds);
  return 0;
}
