#pragma once
// The input timing test: how late audio input blocks arrive compared with
// their capture time. The probe runs on the capture thread, so it writes into
// a preallocated array through an atomic index and never locks or allocates.

#include <QString>

#include <array>
#include <atomic>
#include <vector>

namespace pellavo {

class LaunchActions;

class InputTimingSamples {
 public:
  // Two seconds of blocks even at 64 frames a block (1500), with room to spare.
  static constexpr int kSlots = 4096;
  void add(double seconds) noexcept {
    const int i = next_.fetch_add(1, std::memory_order_relaxed);
    if (i < kSlots) slots_[i] = seconds;
  }
  // The differences so far, ascending; call once the probe was cleared.
  std::vector<double> sorted() const;

 private:
  std::array<double, kSlots> slots_{};
  std::atomic<int> next_{0};
};

// "[eşleme] deneme: <label> · <n> parça · geliş − yakalama: en az …, ortanca …, en çok … ms".
QString inputTimingLine(const QString& label, const std::vector<double>& sorted);

// Opens the default input, probes it for two seconds and logs the line;
// "[eşleme] deneme: giriş yok" when there is no input to open.
void runInputTiming(LaunchActions& actions);

}  // namespace pellavo
