#pragma once
// "--framingtest": the shorts' framing decision on four built-in cases of an
// object beside a speaker's face, one line each, marked "✓" when it chose
// what the case expects.

#include "support/CommandLine.h"

#include <QStringList>

#include <optional>

namespace pellavo {

QStringList framingCheckLines();
std::optional<int> shortFramingCheck(const CommandLine& line);

}  // namespace pellavo
