#pragma once
// Small texts of a find run's live line, built as plain text (not translated).

#include <QString>

#include <optional>

namespace pellavo::shorts {

// "%" and the whole percent of the fraction; none reads as 0.
QString percentText(std::optional<double> fraction);
// "m:ss" of whole seconds.
QString minutesSeconds(double seconds);

}  // namespace pellavo::shorts
