/*
 * Holds what the runs share: status lines, waits that a signal can cut short, and the final
 * verdict. A publisher's states go into its StatusLine's history, which is judged again on each
 * report and each tick, and a line is printed when its text changes. end() fixes the moment that
 * counts; outcome() then silences the lines and reads the standings. Signals take a separate path:
 * the handler stores a number and writes to a pipe, and the waiting thread wakes and returns
 * early.
 */
#include "output/livetest/LiveTestDestinations.h"

#include "platform/MediaClock.h"
#include "support/Localized.h"

#include <QStringList>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace pellavo {

void printToStandardOutput(const QString& line) {
  static std::mutex lock;
  const QByteArray bytes = line.toUtf8() + '\n';
  std::lock_guard guard(lock);
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
  std::fflush(stdout);
}

void StatusLine::record(const RTMPPublisher::State& state) {
  std::lock_guard guard(lock_);
  history_.push_back({MediaClock::now(), state});
  showLocked();
}

void StatusLine::refresh() {
  std::lock_guard guard(lock_);
  showLocked();
}

void StatusLine::end() {
  std::lock_guard guard(lock_);
  if (!end_) end_ = MediaClock::now();
  showLocked();
}

void StatusLine::close() {
  std::lock_guard guard(lock_);
  // States are still recorded after this and standing() still works; outcome() relies on that.
  closed_ = true;
}

PublishStanding StatusLine::standing() {
  std::lock_guard guard(lock_);
  return judgePublish(history_, MediaClock::now(), end_);
}

// Call with lock_ held. The printer runs under it too, so it must not call back into this
// StatusLine, whose mutex is not recursive.
void StatusLine::showLocked() {
  if (closed_ || history_.empty()) return;  // not started yet
  const QString text = describeLocked(judgePublish(history_, MediaClock::now(), end_));
  // The ticker comes by ten times a second; without this the same line would be printed each time.
  if (text == shown_) return;
  shown_ = text;
  out_(text);
}

// The latest state the judgement looked at, for its details.
const RTMPPublisher::State* StatusLine::lastCountedLocked() const {
  // Searches back from the newest: with the end at 20.0, a state from 20.1 is passed over and one
  // from 12.0 is given. The pointer goes into history_, so use it only while the lock is held.
  for (auto it = history_.rbegin(); it != history_.rend(); ++it)
    if (!end_ || it->time <= *end_) return &it->state;
  return nullptr;
}

QString StatusLine::describeLocked(PublishStanding standing) const {
  const RTMPPublisher::State* last = lastCountedLocked();
  switch (standing) {
    case PublishStanding::connecting:
      return localized("durum %@: bağlanıyor", name_);
    case PublishStanding::live:
      return localized("durum %@: yayında", name_);
    case PublishStanding::withdrawn:
      return localized("durum %@: sunucu yayını onaylayıp hemen kapattı; yeniden denenecek", name_);
    case PublishStanding::retrying:
      if (const auto* r = last ? std::get_if<RTMPPublisher::Retrying>(last) : nullptr)
        return localized("durum %@: yeniden denenecek (%lld. deneme): %@", name_, r->attempt, r->reason);
      break;
    case PublishStanding::failed:
      if (const auto* f = last ? std::get_if<RTMPPublisher::Failed>(last) : nullptr)
        return localized("durum %@: başarısız: %@", name_, f->text);
      break;
    case PublishStanding::stopped:
      return localized("durum %@: durduruldu", name_);
  }
  return localized("durum %@: başarısız", name_);
}

std::optional<Destination> makeDestination(const QString& label, const QString& stateName, const QString& server,
                                           const QString& key, const LinePrinter& out, const Defaults& defaults) {
  Destination d;
  d.label = label;
  d.status = std::make_shared<StatusLine>(stateName, out);
  // The callback holds the StatusLine by shared pointer rather than through d, which leaves this
  // function, so the line lives as long as the callback does.
  d.publisher = RTMPPublisher::create(label, server, key,
                                      [status = d.status](const RTMPPublisher::State& s) { status->record(s); },
                                      RTMPPublisher::Environment{.defaults = &defaults});
  if (!d.publisher) return std::nullopt;
  return d;
}

StatusTicker::StatusTicker(const std::vector<Destination>& destinations) {
  std::vector<std::shared_ptr<StatusLine>> lines;
  for (const Destination& d : destinations) lines.push_back(d.status);
  timer_ = queue_.every(0.1, [lines] {
    for (const auto& line : lines) line->refresh();
  });
}

StatusTicker::~StatusTicker() {
  // The empty sync waits out a tick that may be running, so no refresh follows the destructor.
  queue_.cancel(timer_);
  queue_.sync([] {});
}

void sleepSeconds(double s) {
  if (s > 0) std::this_thread::sleep_for(std::chrono::duration<double>(s));
}

namespace {

// Process-wide: what the quit signals' handler writes and the main loop wakes on.
std::atomic<int> stopSignal{0};
std::atomic<bool> stopTold{false};
// Written by the handler, polled by the waiting thread; made once, never closed.
int wakePipe[2] = {-1, -1};
struct sigaction previousTerm {};
struct sigaction previousInt {};

// Only async-signal-safe work: an atomic store and one byte into the pipe.
// The default action comes back for this signal, so a second one ends a run
// whose ending hangs.
void onStopSignal(int number) {
  // The number is stored before the byte is written, so a woken waiter finds it.
  stopSignal.store(number);
  if (wakePipe[1] >= 0) {
    // The result does not matter: on a full pipe the write fails without blocking, and there is
    // already a byte to wake on.
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakePipe[1], &byte, 1);
  }
  struct sigaction fallback {};
  // This resets the one signal: after a SIGTERM, a first SIGINT still reaches this handler.
  fallback.sa_handler = SIG_DFL;
  ::sigaction(number, &fallback, nullptr);
}

}  // namespace

static_assert(std::atomic<int>::is_always_lock_free, "the stop signal is stored from a signal handler");

StopSignals::StopSignals() {
  static std::once_flag made;
  std::call_once(made, [] {
    // Non-blocking, so the drain below ends on an empty pipe and the handler cannot hang. On
    // failure both ends are -1, and waits turn to sleeps of at most 100 ms between looks at the
    // signal.
    if (::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe[0] = wakePipe[1] = -1;
  });
  // What an earlier run left is cleared before the handlers go in; a stored number would end the
  // first wait at once.
  stopSignal = 0;
  stopTold = false;
  char drain[64];
  while (wakePipe[0] >= 0 && ::read(wakePipe[0], drain, sizeof drain) > 0) {
  }
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, &previousTerm);
  ::sigaction(SIGINT, &action, &previousInt);
}

// Putting back the earlier actions also undoes the default the handler may have set.
StopSignals::~StopSignals() {
  ::sigaction(SIGTERM, &previousTerm, nullptr);
  ::sigaction(SIGINT, &previousInt, nullptr);
}

int stopSignalReceived() { return stopSignal.load(); }

bool waitForRunEnd(double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(std::max(seconds, 0.0));
  for (;;) {
    // The signal is checked before the clock, so it wins when both are due. The time left is
    // rounded up below because 0.4 ms cut to 0 would make the poll spin; it becomes 1.
    if (stopSignal.load()) return false;
    const double left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return true;
    // Whole milliseconds, rounded up, and at most a minute at a time.
    const int ms = static_cast<int>(std::ceil(std::min(left, 60.0) * 1000));
    if (wakePipe[0] < 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, 100)));
      continue;
    }
    // Whether poll times out, is woken or is interrupted, the loop checks again. The byte stays in
    // the pipe, as the stored number is what ends later waits.
    pollfd p{wakePipe[0], POLLIN, 0};
    ::poll(&p, 1, ms);
  }
}

bool runFor(double seconds, const LinePrinter& out) {
  if (waitForRunEnd(seconds)) return true;
  // exchange gives the old value, so the first wait cut short prints the line and later ones stay
  // quiet.
  if (!stopTold.exchange(true)) out(localized("sinyal %lld alındı; deneme erken bitiriliyor", stopSignalReceived()));
  return false;
}

int outcome(const std::vector<Destination>& destinations, int64_t encoded, bool recordingFailed,
            const LinePrinter& out) {
  int status = 0;
  // No check returns early, so the reasons are printed together rather than the first alone; a
  // failed recording has printed its own already. Closing a line before judging it keeps later
  // states from printing after its verdict.
  for (const Destination& d : destinations) {
    d.status->close();
    if (d.status->standing() != PublishStanding::live) {
      out(localized("yayında bitmedi: %@", d.label));
      status = 1;
    }
  }
  if (encoded <= 0) {
    out(localized("hiç kare kodlanmadı"));
    status = 1;
  }
  if (recordingFailed) status = 1;
  return status;
}

QString renditionLine(LiveEncoder& encoder) {
  QStringList parts;
  for (const auto& r : encoder.renditionStats()) parts << localized("%@ %lld/%lld kbps", r.label, r.kbps, r.videoKbps);
  return localized("kodlanan kare %lld · atlanan %lld · %@", encoder.encodedFrames(), encoder.maxSkipped().value_or(0),
                   parts.join(QStringLiteral(", ")));
}

QString sinkCountText(LiveEncoder& encoder) {
  QStringList parts;
  for (const auto& s : encoder.sinkCounts()) parts << QStringLiteral("%1→%2").arg(s.label).arg(s.sinks);
  return parts.join(QStringLiteral(", "));
}

}  // namespace pellavo
