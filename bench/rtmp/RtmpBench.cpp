// RTMP figures on this machine, against a local nginx with the RTMP module
// and the ffmpeg tool:
//   publish: the live encoder at 12 Mbit/s (1080p30 of incompressible noise)
//            through a publisher, without a cap and with PELLAVO_RTMP_LIMIT_KBPS
//            at 8000, 3000 and 1000: achieved rate, dropped frames, time to the
//            first congestion signal and the encoder's bit-rate steps;
//   ingest:  ffmpeg pushing 20 Mbit/s into the ingest server: CPU per Mbit/s.
// Usage: rtmp_bench [seconds per publish phase, default 20]

#include "output/encoder/LiveEncoder.h"
#include "output/rtmp/ingest/RTMPServer.h"
#include "output/rtmp/publisher/RTMPPublisher.h"
#include "output/rtmp/testing/IngestServer.h"
#include "output/rtmp/testing/Peers.h"
#include "platform/MediaClock.h"
#include "platform/SerialQueue.h"
#include "platform/picture/PixelBuffer.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

using namespace pellavo;
using namespace pellavo::testing;

namespace {

// Passes everything to the publisher and notes when it first signals congestion.
class WatchedSink final : public LiveSink {
 public:
  // The publisher is shared with publishPhase, which starts and stops it and reads its statistics
  // directly.
  explicit WatchedSink(std::shared_ptr<RTMPPublisher> p) : publisher(std::move(p)) {}
  void setHeaders(std::optional<QByteArray> v, std::optional<QByteArray> a, std::optional<QByteArray> m) override {
    publisher->setHeaders(std::move(v), std::move(a), std::move(m));
  }
  void setFeedback(FeedbackHandler handler) override {
    // An empty handler is passed on as null; wrapped in the lambda below it would look set and
    // fail when called.
    if (!handler) return publisher->setFeedback(nullptr);
    // The lambda holds a bare this, so the sink must exist for as long as the publisher can send
    // feedback.
    publisher->setFeedback([this, handler](LiveFeedback f) {
      if (f == LiveFeedback::congested) {
        double expected = -1;
        // The exchange succeeds only while the value is still -1, so later signals raise the count
        // but leave the first time alone.
        firstCongested.compare_exchange_strong(expected, MediaClock::now());
        ++congestedCount;
      }
      handler(f);
    });
  }
  void sendVideo(bool key, uint32_t ts, QByteArray p) override { publisher->sendVideo(key, ts, std::move(p)); }
  void sendAudio(uint32_t ts, QByteArray p) override { publisher->sendAudio(ts, std::move(p)); }

  std::shared_ptr<RTMPPublisher> publisher;
  // A MediaClock time, or -1 while no congestion has been signalled.
  std::atomic<double> firstCongested{-1};
  std::atomic<int> congestedCount{0};
};

// User plus system time of all threads in this process. Child processes such as ffmpeg are not
// included, which ingestPhase relies on.
double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_utime.tv_usec * 1e-6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec * 1e-6;
}

// Each frame takes 1920 x 1080 x 4 bytes, about 8.3 MB, so the eight that main asks for hold about
// 66 MB.
std::vector<PixelBufferRef> noiseFrames(int count) {
  std::vector<PixelBufferRef> frames;
  auto* random = QRandomGenerator::global();
  for (int i = 0; i < count; ++i) {
    auto b = PixelBuffer::make(1920, 1080, PixelFormat::bgra);
    for (int y = 0; y < 1080; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(b->row(y));
      // Random colour bits with the top byte forced to 255, which is alpha in BGRA on a
      // little-endian machine.
      for (int x = 0; x < 1920; ++x) row[x] = random->generate() | 0xFF000000u;
    }
    frames.push_back(b);
  }
  return frames;
}

// Runs one encoder and publisher pair for the given time. Frames go from the timer through the
// encoder and the WatchedSink to the publisher, while this thread only samples statistics. A limit
// of 0 means no cap.
void publishPhase(const NginxRtmp& nginx, int limitKbps, double seconds, const std::vector<PixelBufferRef>& frames) {
  // The limit is in the environment only around create(), and the uncapped case also clears a
  // value inherited from the shell.
  if (limitKbps > 0) setenv("PELLAVO_RTMP_LIMIT_KBPS", QByteArray::number(limitKbps).constData(), 1);
  else unsetenv("PELLAVO_RTMP_LIMIT_KBPS");
  const QString key = QStringLiteral("bench%1").arg(limitKbps);
  // The state callback writes to this by reference, so it is declared before the publisher.
  std::atomic<bool> live{false};
  auto publisher = RTMPPublisher::create("bench", QStringLiteral("rtmp://127.0.0.1:%1/live").arg(nginx.rtmpPort), key,
                                         [&live](const RTMPPublisher::State& s) {
                                           if (std::holds_alternative<RTMPPublisher::Live>(s)) live = true;
                                         });
  unsetenv("PELLAVO_RTMP_LIMIT_KBPS");
  auto sink = std::make_shared<WatchedSink>(publisher);
  const LiveEncoderSettings settings{1920, 1080, 30, 12000, 160};
  auto encoder = LiveEncoder::create({settings});
  if (!encoder->start({{sink}}, nullptr)) {
    std::printf("encoder did not start\n");
    return;
  }
  publisher->start(settings.videoKbps);
  // Waits at most 500 x 10 ms = 5 s for the connection, then carries on even if it is not live.
  for (int i = 0; i < 500 && !live; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));

  SerialQueue feeder("bench-video");
  std::atomic<size_t> next{0};
  const double t0 = MediaClock::now();
  // Runs on the feeder queue and refers to locals of this function, so the timer has to be
  // finished before they go away. The ninth push starts again at frame 0.
  auto tick = [&] { encoder->pushVideo(frames[next++ % frames.size()], MediaClock::now()); };
  const auto timer = feeder.every(1.0 / 30, tick);

  std::vector<std::pair<double, int>> steps;
  double rateSum = 0;
  int rateSamples = 0;
  while (MediaClock::now() - t0 < seconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double t = MediaClock::now() - t0;
    const auto r = encoder->renditionStats();
    // Adds an entry only when the rate differs from the last one: samples of 12000, 12000, 9000
    // give two steps. A change undone between two polls is not seen.
    if (!r.empty() && (steps.empty() || steps.back().second != r[0].kbps)) steps.emplace_back(t, r[0].kbps);
    // The first two seconds are left out of the mean, so start-up does not distort it.
    if (t >= 2.0) {
      rateSum += publisher->stats().kbps;
      ++rateSamples;
    }
  }
  feeder.cancel(timer);
  // cancel stops further ticks, and the empty sync waits for one already running on the serial
  // queue. After it nothing pushes into the encoder, which can then be closed.
  feeder.sync([] {});
  const auto stats = publisher->stats();
  const int64_t encoded = encoder->encodedFrames();
  // The encoder closes first so that it no longer feeds the publisher when that stops.
  encoder->close();
  publisher->stop();

  std::printf("publish %s: achieved %.0f kbps (mean after 2 s), dropped %lld of %lld frames, ",
              limitKbps > 0 ? qPrintable(QStringLiteral("cap %1 kbps").arg(limitKbps)) : "no cap",
              rateSamples ? rateSum / rateSamples : 0.0, static_cast<long long>(stats.dropped),
              static_cast<long long>(encoded));
  const double first = sink->firstCongested.load();
  // Signal times are absolute, so t0 is subtracted: a signal at 53.25 with feeding begun at 50
  // prints 3.25 s.
  if (first < 0) std::printf("no congestion signal");
  else std::printf("first congestion signal after %.2f s (%d signals)", first - t0, sink->congestedCount.load());
  std::printf("\n  encoder bit-rate steps:");
  for (const auto& [t, kbps] : steps) std::printf(" %.1fs→%d", t, kbps);
  std::printf("\n");
  std::fflush(stdout);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
}

// Encodes the clip to a file first, so that the measured push only copies it.
void ingestPhase(double seconds) {
  QTemporaryDir dir;
  const QString flv = dir.path() + "/push.flv";
  // Equal minimum, maximum and target rates with nal-hrd=cbr make x264 pad the stream to a
  // constant 20 Mbit/s, however well the picture compresses.
  const auto made = runTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                       "testsrc2=size=1920x1080:rate=30,noise=alls=40:allf=t",
                                       "-t", QString::number(seconds), "-c:v", "libx264", "-preset", "ultrafast",
                                       "-b:v", "20M", "-minrate", "20M", "-maxrate", "20M", "-bufsize", "20M",
                                       "-x264-params", "nal-hrd=cbr", "-bf", "2", "-g", "60", "-f", "flv", flv},
                            300);
  if (made.exitCode != 0) {
    std::printf("ingest: could not make the input: %s\n", made.err.constData());
    return;
  }
  auto started = startIngestServer();
  if (!started) {
    std::printf("ingest: the server did not listen\n");
    return;
  }
  RTMPServer& server = *started;
  // The same key registers the sink and ends the push address; if they differed, the counters
  // would miss the stream.
  const QString key = RTMPServer::streamKey("bench");
  std::atomic<int64_t> bytes{0}, frames{0};
  // Every payload adds to the bytes, but only one with a timestamp counts as a frame.
  server.registerSink(key, [&](const QByteArray& b, std::optional<int64_t> pts, RTMPServer::Codec) {
    bytes += b.size();
    if (pts) ++frames;
  });
  const double cpu0 = cpuSeconds();
  const double t0 = MediaClock::now();
  // -re reads the file at its natural speed, so the push lasts about as long as the clip. The call
  // blocks until ffmpeg exits, while the server works on other threads.
  const auto pushed = runTool("ffmpeg", {"-v", "error", "-re", "-i", flv, "-c", "copy", "-f", "flv",
                                         QStringLiteral("rtmp://127.0.0.1:%1/live/%2").arg(server.port()).arg(key)},
                              seconds + 60);
  const double wall = MediaClock::now() - t0;
  const double cpu = cpuSeconds() - cpu0;
  // For example, 25,000,000 bytes in 10 s are 20 Mbit/s. With 0.2 s of CPU time that is 2% of a
  // core, or 0.1% per Mbit/s.
  const double mbps = bytes.load() * 8.0 / wall / 1e6;
  std::printf("ingest: ffmpeg exit %d, %lld frames, %.1f Mbit/s of video over %.1f s; CPU %.2f%% of one core, %.3f%% per Mbit/s\n",
              pushed.exitCode, static_cast<long long>(frames.load()), mbps, wall, 100 * cpu / wall,
              mbps > 0 ? 100 * cpu / wall / mbps : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Applies to the publish phases only; the ingest phase has a fixed length of 10 s.
  const double seconds = argc > 1 ? std::atof(argv[1]) : 20;
  QString why;
  auto nginx = NginxRtmp::start({}, &why);
  if (!nginx) {
    std::printf("nginx: %s\n", qPrintable(why));
    return 1;
  }
  std::printf("making noise frames…\n");
  // Made once and reused by all phases, because filling whole frames with random pixels inside the
  // 30 Hz timer would disturb the measurement.
  const auto frames = noiseFrames(8);
  for (int limit : {0, 8000, 3000, 1000}) publishPhase(*nginx, limit, seconds, frames);
  // nginx is needed only for publishing and is released before the ingest server starts.
  nginx.reset();
  ingestPhase(10);
  return 0;
}
