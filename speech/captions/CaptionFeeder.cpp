/*
 * Runs recognition on one thread that the constructor starts and the destructor joins. Each round
 * of run() reads the ring, pads, resamples, shows the sound to `heard_`, feeds the session and
 * hands over the delivery, then sleeps to a deadline that moves on by kPeriod. The atomics are
 * what other threads see of this: stop_ ends the loop between rounds, and reads_ and heardThrough_
 * tell how far the results have come.
 */
#include "speech/captions/CaptionFeeder.h"

#include "speech/captions/CaptionRing.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <time.h>

#include <algorithm>
#include <cmath>
#include <ctime>

namespace pellavo {

namespace {

double monotonicNow() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The deadline is absolute, so a sleep broken by a signal is simply resumed without growing
// longer.
void sleepUntil(double deadline) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(std::floor(deadline));
  ts.tv_nsec = static_cast<long>((deadline - std::floor(deadline)) * 1e9);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

}  // namespace

CaptionResampler::CaptionResampler() {
  AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
  if (swr_alloc_set_opts2(&swr_, &mono, AV_SAMPLE_FMT_FLT, 16000, &mono, AV_SAMPLE_FMT_FLT, 48000, 0, nullptr) < 0 ||
      swr_init(swr_) < 0)
    swr_free(&swr_);
}

CaptionResampler::~CaptionResampler() { swr_free(&swr_); }

void CaptionResampler::convert(const float* in, int count, std::vector<float>& out) {
  if (!swr_) return;
  // The vector is grown to an upper bound, then cut to what was really written; a negative error
  // code leaves it at its old length.
  const int room = swr_get_out_samples(swr_, count) + 64;
  const size_t at = out.size();
  out.resize(at + static_cast<size_t>(room));
  auto* dst = reinterpret_cast<uint8_t*>(out.data() + at);
  const auto* src = reinterpret_cast<const uint8_t*>(in);
  const int n = swr_convert(swr_, &dst, room, &src, count);
  out.resize(at + static_cast<size_t>(std::max(0, n)));
}

// With a deadline of 10.0, waking at 10.6 keeps 10.0, so the next rounds run without sleep until
// they catch up; waking at 11.5 restarts from 11.5.
double CaptionFeeder::nextDeadline(double previous, double now) { return previous < now - 1.0 ? now : previous; }

CaptionFeeder::CaptionFeeder(CaptionRing& ring, std::unique_ptr<SpeechRecognizer::Session> session, Deliver deliver,
                             Heard heard)
    : ring_(ring), session_(std::move(session)), deliver_(std::move(deliver)), heard_(std::move(heard)) {
  thread_ = std::thread([this] { run(); });
}

CaptionFeeder::~CaptionFeeder() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

void CaptionFeeder::run() {
  CaptionResampler resampler;
  if (!resampler.ok()) return;  // ends quietly; the pass waits until it is stopped
  std::vector<float> chunk(kChunk);
  std::vector<float> converted;
  double fed = 0;
  double heard = 0;  // the sound fed before the last feed the session had caught up at
  double deadline = monotonicNow();
  while (!stop_) {
    deadline += kPeriod;
    const int64_t got = ring_.read(chunk.data(), kChunk);
    const int64_t read = ++reads_;
    // The session gets a full 100 ms each round even from an empty ring, so its clock keeps step
    // with time.
    std::fill(chunk.begin() + got, chunk.end(), 0.0f);
    converted.clear();
    resampler.convert(chunk.data(), kChunk, converted);
    if (!converted.empty()) {
      if (heard_) heard_(converted.data(), converted.size(), heard);
      const double before = fed;
      Delivery d;
      if (auto r = session_->feed(converted.data(), converted.size(), d.results); !r) d.error = r.failure().message;
      fed += static_cast<double>(converted.size()) / 16000.0;
      d.fedSeconds = fed;
      const bool failed = d.error.has_value();
      const bool caughtUp = session_->caughtUp();
      // Every feed is handed over, with results or without: the sound it
      // heard moves the captions' clock.
      deliver_(std::move(d));
      if (failed) return;
      // This feed's results hold all of the reads before this one.
      if (caughtUp) {
        // Stored after deliver_, so a caller who sees the number knows the results are out. This
        // read itself is left out, as is its sound in `heard`: after a first feed of 0.1 s,
        // `heard` is still 0.
        heardThrough_ = read - 1;
        heard = before;
      }
    }
    const double now = monotonicNow();
    if (deadline > now) sleepUntil(deadline);
    deadline = nextDeadline(deadline, monotonicNow());
  }
}

}  // namespace pellavo
