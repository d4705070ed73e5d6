#pragma once
// `--widgetlab <folder>`: the floating live window's content with sample
// chat and a sample live status, drawn to koyu, acik, kucuk and genis PNGs.

#include "support/CommandLine.h"

#include <QString>

#include <functional>
#include <optional>

namespace pellavo {

class AudioCenter;
class LiveCenter;

// The go-live model a lab shows, asked for once the lab runs (after it has
// made the run a dry one).
using LabCenter = std::function<LiveCenter&()>;

// None when the flag is absent or has nothing after it. `audio`: the mix the
// window's sound button shows.
std::optional<int> widgetLabFlags(const CommandLine& line, const LabCenter& center, AudioCenter& audio);
// Renders the four pictures into `folder`; the number written.
int widgetLab(const QString& folder, const LabCenter& center, AudioCenter& audio);

}  // namespace pellavo
