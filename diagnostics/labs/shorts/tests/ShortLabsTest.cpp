// The shorts modes' own pieces: the export's progress stamp, the entries
// that leave a run without their flag or words to the studio, and the cloud
// check on its fixture and on inputs where YouTube data slipped through.

#include "diagnostics/labs/shorts/ShortLabs.h"
#include "editor/document/EditorLibraries.h"

#include "output/takes/TakeFormat.h"
#include "platform/MediaClock.h"
#include "support/Defaults.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace pellavo;
using namespace pellavo::shorts;

namespace {

TEST(ShortPerfLab, TheFirstProgressAboveZeroStampsTheBoundaryBetweenSetUpAndFrames) {
  struct Case {
    std::vector<double> progress;  // one value per second from 1001
    std::optional<double> at;
  };
  const Case cases[] = {
      {{0, 0, 0.1, 0.5, 1}, 1003},
      {{0.2, 0.4}, 1001},
      {{0, 0, 0}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.progress.size());
    FakeMediaClock clock(1000);
    const auto first = std::make_shared<ShortPerfLab::First>();
    const auto handler = ShortPerfLab::stamp(first);
    for (double p : c.progress) {
      clock.advance(1);
      handler(p);
    }
    EXPECT_EQ(first->at, c.at);
    // An export from 1000 to 1010: without a stamp the set-up is nothing.
    const auto [setup, frames] = ShortPerfLab::split(*first, 1000, 1010);
    EXPECT_DOUBLE_EQ(setup, c.at ? *c.at - 1000 : 0);
    EXPECT_DOUBLE_EQ(frames, c.at ? 1010 - *c.at : 10);
  }
}

TEST(ShortModes, EveryEntryLeavesALineWithoutItsFlagOrWordsToTheStudio) {
  QTemporaryDir folder;
  Defaults settings(folder.filePath(QStringLiteral("defaults.json")), {});
  const std::vector<QStringList> lines = {
      {},
      {"-app.language", "tr"},
      {"--shortvideo"},
      {"--shortvideo", "talk.mp4"},
      {"--shortvideo", "talk.mp4", "--shortperf"},
      {"--shortvideo", "talk.mp4", "out", "none"},
      {"--shortvideo", "talk.mp4", "out", "0"},
      {"--shorttake", "take"},
      {"--shortperf"},
      {"--shortlab"},
      {"--shortlab", "--verbose"},
      {"--shortcloud"},
  };
  for (const QStringList& words : lines) {
    SCOPED_TRACE(words.join(' ').toStdString());
    const CommandLine line(QStringList{"pellavo"} + words);
    EXPECT_FALSE(shortVideoFlags(line, EditorLibraries::none(), settings));
    EXPECT_FALSE(shortPerfFlags(line, EditorLibraries::none(), settings));
    EXPECT_FALSE(shortLabFlags(line, EditorLibraries::none(), settings));
    EXPECT_FALSE(shortCloudCheckFlags(line));
  }
}

TEST(ShortCloudCheck, TheFixtureSendsTheOtherPlatformsButNothingOfYouTube) {
  const ShortFinder::Input input = ShortCloudCheck::fixtureInput();
  EXPECT_EQ(ShortCloudCheck::failures(input, ShortCloudCheck::fixtureLog()), QStringList{});
  // The fixture holds what the check is about: YouTube chat, a support with an amount and a membership.
  int youtube = 0;
  for (const TakeFormat::Chat& c : ShortCloudCheck::fixtureLog()) youtube += c.platform == "youtube";
  EXPECT_GE(youtube, 4);
  ASSERT_TRUE(input.offDevice);
  EXPECT_LT(input.offDevice->chatLog.size(), input.chatLog.size());
}

TEST(ShortCloudCheck, YouTubeDataPlantedInTheOffDeviceListsFails) {
  const std::vector<TakeFormat::Chat> log = ShortCloudCheck::fixtureLog();
  const TakeFormat::Chat* chat = nullptr;
  const TakeFormat::Chat* paid = nullptr;
  for (const TakeFormat::Chat& c : log) {
    if (c.platform != "youtube") continue;
    if (!chat && c.kind == "chat") chat = &c;
    if (!paid && c.detail) paid = &c;
  }
  ASSERT_TRUE(chat && paid);
  const double t = chat->at - 1000;
  struct Plant {
    const char* name;
    std::function<void(ShortFinder::Input::OffDevice&)> plant;
    const char* expected;  // part of the failure line
  };
  const Plant plants[] = {
      {"a chat line", [&](auto& off) { off.chatLog.push_back({t, chat->author, chat->text}); }, "chatLog"},
      {"a support amount", [&](auto& off) { off.supportLog.push_back({t, "Someone", "superchat", *paid->detail}); },
       "destek"},
      {"an author only", [&](auto& off) { off.chats.push_back({t + 0.5, chat->author}); }, "yazar"},
      {"a message time", [&](auto& off) { off.chats.push_back({t, "Someone"}); }, "chats"},
      {"a support time", [&](auto& off) { off.supports.push_back(paid->at - 1000); }, "supports"},
  };
  for (const Plant& p : plants) {
    SCOPED_TRACE(p.name);
    ShortFinder::Input input = ShortCloudCheck::fixtureInput();
    p.plant(*input.offDevice);
    const QStringList failures = ShortCloudCheck::failures(input, log);
    ASSERT_FALSE(failures.isEmpty());
    EXPECT_TRUE(failures.join('\n').contains(p.expected)) << failures.join('\n').toStdString();
  }
}

TEST(ShortCloudCheck, AnInputThatSendsNothingAtAllDoesNotPass) {
  ShortFinder::Input input = ShortCloudCheck::fixtureInput();
  input.offDevice->chatLog.clear();
  EXPECT_FALSE(ShortCloudCheck::failures(input, ShortCloudCheck::fixtureLog()).isEmpty());
}

// Without its off-device part the whole log goes out, and the transcript's
// signals and the passes' task texts carry the YouTube names and messages.
TEST(ShortCloudCheck, AnInputWithoutItsOffDevicePartFailsInTheTaskTextsToo) {
  ShortFinder::Input input = ShortCloudCheck::fixtureInput();
  input.offDevice.reset();
  const QString failures = ShortCloudCheck::failures(input, ShortCloudCheck::fixtureLog()).join('\n');
  EXPECT_TRUE(failures.contains("chatLog")) << failures.toStdString();
  // The texts the agent reads are searched, not only the lists.
  EXPECT_TRUE(failures.contains("transcript")) << failures.toStdString();
  EXPECT_TRUE(failures.contains("design")) << failures.toStdString();
}

}  // namespace
