#pragma once
// The command-line modes. The same executable serves as the studio and as a
// set of headless tools; each subsystem with a mode offers one entry that looks
// for its own flags and, when one is present, runs its mode and gives the
// status the process ends with.

#include "support/CommandLine.h"

#include <functional>
#include <optional>
#include <span>

namespace pellavo {

class Defaults;

// Returns none at once when none of the entry's flags is present (or a flag
// that needs an argument is the last one); otherwise runs the mode on the main
// thread and returns its exit status.
using ModeEntryFunction = std::function<std::optional<int>(const CommandLine&)>;

struct ModeEntry {
  const char* name;
  ModeEntryFunction run;  // null until the subsystem exists
};

// Every entry in the order the application tries them.
std::span<const ModeEntry> modeEntries();
// Fills the entry named `name`, before the modes run (main thread).
void installModeEntry(const char* name, ModeEntryFunction run);

// The entries that join several labs' modes in the table's order, over the
// settings store the wiring hands them (the studio models' own).
// "--chatui", then the parsers' replays and the EventSub probe, then "--alertlab" and "--chatlab".
std::optional<int> chatLabModes(const CommandLine& line, Defaults& defaults);
// The speech checks, the framing and the upgrade check in their places.
std::optional<int> speechLabModes(const CommandLine& line, Defaults& defaults);
// "--silenceproject", then the silence lab.
std::optional<int> silenceLabModes(const CommandLine& line, const Defaults& defaults);
// The live pipeline self-test, its dual-orientation run included.
std::optional<int> liveTestModes(const CommandLine& line, const Defaults& defaults);

struct ModeOutcome {
  const char* entry;
  int status;
};
// The first entry, in table order, whose flag is present decides.
std::optional<ModeOutcome> runFirstMode(std::span<const ModeEntry> entries, const CommandLine& line);

// One flag of an entry and the words that follow it, as the usage shows
// them: `required` words first, then the optional ones in brackets.
struct ModeFlag {
  const char* entry;  // the ModeEntry that runs it
  const char* flag;
  const char* words;
  qsizetype required;
  // What each word is, checked before the mode runs: one letter a word, in
  // order: 'f' a file, 'm' a media file, 'j' a JSON file, 'p' a picture, 'd'
  // a folder to read, 't' a take's folder (refused too when the take stayed
  // empty), '.' anything else; a last '+' repeats the letter before
  // it for the words after. A word refused ends the run with one line and 1.
  const char* inputs;
  // The options whose word is read as a path, as option and letter pairs
  // ("--layer j --bg j"); checked the same way wherever they stand.
  const char* options = nullptr;
};
// Every flag of every entry, the entries' own order kept within each.
std::span<const ModeFlag> modeFlags();
// The line that refuses a word of `flag` given in `line` (a pipe, a folder,
// an empty or cut file where a file is read), or none.
std::optional<QString> refusedInput(const CommandLine& line, const ModeFlag& flag);
// "kullanım: pellavo --showlab TAKE OUT".
QString modeUsage(const ModeFlag& flag);
// The general usage line and one line per flag of the entries that run.
QString usageLine(std::span<const ModeEntry> entries, std::span<const ModeFlag> flags);

// The first word of `line` that the studio does not know: no flag of a mode
// (a mode's own words and options are its to check), no "--help" or
// "--version", no setting for the run ("-key value") and no pellavo://
// address. None when every word is known. The studio opens no file named on
// its command line, so a bare word is never taken for one.
std::optional<QString> unknownArgument(const CommandLine& line, std::span<const ModeFlag> flags,
                                       const std::function<bool(const QString&)>& isAddress);

// "--help": the usage, and status 2. A flag of an entry that runs, without
// all its required words or not taken by its entry: that flag's usage line
// to `error`, and status 2. Otherwise the first entry that runs, as
// runFirstMode; none starts the studio.
std::optional<int> runModes(const CommandLine& line, std::span<const ModeEntry> entries, std::span<const ModeFlag> flags,
                            const std::function<void(const QString&)>& error);
// The same over this build's tables, errors to standard error.
std::optional<int> runModes(const CommandLine& line);

// The basic and the dynamic self-test run in pellavo-livetest beside the
// studio, which loads the output chain only: true when `line` asks for one of
// them with all its required words, and nothing the studio would run first
// ("--help", a crash flag, a mode earlier in the table) is there.
bool leanLiveTestRequested(const CommandLine& line);
// Replaces this process with pellavo-livetest, same arguments, when
// leanLiveTestRequested; returns when it is not asked for or cannot start.
// First in main, before any thread.
void handOverLeanLiveTest(char** argv);

// The web layer lab runs in pellavo-weblab beside the studio, the one
// executable that links the web engine: true when the studio would run
// "--weblab" for `line`, with all its required words.
bool webLabRequested(const CommandLine& line);
// Replaces this process with pellavo-weblab, same arguments; when that
// cannot start, says so on standard error and ends the process with 1.
// First in main, before any thread, when webLabRequested; and as the mode
// table's entry, for a run whose earlier mode turned its words down.
[[noreturn]] void handOverWebLab(char** argv);

// Runs the modes of this process' arguments; ends the process when one ran.
void runCommandLineModes();

}  // namespace pellavo
