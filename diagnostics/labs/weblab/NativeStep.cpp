/*
 * Times the process's own drawing of full frames, and plain copies of one. Both tests loop until
 * the asked time has passed on the media clock: do one frame's work, note how long it took, then
 * wait out the rest of a 33 ms period in waitForDeadline. When load is wanted, nativeTest also has
 * the processes sampled on another thread during the loop and collects that text afterwards with
 * awaitBeside.
 */
#include "diagnostics/labs/weblab/NativeStep.h"

#include "diagnostics/labs/weblab/ProcessLoad.h"
#include "diagnostics/labs/weblab/QuizReplay.h"
#include "platform/MediaClock.h"
#include "platform/picture/Picture.h"
#include "platform/picture/PictureRenderer.h"
#include "platform/picture/PixelBuffer.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace pellavo::WebLayerLab {

// The async policy is needed: deferred work would start only at get(), and the wait in awaitBeside
// would never see it ready. The returned future blocks in its destructor until the work is done,
// so dropping it early stalls the caller.
std::future<QString> startBeside(std::function<QString()> work) {
  return std::async(std::launch::async, std::move(work));
}

QString awaitBeside(std::future<QString>& result) {
  // Waiting on a future that was never started, or whose result was already taken, is undefined,
  // so it gives an empty text instead.
  if (!result.valid()) return {};
  while (result.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return result.get();
}

// Pending events are dispatched once even when the deadline has already passed, so slow frames do
// not starve them.
void waitForDeadline(double deadline) {
  std::mutex lock;
  std::condition_variable wake;
  MediaClock::Waiter waiter(lock, wake);
  // Events first, then the rest of the period asleep to the deadline.
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  // A condition variable can wake early, so the clock is read again after each wait.
  std::unique_lock guard(lock);
  while (MediaClock::timeline() < deadline) MediaClock::waitUntil(wake, guard, deadline);
}

namespace {

// The sleep after one frame's work: the rest of a 33 ms period in whole
// milliseconds, or 1 ms when that rest is below `least`.
double restAfter(double workMilliseconds, int least) {
  // 12.4 ms of work leaves int(20.6) = 20 ms, returned as 0.020 seconds. 40 ms of work gives -7,
  // which becomes the 1 ms pause.
  const int rest = int(33.0 - workMilliseconds);
  return (rest < least ? 1 : rest) / 1000.0;
}

}  // namespace

bool nativeTest(LabReport& report, bool withLoad, double seconds) {
  auto replay = quizReplay();
  if (!replay) {
    report.say(QStringLiteral("4. Yerel motor: yüklenemedi"));
    return false;
  }
  // One buffer serves all frames, so its allocation stays out of the timings.
  const PixelBufferRef buffer = PixelBuffer::make(1920, 1080, PixelFormat::bgra);
  if (!buffer) {
    report.say(QStringLiteral("4. Yerel motor: 1080p resim belleği ayrılamadı"));
    return false;
  }
  const PictureRenderer renderer(WorkingSpace::srgb);
  const Picture base = Picture::color(PictureColor{0, 0, 0, 0}).cropped(RectF(0, 0, 1920, 1080));
  std::future<QString> load;
  // The sampling sleeps between its two readings; on this thread it would halt the very drawing it
  // is meant to observe.
  if (withLoad) load = startBeside([] { return processLoad(); });
  std::vector<double> durations;
  int n = 0;
  const double start = MediaClock::timeline();
  while (MediaClock::timeline() - start < seconds) {
    ++n;
    // Replay time follows the frame count and not the clock, so a slow machine draws the same
    // moments, only later. Frame 30 is at 1 second, or at 5 with load.
    replay->advance(n / 30.0 + (withLoad ? 4.0 : 0.0), QSize(1920, 1080), std::nullopt);
    // The clock starts after the replay has advanced, so only compositing and rendering are
    // counted.
    const double t0 = MediaClock::timeline();
    // The quiz has no 3D layer; its 2D nodes are the whole picture.
    (void)renderer.render(replay->composite(base, false, 1920, 1080), *buffer);
    const double work = (MediaClock::timeline() - t0) * 1000;
    durations.push_back(work);
    waitForDeadline(MediaClock::timeline() + restAfter(work, 1));
  }
  // The sampling may outlast the loop; events keep flowing until its text is there.
  const QString loadText = withLoad ? awaitBeside(load) : QString();
  const double rate = seconds > 0 ? n / seconds : 0;
  report.say(format("4. Yerel motor (Bilgi Yarışması, 1080p): %.1f kare/sn, kare başı çizim ort. %.2f ms, orta %.2f ms, "
                    "%%95 %.2f ms",
                    rate, meanOf(durations), sortedAt(durations, 0.5), sortedAt(durations, 0.95)));
  if (withLoad) report.say(QStringLiteral("   ") + loadText);
  return true;
}

bool copyTest(double seconds) {
  constexpr size_t kBytes = 1920 * 1080 * 4;
  constexpr int kRow = 1920 * 4;
  std::vector<uint8_t> source(kBytes, 127);
  const PixelBufferRef buffer = PixelBuffer::make(1920, 1080, PixelFormat::bgra);
  if (!buffer) return false;
  std::vector<double> durations;
  int n = 0;
  const double start = MediaClock::timeline();
  while (MediaClock::timeline() - start < seconds) {
    ++n;
    const double t0 = MediaClock::timeline();
    // The modulo keeps the index inside the frame however long the test runs.
    source[size_t(n) % kBytes] = uint8_t(n & 0xFF);
    // One block copy fits only when the buffer's rows are exactly 7680 bytes apart. With padded
    // rows it would shift each row after the first, so those are copied one by one.
    if (buffer->bytesPerRow(0) == kRow) {
      std::memcpy(buffer->row(0), source.data(), kBytes);
    } else {
      for (int y = 0; y < 1080; ++y) std::memcpy(buffer->row(y), source.data() + size_t(y) * kRow, kRow);
    }
    const double work = (MediaClock::timeline() - t0) * 1000;
    durations.push_back(work);
    waitForDeadline(MediaClock::timeline() + restAfter(work, 2));
  }
  printOut(format("Kopya (1080p BGRA → IOSurface): %.1f kare/sn, kare başı ort. %.2f ms, orta %.2f ms",
                  seconds > 0 ? n / seconds : 0, meanOf(durations), sortedAt(durations, 0.5)));
  return true;
}

}  // namespace pellavo::WebLayerLab
