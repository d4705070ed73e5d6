#pragma once
// The shorts modes: shorts rendered headless from a video file or a take
// folder, the timing of one short's export, the lab that runs the whole
// shorts road on synthesised English speech and draws the panel, and the
// check that what goes to an outside agent carries nothing from YouTube.
// Each entry returns none at once without its flag and its words; otherwise
// it runs on the main thread's event loop and gives the process' status.

#include "shorts/finder/ShortFinder.h"
#include "support/CommandLine.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo::TakeFormat {
struct Chat;
}

namespace pellavo {
class Defaults;
struct EditorLibraries;
}

namespace pellavo::shorts {

// The documents these open ask the kit libraries through `libraries`; their
// centres, speech models and cutters read `settings`.
// "--shortvideo VIDEO OUT [N]", "--shorttake TAKE OUT [N]".
std::optional<int> shortVideoFlags(const CommandLine& line, const EditorLibraries& libraries, Defaults& settings);
// "--shortperf FOLDER".
std::optional<int> shortPerfFlags(const CommandLine& line, const EditorLibraries& libraries, Defaults& settings);
// "--shortlab FOLDER".
std::optional<int> shortLabFlags(const CommandLine& line, const EditorLibraries& libraries, Defaults& settings);
// "--shortcloudcheck".
std::optional<int> shortCloudCheckFlags(const CommandLine& line);

struct ShortPerfLab {
  // The first moment an export reported progress above zero (media-clock
  // seconds); none until then.
  struct First {
    std::optional<double> at;
  };
  // The export job's progress handler that stamps `first`.
  static std::function<void(double)> stamp(std::shared_ptr<First> first);
  // Set-up and frame seconds of an export that ran from `start` to `end`;
  // without a stamp the whole time counts as frames.
  static std::pair<double, double> split(const First& first, double start, double end);
};

// What the cloud check reads: a take's chat items (YouTube, Twitch and Kick
// chat, supports and alerts), its words, and the finder's input made of them.
struct ShortCloudCheck {
  static std::vector<TakeFormat::Chat> fixtureLog();
  static std::vector<SilenceCut::Span> fixtureWords();
  static ShortFinder::Input fixtureInput();
  // One line per piece of YouTube data (author, text or support detail of
  // `log`) found in what the input sends off the machine: its off-device
  // lists once merged, the transcript lines, the signal texts, the glossary
  // and every task text of the four passes on fixed answers. Empty: clean.
  static QStringList failures(const ShortFinder::Input& input, const std::vector<TakeFormat::Chat>& log);
};

// The settings of one headless shorts run; "en_US" is the only recogniser.
struct ShortRunOptions {
  int count = 3;
  QString language = QStringLiteral("en_US");
};

}  // namespace pellavo::shorts
