// The face-following framer's cost per camera: one detection of a 1080p
// picture on the framer's queue (at most about eight a second per camera),
// and one crop request, which the compositor makes every tick and which must
// do no picture work.
//
//   framing_bench [--rounds N]   (detections need the models of scripts/setup-models.sh)

#include "bench/BenchPictures.h"
#include "engine/frames/FrameStore.h"
#include "bench/BenchFigures.h"
#include "engine/vertical/AutoFramer.h"
#include "engine/vertical/BlazeFaceFinder.h"

#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>

using namespace pellavo;

namespace {

std::vector<double> timed(int rounds, const std::function<void()>& work) {
  work();
  std::vector<double> ms;
  for (int i = 0; i < rounds; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 30;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
  const QImage portrait(QStringLiteral(PELLAVO_VISION_TEST_DATA "/portrait.jpg"));
  if (portrait.isNull()) return std::fprintf(stderr, "no fixture\n"), 1;
  const PixelBufferRef frame = opaqueBufferOf(portrait.scaled(1920, 1080));

  BlazeFaceFinder finder;
  int found = 0;
  const std::vector<double> detections = timed(rounds, [&] {
    if (AutoFramer::detectFaces(finder, *frame, 0.85 * 0.31640625)) ++found;
  });
  printFigures("detection 1080p", detections);
  std::printf("faces found in %d of %d detections\n", found, rounds + 1);
  // A source is asked again once its last detection is done and the interval
  // has passed, so a slow detection lowers its own rate.
  FrameStore store;
  AutoFramer framer(store);
  const double interval = framer.interval;
  const double each = percentile(detections, 0.5) / 1000.0;
  const double rate = 1.0 / std::max(interval, each);
  std::printf("per source: %.1f detections a second, %.0f ms of one core each second (%.1f%% of a core)\n", rate,
              1000.0 * each * rate, 100.0 * each * rate);

  double now = 0;
  printFigures("crop request without a picture", timed(rounds * 100, [&] {
                 framer.cropForPicture(QStringLiteral("kamera"), nullptr, 9.0 / 16, 16.0 / 9, now += 1.0 / 30);
               }));
  return 0;
}
