#pragma once
// The lab's report: every line is printed the moment it is said and kept,
// in order, for the results file; and the small statistics the probes share.

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace pellavo::WebLayerLab {

class LabReport {
 public:
  // `print` stands in for standard output in tests.
  explicit LabReport(std::function<void(const QString&)> print = {});
  void say(const QString& line);
  const QStringList& lines() const { return lines_; }

 private:
  std::function<void(const QString&)> print_;
  QStringList lines_;
};

// One line on standard output, UTF-8, at once.
void printOut(const QString& line);

// printf-style with "%s" for texts (UTF-8), as the report's formats are.
QString format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

// The element at index ⌊count · share⌋ of the values sorted ascending (the
// upper middle for an even count at 0.5); 0 for no values.
double sortedAt(std::vector<double> values, double share);
double meanOf(const std::vector<double>& values);

// Milliseconds since 1970, the clock the page's frame times are on.
double wallMilliseconds();

}  // namespace pellavo::WebLayerLab
