/*
 * Prints and keeps report lines, and supplies the text formatting, statistics and wall clock that
 * go with them.
 */
#include "diagnostics/labs/weblab/LabReport.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <numeric>

namespace pellavo::WebLayerLab {

LabReport::LabReport(std::function<void(const QString&)> print) : print_(std::move(print)) {
  // Calling an empty std::function throws, so a missing printer is replaced once here and say
  // needs no check.
  if (!print_) print_ = printOut;
}

void LabReport::say(const QString& line) {
  print_(line);
  lines_ << line;
}

void printOut(const QString& line) {
  std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
  std::fflush(stdout);
}

QString format(const char* pattern, ...) {
  va_list args;
  va_start(args, pattern);
  va_list again;
  // The measuring pass uses up the first argument list, so the writing pass needs a copy of its
  // own.
  va_copy(again, args);
  const int size = std::vsnprintf(nullptr, 0, pattern, args);
  va_end(args);
  // One byte more than the text, for the terminating zero that vsnprintf writes; the resize below
  // cuts it off again. A negative size, meaning a formatting error, ends as an empty text.
  QByteArray text(std::max(size, 0) + 1, '\0');
  std::vsnprintf(text.data(), size_t(text.size()), pattern, again);
  va_end(again);
  text.resize(std::max(size, 0));
  return QString::fromUtf8(text);
}

double sortedAt(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // Ten values at 0.95 give index 9. A share of 1 would give 10, one past the end, which the
  // minimum brings back to 9.
  const size_t index = std::min(values.size() - 1, size_t(double(values.size()) * share));
  return values[index];
}

double meanOf(const std::vector<double>& values) {
  if (values.empty()) return 0;
  return std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
}

double wallMilliseconds() {
  using namespace std::chrono;
  return duration<double, std::milli>(system_clock::now().time_since_epoch()).count();
}

}  // namespace pellavo::WebLayerLab
