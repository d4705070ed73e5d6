// Prints: frame lines written per second by the hand-built writer and by the
// general encoder, the time the reader takes to open a one-hour log at 60
// frames per second (216,000 frame lines), and the processor time one
// recorded 1080p30 source costs (`--source <seconds>`, default 10).

#include "output/takes/Take.h"
#include "output/takes/TakeReader.h"
#include "output/takes/TakeSourceRecorder.h"
#include "platform/MediaClock.h"
#include "support/JsonFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <thread>

using namespace pellavo;
using Clock = std::chrono::steady_clock;

static TakeFormat::Line sampleFrame(int i) {
  TakeFormat::Line l;
  l.k = QStringLiteral("frame");
  l.t = 1000.0 + i / 60.0;
  l.s = i / 600;
  TakeFormat::Bands b;
  b.level = 0.25f + float(i % 7) / 100;
  for (size_t k = 0; k < b.spectrum.size(); ++k) b.spectrum[k] = float(k * i % 97) / 97.0f;
  l.a = TakeFormat::audioArray(b);
  l.src = std::map<QString, std::array<int64_t, 2>>{{QStringLiteral("cam-1"), {0, int64_t(i) * 1500}},
                                                    {QStringLiteral("screen:1"), {0, int64_t(i) * 1500}}};
  return l;
}

// User plus system time of the whole process, so work on the recorder's own threads counts as well
// as the caller's. Child processes are not in it. Only the difference between two calls means
// anything here.
static double processSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// One camera recorded apart at 1080p30 in real time: processor time of the
// whole process over wall time, the pictures coming from a small ready-made set.
static void recordSource(double seconds) {
  QTemporaryDir dir;
  std::vector<PixelBufferRef> pictures;
  // The pictures are drawn before the processor time is first read, so their cost stays out of the
  // figure. Eight different ones in rotation make each picture differ from the one before it.
  for (int i = 0; i < 8; ++i) {
    PixelBufferRef p = PixelBuffer::make(1920, 1080, PixelFormat::bgra);
    for (int y = 0; y < 1080; ++y) {
      uint8_t* row = p->row(y);
      for (int x = 0; x < 1920; ++x) {
        row[4 * x] = uint8_t((x + 16 * i) ^ y);
        row[4 * x + 1] = uint8_t(y + 8 * i);
        row[4 * x + 2] = uint8_t(x * y >> 8);
        row[4 * x + 3] = 255;
      }
    }
    pictures.push_back(p);
  }
  QDir().mkpath(dir.filePath(QStringLiteral("sources")));
  const double start = MediaClock::now();
  TakeSourceRecorder recorder(QStringLiteral("cam-1"), QStringLiteral("Kamera"), QStringLiteral("camera"), 1,
                              dir.filePath(QStringLiteral("sources")), start);
  const double cpu0 = processSeconds();
  const auto wall0 = Clock::now();
  // The fraction is cut off: 1.55 s gives 46 pictures.
  const int frames = int(seconds * 30);
  for (int n = 0; n < frames; ++n) {
    // Each wake-up is counted from `wall0`, not from the last picture, so a late one does not push
    // back the rest. Picture 45 is due 1.5 s in, and if that has passed the call returns at once.
    std::this_thread::sleep_until(wall0 + std::chrono::duration<double>(n / 30.0));  // the camera's own pace
    (void)recorder.append(pictures[size_t(n) % pictures.size()], start + n / 30.0);
  }
  // `finish` reports through its callback. Waiting here keeps `done` alive until then, puts the
  // closing work into both the wall and the processor time, and comes before the segments are
  // read.
  std::promise<void> done;
  recorder.finish([&done] { done.set_value(); });
  done.get_future().wait();
  const double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
  const double cpu = processSeconds() - cpu0;
  int64_t dropped = 0, written = 0;
  for (const auto& segment : recorder.segments()) {
    dropped += segment.dropped;
    written += segment.frames;
  }
  if (written == 0) std::printf("recorded source: nothing was written\n");
  // The share can pass 100 % when several threads work at once: 15 s of processor time over 10 s
  // of wall time prints 150 %.
  std::printf("recorded source (1920x1080 at 30/s, %.0f s): %.0f %% of one core, %lld of %d pictures dropped\n", seconds,
              100 * cpu / wall, static_cast<long long>(dropped), frames);
}

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "--source") == 0) {
    // Text that is not a number reads as 0 and is raised to 1 second, which also keeps the frame
    // count above zero.
    recordSource(argc >= 3 ? std::max(1.0, std::atof(argv[2])) : 10.0);
    return 0;
  }
  constexpr int kLines = 216000;
  std::vector<TakeFormat::Line> lines;
  lines.reserve(kLines);
  // All lines are made ahead of the clock, so the two rates below measure encoding and not the
  // building of samples.
  for (int i = 0; i < kLines; ++i) lines.push_back(sampleFrame(i));

  QByteArray log;
  auto t0 = Clock::now();
  for (const auto& l : lines) {
    // The time includes appending to `log`, since those bytes become the file the reader opens
    // further down.
    log += *Take::writeFrameLine(l);
    log += '\n';
  }
  const double hand = std::chrono::duration<double>(Clock::now() - t0).count();
  t0 = Clock::now();
  size_t generalBytes = 0;
  // The general encoder gets only the first 20,000 lines, and its rate is divided by that count.
  // Adding up the sizes uses each result without storing it.
  for (int i = 0; i < 20000; ++i) generalBytes += TakeFormat::encodeLine(lines[size_t(i)])->size();
  const double general = std::chrono::duration<double>(Clock::now() - t0).count();
  std::printf("frame lines written (hand-built): %.0f lines/s\n", kLines / hand);
  std::printf("frame lines written (general encoder): %.0f lines/s (%zu bytes)\n", 20000 / general, generalBytes);

  QTemporaryDir dir;
  TakeFormat::Manifest m;
  m.created = m.wallStart = QDateTime::currentDateTimeUtc();
  (void)writeJsonFile(dir.filePath("take.json"), m.toJson());
  QFile f(dir.filePath("log.jsonl"));
  if (!f.open(QIODevice::WriteOnly)) return 1;
  f.write(log);
  // Closing writes out what is still buffered, so the reader finds the whole log.
  f.close();
  std::printf("log: %d lines, %.1f MB, %d processors\n", kLines, log.size() / 1e6, TakeReader::availableProcessors());
  for (bool background : {false, true}) {
    t0 = Clock::now();
    auto reader = TakeReader::open(dir.path(), background);
    const double scanned = std::chrono::duration<double>(Clock::now() - t0).count();
    if (!reader) return 1;
    // Waits for the frame pass to end. `all` runs from the same `t0` as `scanned`, so the second
    // figure contains the first.
    const auto& frames = (*reader)->waitForFrames();
    const double all = std::chrono::duration<double>(Clock::now() - t0).count();
    std::printf("reader (%s frames): scan %.0f ms, with frame pass %.0f ms, %zu frames, %d parts\n",
                background ? "background" : "inline", scanned * 1000, all * 1000, frames.size(), (*reader)->parts());
  }
  recordSource(10);
  return 0;
}
