#pragma once
// The engine's timing log: how long each stage of a tick takes. Running
// averages are always kept (the low-power line quotes them); sums, maxima and
// the two-second "[perf]" report only while PELLAVO_PERF is present.
//
// Each stage counts its own samples: at 60 frames a second the program stages
// run on every tick and the auxiliary ones on every second, so one shared frame
// count would halve or double some averages.

#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace pellavo {

class PerfLog {
 public:
  static constexpr int kStages = 5;
  static const std::array<QString, kStages>& names();  // "program", "sanalKamera", …

  // `on` from PELLAVO_PERF when none is given.
  explicit PerfLog(std::optional<bool> on = std::nullopt);

  // Ends stage `index` at the media-clock time now and starts the next one there.
  void lap(int index);
  // Once per tick that made the auxiliary pictures: writes a report through
  // `log` when more than two seconds passed since the last one.
  void report(const std::function<void(const QString&)>& log);
  QString recentSummary() const;

  bool on = false;
  double t0 = 0;
  std::array<double, kStages> sums{};
  std::array<double, kStages> maxs{};
  std::array<int, kStages> samples{};
  int frames = 0;
  double last = 0;
  float audioLevel = 0;
  float audioDb = -120;
  int audioTaps = 0;
  double matteMs = 0;
  int planned = 0;
  int reused = 0;  // program pictures handed on again, unchanged
  std::function<int()> memoryMB = [] { return 0; };
  // The three lags, counted apart: ticks that woke late (since the last
  // report), and, when the outputs tell, frames an encoder skipped and frames
  // the network dropped (their running totals). Filled by `beforeReport`,
  // which runs only when a report is due.
  int64_t lateTicks = 0;
  std::optional<int64_t> encoderSkipped;
  std::optional<int64_t> networkDropped;
  std::function<void(PerfLog&)> beforeReport;
  std::array<double, kStages> recent{};
};

}  // namespace pellavo
