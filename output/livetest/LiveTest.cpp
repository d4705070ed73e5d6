/*
 * Carries out the basic and dynamic self-test runs and turns what happened into an exit status.
 * Both take the same path: make the destinations, start the encoder with publishers as its sinks,
 * start those publishers, feed generated pictures, wait, then wind down. The ending depends on its
 * order: status lines are ended before their publishers stop, so the planned stop does not count
 * against them, and the encoder's frame count is read before it is closed. A stop signal shortens
 * the waits, and the same ending still runs.
 */
#include "output/livetest/LiveTest.h"

#include "output/encoder/LiveEncoder.h"
#include "output/livetest/LiveTestArguments.h"
#include "output/livetest/LiveTestDestinations.h"
#include "output/livetest/SignalFeeder.h"
#include "output/livetest/TestSignal.h"
#include "output/recorder/LiveRecorder.h"
#include "output/rtmp/publisher/RTMPPublisher.h"
#include "output/settings/OutputSettings.h"
#include "platform/MediaClock.h"
#include "support/Localized.h"

#include <QFileInfo>
#include <QStringList>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <mutex>
#include <thread>
#include <tuple>

namespace pellavo {
namespace {

// Ends the recording and waits for the file to be complete (bounded).
bool finishRecording(LiveEncoder& encoder, const std::shared_ptr<LiveRecorder>& recorder, const LinePrinter& out) {
  // The encoder stops and gives up the recorder first, so that the finish request is the last
  // thing the recorder gets from this run.
  encoder.stop();
  encoder.setRecorder(nullptr, false);
  // The callback shares ownership of the promise: after a timeout this function has returned, and
  // a late status must still find somewhere to go.
  auto done = std::make_shared<std::promise<Result<void>>>();
  auto future = done->get_future();
  recorder->finish([done](const Result<void>& status) { done->set_value(status); });
  if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    out(localized("kayıt bitirilemedi: %@", recorder->path()));
    return false;
  }
  const Result<void> status = future.get();
  if (!status) {
    out(localized("kayıt başarısız: %@", status.failure().message));
    return false;
  }
  return true;
}

int runBasic(const LiveTestBasic& run, const LinePrinter& out, const Defaults& defaults) {
  // A recording never replaces a file; saying so before going live beats a
  // failed recording at the first frame.
  if (run.recording && (QFileInfo::exists(*run.recording) || QFileInfo(*run.recording).isSymLink())) {
    out(localized("kayıt dosyası zaten var; üzerine yazılmaz: %@", *run.recording));
    return 1;
  }
  auto encoder = LiveEncoder::create(run.plan);
  // The plan caps the destinations and the shorter list repeats its last item: with one server,
  // three keys and a two-entry plan, n is 2, and both destinations use server 0, with keys 0 and
  // 1. Both lists must be non-empty, or the index below would be -1; parseLiveTest refuses empty
  // ones.
  const int n = std::min<int>(static_cast<int>(run.plan.size()),
                              static_cast<int>(std::max(run.servers.size(), run.keys.size())));
  std::vector<Destination> destinations;
  for (int i = 0; i < n; ++i) {
    auto d = makeDestination(QStringLiteral("test%1").arg(i), QString::number(i),
                             run.servers[std::min<qsizetype>(i, run.servers.size() - 1)],
                             run.keys[std::min<qsizetype>(i, run.keys.size() - 1)], out, defaults);
    if (!d) {
      out(localized("adres geçersiz"));
      return 1;
    }
    destinations.push_back(std::move(*d));
  }
  // The outer index is the plan's: sinks[i] holds the one publisher that takes rendition i.
  std::vector<std::vector<LiveSinkPtr>> sinks;
  for (const Destination& d : destinations) sinks.push_back({d.publisher});
  std::shared_ptr<LiveRecorder> recorder;
  if (run.recording) recorder = std::make_shared<LiveRecorder>(*run.recording);
  if (!encoder->start(sinks, recorder)) {
    out(localized("kodlayıcı açılamadı"));
    return 1;
  }
  auto ticker = std::make_unique<StatusTicker>(destinations);
  for (size_t i = 0; i < destinations.size(); ++i) destinations[i].publisher->start(run.plan[i].videoKbps);

  TestPicture::Options picture{true, run.busy};
  std::vector<std::pair<int, int>> sizes;
  for (const LiveEncoderSettings& r : run.plan) sizes.emplace_back(r.width, r.height);
  std::tie(picture.width, picture.height) = TestPicture::drawnSize(sizes);
  const int fps = OutputRate::fps();
  // The frame count is rounded to the nearest: 2.5 s at 25 fps is 62.5 and gives 63.
  auto feeder = std::make_unique<SignalFeeder>(encoder, picture, 1.0 / fps, std::llround(run.seconds * fps));
  runFor(run.seconds, out);
  // Whether the time ran out or a signal came, the ending is the same. The standings freeze here,
  // while the publishers are still running.
  for (const Destination& d : destinations) d.status->end();
  ticker.reset();

  feeder->cancel();
  // The pictures still being encoded count with the rest.
  encoder->stop();
  out(localized("sunulan kare %lld", static_cast<long long>(feeder->offered())));
  for (size_t i = 0; i < destinations.size(); ++i) {
    const auto stats = destinations[i].publisher->stats();
    out(localized("çıkış %lld: %.0f kbps · atılan %lld", i, stats.kbps, stats.dropped));
  }
  out(renditionLine(*encoder));
  const int64_t encoded = encoder->encodedFrames();
  bool recordingFailed = false;
  if (recorder) recordingFailed = !finishRecording(*encoder, recorder, out);
  encoder->close();
  for (const Destination& d : destinations) d.publisher->stop();
  sleepSeconds(1.5);  // the publishers' last commands leave
  return outcome(destinations, encoded, recordingFailed, out);
}

int runDynamic(const LiveTestDynamic& run, const LinePrinter& out, const Defaults& defaults) {
  std::vector<Destination> destinations;
  const QString labels[] = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
  // Indexing three of each holds because parseLiveTest refuses any other count.
  for (int i = 0; i < 3; ++i) {
    auto d = makeDestination(labels[i], labels[i], run.servers[i], run.keys[i], out, defaults);
    if (!d) {
      out(localized("adres geçersiz"));
      return 1;
    }
    destinations.push_back(std::move(*d));
  }
  const int fps = OutputRate::fps();
  // A and C share one set of settings and B has another, so the run adds a sink both with settings
  // already in use and with new ones.
  const LiveEncoderSettings big{2560, 1440, fps, 12000, 160};
  const LiveEncoderSettings mid{1920, 1080, fps, 6000, 160};
  auto encoder = LiveEncoder::create({big});
  if (!encoder->start({{destinations[0].publisher}}, nullptr)) {
    out(localized("kodlayıcı açılamadı"));
    return 1;
  }
  auto ticker = std::make_unique<StatusTicker>(destinations);
  destinations[0].publisher->start(12000);
  auto feeder = std::make_unique<SignalFeeder>(encoder, TestPicture::Options{false, false}, 1.0 / 30);
  const double t0 = feeder->t0();
  auto report = [&](const QString& message) {
    out(localized("%.1f sn  %@  · kodlamalar: %@", MediaClock::now() - t0, message, sinkCountText(*encoder)));
  };
  report(localized("A başladı"));
  // A stop signal skips what is left of the timetable and goes to the ending.
  auto at = [&](double seconds) { return runFor(t0 + seconds - MediaClock::now(), out); };
  // Destinations still on the air at the end: started and not taken off.
  std::vector<bool> onAir = {true, false, false};
  // A destination taken off as planned counts by what it was when it left.
  auto remove = [&](size_t i) {
    // The standing is fixed before the stop can change it, and the encoder drops the sink before
    // its publisher stops. Clearing onAir keeps the ending from handling it twice.
    Destination& d = destinations[i];
    d.status->end();
    encoder->removeSink(d.publisher);
    d.publisher->stop();
    onAir[i] = false;
  };

  // Once a signal has come, this and the later conditions are false at once; a destination not yet
  // added is then never started, and onAir keeps it out of the ending.
  if (at(4)) {
    (void)encoder->addSink(mid, destinations[1].publisher);
    destinations[1].publisher->start(6000);
    onAir[1] = true;
    report(localized("B eklendi (1080p)"));
  }
  if (at(8)) {
    (void)encoder->addSink(big, destinations[2].publisher);
    destinations[2].publisher->start(12000);
    onAir[2] = true;
    report(localized("C eklendi (1440p)"));
  }
  if (at(12)) {
    remove(0);
    report(localized("A çıkarıldı"));
  }
  if (at(16)) {
    remove(2);
    report(localized("C çıkarıldı"));
  }
  at(20);
  for (size_t i = 0; i < destinations.size(); ++i)
    if (onAir[i]) destinations[i].status->end();
  ticker.reset();
  feeder->cancel();
  report(localized("bitti"));
  const auto stats = destinations[1].publisher->stats();
  out(localized("B: %.0f kbps · atılan %lld", stats.kbps, stats.dropped));
  const int64_t encoded = encoder->encodedFrames();
  encoder->close();
  for (size_t i = 0; i < destinations.size(); ++i)
    if (onAir[i]) destinations[i].publisher->stop();
  sleepSeconds(1.5);
  return outcome(destinations, encoded, false, out);
}

}  // namespace

std::optional<int> liveTestFlags(const CommandLine& line, const Defaults& defaults, const LinePrinter& out,
                                 const VerticalLiveTest& vertical) {
  const LiveTestRequest request = parseLiveTest(line.arguments(), OutputRate::fps());
  if (std::holds_alternative<std::monostate>(request)) return std::nullopt;
  if (const auto* usage = std::get_if<LiveTestUsage>(&request)) {
    out(usage->text);
    return usage->status;
  }
  // Made after the usage answers and alive until the run returns, so the handlers cover the run's
  // ending too.
  StopSignals stopSignals;
  if (const auto* basic = std::get_if<LiveTestBasic>(&request)) return runBasic(*basic, out, defaults);
  if (const auto* portrait = std::get_if<LiveTestVertical>(&request)) {
    // Calling an empty std::function would throw, so a run that was not handed in is answered
    // here.
    if (!vertical) {
      out(localized("dikey deneme bu yapıda yok"));
      return 1;
    }
    return vertical(*portrait, out, defaults);
  }
  // The other four alternatives have returned by now, so std::get cannot throw.
  return runDynamic(std::get<LiveTestDynamic>(request), out, defaults);
}

}  // namespace pellavo
