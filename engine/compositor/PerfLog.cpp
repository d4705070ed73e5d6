/*
 * Measures how long the stages of a tick take and writes the figures out as one log line. A lap
 * charges the time since the previous lap to its stage and moves t0 on, so t0 has to be set to the
 * tick's start before the first lap. The smoothed figures build up whether or not logging is on;
 * the sums, maxima and sample counts gather only while it is, and a written report clears them for
 * the next window.
 */
#include "engine/compositor/PerfLog.h"

#include "platform/MediaClock.h"

#include <QStringList>

#include <algorithm>
#include <cstdlib>

namespace pellavo {

const std::array<QString, PerfLog::kStages>& PerfLog::names() {
  static const std::array<QString, kStages> n{QStringLiteral("program"), QStringLiteral("sanalKamera"),
                                              QStringLiteral("düzenleyici"), QStringLiteral("küçükResim"),
                                              QStringLiteral("dikey+önizleme")};
  return n;
}

// The variable's presence is enough, whatever its value. Starting `last` at now puts the first
// report more than two seconds after construction.
PerfLog::PerfLog(std::optional<bool> enabled)
    : on(enabled.value_or(std::getenv("PELLAVO_PERF") != nullptr)), last(MediaClock::now()) {}

void PerfLog::lap(int index) {
  if (index < 0 || index >= kStages) return;
  const double now = MediaClock::now();
  const double ms = (now - t0) * 1000;
  t0 = now;
  // Starts from 0 and climbs: a steady 10 ms first shows as 0.8. Later a 20 ms lap moves an
  // average of 10 to 10.8.
  recent[index] = 0.08 * ms + 0.92 * recent[index];
  if (on) {
    sums[index] += ms;
    maxs[index] = std::max(maxs[index], ms);
    samples[index] += 1;
  }
}

void PerfLog::report(const std::function<void(const QString&)>& log) {
  if (!on) return;
  frames += 1;
  const double now = MediaClock::now();
  if (now - last <= 2) return;
  // Runs before the line is put together, since it fills in counters printed below.
  if (beforeReport) beforeReport(*this);
  QStringList stages;
  for (int i = 0; i < kStages; ++i) {
    const double average = samples[i] > 0 ? sums[i] / samples[i] : 0;
    stages << QStringLiteral("%1 %2/%3").arg(names()[i]).arg(average, 0, 'f', 1).arg(maxs[i], 0, 'f', 1);
  }
  QString line = QStringLiteral("[perf] ort/en uzun ms: ") + stages.join(QStringLiteral(" · "));
  line += QStringLiteral(" (%1 kare) · ses en yüksek %2 (%3 dB, %4 kanal)")
              .arg(frames)
              .arg(double(audioLevel), 0, 'f', 2)
              .arg(double(audioDb), 0, 'f', 0)
              .arg(audioTaps);
  if (matteMs > 0) line += QStringLiteral(" · kişi ayırma %1 ms").arg(matteMs, 0, 'f', 1);
  line += QStringLiteral(" · planlı %1 · yeniden %2 · ekran kartı %3 MB")
              .arg(planned)
              .arg(reused)
              .arg(memoryMB ? memoryMB() : 0);
  line += QStringLiteral(" · geç tik %1").arg(lateTicks);
  if (encoderSkipped) line += QStringLiteral(" · kodlayıcı atladı %1").arg(*encoderSkipped);
  if (networkDropped) line += QStringLiteral(" · ağda düşen %1").arg(*networkDropped);
  if (log) log(line);
  // A new window starts even when no `log` was given. The matte time, tap count, smoothed figures
  // and the outputs' running totals are left as they are.
  sums.fill(0);
  maxs.fill(0);
  samples.fill(0);
  frames = 0;
  last = now;
  audioLevel = 0;
  audioDb = -120;
  planned = 0;
  reused = 0;
  lateTicks = 0;
}

QString PerfLog::recentSummary() const {
  QStringList parts;
  for (int i = 0; i < kStages; ++i) parts << QStringLiteral("%1 %2").arg(names()[i]).arg(recent[i], 0, 'f', 1);
  return parts.join(QStringLiteral(" · "));
}

}  // namespace pellavo
