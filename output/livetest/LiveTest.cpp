#include "output/livetest/LiveTest.h"

#include "output/encoder/LiveEncoder.h"
#include "output/livetest/LiveTestArguments.h"
#include "output/livetest/TestSignal.h"
#include "output/recorder/LiveRecorder.h"
#include "output/rtmp/publisher/RTMPPublisher.h"
#include "output/settings/OutputSettings.h"
#include "audio/tap/LiveAudioTap.h"
#include "platform/MediaClock.h"
#include "platform/SerialQueue.h"
#include "platform/picture/PictureRenderer.h"

#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <mutex>
#include <thread>

namespace pellavo {
namespace {

// Every line of this mode goes to standard output as a plain line.
void print(const QString& line) {
  static std::mutex lock;
  const QByteArray bytes = line.toUtf8() + '\n';
  std::lock_guard guard(lock);
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
  std::fflush(stdout);
}

// A destination of the run: its publisher and whether it ever went live.
struct Destination {
  QString label;
  std::shared_ptr<RTMPPublisher> publisher;
  std::shared_ptr<std::atomic<bool>> wentLive = std::make_shared<std::atomic<bool>>(false);
};

std::optional<Destination> makeDestination(const QString& label, const QString& stateName, const QString& server,
                                           const QString& key) {
  Destination d;
  d.label = label;
  auto wentLive = d.wentLive;
  d.publisher = RTMPPublisher::create(label, server, key, [stateName, wentLive](const RTMPPublisher::State& s) {
    if (std::holds_alternative<RTMPPublisher::Live>(s)) *wentLive = true;
    print(QStringLiteral("durum %1: %2").arg(stateName, RTMPPublisher::describe(s)));
  });
  if (!d.publisher) return std::nullopt;
  return d;
}

// The picture and tone timers of a run, on their own queues.
class Feeder {
 public:
  Feeder(std::shared_ptr<LiveEncoder> encoder, TestPicture::Options options, double interval)
      : encoder_(std::move(encoder)),
        picture_(options),
        pool_(PixelBufferPool::create(TestPicture::kWidth, TestPicture::kHeight, PixelFormat::bgra)),
        t0_(MediaClock::now()) {
    auto tick = [this] { videoTick(); };
    video_.async(tick);
    videoTimer_ = video_.every(interval, tick);
    auto tone = [this] { LiveAudioTap::shared().write(tone_.next(), TestTone::kFrames); };
    audio_.async(tone);
    audioTimer_ = audio_.every(0.01, tone);
  }

  // Stops both timers; no tick runs after this returns.
  void cancel() {
    video_.cancel(videoTimer_);
    audio_.cancel(audioTimer_);
    video_.sync([] {});
    audio_.sync([] {});
  }

  double t0() const { return t0_; }

 private:
  void videoTick() {
    if (!pool_) return;
    PixelBufferRef buffer = pool_->make();
    if (!buffer) return;  // every buffer is still with the encoder: skip this tick
    const double now = MediaClock::now();
    if (!renderer_.render(picture_.at(now - t0_), *buffer)) return;
    encoder_->pushVideo(buffer, now);
  }

  std::shared_ptr<LiveEncoder> encoder_;
  TestPicture picture_;
  TestTone tone_;
  std::shared_ptr<PixelBufferPool> pool_;
  PictureRenderer renderer_;
  const double t0_;
  SerialQueue video_{"test-video"};
  SerialQueue audio_{"test-audio"};
  SerialQueue::TimerId videoTimer_ = 0;
  SerialQueue::TimerId audioTimer_ = 0;
};

void sleepSeconds(double s) {
  if (s > 0) std::this_thread::sleep_for(std::chrono::duration<double>(s));
}

// Non-zero when the run did not do what it is there to show.
int outcome(const std::vector<Destination>& destinations, int64_t encoded, bool recordingFailed) {
  int status = 0;
  for (const Destination& d : destinations) {
    if (!d.wentLive->load()) {
      print(QStringLiteral("yayına geçmedi: ") + d.label);
      status = 1;
    }
  }
  if (encoded <= 0) {
    print(QStringLiteral("hiç kare kodlanmadı"));
    status = 1;
  }
  if (recordingFailed) status = 1;
  return status;
}

QString renditionLine(LiveEncoder& encoder) {
  QStringList parts;
  for (const auto& r : encoder.renditionStats())
    parts << QStringLiteral("%1 %2/%3 kbps").arg(r.label).arg(r.kbps).arg(r.videoKbps);
  return QStringLiteral("kodlanan kare %1 · atlanan %2 · %3")
      .arg(encoder.encodedFrames())
      .arg(encoder.maxSkipped().value_or(0))
      .arg(parts.join(QStringLiteral(", ")));
}

QString sinkCountText(LiveEncoder& encoder) {
  QStringList parts;
  for (const auto& s : encoder.sinkCounts()) parts << QStringLiteral("%1→%2").arg(s.label).arg(s.sinks);
  return parts.join(QStringLiteral(", "));
}

// Ends the recording and waits for the file to be complete (bounded).
bool finishRecording(LiveEncoder& encoder, const std::shared_ptr<LiveRecorder>& recorder) {
  encoder.stop();
  encoder.setRecorder(nullptr, false);
  auto done = std::make_shared<std::promise<Result<void>>>();
  auto future = done->get_future();
  recorder->finish([done](const Result<void>& status) { done->set_value(status); });
  if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    print(QStringLiteral("kayıt bitirilemedi: ") + recorder->path());
    return false;
  }
  const Result<void> status = future.get();
  if (!status) {
    print(QStringLiteral("kayıt başarısız: ") + status.failure().message);
    return false;
  }
  return true;
}

int runBasic(const LiveTestBasic& run) {
  auto encoder = LiveEncoder::create(run.plan);
  const int n = std::min<int>(static_cast<int>(run.plan.size()),
                              static_cast<int>(std::max(run.servers.size(), run.keys.size())));
  std::vector<Destination> destinations;
  for (int i = 0; i < n; ++i) {
    auto d = makeDestination(QStringLiteral("test%1").arg(i), QString::number(i),
                             run.servers[std::min<qsizetype>(i, run.servers.size() - 1)],
                             run.keys[std::min<qsizetype>(i, run.keys.size() - 1)]);
    if (!d) {
      print(QStringLiteral("adres geçersiz"));
      return 1;
    }
    destinations.push_back(std::move(*d));
  }
  std::vector<std::vector<LiveSinkPtr>> sinks;
  for (const Destination& d : destinations) sinks.push_back({d.publisher});
  std::shared_ptr<LiveRecorder> recorder;
  if (run.recording) recorder = std::make_shared<LiveRecorder>(*run.recording);
  if (!encoder->start(sinks, recorder)) {
    print(QStringLiteral("kodlayıcı açılamadı"));
    return 1;
  }
  for (size_t i = 0; i < destinations.size(); ++i) destinations[i].publisher->start(run.plan[i].videoKbps);

  auto feeder = std::make_unique<Feeder>(encoder, TestPicture::Options{true, run.busy}, 1.0 / OutputRate::fps());
  sleepSeconds(run.seconds);

  feeder->cancel();
  for (size_t i = 0; i < destinations.size(); ++i) {
    const auto stats = destinations[i].publisher->stats();
    print(QString::asprintf("çıkış %d: %.0f kbps · atılan %lld", int(i), stats.kbps, static_cast<long long>(stats.dropped)));
  }
  print(renditionLine(*encoder));
  const int64_t encoded = encoder->encodedFrames();
  bool recordingFailed = false;
  if (recorder) recordingFailed = !finishRecording(*encoder, recorder);
  encoder->close();
  for (const Destination& d : destinations) d.publisher->stop();
  sleepSeconds(1.5);  // the publishers' last commands leave
  return outcome(destinations, encoded, recordingFailed);
}

int runDynamic(const LiveTestDynamic& run) {
  if (run.servers.size() != 3 || run.keys.size() != 3) {
    print(QStringLiteral("üç sunucu ve üç anahtar gerekli"));
    return 1;
  }
  std::vector<Destination> destinations;
  const QString labels[] = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
  for (int i = 0; i < 3; ++i) {
    auto d = makeDestination(labels[i], labels[i], run.servers[i], run.keys[i]);
    if (!d) {
      print(QStringLiteral("adres geçersiz"));
      return 1;
    }
    destinations.push_back(std::move(*d));
  }
  const int fps = OutputRate::fps();
  const LiveEncoderSettings big{2560, 1440, fps, 12000, 160};
  const LiveEncoderSettings mid{1920, 1080, fps, 6000, 160};
  auto encoder = LiveEncoder::create({big});
  if (!encoder->start({{destinations[0].publisher}}, nullptr)) {
    print(QStringLiteral("kodlayıcı açılamadı"));
    return 1;
  }
  destinations[0].publisher->start(12000);
  auto feeder = std::make_unique<Feeder>(encoder, TestPicture::Options{false, false}, 1.0 / 30);
  const double t0 = feeder->t0();
  auto report = [&](const QString& message) {
    print(QString::asprintf("%5.1f sn  ", MediaClock::now() - t0) + message + QStringLiteral("  · kodlamalar: ") +
          sinkCountText(*encoder));
  };
  report(QStringLiteral("A başladı"));
  auto at = [&](double seconds) { sleepSeconds(t0 + seconds - MediaClock::now()); };

  at(4);
  (void)encoder->addSink(mid, destinations[1].publisher);
  destinations[1].publisher->start(6000);
  report(QStringLiteral("B eklendi (1080p)"));
  at(8);
  (void)encoder->addSink(big, destinations[2].publisher);
  destinations[2].publisher->start(12000);
  report(QStringLiteral("C eklendi (1440p)"));
  at(12);
  encoder->removeSink(destinations[0].publisher);
  destinations[0].publisher->stop();
  report(QStringLiteral("A çıkarıldı"));
  at(16);
  encoder->removeSink(destinations[2].publisher);
  destinations[2].publisher->stop();
  report(QStringLiteral("C çıkarıldı"));
  at(20);
  feeder->cancel();
  report(QStringLiteral("bitti"));
  const auto stats = destinations[1].publisher->stats();
  print(QString::asprintf("B: %.0f kbps · atılan %lld", stats.kbps, static_cast<long long>(stats.dropped)));
  const int64_t encoded = encoder->encodedFrames();
  encoder->close();
  destinations[1].publisher->stop();
  sleepSeconds(1.5);
  return outcome(destinations, encoded, false);
}

}  // namespace

std::optional<int> liveTestFlags(const CommandLine& line) {
  const LiveTestRequest request = parseLiveTest(line.arguments(), OutputRate::fps());
  if (std::holds_alternative<std::monostate>(request)) return std::nullopt;
  if (const auto* usage = std::get_if<LiveTestUsage>(&request)) {
    print(usage->text);
    return 1;
  }
  if (const auto* basic = std::get_if<LiveTestBasic>(&request)) return runBasic(*basic);
  return runDynamic(std::get<LiveTestDynamic>(request));
}

}  // namespace pellavo
