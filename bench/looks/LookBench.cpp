// Milliseconds per 1920×1080 frame that each finishing layer of a colour look
// costs on the CPU evaluator with all threads, over the grade alone, and a
// full look in normal and low-power drawing. Targets (8 cores): a look with
// grain and vignette under 6 ms, halation and bloom under 12 ms.
//
//   look_bench [--frames N] [--only TEXT] [--see-through] [--save FOLDER]
//   (--only: the figures whose name holds TEXT; --see-through: a camera
//   picture with transparent pixels; --save: each digest's frame as raw
//   BGRA bytes, 1920 × 1080, in FOLDER/N.bgra, N counting the figures from 1,
//   so that two builds' pictures can be compared pixel by pixel)

#include "bench/BenchFigures.h"
#include "platform/picture/PictureRenderer.h"
#include "vision/looks/Look.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <functional>
#include <string>

using namespace pellavo;

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

// With `seeThrough`, a third of the pixels are partly or fully transparent
// (premultiplied), so that the digests also cover the kernels' other paths.
PixelBufferRef camera(bool seeThrough) {
  auto buffer = PixelBuffer::make(kWidth, kHeight, PixelFormat::bgra);
  for (int y = 0; y < kHeight; ++y) {
    uint8_t* row = buffer->row(y);
    for (int x = 0; x < kWidth; ++x) {
      const int alpha = seeThrough && (x + y) % 3 == 0 ? (x * 13 + y * 5) % 256 : 255;
      auto level = [&](int v) { return static_cast<uint8_t>((v & 255) * alpha / 255); };
      row[4 * x] = level(x * 7 + y);
      row[4 * x + 1] = level(y / 5 + 40);
      row[4 * x + 2] = level((x ^ y) | 0x80);
      row[4 * x + 3] = static_cast<uint8_t>(alpha);
    }
  }
  return buffer;
}

Look base() {
  Look look;
  look.id = QStringLiteral("kit:bench/look");
  look.grade = [](LookRGB c) { return LookRGB{c[0] * 1.1f, c[1] * c[1], c[2] * 0.8f + 0.05f}; };
  return look;
}

// Milliseconds of CPU time that all threads of the process have used: on a
// busy machine the wall time mostly shows the wait for a core.
double cpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  int frames = 40;
  const char* only = nullptr;
  const char* save = nullptr;
  bool seeThrough = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--see-through") == 0) seeThrough = true;
    if (i + 1 == argc) break;
    if (std::strcmp(argv[i], "--frames") == 0) frames = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--only") == 0) only = argv[i + 1];
    if (std::strcmp(argv[i], "--save") == 0) save = argv[i + 1];
  }
  const Picture picture = Picture::fromBuffer(camera(seeThrough));
  const PictureRenderer renderer;
  auto target = PixelBuffer::make(kWidth, kHeight, PixelFormat::bgra);
  std::printf("CPU evaluator, %d threads, 1920x1080, %d frames\n", renderer.threads(), frames);

  int figure = 0;
  auto run = [&](const char* name, const std::function<void(Look&)>& set, bool fast) {
    ++figure;
    if (only && !std::strstr(name, only)) return;
    Look look = base();
    set(look);
    for (int i = 0; i < 3; ++i) renderer.render(Look::apply(picture, look, fast, 1, i / 30.0), *target);
    std::vector<double> ms;
    const double cpuStart = cpuMs();
    for (int i = 0; i < frames; ++i) {
      const auto start = std::chrono::steady_clock::now();
      renderer.render(Look::apply(picture, look, fast, 1, 1 + i / 30.0), *target);
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    const double cpu = (cpuMs() - cpuStart) / frames;
    printFigures(name, ms);
    // A digest of one frame at a fixed time: the same digest before and
    // after a change to the kernels shows that the picture did not change.
    renderer.render(Look::apply(picture, look, fast, 1, 2.5), *target);
    uint64_t digest = 1469598103934665603ULL;
    for (int y = 0; y < kHeight; ++y) {
      const uint8_t* row = target->row(y);
      for (int x = 0; x < kWidth * 4; ++x) digest = (digest ^ row[x]) * 1099511628211ULL;
    }
    std::printf("  frame digest %016llx\n", static_cast<unsigned long long>(digest));
    if (save) {
      const std::string path = std::string(save) + "/" + std::to_string(figure) + ".bgra";
      if (FILE* file = std::fopen(path.c_str(), "wb")) {
        for (int y = 0; y < kHeight; ++y) std::fwrite(target->row(y), 1, static_cast<size_t>(kWidth) * 4, file);
        std::fclose(file);
      } else {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
      }
    }
    std::printf("  CPU time of all threads: %.1f ms a frame (%.1f ms on each of %d threads)\n", cpu,
                cpu / renderer.threads(), renderer.threads());
  };
  std::vector<double> plain;
  for (int i = 0; i < frames; ++i) {
    const auto start = std::chrono::steady_clock::now();
    renderer.render(picture, *target);
    plain.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  printFigures("no look", plain);
  run("grade (and the finish's dither)", [](Look&) {}, false);
  run("grain", [](Look& l) { l.grain = 0.5f; }, false);
  run("vignette", [](Look& l) { l.vignette = 0.5f; }, false);
  run("grain + vignette", [](Look& l) { l.grain = 0.5f, l.vignette = 0.5f; }, false);
  run("weave", [](Look& l) { l.weave = 1; }, false);
  run("skin", [](Look& l) { l.skin = 0.6f; }, false);
  run("soften", [](Look& l) { l.soften = 1; }, false);
  run("vhs", [](Look& l) { l.vhs = 0.8f; }, false);
  run("halation", [](Look& l) { l.halation = 0.6f; }, false);
  run("bloom", [](Look& l) { l.bloom = 0.6f; }, false);
  run("halation + bloom", [](Look& l) { l.halation = 0.6f, l.bloom = 0.6f; }, false);
  auto full = [](Look& l) {
    l.grain = 0.4f, l.vignette = 0.4f, l.halation = 0.5f, l.bloom = 0.4f, l.skin = 0.5f, l.weave = 0.5f;
    l.flicker = 0.3f;
  };
  run("full look", full, false);
  run("full look, low power", full, true);
  return 0;
}
