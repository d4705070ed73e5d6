#pragma once
// The pieces every run of the live pipeline self-test shares: its destinations
// with their status lines, the lines it prints and how a run is judged. The
// dual-orientation run lives above output/ (it draws a real scene) and uses
// these too, so that all runs print and judge alike.

#include "output/encoder/LiveEncoder.h"
#include "output/livetest/PublishStanding.h"
#include "output/rtmp/publisher/RTMPPublisher.h"
#include "platform/SerialQueue.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace pellavo {

class Defaults;

// Where the run's lines go; called from several threads, one line at a time.
using LinePrinter = std::function<void(const QString& line)>;

// Every line of this mode goes to standard output as a plain line.
void printToStandardOutput(const QString& line);

// One destination's status line, kept in step with its publisher's states and
// the time that passes: a confirmation shows as live only once it has held.
class StatusLine {
 public:
  StatusLine(QString name, LinePrinter out) : name_(std::move(name)), out_(std::move(out)) {}

  // On the publisher's queue.
  void record(const RTMPPublisher::State& state);
  void refresh();
  // The destination's part of the run ended as planned: what it was at this
  // moment is what it amounts to; the stop that follows does not count.
  void end();
  // No more lines after this, whatever the publisher still reports.
  void close();
  PublishStanding standing();

 private:
  void showLocked();
  const RTMPPublisher::State* lastCountedLocked() const;
  QString describeLocked(PublishStanding standing) const;

  const QString name_;
  const LinePrinter out_;
  std::mutex lock_;
  std::vector<PublishStep> history_;
  std::optional<double> end_;
  std::optional<QString> shown_;
  bool closed_ = false;
};

// A destination of the run: its publisher and its status line.
struct Destination {
  QString label;
  std::shared_ptr<RTMPPublisher> publisher;
  std::shared_ptr<StatusLine> status;
};

// None when the publisher cannot use the address. A destination's own CA file
// is found in `defaults`, as for the studio's destinations.
std::optional<Destination> makeDestination(const QString& label, const QString& stateName, const QString& server,
                                           const QString& key, const LinePrinter& out, const Defaults& defaults);

// Moves the status lines on while nothing is reported: a confirmation becomes
// "live" by lasting.
class StatusTicker {
 public:
  explicit StatusTicker(const std::vector<Destination>& destinations);
  ~StatusTicker();

 private:
  SerialQueue queue_{"livetest-status"};
  SerialQueue::TimerId timer_ = 0;
};

void sleepSeconds(double s);

// While one lives, SIGTERM and SIGINT end the run's wait instead of the
// process, so that the normal ending still runs: the summary, the unpublish
// and a finished recording. A second signal ends the process as the first
// would have without it.
class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;
};

// Waits `seconds`, less once a stop signal came (at once when one came
// before). False when a signal cut the wait short.
bool waitForRunEnd(double seconds);
// The stop signal that came during this run, 0 while none has.
int stopSignalReceived();
// waitForRunEnd, and the first time a signal cuts a wait short, a line that says so.
bool runFor(double seconds, const LinePrinter& out);

// Non-zero when the run did not do what it is there to show.
int outcome(const std::vector<Destination>& destinations, int64_t encoded, bool recordingFailed,
            const LinePrinter& out);

// "kodlanan kare … · atlanan … · <rendition> <kbps>/<kbps> kbps, …"
QString renditionLine(LiveEncoder& encoder);
// "<rendition>→<sinks>, …"
QString sinkCountText(LiveEncoder& encoder);

}  // namespace pellavo
