// One picture through each vision network at 1, 2 and all threads: BlazeFace,
// the face mesh, the hand landmarks (palm search and joints) and selfie
// segmentation. Expected: 4–40 ms per network on 8 cores.
//
//   vision_bench [--rounds N]   (needs the converted models of scripts/setup-models.sh)

#include "bench/BenchFigures.h"
#include "platform/vision/BlazeFace.h"
#include "platform/vision/FaceMeshNet.h"
#include "platform/vision/HandLandmarks.h"
#include "platform/vision/PersonSegmenter.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <chrono>
#include <cstring>
#include <functional>

using namespace pellavo;

namespace {

// Runs the work rounds + 1 times and returns the wall time of each run after the first in
// milliseconds, in run order. The steady clock keeps a change of the system time out of the
// figures.
std::vector<double> timed(int rounds, const std::function<void()>& work) {
  work();  // the first run allocates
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
  // Stops one short of the end so that argv[i + 1] exists: a trailing "--rounds" without a number
  // leaves 30. Text that atoi reads as 0 becomes 1 round.
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
  cv::Mat bgr = cv::imread(PELLAVO_VISION_TEST_DATA "/portrait.jpg"), rgb, wide;
  if (bgr.empty()) return std::fprintf(stderr, "no fixture\n"), 1;
  // imread gives the channels as blue, green, red; every network below gets red first.
  cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
  // Stretched to exactly 640x360, whatever the photo's own proportions.
  cv::resize(rgb, wide, cv::Size(640, 360));
  cv::Mat meshInput, handInput;
  cv::resize(rgb, meshInput, cv::Size(FaceMeshNet::kSide, FaceMeshNet::kSide));

  BlazeFace faces;
  FaceMeshNet mesh;
  HandLandmarks hands;
  PersonSegmenter selfie(PersonSegmenter::Shape::general), landscape(PersonSegmenter::Shape::landscape);
  // Checked before any timing, so a missing model ends the run with status 1 and no figures.
  if (!faces.available() || !mesh.available() || !hands.available() || !selfie.available() || !landscape.available())
    return std::fprintf(stderr, "models missing in %s\n", VisionNet::modelFolder().toLocal8Bit().constData()), 1;
  // Centred on 320,180, the middle of the 640x360 picture. The joints are timed on this fixed
  // region, whatever the palm search finds.
  const HandRegion region{{320, 180}, 200, 0};

  const int all = cv::getNumberOfCPUs();
  // On a machine with one or two CPUs the last pass repeats an earlier thread count.
  for (int threads : {1, 2, all}) {
    cv::setNumThreads(threads);
    std::printf("-- %d thread%s\n", threads, threads == 1 ? "" : "s");
    printFigures("blazeface 128", timed(rounds, [&] { faces.detect(wide); }));
    printFigures("face mesh 192", timed(rounds, [&] { mesh.run(meshInput); }));
    printFigures("palm detection 192", timed(rounds, [&] { hands.palms(wide); }));
    printFigures("hand landmarks 224", timed(rounds, [&] { hands.joints(wide, region); }));
    printFigures("selfie 256x256", timed(rounds, [&] { selfie.mask(wide); }));
    printFigures("selfie 256x144", timed(rounds, [&] { landscape.mask(wide); }));
  }
  return 0;
}
