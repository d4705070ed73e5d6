// Milliseconds per 1920×1080 frame for the picture evaluator's common work,
// at 2 and at 8 threads, and on the GL evaluator (its own GL context, whatever
// the renderer; read-back included), median of repeated runs after a warm-up.
//
//   picture_bench [--frames N] [--only TEXT]   (TEXT: part of a row's name)

#include "platform/gpu/GlQueue.h"
#include "platform/picture/BandWorkers.h"
#include "platform/picture/Picture.h"
#include "platform/picture/PictureRenderer.h"
#include "platform/picture/PixelConversion.h"
#include "platform/picture/cpu/Filters.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

using namespace pellavo;

namespace {

// The target, the full-size camera frames and the frame rectangle share this size, and the shrink
// rows rely on both numbers being multiples of kCell.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// Draws a fixed test pattern, so each run measures the same pixels. The casts keep the low eight
// bits: at x 100, y 10 the first byte is 710 mod 256 = 198, the second 30 and the third 100 xor 10
// = 110.
PixelBufferRef camera(int width, int height) {
  auto buffer = PixelBuffer::make(width, height, PixelFormat::bgra);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = buffer->row(y);
    for (int x = 0; x < width; ++x) {
      row[4 * x] = static_cast<uint8_t>(x * 7 + y);
      row[4 * x + 1] = static_cast<uint8_t>(y * 3);
      row[4 * x + 2] = static_cast<uint8_t>(x ^ y);
      row[4 * x + 3] = 255;
    }
  }
  // Holds because the loop wrote 255 into every alpha byte; a pattern with other alpha values must
  // not set it.
  buffer->setOpaque(true);
  return buffer;
}

// Scales a picture of `size` to fill `box`.
Picture filled(const Picture& picture, double w, double h, const RectF& box) {
  // The larger ratio covers the box on both axes, and the crop cuts what hangs over. The caller
  // must pass the picture's own size as w and h.
  const double k = std::max(box.width() / w, box.height() / h);
  // The scale comes first, so the shift is worked out from the scaled size. For 1280x720 into the
  // box at (1220, 660) of 640x360, k is 0.5 and the shift is 1540 - 320 = 1220 and 840 - 180 =
  // 660.
  return picture
      .transformed(AffineTransform::scale(k, k).then(
          AffineTransform::translation(box.midX() - w * k / 2, box.midY() - h * k / 2)))
      .cropped(box);
}

// The two figures are different statistics: the CPU time is a mean over the timed frames, so a
// single slow frame moves it while the median hardly changes.
struct Timing {
  double wallMs;  // median wall time per frame
  double cpuMs;   // process CPU time per frame, all threads together
};

// Sums over threads, so the result can exceed the wall time of the same span: eight threads busy
// for 2 ms add up to 16 ms.
double processCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Runs the work three times untimed, then times each of the given frames. At least one frame is
// needed, for the division and for the median's index; main clamps the option to 1.
Timing measure(int frames, const std::function<void()>& work) {
  for (int i = 0; i < 3; ++i) work();
  std::vector<double> times;
  const double cpuStart = processCpuMs();
  for (int i = 0; i < frames; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  // Taken before the sort, so that sorting is not charged to the frames.
  const double cpu = (processCpuMs() - cpuStart) / frames;
  std::sort(times.begin(), times.end());
  // With an even count this is the upper of the two middle values: for 40 frames, index 20, the
  // 21st smallest.
  return {times[times.size() / 2], cpu};
}

}  // namespace

int main(int argc, char** argv) {
  int frames = 40;
  std::string only;
  for (int i = 1; i < argc; ++i) {
    // Text that is not a number reads as 0 and so becomes 1 frame.
    if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) frames = std::max(1, std::atoi(argv[++i]));
    if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) only = argv[++i];
  }
  const RectF frame(0, 0, kWidth, kHeight);
  const Picture cam720 = Picture::fromBuffer(camera(1280, 720));
  const Picture cam1080 = Picture::fromBuffer(camera(kWidth, kHeight));
  const Picture background = Picture::color({0.1, 0.1, 0.12, 1}).cropped(frame);
  auto target = PixelBuffer::make(kWidth, kHeight, PixelFormat::bgra);
  auto nv12 = PixelBuffer::make(kWidth, kHeight, PixelFormat::nv12Video);
  auto copy = PixelBuffer::make(kWidth, kHeight, PixelFormat::bgra);
  const PixelBufferRef camBuffer = camera(kWidth, kHeight);
  // A view of the buffer's memory through a plain pointer, so camBuffer has to stay alive as long
  // as the view is used.
  const cpu::RasterView camView{camBuffer->row(0), camBuffer->bytesPerRow(0), {0, 0, kWidth, kHeight}};
  constexpr int kCell = 4;  // what a sigma 18 blur shrinks by
  // Four floats for each cell: 480 x 270 cells make 518,400 floats.
  std::vector<float> cells(static_cast<size_t>(kWidth / kCell) * (kHeight / kCell) * 4);
  // The same frame as floats, as the linear working space holds it.
  const auto floatFrame = cpu::Raster::make({0, 0, kWidth, kHeight}, cpu::RasterFormat::rgbaF);
  const auto floatCopy = cpu::Raster::make({0, 0, kWidth, kHeight}, cpu::RasterFormat::rgbaF);
  for (int y = 0; y < kHeight; ++y) {
    // The stride counts bytes, so the row's address is worked out before the cast to float.
    auto* row = reinterpret_cast<float*>(floatFrame->view().data + y * floatFrame->view().stride);
    for (int i = 0; i < kWidth * 4; ++i) row[i] = static_cast<float>(camBuffer->row(y)[i]) / 255.0f;
  }

  struct Row {
    const char* name;
    std::function<void(const PictureRenderer&)> work;
    bool picture = false;  // a picture render, which the GL column measures too
  };
  // The lambdas hold references to the pictures and buffers above, which must therefore outlive
  // this table. Work that is not a picture render takes only the thread count from the renderer,
  // so a GL figure would mean nothing there.
  const std::vector<Row> rows = {
      {"full-frame layer, 1080p camera",
       [&](const PictureRenderer& r) { r.render(cam1080.compositedOver(background), *target); }, true},
      {"full-frame layer, 720p camera scaled",
       [&](const PictureRenderer& r) { r.render(filled(cam720, 1280, 720, frame).compositedOver(background), *target); }, true},
      {"four PiP layers, rounded masks and borders",
       [&](const PictureRenderer& r) {
         Picture canvas = filled(cam1080, kWidth, kHeight, frame).compositedOver(background);
         const double w = 640, h = 360;
         // The boxes keep 60 pixels from each edge: 1220 + 640 = 1860 and 660 + 360 = 1020.
         const RectF boxes[4] = {{60, 660, w, h}, {1220, 660, w, h}, {60, 60, w, h}, {1220, 60, w, h}};
         for (const RectF& box : boxes) {
           const Picture layer = filled(cam720, 1280, 720, box)
                                     .blendedWithMask(Picture::roundedRectangle(box, 24, {1, 1, 1, 1}), Picture());
           const Picture border = Picture::roundedRectangleStroke(box, 24, 4, {1, 1, 1, 1});
           // Each turn wraps the canvas so far, so later boxes lie on top and each border lies
           // over its own layer. Building this graph is part of the timed work.
           canvas = border.compositedOver(layer.compositedOver(canvas));
         }
         r.render(canvas, *target);
       }, true},
      {"Gaussian blur sigma 18 (uncached)",
       [&](const PictureRenderer& r) { r.render(cam1080.gaussianBlurred(18).cropped(frame), *target); }, true},
      // What any pass over a frame costs at least: reading and writing its bytes once.
      {"memcpy of a BGRA frame (the floor)",
       [&](const PictureRenderer& r) {
         BandWorkers::forThreads(r.threads()).run(kHeight, 16, [&](int begin, int end) {
           const size_t stride = static_cast<size_t>(camBuffer->bytesPerRow(0));
           // One copy for the whole band, row padding included. This needs the same stride in both
           // buffers, which were made with the same size and format.
           std::memcpy(copy->row(begin), camBuffer->row(begin), stride * static_cast<size_t>(end - begin));
         });
       }},
      {"blur shrink rows, 4x4 cells of a BGRA frame",
       [&](const PictureRenderer& r) {
         // Bands count rows of cells here, 270 in all, not rows of pixels. The last argument is
         // the output's row length in floats, 480 x 4 = 1920.
         BandWorkers::forThreads(r.threads()).run(kHeight / kCell, 8, [&](int begin, int end) {
           cpu::averageCells(camView, camView.rect, kCell, begin, end, cells.data(), kWidth / kCell * 4);
         });
       }},
      {"memcpy of a float frame (its floor)",
       [&](const PictureRenderer& r) {
         BandWorkers::forThreads(r.threads()).run(kHeight, 16, [&](int begin, int end) {
           const cpu::RasterView& from = floatFrame->view();
           const size_t stride = static_cast<size_t>(from.stride);
           std::memcpy(floatCopy->view().data + begin * stride, from.data + begin * stride,
                       stride * static_cast<size_t>(end - begin));
         });
       }},
      {"blur shrink rows, 4x4 cells of a float frame",
       [&](const PictureRenderer& r) {
         BandWorkers::forThreads(r.threads()).run(kHeight / kCell, 8, [&](int begin, int end) {
           cpu::averageCells(floatFrame->view(), camView.rect, kCell, begin, end, cells.data(), kWidth / kCell * 4);
         });
       }},
      {"BGRA to NV12 (BT.709 video range)",
       [&](const PictureRenderer& r) { convertBgraToNv12(*target, *nv12, BandWorkers::forThreads(r.threads())); }},
  };

  std::printf("picture_bench: ms per %dx%d frame, median wall time of %d (CPU time of all threads), %d cores "
              "available\n",
              kWidth, kHeight, frames, BandWorkers::availableCores());
  const auto queue = GlQueue::create(std::chrono::seconds(60));
  // Without a context the CPU columns are still measured and the GL column shows a dash.
  const auto device = queue ? queue->device() : nullptr;
  std::printf("GL: %s\n", device ? device->info().renderer.toUtf8().constData() : "no context");
  std::printf("%-46s %18s %18s %18s\n", "", "2 threads", "8 threads", "GL");
  const PictureRenderer two(WorkingSpace::srgb, 2);
  const PictureRenderer eight(WorkingSpace::srgb, 8);
  // Falls back to the CPU only when the GL evaluator fails, which the check below reports.
  const PictureRenderer gl(WorkingSpace::srgb, 2, queue);
  for (const Row& row : rows) {
    // Matches any part of the name, case included: "blur" picks three rows. Without the option
    // each row runs.
    if (std::string(row.name).find(only) == std::string::npos) continue;
    // Each column goes through its own warm-up, so the first runs after a change of thread count
    // are not timed.
    const Timing a = measure(frames, [&] { row.work(two); });
    const Timing b = measure(frames, [&] { row.work(eight); });
    std::printf("%-46s %8.2f (%6.2f) %8.2f (%6.2f)", row.name, a.wallMs, a.cpuMs, b.wallMs, b.cpuMs);
    if (row.picture && queue && device) {
      const Timing g = measure(frames, [&] { row.work(gl); });
      // Looked at after the runs, since the device may be lost or replaced during any of them; the
      // figure is then still printed, but marked.
      const bool held = queue->device() == device && !device->lost();
      std::printf(" %8.2f (%6.2f)%s", g.wallMs, g.cpuMs, held ? "" : " (fell back to the CPU)");
    } else {
      std::printf(" %18s", "-");
    }
    std::printf("\n");
  }
  return 0;
}
