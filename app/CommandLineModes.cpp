#include "app/CommandLineModes.h"

#include "agent/toolserver/KitCommandLine.h"
#include "app/SilenceUpgradeCheck.h"
#include "app/crash/CrashLab.h"
#include "audio/avsync/lab/AVSyncLab.h"
#include "chat/lab/ChatLab.h"
#include "chat/moments/lab/MomentLab.h"
#include "chat/parselab/ChatParseLab.h"
#include "diagnostics/editor/BrollLab.h"
#include "diagnostics/editor/EditorCheckLab.h"
#include "diagnostics/editor/EditorLab.h"
#include "diagnostics/editor/EditorWindowLab.h"
#include "diagnostics/editor/TakeLabs.h"
#include "diagnostics/lab/UpdateLab.h"
#include "diagnostics/labs/tracking/TrackLab.h"
#include "diagnostics/labs/vertical/VerticalLab.h"
#include "diagnostics/replay/ReplayLab.h"
#include "diagnostics/runtake/RunTakeLab.h"
#include "kits/interactions/InteractionLab.h"
#include "kits/overlays/interactions/lab/FocusLab.h"
#include "guests/lab/GuestLab.h"
#include "live/desk/WidgetLab.h"
#include "live/pageview/PageLab.h"
#include "live/targetlab/TargetLab.h"
#include "output/livetest/LiveTest.h"
#include "sources/cameras/lab/FormatLab.h"
#include "sources/looks/LookLab.h"
#include "sources/matte/lab/MatteLab.h"
#include "sources/screen/lab/SecretLab.h"
#include "speech/captions/lab/CaptionLab.h"
#include "speech/labs/SilenceLab.h"
#include "editor/document/EditorDocument.h"
#include "studio/compositor/lab/PerfLab.h"
#include "studio/compositor/lab/VerticalLiveTest.h"
#include "studio/recording/RecordLab.h"

#include "support/Localized.h"

#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pellavo {

namespace {

// The chat lab's modes in their order: "--chatui", then the parsers' replays
// and the EventSub probe, then "--alertlab" and "--chatlab".
std::optional<int> chatLabModes(const CommandLine& line) {
  if (auto status = chatUILabFlags(line)) return status;
  if (auto status = chatParseFlags(line)) return status;
  return chatOverlayLabFlags(line);
}

// "--silenceproject" makes an editor project around one media file to try
// silence cutting by hand; the editor's model is above the speech tools, so
// it is handled here before the silence lab's own entry.
std::optional<int> silenceLabModes(const CommandLine& line) {
  if (const auto args = SilenceLab::flagArguments(line, QStringLiteral("--silenceproject"), 2)) {
    const auto folder = EditorDocument::createProject(QStringLiteral("Sessizlik denemesi"), {args->at(1)}, args->at(0));
    labPrint(folder ? *folder : QStringLiteral("kurulamadı"));
    std::fflush(stdout);
    return folder ? 0 : 1;
  }
  return SilenceLab::dispatchSilence(line);
}

// The speech checks in their order; "--upgradetest" needs the editor's
// per-video analysis, which is above the speech tools, so it is handled here
// in its place after the Whisper check.
std::optional<int> speechLabModes(const CommandLine& line) {
  static const std::pair<const char*, int> before[] = {
      {"--analyzefile", 2}, {"--whisperalign", 3}, {"--whispermerge", 4}, {"--whispertest", 1}};
  for (const auto& [flag, count] : before)
    if (SilenceLab::flagArguments(line, QString::fromLatin1(flag), count)) return SilenceLab::dispatchChecks(line);
  if (auto status = silenceUpgradeCheck(line)) return status;
  return SilenceLab::dispatchChecks(line);
}

std::optional<int> liveTestModes(const CommandLine& line) {
  return liveTestFlags(line, printToStandardOutput, runVerticalLiveTest);
}

// Fixed order: where one argument list holds flags of several entries, the
// earlier entry wins. Entries of subsystems not built yet stay null; an
// entry whose library only the studio's executable links is filled in by
// it (installModeEntry).
ModeEntry entries[] = {
    {"kitModeFlags", runKitCommandLine}, //  1 --kitcheck --kitrender --kitpack --kitpromo --kitpreviews --mcp
    {"matteLabFlags", matte::matteLabFlags}, //  2 --mattelab
    {"formatLabFlags", formatLabFlags}, //  3 --formatlab
    {"chatLabFlags", chatLabModes},    //  4 --chatui --twitchparse --twitchws --xparse --alertlab --chatlab
    {"threeBenchFlags", nullptr},      //  5 --threebench
    {"threeSceneFlags", nullptr},      //  6 --threescene
    {"aiPickLab", nullptr},            //  7 --aipickerlab
    {"avsyncLab", avsyncLab},          //  8 --avsynclab
    {"shortVideoFlags", nullptr},      //  9 --shortvideo --shorttake
    {"shortPerfFlags", nullptr},       // 10 --shortperf
    {"shortLabFlags", nullptr},        // 11 --shortlab
    {"shortCloudCheckFlags", nullptr}, // 12 --shortcloudcheck
    {"fillerLabFlags", SilenceLab::dispatchFiller}, // 13 --fillerlab
    {"speechLabFlags", speechLabModes}, // 14 --analyzefile … --fillerreal
    {"silenceLabFlags", silenceLabModes}, // 15 --silenceproject --silencelab
    {"focusLabFlags", interaction::focusLabFlags}, // 16 --focuslab
    {"runTakeFlags", RunTakeLab::runTakeFlags}, // 17 --runtake
    {"replayLabFlags", ReplayLab::enter}, // 18 --taketest --replaylab
    {"recordLabFlags", recordLabFlags}, // 19 --recordlab
    {"editorTestFlags", EditorLab::editorTestFlags}, // 20 --editortest
    {"editorWindowFlags", EditorWindowLab::editorWindowFlags}, // 21 --editorwindow
    {"scanCheckFlags", TakeLabs::scanCheckFlags}, // 22 --scancheck --takeloop
    {"editorCheckFlags", editorCheckFlags}, // 23 --editorcheck
    {"projectTestFlags", EditorLab::projectTestFlags}, // 24 --projecttest
    {"mediaLabFlags", EditorWindowLab::mediaLabFlags}, // 25 --medialab
    {"crashLabFlags", crashLabFlags},  // 26 --crashprompt --crashlab
    {"showLabFlags", EditorLab::showLabFlags}, // 27 --showlab
    {"brollLabFlags", BrollLab::brollLabFlags}, // 28 --brolllab
    {"liveTestFlags", liveTestModes},  // 29 --livetest-dyn --livetest-dikey --livetest
    {"targetLabFlags", targetLabFlags}, // 30 --targetlab
    {"captionLabFlags", captionLabFlags}, // 31 --captionlab
    {"lookLabFlags", lookLabFlags},    // 32 --looklab
    {"momentLabFlags", momentLabFlags}, // 33 --momentlab
    {"pageLabFlags", pageLabFlags},    // 34 --pagelab
    {"verticalLabFlags", VerticalLab::runIfRequested}, // 35 --verticalvideo --verticallab
    {"secretLabFlags", secretLabFlags}, // 36 --secretlab
    {"trackLabFlags", trackLab},       // 37 --tracklab
    {"updateLabFlags", UpdateLab::runFlags}, // 38 --modelfetch --decklab --updatelab (its store and settings labs are not built)
    {"guestLabFlags", guestLabFlags},  // 39 --guestlab
    {"widgetLabFlags", widgetLabFlags}, // 40 --widgetlab
    {"interactionLabFlags", interaction::interactionLabFlags},  // 41 --interactionlab
    {"perfLabFlags", perfLabFlags},    // 42 --perflab
    {"webLabFlags", nullptr},          // 43 --weblab (filled in by the executable: the web engine is linked there only)
};

}  // namespace

std::span<const ModeEntry> modeEntries() { return entries; }

void installModeEntry(const char* name, ModeEntryFunction run) {
  for (ModeEntry& entry : entries)
    if (std::strcmp(entry.name, name) == 0) entry.run = run;
}

namespace {

// The flags of each entry, for the usage line; only the entries this build
// runs are shown.
struct EntryFlags {
  const char* entry;
  const char* flags;
};
constexpr EntryFlags kEntryFlags[] = {
    {"kitModeFlags", "--kitcheck --kitrender --kitpack --kitpromo --kitpreviews --mcp"},
    {"matteLabFlags", "--mattelab"},
    {"formatLabFlags", "--formatlab"},
    {"chatLabFlags", "--chatui --twitchparse --twitchws --xparse --alertlab --chatlab"},
    {"threeBenchFlags", "--threebench"},
    {"threeSceneFlags", "--threescene"},
    {"aiPickLab", "--aipickerlab"},
    {"avsyncLab", "--avsynclab"},
    {"shortVideoFlags", "--shortvideo --shorttake"},
    {"shortPerfFlags", "--shortperf"},
    {"shortLabFlags", "--shortlab"},
    {"shortCloudCheckFlags", "--shortcloudcheck"},
    {"fillerLabFlags", "--fillerlab"},
    {"speechLabFlags",
     "--analyzefile --whisperalign --whispermerge --whispertest --upgradetest --audioevents --fillerreal"},
    {"silenceLabFlags", "--silenceproject --silencelab"},
    {"focusLabFlags", "--focuslab"},
    {"runTakeFlags", "--runtake"},
    {"replayLabFlags", "--taketest --replaylab"},
    {"recordLabFlags", "--recordlab"},
    {"editorTestFlags", "--editortest"},
    {"editorWindowFlags", "--editorwindow"},
    {"scanCheckFlags", "--scancheck --takeloop"},
    {"editorCheckFlags", "--editorcheck"},
    {"projectTestFlags", "--projecttest"},
    {"mediaLabFlags", "--medialab"},
    {"crashLabFlags", "--crashprompt --crashlab"},
    {"showLabFlags", "--showlab"},
    {"brollLabFlags", "--brolllab"},
    {"liveTestFlags", "--livetest --livetest-dyn --livetest-dikey"},
    {"targetLabFlags", "--targetlab"},
    {"captionLabFlags", "--captionlab"},
    {"lookLabFlags", "--looklab"},
    {"momentLabFlags", "--momentclip --momentlab"},
    {"pageLabFlags", "--pagelab"},
    {"verticalLabFlags", "--verticalvideo --verticallab"},
    {"secretLabFlags", "--secretlab"},
    {"trackLabFlags", "--tracklab"},
    {"updateLabFlags", "--modelfetch --decklab --updatelab"},
    {"guestLabFlags", "--guestlab"},
    {"widgetLabFlags", "--widgetlab"},
    {"interactionLabFlags", "--interactionlab"},
    {"perfLabFlags", "--perflab"},
    {"webLabFlags", "--weblab"},
};

}  // namespace

QString usageLine(std::span<const ModeEntry> entries) {
  QStringList flags;
  for (const ModeEntry& entry : entries) {
    if (!entry.run) continue;
    for (const EntryFlags& known : kEntryFlags)
      if (std::strcmp(known.entry, entry.name) == 0)
        flags << QString::fromLatin1(known.flags).split(QLatin1Char(' '), Qt::SkipEmptyParts);
  }
  return localized("kullanım: pellavo [pellavo://adres] | pellavo <kip> [argümanlar]; kipler: %@",
                   flags.join(QStringLiteral(", ")));
}

std::optional<int> runModes(const CommandLine& line) {
  if (line.has(QStringLiteral("--help"))) {
    printToStandardOutput(usageLine(modeEntries()));
    return 2;
  }
  if (auto outcome = runFirstMode(modeEntries(), line)) return outcome->status;
  return std::nullopt;
}

std::optional<ModeOutcome> runFirstMode(std::span<const ModeEntry> entries, const CommandLine& line) {
  for (const ModeEntry& entry : entries) {
    if (!entry.run) continue;
    if (auto status = entry.run(line)) return ModeOutcome{entry.name, *status};
  }
  return std::nullopt;
}

void runCommandLineModes() {
  if (auto status = runModes(CommandLine::process())) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(*status);
  }
}

}  // namespace pellavo
