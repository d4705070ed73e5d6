#pragma once
// `--scancheck <take>`: how fast the take reader opens a take, and whether
// its fast scan of the frame lines agrees with their full decoding.
// `--takeloop <take> <folder> <minutes>`: a long take made of a short one,
// its program copied lap after lap without coding it again and its decision
// list repeated and shifted to match.

#include "support/CommandLine.h"

#include <QString>

#include <optional>

namespace pellavo::TakeLabs {

// None unless one of the two flags is there with all its values.
std::optional<int> scanCheckFlags(const CommandLine& line);

int scanCheck(const QString& take);
int takeLoop(const QString& source, const QString& output, double minutes);

// The smallest whole number of laps of `seconds` lasting `minutes`, at least 1.
int lapsFor(double minutes, double seconds);

}  // namespace pellavo::TakeLabs
