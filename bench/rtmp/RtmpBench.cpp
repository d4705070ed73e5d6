// RTMP figures on this machine, against a local nginx with the RTMP module
// and the ffmpeg tool:
//   publish: the live encoder at 12 Mbit/s (1080p30 of incompressible noise)
//            through a publisher, without a cap and with PELLAVO_RTMP_LIMIT_KBPS
//            at 8000, 3000 and 1000: achieved rate, dropped frames, time to the
//            first congestion signal and the encoder's bit-rate steps;
//   capped link: 720p30 noise at a 12 Mbit/s target through a proxy whose
//            upload is capped at 8000 kbit/s: dropped frames (target: at most 10 in 20 s)
//            and the rate the link carried after the first 5 s (target: within
//            15 % of the cap);
//   ingest:  ffmpeg pushing 20 Mbit/s into the ingest server: CPU per Mbit/s.
// Usage: rtmp_bench [seconds per publish phase, default 20] [capped]
//   ("capped" runs only the capped-link case)

#include "output/encoder/LiveEncoder.h"
#include "output/rtmp/ingest/RTMPServer.h"
#include "output/rtmp/publisher/RTMPPublisher.h"
#include "output/rtmp/testing/IngestServer.h"
#include "output/rtmp/testing/Peers.h"
#include "ThrottleProxy.h"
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
#include <optional>
#include <thread>

using namespace pellavo;
using namespace pellavo::testing;

namespace {

// Passes everything to the publisher and notes when it first signals congestion.
class WatchedSink final : public LiveSink {
 public:
  explicit WatchedSink(std::shared_ptr<RTMPPublisher> p) : publisher(std::move(p)) {}
  void setHeaders(std::optional<QByteArray> v, std::optional<QByteArray> a, std::optional<QByteArray> m) override {
    publisher->setHeaders(std::move(v), std::move(a), std::move(m));
  }
  void setFeedback(FeedbackHandler handler) override {
    if (!handler) return publisher->setFeedback(nullptr);
    publisher->setFeedback([this, handler](LiveFeedback f) {
      if (f == LiveFeedback::congested) {
        double expected = -1;
        firstCongested.compare_exchange_strong(expected, MediaClock::now());
        ++congestedCount;
      }
      handler(f);
    });
  }
  void sendVideo(bool key, uint32_t ts, QByteArray p) override { publisher->sendVideo(key, ts, std::move(p)); }
  void sendAudio(uint32_t ts, QByteArray p) override { publisher->sendAudio(ts, std::move(p)); }

  std::shared_ptr<RTMPPublisher> publisher;
  std::atomic<double> firstCongested{-1};
  std::atomic<int> congestedCount{0};
};

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_utime.tv_usec * 1e-6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec * 1e-6;
}

std::vector<PixelBufferRef> noiseFrames(int count, int w, int h) {
  std::vector<PixelBufferRef> frames;
  auto* random = QRandomGenerator::global();
  for (int i = 0; i < count; ++i) {
    auto b = PixelBuffer::make(w, h, PixelFormat::bgra);
    for (int y = 0; y < h; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(b->row(y));
      for (int x = 0; x < w; ++x) row[x] = random->generate() | 0xFF000000u;
    }
    frames.push_back(b);
  }
  return frames;
}

// `limitKbps`: the publisher's own pacing; `linkKbps`: a capped link in between.
void publishPhase(const NginxRtmp& nginx, int limitKbps, int linkKbps, double seconds,
                  const std::vector<PixelBufferRef>& frames) {
  std::unique_ptr<pellavo::bench::ThrottleProxy> link;
  if (linkKbps > 0) {
    link = std::make_unique<pellavo::bench::ThrottleProxy>(nginx.rtmpPort, linkKbps);
    if (link->port() == 0) {
      std::printf("capped link: the proxy could not listen\n");
      return;
    }
  }
  const uint16_t port = link ? link->port() : nginx.rtmpPort;
  if (limitKbps > 0) setenv("PELLAVO_RTMP_LIMIT_KBPS", QByteArray::number(limitKbps).constData(), 1);
  else unsetenv("PELLAVO_RTMP_LIMIT_KBPS");
  const QString key = QStringLiteral("bench%1-%2").arg(limitKbps).arg(linkKbps);
  std::atomic<bool> live{false};
  auto publisher = RTMPPublisher::create("bench", QStringLiteral("rtmp://127.0.0.1:%1/live").arg(port), key,
                                         [&live](const RTMPPublisher::State& s) {
                                           if (std::holds_alternative<RTMPPublisher::Live>(s)) live = true;
                                         });
  unsetenv("PELLAVO_RTMP_LIMIT_KBPS");
  auto sink = std::make_shared<WatchedSink>(publisher);
  const LiveEncoderSettings settings{frames.front()->width(), frames.front()->height(), 30, 12000, 160};
  auto encoder = LiveEncoder::create({settings});
  if (!encoder->start({{sink}}, nullptr)) {
    std::printf("encoder did not start\n");
    return;
  }
  publisher->start(settings.videoKbps);
  for (int i = 0; i < 500 && !live; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));

  SerialQueue feeder("bench-video");
  std::atomic<size_t> next{0};
  const double t0 = MediaClock::now();
  auto tick = [&] { encoder->pushVideo(frames[next++ % frames.size()], MediaClock::now()); };
  const auto timer = feeder.every(1.0 / 30, tick);

  std::vector<std::pair<double, int>> steps;
  double rateSum = 0;
  int rateSamples = 0;
  std::optional<std::pair<double, int64_t>> linkAt5;
  while (MediaClock::now() - t0 < seconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double t = MediaClock::now() - t0;
    if (link && !linkAt5 && t >= 5.0) linkAt5 = std::make_pair(t, link->forwarded());
    const auto r = encoder->renditionStats();
    if (!r.empty() && (steps.empty() || steps.back().second != r[0].kbps)) steps.emplace_back(t, r[0].kbps);
    if (t >= 2.0) {
      rateSum += publisher->stats().kbps;
      ++rateSamples;
    }
  }
  feeder.cancel(timer);
  feeder.sync([] {});
  const double tEnd = MediaClock::now() - t0;
  const int64_t linkEnd = link ? link->forwarded() : 0;
  const auto stats = publisher->stats();
  const int64_t encoded = encoder->encodedFrames();
  encoder->close();
  publisher->stop();

  const QString name = linkKbps > 0    ? QStringLiteral("capped link %1 kbps").arg(linkKbps)
                       : limitKbps > 0 ? QStringLiteral("cap %1 kbps").arg(limitKbps)
                                       : QStringLiteral("no cap");
  std::printf("publish %s: achieved %.0f kbps (mean after 2 s), dropped %lld of %lld frames, ", qPrintable(name),
              rateSamples ? rateSum / rateSamples : 0.0, static_cast<long long>(stats.dropped),
              static_cast<long long>(encoded));
  const double first = sink->firstCongested.load();
  if (first < 0) std::printf("no congestion signal");
  else std::printf("first congestion signal after %.2f s (%d signals)", first - t0, sink->congestedCount.load());
  std::printf("\n  encoder bit-rate steps:");
  for (const auto& [t, kbps] : steps) std::printf(" %.1fs→%d", t, kbps);
  std::printf("\n");
  if (link && linkAt5) {
    const double carried = (linkEnd - linkAt5->second) * 8.0 / 1000.0 / (tEnd - linkAt5->first);
    std::printf("  capped link: target %d kbps, cap %d kbps; dropped %lld frames in %.0f s (target ≤ 10); "
                "carried %.0f kbps from 5 s on = %.0f %% of the cap (target ≥ 85 %%)\n",
                settings.videoKbps, linkKbps, static_cast<long long>(stats.dropped), seconds, carried,
                100 * carried / linkKbps);
  }
  std::fflush(stdout);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
}

void ingestPhase(double seconds) {
  QTemporaryDir dir;
  const QString flv = dir.path() + "/push.flv";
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
  const QString key = RTMPServer::streamKey("bench");
  std::atomic<int64_t> bytes{0}, frames{0};
  server.registerSink(key, [&](const QByteArray& b, std::optional<int64_t> pts, RTMPServer::Codec) {
    bytes += b.size();
    if (pts) ++frames;
  });
  const double cpu0 = cpuSeconds();
  const double t0 = MediaClock::now();
  const auto pushed = runTool("ffmpeg", {"-v", "error", "-re", "-i", flv, "-c", "copy", "-f", "flv",
                                         QStringLiteral("rtmp://127.0.0.1:%1/live/%2").arg(server.port()).arg(key)},
                              seconds + 60);
  const double wall = MediaClock::now() - t0;
  const double cpu = cpuSeconds() - cpu0;
  const double mbps = bytes.load() * 8.0 / wall / 1e6;
  std::printf("ingest: ffmpeg exit %d, %lld frames, %.1f Mbit/s of video over %.1f s; CPU %.2f%% of one core, %.3f%% per Mbit/s\n",
              pushed.exitCode, static_cast<long long>(frames.load()), mbps, wall, 100 * cpu / wall,
              mbps > 0 ? 100 * cpu / wall / mbps : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const double seconds = argc > 1 ? std::atof(argv[1]) : 20;
  QString why;
  auto nginx = NginxRtmp::start({}, &why);
  if (!nginx) {
    std::printf("nginx: %s\n", qPrintable(why));
    return 1;
  }
  const bool cappedOnly = argc > 2 && QByteArray(argv[2]) == "capped";
  std::printf("making noise frames…\n");
  if (!cappedOnly) {
    const auto frames = noiseFrames(8, 1920, 1080);
    for (int limit : {0, 8000, 3000, 1000}) publishPhase(*nginx, limit, 0, seconds, frames);
  }
  // 720p, so that the encoder keeps 30 frames a second on a busy machine and
  // the rate it offers is really the target's.
  publishPhase(*nginx, 0, 8000, seconds, noiseFrames(8, 1280, 720));
  nginx.reset();
  if (cappedOnly) return 0;
  ingestPhase(10);
  return 0;
}
