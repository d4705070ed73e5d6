#pragma once
// The lab's measuring routines, in their Linux forms: processor time from
// getrusage, resident and peak memory from /proc/self/status, retired
// instructions through perf_event_open where the kernel allows it. What has
// no Linux meaning (energy, performance-core share, package wake-ups) is
// printed as "yok", never as a made-up number.

#include <QString>

#include <optional>

namespace pellavo::probes {

struct Sample {
  double wall = 0;  // seconds, monotonic
  double cpu = 0;   // user + system seconds of the process
  std::optional<double> instructions;
};

// Starts counting the instructions of this process and of the threads it
// starts afterwards; false where perf events are not allowed.
bool startInstructions();
Sample sample();
// Whether a timing begun at `start` that has drawn `drawn` frames draws
// another: the first always, then while fewer than `most` and under `seconds`
// have passed, so that a slow path is timed for seconds, not minutes.
bool anotherFrame(const Sample& start, int drawn, int most, double seconds);
// Resident and peak resident memory in MB; 0 when unreadable.
double residentMB();
double peakMB();

// The measuring line of the lab's main run.
QString summary(const Sample& before, const Sample& after, double highestMB);

}  // namespace pellavo::probes
