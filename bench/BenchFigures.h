#pragma once
// Percentiles of a set of timings, and one line that prints them.

#include <algorithm>
#include <cstdio>
#include <vector>

inline double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t i = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5));
  return values[i];
}

inline void printFigures(const char* what, const std::vector<double>& ms) {
  std::printf("%s: n=%zu p50=%.3f ms p99=%.3f ms max=%.3f ms\n", what, ms.size(), percentile(ms, 0.5), percentile(ms, 0.99),
              percentile(ms, 1.0));
}
