#pragma once
// `--widgetlab <folder>`: the floating live window's content with sample
// chat and a sample live status, drawn to koyu, acik, kucuk and genis PNGs.

#include "support/CommandLine.h"

#include <QString>

#include <optional>

namespace pellavo {

// None when the flag is absent or has nothing after it.
std::optional<int> widgetLabFlags(const CommandLine& line);
// Renders the four pictures into `folder`; the number written.
int widgetLab(const QString& folder);

}  // namespace pellavo
