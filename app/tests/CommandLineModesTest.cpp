#include "app/CommandLineModes.h"
#include "support/Localized.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

using namespace pellavo;

namespace {

// Three stand-in entries shaped like the real ones: one flag each, the second
// needs an argument and is ignored when that argument is missing.
std::optional<int> first(const CommandLine& line) {
  if (!line.has(QStringLiteral("--kitcheck"))) return std::nullopt;
  return 0;
}
std::optional<int> second(const CommandLine& line) {
  auto folder = line.value(QStringLiteral("--mattelab"));
  if (!folder) return std::nullopt;
  return folder->isEmpty() ? 1 : 0;
}
std::optional<int> third(const CommandLine& line) {
  if (!line.has(QStringLiteral("--mcp"))) return std::nullopt;
  return 7;
}

const ModeEntry kTable[] = {{"first", first}, {"absent", nullptr}, {"second", second}, {"third", third}};

}  // namespace

// A mode that writes its picture is not refused because the picture is not
// there yet: only the words a mode reads are checked.
TEST(CommandLineModes, APictureAModeWritesIsNotReadFirst) {
  QTemporaryDir dir;
  const QString picture = QDir(dir.path()).filePath("yeni.png");
  for (const char* flag : {"--chatui", "--crashprompt"}) {
    SCOPED_TRACE(flag);
    const auto flags = modeFlags();
    const auto it = std::find_if(flags.begin(), flags.end(), [&](const ModeFlag& f) { return std::strcmp(f.flag, flag) == 0; });
    ASSERT_NE(it, flags.end());
    EXPECT_FALSE(refusedInput(CommandLine({QString::fromLatin1(flag), picture}), *it).has_value());
  }
}

TEST(CommandLineModes, FirstEntryInTableOrderWins) {
  struct Case {
    QStringList args;
    const char* entry;  // null: start-up goes on
    int status;
  };
  const Case cases[] = {
      {{"--mcp", "--kitcheck"}, "first", 0},          // the earlier entry wins whatever the argument order
      {{"--mattelab", "x", "--mcp"}, "second", 0},
      {{"--mattelab", "", "--mcp"}, "second", 1},     // failure status passes through
      {{"--mcp", "--mattelab"}, "third", 7},          // flag missing its argument falls through
      {{"--mattelab"}, nullptr, 0},
      {{}, nullptr, 0},
      {{"-app.language", "tr"}, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const auto outcome = runFirstMode(kTable, CommandLine(c.args));
    if (!c.entry) {
      EXPECT_FALSE(outcome.has_value());
      continue;
    }
    ASSERT_TRUE(outcome.has_value());
    EXPECT_STREQ(outcome->entry, c.entry);
    EXPECT_EQ(outcome->status, c.status);
  }
}

TEST(CommandLineModes, TableKeepsTheFixedOrder) {
  const auto entries = modeEntries();
  ASSERT_EQ(entries.size(), 43u);
  EXPECT_STREQ(entries[0].name, "kitModeFlags");
  EXPECT_STREQ(entries[28].name, "liveTestFlags");
  EXPECT_STREQ(entries[42].name, "webLabFlags");
}

std::optional<int> declines(const CommandLine&) { return std::nullopt; }

const ModeFlag kFlags[] = {{"first", "--kitcheck", "[FOLDER]", 0, ""},
                           {"absent", "--aipickerlab", "", 0, ""},
                           {"second", "--mattelab", "FOLDER", 1, ""},
                           {"third", "--mcp", "", 0, ""},
                           {"declines", "--twitchparse", "FILE.json", 1, ""}};

QString usage(const QString& words) { return localized("kullanım: pellavo %@", words); }

struct Errors {
  QStringList lines;
  std::function<void(const QString&)> printer() {
    return [this](const QString& line) { lines << line; };
  }
};

TEST(CommandLineModes, UsageLinesNameTheFlagsAndWordsOfEntriesThatRun) {
  const ModeEntry table[] = {{"first", nullptr}, {"second", first}, {"third", third}};
  const QString help = usageLine(table, kFlags);
  EXPECT_TRUE(help.startsWith(localized("kullanım: pellavo [pellavo://adres] | pellavo <kip> [argümanlar]; kipler:") + "\n"))
      << help.toStdString();
  EXPECT_TRUE(help.endsWith("\n  --mattelab FOLDER\n  --mcp")) << help.toStdString();
  EXPECT_FALSE(help.contains("--kitcheck")) << help.toStdString();
  EXPECT_EQ(modeUsage(kFlags[2]), usage("--mattelab FOLDER"));
  EXPECT_EQ(modeUsage(kFlags[3]), usage("--mcp"));
  // Asked for help, neither the studio opens nor a mode runs: the lines and status 2.
  EXPECT_EQ(runModes(CommandLine({"--help"})), 2);
  EXPECT_EQ(runModes(CommandLine({"--livetest", "rtmp://127.0.0.1:1/live", "k", "5", "--help"})), 2);
}

// A mode asked for ends the process one way or another; only a run without
// any of the table's flags goes on to the studio.
TEST(CommandLineModes, AModeAskedForNeverFallsThroughToTheStudio) {
  const ModeEntry table[] = {{"first", first}, {"absent", nullptr}, {"second", second}, {"third", third},
                             {"declines", declines}};
  struct Case {
    QStringList args;
    std::optional<int> status;  // none: the studio starts
    QString usage;              // the words of the line on standard error, if any
  };
  const Case cases[] = {
      {{"--mattelab"}, 2, "--mattelab FOLDER"},
      {{"--mattelab", "--mcp"}, 2, "--mattelab FOLDER"},  // a flag is not a word
      {{"--mcp", "--mattelab"}, 2, "--mattelab FOLDER"},  // the earlier entry is the one asked
      {{"--mattelab", "x"}, 0, {}},
      {{"--kitcheck", "--mattelab"}, 0, {}},
      {{"--twitchparse", "yok.json"}, 2, "--twitchparse FILE.json"},  // all its words, not taken
      {{"--aipickerlab"}, std::nullopt, {}},  // no entry: no such mode in this build
      {{"-app.language", "tr"}, std::nullopt, {}},
      {{}, std::nullopt, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    Errors errors;
    EXPECT_EQ(runModes(CommandLine(c.args), table, kFlags, errors.printer()), c.status);
    EXPECT_EQ(errors.lines, c.usage.isEmpty() ? QStringList{} : QStringList{usage(c.usage)});
  }
}

// Every mode of the real table that takes words, given none: its own usage
// line and status 2, before any entry runs (the executable's own entries are
// stood in for by one that must not be reached).
TEST(CommandLineModes, EveryModeWithoutItsWordsPrintsItsUsageAndEndsWithTwo) {
  std::vector<ModeEntry> table(modeEntries().begin(), modeEntries().end());
  for (ModeEntry& entry : table)
    if (!entry.run)
      entry.run = [](const CommandLine& line) -> std::optional<int> {
        ADD_FAILURE() << "an entry ran for " << line.arguments().join(' ').toStdString();
        return 0;
      };
  QSet<QString> seen;
  for (const ModeFlag& flag : modeFlags()) {
    SCOPED_TRACE(flag.flag);
    EXPECT_FALSE(seen.contains(flag.flag)) << "twice in the table";
    seen.insert(flag.flag);
    EXPECT_TRUE(std::any_of(table.begin(), table.end(), [&](const ModeEntry& e) { return !std::strcmp(e.name, flag.entry); }))
        << "no entry " << flag.entry;
    if (flag.required == 0) continue;
    Errors errors;
    EXPECT_EQ(runModes(CommandLine({QString::fromLatin1(flag.flag)}), table, modeFlags(), errors.printer()), 2);
    EXPECT_EQ(errors.lines, QStringList{modeUsage(flag)});
    EXPECT_EQ(modeUsage(flag), usage(QString::fromLatin1(flag.flag) + " " + QString::fromUtf8(flag.words)));
  }
  for (const char* flag : {"--captionlab", "--silencelab", "--decklab", "--verticallab", "--weblab", "--showlab",
                           "--storelab", "--settingslab", "--removelab"})
    EXPECT_TRUE(seen.contains(flag)) << flag;
}

TEST(CommandLineModes, TheLeanSelfTestTakesOnlyWhatTheStudioWouldRunAsTheSelfTest) {
  struct Case {
    QStringList args;
    bool lean;
  };
  const Case cases[] = {
      {{"--livetest", "rtmp://127.0.0.1:1/live", "k", "5"}, true},
      {{"--livetest-dyn", "a,b,c", "x,y,z"}, true},
      {{"--livetest", "rtmp://127.0.0.1:1/live", "k"}, false},  // too few words: the studio's usage line
      {{"--livetest-dikey", "rtmp://127.0.0.1:1/a", "rtmp://127.0.0.1:1/b", "k", "5", "/tmp"}, false},
      {{"--livetest", "rtmp://127.0.0.1:1/live", "k", "5", "--help"}, false},
      {{"--crashscan", "--livetest", "rtmp://127.0.0.1:1/live", "k", "5"}, false},
      {{"--livetest", "rtmp://127.0.0.1:1/live", "k", "5", "--brolllab"}, false},   // an earlier entry
      {{"--livetest", "rtmp://127.0.0.1:1/live", "k", "5", "--threebench", "d"}, false},  // filled in later by main
      {{"--livetest", "rtmp://127.0.0.1:1/live", "k", "5", "--targetlab", "f"}, true},  // a later one
      {{"--targetlab", "f"}, false},
      {{}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(leanLiveTestRequested(CommandLine(c.args)), c.lean) << c.args.join(' ').toStdString();
}

TEST(CommandLineModes, TheWebLabIsHandedOverOnlyWhenTheStudioWouldRunIt) {
  struct Case {
    QStringList args;
    bool handedOver;
  };
  const Case cases[] = {
      {{"--weblab", "sayfa", "cikti"}, true},
      {{"-app.language", "tr", "--weblab", "hold", "native", "1"}, true},
      {{"--weblab", "dump"}, false},  // too few words: the studio's usage line
      {{"--weblab", "dump", "--x"}, false},
      {{"--weblab", "dump", "f", "--help"}, false},
      {{"--crashsend", "https://a.example", "--weblab", "dump", "f"}, false},
      {{"--weblab", "dump", "f", "--brolllab"}, false},  // an earlier entry
      {{"--weblab", "dump", "f", "--threebench", "d"}, false},  // filled in later by main
      {{"--livetest", "rtmp://127.0.0.1:1/live", "k", "5", "--weblab", "dump", "f"}, false},
      {{}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(webLabRequested(CommandLine(c.args)), c.handedOver) << c.args.join(' ').toStdString();
}
