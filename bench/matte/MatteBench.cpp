// Background removal and blur of a 1080p camera picture from a 256-row mask,
// rendered on the CPU with every thread (target: under 12 ms, the plate gate
// included), and each segmentation level's time for one picture.
//
//   matte_bench [--rounds N] [--only TEXT]   (the levels need the converted models of scripts/setup-models.sh)
//   --only runs the steps whose name holds TEXT, to profile one of them.

#include "bench/BenchPictures.h"
#include "bench/BenchFigures.h"
#include "platform/picture/PictureRenderer.h"
#include "vision/matte/MatteOps.h"
#include "vision/matte/PersonMatte.h"

#include <QImage>

#include <chrono>
#include <cstring>
#include <ctime>
#include <functional>

using namespace pellavo;

namespace {

double processCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Wall time per round, and beside it the CPU time all threads spent: on a
// machine that others load, the wall time of a banded job waits for its
// slowest thread, while the CPU time still tells the work apart.
struct Timings {
  std::vector<double> wall, cpu;
};

Timings timed(int rounds, const std::function<void()>& work) {
  work();
  Timings t;
  for (int i = 0; i < rounds; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const double cpu0 = processCpuMs();
    work();
    t.cpu.push_back(processCpuMs() - cpu0);
    t.wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  return t;
}

const char* only = nullptr;

bool wanted(const char* what) { return !only || std::strstr(what, only); }

void printFigures(const char* what, const Timings& t) {
  ::printFigures(what, t.wall);
  std::printf("  cpu time of all threads: p50=%.3f ms\n", percentile(t.cpu, 0.5));
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 30;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--rounds") == 0) {
      rounds = std::max(1, std::atoi(argv[i + 1]));
    } else if (std::strcmp(argv[i], "--only") == 0) {
      only = argv[i + 1];
    }
  const QImage portrait(QStringLiteral(PELLAVO_VISION_TEST_DATA "/portrait.jpg"));
  if (portrait.isNull()) return std::fprintf(stderr, "no fixture\n"), 1;
  const PixelBufferRef frame = opaqueBufferOf(portrait.scaled(1920, 1080));
  QImage maskImage(455, 256, QImage::Format_ARGB32_Premultiplied);
  maskImage.fill(Qt::black);
  for (int y = 40; y < 256; ++y)
    for (int x = 150; x < 305; ++x) maskImage.setPixel(x, y, qRgb(255, 255, 255));
  const PixelBufferRef mask = opaqueBufferOf(maskImage);
  const Picture camera = Picture::fromBuffer(frame);
  const Picture plate = Picture::color({0.3, 0.35, 0.4, 1}).cropped(camera.extent());
  const PictureRenderer cpu(WorkingSpace::srgb);
  auto out = PixelBuffer::make(1920, 1080, PixelFormat::bgra);

  if (wanted("refine 1080p from 256 rows")) printFigures("refine 1080p from 256 rows", timed(rounds, [&] { matte::refineMask(mask, frame, false, RectF(0, 0, 1, 1)); }));
  if (wanted("remove 1080p")) printFigures("remove 1080p", timed(rounds, [&] {
                 const Picture a = *matte::refineMask(mask, frame, false, RectF(0, 0, 1, 1));
                 cpu.render(matte::cutOut(camera, a), *out);
               }));
  if (wanted("remove 1080p with plate gate")) printFigures("remove 1080p with plate gate", timed(rounds, [&] {
                 Picture a = *matte::refineMask(mask, frame, false, RectF(0, 0, 1, 1));
                 if (auto g = matte::gateWithPlate(a, camera, plate, 0.004f)) a = g->alpha;
                 cpu.render(matte::cutOut(camera, a), *out);
               }));
  if (wanted("blur 1080p")) printFigures("blur 1080p", timed(rounds, [&] {
                 const Picture a = *matte::refineMask(mask, frame, false, RectF(0, 0, 1, 1));
                 cpu.render(matte::blurBackdrop(camera, a), *out);
               }));
  if (wanted("blur 1080p with plate gate")) printFigures("blur 1080p with plate gate", timed(rounds, [&] {
                 Picture a = *matte::refineMask(mask, frame, false, RectF(0, 0, 1, 1));
                 if (auto g = matte::gateWithPlate(a, camera, plate, 0.004f)) a = g->alpha;
                 cpu.render(matte::blurBackdrop(camera, a), *out);
               }));
  for (auto level : {matte::Level::fast, matte::Level::balanced, matte::Level::best}) {
    const QByteArray name = ("segmentation " + matte::levelLabel(level)).toUtf8();
    if (!wanted(name.constData())) continue;
    matte::Worker worker(level);
    printFigures(name.constData(), timed(rounds, [&] { worker.step(frame, level, matte::Options{}); }));
  }
  return 0;
}
