// Milliseconds to draw one 1280×720 test-pattern picture (median of repeated
// frames after a warm-up that also makes the badge).
//
//   test_pattern_bench [--frames N]     (runs on the offscreen platform)

#include "studio/frames/FrameStore.h"
#include "studio/testpattern/TestPatternSource.h"

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace pellavo;

// Draws into one reused image through a single source, so the timed stretch holds the drawPicture
// call and no picture allocation. One untimed draw comes first; after it each round is clocked on
// its own, and the middle of the sorted times is printed.
int main(int argc, char** argv) {
  // QGuiApplication picks its platform while it is constructed, so the variable has to be set
  // before that.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  int frames = 60;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--frames") == 0) frames = std::max(1, std::atoi(argv[i + 1]));
  FrameStore store;
  auto source = TestPatternSource::create(QStringLiteral("bench"), QStringLiteral("Kamera 1"),
                                          QStringLiteral("Test deseni · SİMÜLASYON"), 0.58, store);
  QImage image(TestPatternSource::kWidth, TestPatternSource::kHeight, QImage::Format_ARGB32_Premultiplied);
  source->drawPicture(image, 0, QStringLiteral("12:00:00:00"));
  std::vector<double> ms;
  for (int i = 0; i < frames; ++i) {
    const auto start = std::chrono::steady_clock::now();
    // Both the time and the text change from round to round: i = 7 draws 0.231 s with 12:00:00:07.
    source->drawPicture(image, i * 0.033, QStringLiteral("12:00:00:%1").arg(i % 100, 2, 10, QLatin1Char('0')));
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  // The list holds at least one value, since frames is clamped to 1; with 60 values this prints
  // index 30, the upper of the two middle ones.
  std::printf("test pattern, 1280x720: %.2f ms per frame (median of %d)\n", ms[ms.size() / 2], frames);
  return 0;
}
