#pragma once
// The command-line modes. The same executable serves as the studio and as a
// set of headless tools; each subsystem with a mode offers one entry that looks
// for its own flags and, when one is present, runs its mode and gives the
// status the process ends with.

#include "support/CommandLine.h"

#include <optional>
#include <span>

namespace pellavo {

// Returns none at once when none of the entry's flags is present (or a flag
// that needs an argument is the last one); otherwise runs the mode on the main
// thread and returns its exit status.
using ModeEntryFunction = std::optional<int> (*)(const CommandLine&);

struct ModeEntry {
  const char* name;
  ModeEntryFunction run;  // null until the subsystem exists
};

// Every entry in the order the application tries them.
std::span<const ModeEntry> modeEntries();
// Fills the entry named `name`, before the modes run (main thread).
void installModeEntry(const char* name, ModeEntryFunction run);

struct ModeOutcome {
  const char* entry;
  int status;
};
// The first entry, in table order, whose flag is present decides.
std::optional<ModeOutcome> runFirstMode(std::span<const ModeEntry> entries, const CommandLine& line);

// "--help": the usage line, naming the flags of the entries that
// run, and status 2. Otherwise the first entry that runs, as runFirstMode.
std::optional<int> runModes(const CommandLine& line);
QString usageLine(std::span<const ModeEntry> entries);

// Runs the modes of this process' arguments; ends the process when one ran.
void runCommandLineModes();

}  // namespace pellavo
