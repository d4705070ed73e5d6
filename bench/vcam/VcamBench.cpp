// The virtual camera's costs: the studio's copy and send of one picture, the
// helper's BGRA→I420 for v4l2loopback, and the helper's CPU share with its
// outputs watched and idle (outputs that do the PipeWire copy and the
// v4l2loopback conversion and write, to /dev/null).
//
//   vcam_bench [--seconds N]

#include "app/vcam/Feeder.h"
#include "camera-extension/CameraCore.h"
#include "camera-extension/I420.h"
#include "camera-extension/SinkServer.h"
#include "platform/MediaClock.h"
#include "engine/frames/FrameStore.h"
#include "engine/frames/SourceIds.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

using namespace pellavo;
using namespace pellavo::camera;

namespace {

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double nowMs() { return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

PixelBufferRef picture() {
  auto buffer = PixelBuffer::make(1920, 1080, PixelFormat::bgra);
  for (int y = 0; y < 1080; ++y)
    for (int x = 0; x < 1920; ++x) {
      uint8_t* p = buffer->row(y) + x * 4;
      p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = uint8_t(x ^ y), p[3] = 255;
    }
  return buffer;
}

// What the PipeWire output does per picture: one copy into a buffer of the graph.
class CopyOutput final : public CameraOutput {
 public:
  explicit CopyOutput(bool watched) : watched_(watched), target_(kSlotBytes) {}
  QString name() const override { return QStringLiteral("pipewire"); }
  bool open(WatchChange) override { return true; }
  bool isOpen() const override { return true; }
  bool wants(double) override { return watched_; }
  void write(const PictureView& p, double) override {
    for (int y = 0; y < kHeight; ++y) std::memcpy(target_.data() + size_t(y) * kStride, p.data + size_t(y) * p.stride, kStride);
  }

 private:
  bool watched_;
  std::vector<uint8_t> target_;
};

// What the v4l2loopback output does: I420 and a write, 30 a second watched, 2 otherwise.
class I420Output final : public CameraOutput {
 public:
  explicit I420Output(bool watched) : watched_(watched), fd_(::open("/dev/null", O_WRONLY | O_CLOEXEC)) {}
  ~I420Output() override { close(fd_); }
  QString name() const override { return QStringLiteral("v4l2"); }
  bool open(WatchChange) override { return true; }
  bool isOpen() const override { return true; }
  bool wants(double now) override { return now - last_ >= (watched_ ? 1.0 / 30.0 : 0.5) - 0.004; }
  void write(const PictureView& p, double now) override {
    last_ = now;
    convertBgraToI420(p.data, p.stride, kWidth, kHeight, frame_);
    (void)!::write(fd_, frame_.data(), frame_.size());
  }

 private:
  bool watched_;
  int fd_;
  double last_ = -1e9;
  std::vector<uint8_t> frame_;
};

double helperCpuShare(bool watched, double seconds) {
  SerialQueue queue("pellavo.camera");
  std::vector<std::unique_ptr<CameraOutput>> outputs;
  outputs.push_back(std::make_unique<CopyOutput>(watched));
  outputs.push_back(std::make_unique<I420Output>(watched));
  CameraCore core(queue, std::move(outputs), {});
  queue.sync([&] { core.start(); });
  const double cpu0 = cpuSeconds(), wall0 = nowMs();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));  // a benchmark measures elapsed time
  const double cpu = cpuSeconds() - cpu0, wall = (nowMs() - wall0) / 1000.0;
  return 100.0 * cpu / wall;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  double seconds = 5;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atof(argv[i + 1]);

  // Studio: copy into a free slot and send, per picture, with the helper's
  // own server and core (no outputs) acknowledging in this process.
  {
    QTemporaryDir dir;
    const QString socket = dir.path() + QStringLiteral("/camera.sock");
    SerialQueue helperQueue("pellavo.camera");
    CameraCore core(helperQueue, {}, {});
    SinkServer server(core, helperQueue, message::Hello{"bench/0", int64_t(getpid()), kDeviceUuid});
    if (!server.start(socket)) return 1;
    FrameStore store;
    Feeder feeder(store);
    if (!feeder.connect(socket, true)) {
      std::fprintf(stderr, "no helper\n");
      return 1;
    }
    const PixelBufferRef buffer = picture();
    std::vector<double> times;
    auto shown = [&] { return helperQueue.sync([&] { return core.current(MediaClock::now()).data; }); };
    for (int i = 0; i < 200; ++i) {
      const uint8_t* before = shown();
      store.put(buffer, sourceid::vcam);
      const double t0 = nowMs();
      feeder.queue().sync([&] { feeder.sendFrame(); });
      times.push_back(nowMs() - t0);
      // The acknowledgement is read on the next tick; wait until the helper has taken this one.
      while (shown() == before) std::this_thread::yield();
    }
    std::printf("studio copy and send        %7.3f ms per picture (median of %zu)\n", median(times), times.size());
  }

  // Helper: BGRA → I420 for v4l2loopback.
  {
    const PixelBufferRef buffer = picture();
    std::vector<uint8_t> out;
    std::vector<double> times;
    for (int i = 0; i < 100; ++i) {
      const double t0 = nowMs();
      convertBgraToI420(buffer->row(0), buffer->bytesPerRow(0), 1920, 1080, out);
      times.push_back(nowMs() - t0);
    }
    std::printf("helper BGRA→I420            %7.3f ms per picture (median of %zu, one thread)\n", median(times), times.size());
  }

  // Helper: CPU share of one core, both outputs, watched and idle.
  std::printf("helper CPU, watched         %7.1f %% of one core (%.0f s)\n", helperCpuShare(true, seconds), seconds);
  std::printf("helper CPU, idle            %7.1f %% of one core (%.0f s)\n", helperCpuShare(false, seconds), seconds);
  return 0;
}
