#include "app/CommandLineModes.h"

#include "agent/views/lab/AIPickerLab.h"
#include "app/ShortFramingCheck.h"
#include "app/SilenceUpgradeCheck.h"
#include "audio/avsync/lab/AVSyncLab.h"
#include "onair/chatlab/ChatLab.h"
#include "chat/parselab/ChatParseLab.h"
#include "diagnostics/editor/EditorCheckLab.h"
#include "diagnostics/editor/EditorLab.h"
#include "diagnostics/editor/TakeLabs.h"
#include "diagnostics/labs/shorts/ShortLabs.h"
#include "diagnostics/labs/tracking/TrackLab.h"
#include "diagnostics/labs/vertical/VerticalLab.h"
#include "diagnostics/labs/weblab/LabArguments.h"
#include "kits/interactions/InteractionLab.h"
#include "kits/overlays/interactions/lab/FocusLab.h"
#include "guests/lab/GuestLab.h"
#include "live/desk/WidgetLab.h"
#include "live/pageview/PageLab.h"
#include "live/targetlab/TargetLab.h"
#include "output/livetest/LiveTest.h"
#include "sources/cameras/lab/FormatLab.h"
#include "vision/matte/lab/MatteLab.h"
#include "sources/screen/lab/SecretLab.h"
#include "speech/captions/lab/CaptionLab.h"
#include "speech/labs/SilenceLab.h"
#include "editor/document/EditorDocument.h"
#include "engine/compositor/lab/VerticalLiveTest.h"
#include "studio/recordcontrols/RecordLab.h"

#include "editor/media/MediaProbe.h"
#include "output/takes/TakeReader.h"
#include "support/InputFile.h"
#include "support/Localized.h"

#include <QFile>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringList>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace pellavo {

std::optional<int> chatLabModes(const CommandLine& line, Defaults& defaults) {
  if (auto status = chatUILabFlags(line)) return status;
  if (auto status = chatParseFlags(line, defaults)) return status;
  return chatOverlayLabFlags(line, defaults);
}

// "--silenceproject" makes an editor project around one media file to try
// silence cutting by hand; the editor's model is above the speech tools, so
// it is handled here before the silence lab's own entry.
std::optional<int> silenceLabModes(const CommandLine& line, const Defaults& defaults) {
  if (const auto args = SilenceLab::flagArguments(line, QStringLiteral("--silenceproject"), 2)) {
    const auto folder = EditorDocument::createProject(QStringLiteral("Sessizlik denemesi"), {args->at(1)}, args->at(0));
    labPrint(folder ? *folder : QStringLiteral("kurulamadı"));
    std::fflush(stdout);
    return folder ? 0 : 1;
  }
  return SilenceLab::dispatchSilence(line, defaults);
}

// The speech checks in their order. "--framingtest" (after the Whisper
// merge) and "--upgradetest" (after the Whisper check) need the editor's
// model, which is above the speech tools, so they are handled here in their
// places.
std::optional<int> speechLabModes(const CommandLine& line, Defaults& defaults) {
  static const std::pair<const char*, int> beforeFraming[] = {
      {"--analyzefile", 2}, {"--whisperalign", 3}, {"--whispermerge", 4}};
  for (const auto& [flag, count] : beforeFraming)
    if (SilenceLab::flagArguments(line, QString::fromLatin1(flag), count))
      return SilenceLab::dispatchChecks(line, defaults);
  if (auto status = shortFramingCheck(line)) return status;
  if (line.has(QStringLiteral("--hallutest")) || SilenceLab::flagArguments(line, QStringLiteral("--whispertest"), 1))
    return SilenceLab::dispatchChecks(line, defaults);
  if (auto status = silenceUpgradeCheck(line, defaults)) return status;
  return SilenceLab::dispatchChecks(line, defaults);
}

std::optional<int> liveTestModes(const CommandLine& line, const Defaults& defaults) {
  return liveTestFlags(line, defaults, printToStandardOutput, runVerticalLiveTest);
}

namespace {

// Fixed order: where one argument list holds flags of several entries, the
// earlier entry wins. An entry left null here is filled in by the studio's
// executable where only it links the entry's library, or by the wiring that
// makes the studio's models where the entry runs over them or reads their
// settings store (installModeEntry).
// Process-wide: the table of modes, filled once at start before any mode runs.
ModeEntry entries[] = {
    {"kitModeFlags", nullptr},
    {"matteLabFlags", matte::matteLabFlags},
    {"formatLabFlags", formatLabFlags},
    {"chatLabFlags", nullptr},
    {"threeBenchFlags", nullptr},
    {"threeSceneFlags", nullptr},
    {"aiPickLab", nullptr},
    {"avsyncLab", avsyncLab},
    {"shortVideoFlags", nullptr},
    {"shortPerfFlags", nullptr},
    {"shortLabFlags", nullptr},
    {"shortCloudCheckFlags", shorts::shortCloudCheckFlags},
    {"fillerLabFlags", SilenceLab::dispatchFiller},
    {"speechLabFlags", nullptr},
    {"silenceLabFlags", nullptr},
    {"focusLabFlags", nullptr},
    {"runTakeFlags", nullptr},
    {"replayLabFlags", nullptr},
    {"recordLabFlags", nullptr},
    {"editorTestFlags", nullptr},
    {"editorWindowFlags", nullptr},
    {"scanCheckFlags", TakeLabs::scanCheckFlags},
    {"editorCheckFlags", nullptr},
    {"projectTestFlags", nullptr},
    {"mediaLabFlags", nullptr},
    {"crashLabFlags", nullptr},
    {"showLabFlags", nullptr},
    {"brollLabFlags", nullptr},
    {"liveTestFlags", nullptr},
    {"targetLabFlags", nullptr},
    {"captionLabFlags", nullptr},
    {"lookLabFlags", nullptr},
    {"momentLabFlags", nullptr},
    {"pageLabFlags", pageLabFlags},
    {"verticalLabFlags", nullptr},
    {"secretLabFlags", nullptr},
    {"trackLabFlags", trackLab},
    {"updateLabFlags", nullptr},
    {"guestLabFlags", guestLabFlags},
    {"widgetLabFlags", nullptr},
    {"interactionLabFlags", interaction::interactionLabFlags},
    {"perfLabFlags", nullptr},
    {"webLabFlags", nullptr},
};

}  // namespace

std::span<const ModeEntry> modeEntries() { return entries; }

void installModeEntry(const char* name, ModeEntryFunction run) {
  for (ModeEntry& entry : entries)
    if (std::strcmp(entry.name, name) == 0) entry.run = run;
}

namespace {

// Every flag of every entry, in the order its entry looks for them, with the
// words that follow it. Fewer than `required` words, or all of them but no
// run, and the flag's usage line ends the process with 2: a mode asked for
// never falls through to the studio.
constexpr ModeFlag kModeFlags[] = {
    {"kitModeFlags", "--kitcheck", "[FOLDER]", 0, ""},
    {"kitModeFlags", "--kitrender", "JOB.json", 1, "j"},
    {"kitModeFlags", "--kitpack", "PACKAGE ARCHIVE.zip", 2, "d"},
    {"kitModeFlags", "--kitpromo", "PACKAGE OUT.mp4", 2, "d"},
    {"kitModeFlags", "--kitpreviews", "PACKAGE FOLDER", 2, "d"},
    {"kitModeFlags", "--mcp", "", 0, ""},
    {"matteLabFlags", "--mattelab", "MODE INPUT FOLDER", 3, ""},
    {"formatLabFlags", "--formatlab", "", 0, ""},
    {"chatLabFlags", "--chatui", "PICTURE.png", 1, ""},
    {"chatLabFlags", "--twitchparse", "FILE.json", 1, "j"},
    {"chatLabFlags", "--twitchws", "", 0, ""},
    {"chatLabFlags", "--xparse", "FILE USER [BROADCAST]", 2, "f"},
    {"chatLabFlags", "--alertlab", "FOLDER [LOOK]", 1, ""},
    {"chatLabFlags", "--chatlab", "FOLDER [PICTURE]", 1, ".p"},
    {"threeBenchFlags", "--threebench", "DOC [SECONDS] [--fps N]", 1, "j"},
    {"threeSceneFlags", "--threescene", "OUT --layer DOC [--bg DOC] [SECONDS]", 1, "", "--layer j --bg j"},
    {"aiPickLab", "--aipickerlab", "[FOLDER]", 0, ""},
    {"avsyncLab", "--avsynclab", "[PICTURE…]", 0, ""},
    {"shortVideoFlags", "--shortvideo", "VIDEO OUT [N]", 2, ""},
    {"shortVideoFlags", "--shorttake", "TAKE OUT [N]", 2, "t"},
    {"shortPerfFlags", "--shortperf", "FOLDER", 1, ""},
    {"shortLabFlags", "--shortlab", "FOLDER", 1, ""},
    {"shortCloudCheckFlags", "--shortcloudcheck", "", 0, ""},
    {"fillerLabFlags", "--fillerlab", "OUT [--trace]", 1, ""},
    {"speechLabFlags", "--analyzefile", "AUDIO OUT", 2, "m"},
    {"speechLabFlags", "--whisperalign", "TRANSCRIPT ANALYSIS OUT", 3, "ff"},
    {"speechLabFlags", "--whispermerge", "TRANSCRIPT ANALYSIS AUDIO OUT", 4, "ffm"},
    {"speechLabFlags", "--framingtest", "", 0, ""},
    {"speechLabFlags", "--hallutest", "", 0, ""},
    {"speechLabFlags", "--whispertest", "AUDIO [LANGUAGE] [--all]", 1, "m"},
    {"speechLabFlags", "--upgradetest", "MEDIA PROJECT OLD", 3, "m.j"},
    {"speechLabFlags", "--audioevents", "AUDIO", 1, "m"},
    {"speechLabFlags", "--fillerreal", "MEDIA WORK [--trace] [--align]", 2, ""},
    {"silenceLabFlags", "--silenceproject", "PARENT MEDIA", 2, ".m"},
    {"silenceLabFlags", "--silencelab", "OUT [MINUTES]", 1, ""},
    {"focusLabFlags", "--focuslab", "OUT DOC.json [DOC.json…]", 2, ".j"},
    {"runTakeFlags", "--runtake", "OUT THREE INTERACTION [SECONDS] [--bg BACKGROUND]", 3, ".jj", "--bg j"},
    {"replayLabFlags", "--taketest", "OUT [SECONDS]", 1, ""},
    {"replayLabFlags", "--replaylab", "OUT [SECONDS]", 1, ""},
    {"recordLabFlags", "--recordlab", "FOLDER", 1, ""},
    {"editorTestFlags", "--editortest", "FOLDER FILE", 2, "d"},
    {"editorWindowFlags", "--editorwindow", "FOLDER OUT", 2, "d"},
    {"scanCheckFlags", "--scancheck", "TAKE", 1, "t"},
    {"scanCheckFlags", "--takeloop", "TAKE OUT MINUTES", 3, "t"},
    {"editorCheckFlags", "--editorcheck", "TAKE [OUT]", 1, "t"},
    {"projectTestFlags", "--projecttest", "OUT MEDIA…", 2, ".m+"},
    {"mediaLabFlags", "--medialab", "OUT [MEDIA…]", 1, ".m+"},
    {"crashLabFlags", "--crashprompt", "PICTURE.png", 1, ""},
    {"crashLabFlags", "--crashlab", "[VIDEO…]", 0, "m+"},
    {"showLabFlags", "--showlab", "TAKE OUT", 2, "t"},
    {"brollLabFlags", "--brolllab", "WORK MAIN BROLL VERTICAL PHOTO [COLOUR]", 5, ".mmmm"},
    {"liveTestFlags", "--livetest-dyn", "SERVER,SERVER,SERVER KEY,KEY,KEY|-", 2, ""},
    {"liveTestFlags", "--livetest-dikey", "WIDE-SERVER TALL-SERVER KEY|- SECONDS FOLDER", 5, ""},
    {"liveTestFlags", "--livetest", "SERVERS KEYS|- SECONDS [RECORDING]", 3, ""},
    {"targetLabFlags", "--targetlab", "FOLDER [rtmp://…]", 1, ""},
    {"captionLabFlags", "--captionlab", "OUT [AUDIO [TARGET|off [tr_TR|en_US]]]", 1, ".m"},
    {"lookLabFlags", "--looklab", "FOLDER PICTURE [AMOUNT]", 2, ".p"},
    {"momentLabFlags", "--momentclip", "OUT FRAMES ID HOLDSECONDS [W H]", 4, ".d"},
    {"momentLabFlags", "--momentlab", "OUT PICTURE", 2, ".p"},
    {"pageLabFlags", "--pagelab", "FOLDER PICTURE [OPTION…]", 2, ".p"},
    {"verticalLabFlags", "--verticalvideo", "FOLDER FRAMES", 2, ".d"},
    {"verticalLabFlags", "--verticallab", "FOLDER PICTURE [PICTURE]", 2, ".pp"},
    {"secretLabFlags", "--secretlab", "FOLDER [IMAGE EXPECTATIONS]", 1, ".pf"},
    {"trackLabFlags", "--tracklab", "FRAMES LENS-KIT FOLDER [FPS]", 3, "dd"},
    {"updateLabFlags", "--modelfetch", "", 0, ""},
    {"updateLabFlags", "--removelab", "", 0, ""},
    {"updateLabFlags", "--fxlab", "", 0, ""},
    {"updateLabFlags", "--storelab", "FIXTURES FOLDER", 2, "d"},
    {"updateLabFlags", "--settingslab", "FOLDER", 1, ""},
    {"updateLabFlags", "--decklab", "FOLDER", 1, ""},
    {"updateLabFlags", "--updatelab", "FOLDER", 1, ""},
    {"guestLabFlags", "--guestlab", "[N [SECONDS]]", 0, ""},
    {"widgetLabFlags", "--widgetlab", "FOLDER", 1, ""},
    {"interactionLabFlags", "--interactionlab",
     "OUT DOC.json [SECONDS] [ACTION@SECONDS…] [--tall] [simsay:a,b] [set:key=value]", 2, ".j"},
    {"perfLabFlags", "--perflab", "SECONDS [--count] [--hidden] [--record] | parity FOLDER | bgparity FOLDER | moments SECONDS", 1, ""},
    {"webLabFlags", "--weblab", WebLayerLab::kUsageWords, 2, ""},
};

void printToStandardError(const QString& line) {
  const QByteArray bytes = line.toUtf8() + '\n';
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
  std::fflush(stderr);
}

QString flagLine(const ModeFlag& flag) {
  QString line = QString::fromLatin1(flag.flag);
  if (*flag.words) line += QLatin1Char(' ') + QString::fromUtf8(flag.words);
  return line;
}

// The flag of the first entry, in table order, that runs and is asked for.
const ModeFlag* askedFlag(std::span<const ModeEntry> entries, std::span<const ModeFlag> flags,
                          const CommandLine& line) {
  for (const ModeEntry& entry : entries) {
    if (!entry.run) continue;
    for (const ModeFlag& flag : flags)
      if (std::strcmp(flag.entry, entry.name) == 0 && line.has(QString::fromLatin1(flag.flag))) return &flag;
  }
  return nullptr;
}

}  // namespace

std::span<const ModeFlag> modeFlags() { return kModeFlags; }

QString modeUsage(const ModeFlag& flag) { return localized("kullanım: pellavo %@", flagLine(flag)); }

namespace {

// The flag whose mode the studio would run for `line`, in the table's order,
// entries filled in later in main included; none when something runs before
// the modes ("--help", a crash flag) or no mode is asked for.
const ModeFlag* flagTheStudioRuns(const CommandLine& line) {
  for (const char* flag : {"--help", "--crashscan", "--crashsend"})
    if (line.has(QString::fromLatin1(flag))) return nullptr;
  for (const ModeEntry& entry : modeEntries())
    for (const ModeFlag& flag : kModeFlags)
      if (std::strcmp(flag.entry, entry.name) == 0 && line.has(QString::fromLatin1(flag.flag))) return &flag;
  return nullptr;
}

bool hasAllRequiredWords(const CommandLine& line, const ModeFlag& flag) {
  // Too few words: the studio's usage line, as for every mode.
  return line.valuesAfter(QString::fromLatin1(flag.flag)).size() >= flag.required;
}

// The executable `name` in this executable's own folder; never one found on
// the search path or named by the command line.
std::string besideThisExecutable(const char* name) {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return {};
  self[n] = 0;
  const std::string path(self);
  return path.substr(0, path.rfind('/') + 1) + name;
}

}  // namespace

bool leanLiveTestRequested(const CommandLine& line) {
  const ModeFlag* asked = flagTheStudioRuns(line);
  if (!asked || std::strcmp(asked->entry, "liveTestFlags") != 0) return false;
  // The dual-orientation run draws a real scene, which only the studio links.
  if (line.has(QStringLiteral("--livetest-dikey"))) return false;
  return hasAllRequiredWords(line, *asked);
}

void handOverLeanLiveTest(char** argv) {
  if (!leanLiveTestRequested(CommandLine::process())) return;
  const std::string lean = besideThisExecutable("pellavo-livetest");
  if (lean.empty() || access(lean.c_str(), X_OK) != 0) return;
  execv(lean.c_str(), argv);
  // Only a failed exec comes back: the studio runs the self-test itself.
}

bool webLabRequested(const CommandLine& line) {
  const ModeFlag* asked = flagTheStudioRuns(line);
  return asked && std::strcmp(asked->entry, "webLabFlags") == 0 && hasAllRequiredWords(line, *asked);
}

void handOverWebLab(char** argv) {
  const std::string lab = besideThisExecutable("pellavo-weblab");
  if (!lab.empty() && access(lab.c_str(), X_OK) == 0) execv(lab.c_str(), argv);
  // The studio no longer holds the web engine to run the lab itself.
  printToStandardError(QStringLiteral("[weblab] KALDI: pellavo-weblab bulunamadı: ") + QString::fromStdString(lab));
  std::exit(1);
}

namespace {

// Why a word read as a path of `kind` cannot be used, or none.
std::optional<QString> refusalOf(char kind, const QString& path) {
  std::optional<QString> why;
  switch (kind) {
    case 'f':
    case 'j':
    case 'p':
      if (Result<void> checked = checkInputFile(path); !checked.ok()) why = checked.failure().message;
      break;
    case 'm':
      if (auto media = readMedia(path); !media.ok()) why = media.failure().message;
      break;
    case 'd':
    case 't':
      if (Result<void> checked = checkInputFolder(path); !checked.ok()) why = checked.failure().message;
      break;
    default: break;
  }
  if (!why && kind == 't' && TakeReader::isEmptyTake(path)) why = localized("Kayıt boş kaldı.");
  if (!why && kind == 'j') {
    // Read whole: a document cut short parses no further than its cut.
    QFile file(path);
    QJsonParseError parsed{};
    if (file.open(QIODevice::ReadOnly)) QJsonDocument::fromJson(file.readAll(), &parsed);
    if (!file.isOpen() || parsed.error != QJsonParseError::NoError)
      why = localized("Belge JSON olarak okunamadı: bozuk ya da yarıda kesilmiş.");
  }
  if (!why && kind == 'p' && QImageReader(path).read().isNull()) why = localized("Resim okunamadı.");
  return why;
}

}  // namespace

std::optional<QString> refusedInput(const CommandLine& line, const ModeFlag& flag) {
  const QString flagText = QString::fromLatin1(flag.flag);
  const QString inputs = QString::fromLatin1(flag.inputs ? flag.inputs : "");
  const bool repeats = inputs.endsWith(QLatin1Char('+'));
  const QString kinds = repeats ? inputs.chopped(1) : inputs;
  const QStringList words = line.valuesAfter(flagText);
  for (qsizetype i = 0; i < words.size() && !kinds.isEmpty(); ++i) {
    if (i >= kinds.size() && !repeats) break;
    const char kind = kinds.at(std::min(i, kinds.size() - 1)).toLatin1();
    const QString& path = words[i];
    // A word with a leading "-" is an option of the mode, never a path.
    if (path.startsWith(QLatin1Char('-'))) continue;
    if (const auto why = refusalOf(kind, path)) return modeInputRefusal(flagText, path, *why);
  }
  const QStringList options = QString::fromLatin1(flag.options ? flag.options : "").split(QLatin1Char(' '), Qt::SkipEmptyParts);
  for (qsizetype i = 0; i + 1 < options.size(); i += 2) {
    const std::optional<QString> path = line.value(options[i]);
    if (!path || path->startsWith(QLatin1Char('-'))) continue;
    if (const auto why = refusalOf(options[i + 1].at(0).toLatin1(), *path)) return modeInputRefusal(flagText, *path, *why);
  }
  return std::nullopt;
}

QString usageLine(std::span<const ModeEntry> entries, std::span<const ModeFlag> flags) {
  QStringList lines{localized("kullanım: pellavo [pellavo://adres] | pellavo <kip> [argümanlar]; kipler:")};
  for (const ModeEntry& entry : entries) {
    if (!entry.run) continue;
    for (const ModeFlag& flag : flags)
      if (std::strcmp(flag.entry, entry.name) == 0) lines << QStringLiteral("  ") + flagLine(flag);
  }
  return lines.join(QLatin1Char('\n'));
}

std::optional<QString> unknownArgument(const CommandLine& line, std::span<const ModeFlag> flags,
                                       const std::function<bool(const QString&)>& isAddress) {
  const QStringList& words = line.arguments();
  const auto known = [&flags](const QString& word) {
    for (const char* flag : {"--help", "--version", "--crashscan", "--crashsend"})
      if (word == QLatin1String(flag)) return true;
    for (const ModeFlag& flag : flags)
      if (word == QLatin1String(flag.flag)) return true;
    return false;
  };
  for (const QString& word : words)
    if (known(word)) return std::nullopt;
  for (qsizetype i = 0; i < words.size(); ++i) {
    const QString& word = words[i];
    if (word.startsWith(QLatin1String("--"))) return word;
    // "-key value" sets a setting for this run; the value may look like anything.
    if (word.size() > 1 && word.startsWith(QLatin1Char('-'))) {
      ++i;
      continue;
    }
    if (!isAddress(word)) return word;
  }
  return std::nullopt;
}

std::optional<int> runModes(const CommandLine& line, std::span<const ModeEntry> entries, std::span<const ModeFlag> flags,
                            const std::function<void(const QString&)>& error) {
  if (line.has(QStringLiteral("--help"))) {
    printToStandardOutput(usageLine(entries, flags));
    return 2;
  }
  const ModeFlag* asked = askedFlag(entries, flags, line);
  if (asked && line.valuesAfter(QString::fromLatin1(asked->flag)).size() < asked->required) {
    error(modeUsage(*asked));
    return 2;
  }
  if (asked) {
    if (const auto refused = refusedInput(line, *asked)) {
      error(*refused);
      return 1;
    }
  }
  if (auto outcome = runFirstMode(entries, line)) return outcome->status;
  // Its words were there but its entry did not take them (a number that is
  // none, a file that does not read): still no studio.
  if (asked) {
    error(modeUsage(*asked));
    return 2;
  }
  return std::nullopt;
}

std::optional<int> runModes(const CommandLine& line) {
  return runModes(line, modeEntries(), modeFlags(), printToStandardError);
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
