/*
 * Drives V4l2Output through a fake device layer and a clock that is only a number, so no video
 * device and no waiting is involved. The fixture hands the fake to the output but keeps a pointer
 * to it, through which a test changes what the devices answer and reads what was done to them. A
 * test opens the output first and then calls run with times that move forward. The last two tests
 * call the holder scan and the colour conversion directly, on a temporary folder and a tiny
 * picture.
 */
#include "camera-extension/CameraCore.h"
#include "camera-extension/I420.h"
#include "camera-extension/V4l2Output.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <unistd.h>

using namespace pellavo::camera;

namespace {

struct FakeDevice {
  QString driver, card;
  bool acceptsFormat = true;
};

// Devices by path; records what the output does to them.
class FakeIo final : public V4l2Io {
 public:
  // The map is sorted by path, so devices are offered in the order video0, video1, video2; the
  // expected order of closed descriptors relies on it.
  std::map<QString, FakeDevice> devices_;
  bool usageEvents = false;   // Debian 12's module refuses the subscription
  std::optional<int> pendingCount;
  // None stands for a scan that cannot tell, which is different from false, nobody else holding
  // the device.
  std::optional<bool> holders = false;
  int scans = 0;
  // A negative value is handed back as it is, in the form of a negated errno.
  long nextWrite = 0;  // 0: accept the whole frame
  std::vector<size_t> writes;
  struct Format {
    int width, height, size;
  };
  std::optional<Format> format;
  std::vector<int> closed;

  std::vector<QString> devices() override {
    std::vector<QString> out;
    for (auto& [path, d] : devices_) out.push_back(path);
    return out;
  }
  // Skips the 10 characters of "/dev/video". Adding 100 makes the descriptor reversible, so
  // queryCaps and setFormat find the path again by subtracting it.
  int open(const QString& path) override { return path.mid(10).toInt() + 100; }  // "/dev/video7" → 107
  void close(int fd) override { closed.push_back(fd); }
  std::optional<Caps> queryCaps(int fd) override {
    const auto& d = devices_.at(QStringLiteral("/dev/video%1").arg(fd - 100));
    return Caps{d.driver, d.card};
  }
  bool setFormat(int fd, int w, int h, int size) override {
    if (!devices_.at(QStringLiteral("/dev/video%1").arg(fd - 100)).acceptsFormat) return false;
    format = Format{w, h, size};
    return true;
  }
  bool subscribeUsage(int) override { return usageEvents; }
  // A count is given out once and then gone, like an event taken from a queue; later calls report
  // nothing new.
  std::optional<int> usageCount(int) override { return std::exchange(pendingCount, std::nullopt); }
  long write(int, const uint8_t*, size_t size) override {
    writes.push_back(size);
    return nextWrite ? nextWrite : long(size);
  }
  std::optional<bool> otherHolders(const QString&) override {
    ++scans;
    return holders;
  }
};

struct OutputFixture {
  OutputFixture() {
    auto fake = std::make_unique<FakeIo>();
    // Taken before the move below. The output owns the fake from then on, so this pointer lives
    // only as long as the output.
    io = fake.get();
    // Each of the first two devices misses one condition: video0 has the right label but another
    // driver, video1 the right driver but another label. Only video2 has both.
    io->devices_[QStringLiteral("/dev/video0")] = {QStringLiteral("uvcvideo"), QStringLiteral("Pellavo")};
    io->devices_[QStringLiteral("/dev/video1")] = {QStringLiteral("v4l2 loopback"), QStringLiteral("OBS")};
    io->devices_[QStringLiteral("/dev/video2")] = {QStringLiteral("v4l2 loopback"), QStringLiteral("Pellavo")};
    output = std::make_unique<V4l2Output>(std::move(fake));
  }
  // Ticks at 30 a second for `seconds`; the number of pictures written.
  int run(double from, double seconds) {
    const size_t before = io->writes.size();
    // Adding a half rounds to the nearest tick, so a product that lands just under a whole number
    // does not lose one.
    for (int i = 0; i < int(seconds * 30 + 0.5); ++i) {
      // Computed from the index instead of summed up, so rounding errors do not gather over a long
      // run.
      const double now = from + i / 30.0;
      if (output->wants(now)) output->write({picture.data(), kStride}, now);
    }
    return int(io->writes.size() - before);
  }
  FakeIo* io = nullptr;
  std::unique_ptr<V4l2Output> output;
  std::vector<int> deltas;
  std::vector<uint8_t> picture = CameraCore::makePlaceholder();
};

}  // namespace

TEST(V4l2OutputTest, OpensOnlyTheLoopbackDeviceLabelledForUsAsYuv420) {
  OutputFixture f;
  ASSERT_TRUE(f.output->open([&](int d) { f.deltas.push_back(d); }));
  EXPECT_EQ(f.output->devicePath(), QStringLiteral("/dev/video2"));
  EXPECT_EQ(f.io->closed, (std::vector<int>{100, 101}));  // the real camera and the other loopback
  ASSERT_TRUE(f.io->format);
  EXPECT_EQ(f.io->format->width, 1920);
  EXPECT_EQ(f.io->format->height, 1080);
  // YUV 4:2:0 takes one and a half bytes a pixel: 1920 * 1080 * 3 / 2 = 3110400.
  EXPECT_EQ(f.io->format->size, 1920 * 1080 * 3 / 2);
  f.run(0, 0.1);
  ASSERT_FALSE(f.io->writes.empty());
  EXPECT_EQ(f.io->writes.front(), size_t(1920 * 1080 * 3 / 2));

  FakeIo* io = f.io;
  io->devices_.erase(QStringLiteral("/dev/video2"));
  EXPECT_FALSE(f.output->open([](int) {}));  // nothing of ours left
}

TEST(V4l2OutputTest, RefusedUsageEventFallsBackToTheProcScanAndItsRates) {
  OutputFixture f;
  ASSERT_TRUE(f.output->open([&](int d) { f.deltas.push_back(d); }));
  EXPECT_FALSE(f.output->usesUsageEvents());
  // Of 60 ticks only 4 lead to a write.
  EXPECT_EQ(f.run(0, 2.0), 4);  // nobody holds it: 2 a second
  EXPECT_EQ(f.io->scans, 4);    // scanned every 0.5 s, not every tick
  f.io->holders = true;
  // Two ticks short of the full 60 are allowed for.
  EXPECT_GE(f.run(2.0, 2.0), 58);  // watched: 30 a second
  // The callback hears changes of state, not scans: many scans that find a holder give a single 1.
  EXPECT_EQ(f.deltas, std::vector<int>{1});
  f.io->holders = std::nullopt;  // cannot tell: counts as watched
  f.run(4.0, 1.0);
  EXPECT_EQ(f.deltas, std::vector<int>{1});
  f.io->holders = false;
  f.run(5.0, 1.0);
  EXPECT_EQ(f.deltas, (std::vector<int>{1, -1}));
}

TEST(V4l2OutputTest, UsageEventsGiveTheWatchedState) {
  OutputFixture f;
  f.io->usageEvents = true;
  ASSERT_TRUE(f.output->open([&](int d) { f.deltas.push_back(d); }));
  EXPECT_TRUE(f.output->usesUsageEvents());
  // Two watchers still give a delta of 1, since the output reports watched or not watched rather
  // than the count.
  f.io->pendingCount = 2;
  f.run(0, 0.5);
  f.io->pendingCount = 0;
  f.run(0.5, 0.5);
  EXPECT_EQ(f.deltas, (std::vector<int>{1, -1}));
  EXPECT_EQ(f.io->scans, 0);
}

TEST(V4l2OutputTest, AFullDeviceDropsThePictureAndKeepsGoing) {
  OutputFixture f;
  ASSERT_TRUE(f.output->open([](int) {}));
  f.io->nextWrite = -EAGAIN;
  f.run(0, 1.0);
  // Nobody holds the device, so one second brings two attempts, and both are dropped.
  EXPECT_EQ(f.output->dropped(), 2);
  EXPECT_TRUE(f.output->isOpen());
  f.io->nextWrite = -ENODEV;  // the module went away
  f.run(1.0, 1.0);
  EXPECT_FALSE(f.output->isOpen());
}

TEST(V4l2OutputTest, ProcScanFindsOtherHoldersButNotItself) {
  QTemporaryDir proc;
  // The links imitate /proc/<pid>/fd/<n>. Their targets need not exist, because a symlink can be
  // made to a missing path.
  auto holder = [&](const QString& pid, const QString& fd, const QString& target) {
    QDir().mkpath(proc.path() + "/" + pid + "/fd");
    ASSERT_EQ(symlink(target.toUtf8().constData(), (proc.path() + "/" + pid + "/fd/" + fd).toUtf8().constData()), 0);
  };
  holder("10", "3", "/dev/video2");
  holder("11", "0", "/dev/null");
  holder("self", "4", "/dev/video2");  // not a process number
  // The last argument is the process to leave out, so process 10 is found when 11 asks.
  EXPECT_EQ(scanHolders(proc.path(), "/dev/video2", 11), std::optional<bool>(true));
  EXPECT_EQ(scanHolders(proc.path(), "/dev/video2", 10), std::optional<bool>(false));  // only we hold it
  EXPECT_EQ(scanHolders(proc.path(), "/dev/video20", 1), std::optional<bool>(false));
  // A folder that cannot be read gives none instead of false, which the output counts as watched.
  EXPECT_EQ(scanHolders(proc.path() + "/missing", "/dev/video2", 1), std::nullopt);
}

TEST(I420Test, Bt709VideoRangeLevels) {
  struct Case {
    uint8_t b, g, r;
    int y, u, v;
  };
  // Luma runs from 16 to 235 and chroma from 16 to 240 around 128. For pure red, y is 16 + 219 *
  // 0.2126, about 63, and v is 128 + 224 * 0.5 = 240.
  for (const Case& c : {Case{0, 0, 0, 16, 128, 128}, Case{255, 255, 255, 235, 128, 128}, Case{0, 0, 255, 63, 102, 240},
                        Case{255, 0, 0, 32, 240, 118}, Case{0, 255, 0, 172, 42, 26}}) {
    std::vector<uint8_t> bgra(4 * 4 * 2);
    for (int i = 0; i < 8; ++i) {
      bgra[i * 4] = c.b;
      bgra[i * 4 + 1] = c.g;
      bgra[i * 4 + 2] = c.r;
      bgra[i * 4 + 3] = 255;
    }
    std::vector<uint8_t> out;
    convertBgraToI420(bgra.data(), 16, 4, 2, out);
    // A 4 by 2 picture has 8 luma bytes, then 2 for u and 2 for v, one for each 2 by 2 block. So u
    // starts at 8 and v at 10.
    ASSERT_EQ(out.size(), 12u);
    EXPECT_NEAR(out[0], c.y, 1) << int(c.r) << ',' << int(c.g) << ',' << int(c.b);
    EXPECT_NEAR(out[8], c.u, 2);
    EXPECT_NEAR(out[10], c.v, 2);
  }
}
