/*
 * Finds the two arguments after the "--weblab" flag and a closing number of seconds in a command
 * line.
 */
#include "diagnostics/labs/weblab/LabArguments.h"

#include <cmath>

namespace pellavo::WebLayerLab {

const char kUsageWords[] = "PAGES OUT | hold native|copy [S] | hold webkit PAGES [S] | dump FILE [S]";

std::optional<LabArguments> LabArguments::find(const QStringList& arguments) {
  const qsizetype at = arguments.indexOf(QStringLiteral("--weblab"));
  if (at < 0 || arguments.size() - at - 1 < 2) return std::nullopt;
  return LabArguments{arguments[at + 1], arguments[at + 2], at};
}

double holdSeconds(const QStringList& arguments) {
  if (arguments.isEmpty()) return 25;
  bool ok = false;
  const double value = arguments.last().toDouble(&ok);
  return ok && std::isfinite(value) ? value : 25;
}

}  // namespace pellavo::WebLayerLab
