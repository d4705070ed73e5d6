/*
 * Measures the process's own wall time, processor time, memory and retired instructions, and
 * formats the difference between two samples as one printed line. Samples hold running totals, so
 * a caller takes one before and one after the work and hands both to the summary. The instruction
 * count is there only if counting was started before the first sample.
 */
#include "engine/compositor/lab/Probes.h"

#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>

namespace pellavo::probes {

namespace {

// Process-wide: the lab's one counter of the processor's instructions.
int instructionsFd = -1;

// Finds the line that begins with `field` and turns its kB figure into MB: "VmRSS: 204800 kB"
// gives 200. The colon belongs in `field`, since atof has to start right at the number. An
// unopened file or an absent field gives 0.
double statusMB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(field);
  while (std::getline(status, line))
    if (line.compare(0, n, field) == 0) return std::atof(line.c_str() + n) / 1024.0;
  return 0;
}

}  // namespace

bool startInstructions() {
  // A second call keeps the open counter and its running total.
  if (instructionsFd >= 0) return true;
  perf_event_attr attr{};
  attr.type = PERF_TYPE_HARDWARE;
  attr.size = sizeof attr;
  attr.config = PERF_COUNT_HW_INSTRUCTIONS;
  attr.inherit = 1;
  attr.exclude_kernel = 1;
  attr.exclude_hv = 1;
  const long fd = syscall(SYS_perf_event_open, &attr, 0, -1, -1, PERF_FLAG_FD_CLOEXEC);
  if (fd < 0) return false;
  instructionsFd = static_cast<int>(fd);
  return true;
}

Sample sample() {
  Sample s;
  s.wall = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  s.cpu = u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  uint64_t count = 0;
  // A failed or short read leaves the field empty, which summary() prints as no counter.
  if (instructionsFd >= 0 && read(instructionsFd, &count, sizeof count) == sizeof count)
    s.instructions = static_cast<double>(count);
  return s;
}

// The test for zero comes first, so one frame is drawn even when `most` or `seconds` is 0.
bool anotherFrame(const Sample& start, int drawn, int most, double seconds) {
  return drawn == 0 || (drawn < most && sample().wall - start.wall < seconds);
}

double residentMB() { return statusMB("VmRSS:"); }
double peakMB() { return statusMB("VmHWM:"); }

QString summary(const Sample& before, const Sample& after, double highestMB) {
  // The floor keeps two samples taken at the same instant from dividing by zero. Processor time is
  // summed over all threads, so 3 s of it within 2 s prints as 150 %.
  const double dt = std::max(1e-9, after.wall - before.wall);
  QString line = QString::asprintf("işlemci %.1f %% (tek çekirdek) · bellek ayak izi %.0f MB (en yüksek %.0f MB)",
                                   (after.cpu - before.cpu) / dt * 100, residentMB(), std::max(highestMB, peakMB()));
  line += QStringLiteral(" · enerji yok · P çekirdek payı yok · ");
  if (before.instructions && after.instructions)
    line += QString::asprintf("%.0f M komut/sn", (*after.instructions - *before.instructions) / 1e6 / dt);
  else
    line += QStringLiteral("komut sayacı yok");
  line += QStringLiteral(" · uyanma yok");
  return line;
}

}  // namespace pellavo::probes
