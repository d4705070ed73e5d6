// The texts of the running engine: health line, outputs, time limits and the
// check for a key pasted into a server address.

#include "live/golive/LiveRunText.h"
#include "support/Localized.h"

#include <gtest/gtest.h>

using namespace pellavo;

namespace {

// The count of 1800 frames covers one minute, so it prints as 1800 / 60 = 30.0. Bitrates lose
// their fraction instead of rounding, so 5990.9 prints as 5990. Publishers go in as youtube-dikey,
// youtube, kick and come out in name order.
TEST(GoLiveTexts, HealthLineSortsPublishersAndDividesFramesByAMinute) {
  forTesting::setRunningLanguage(QStringLiteral("tr"));
  const std::vector<LiveEncoder::RenditionStats> outputs{{"1080p", 5870, 6000, 3600, 2}, {"1080×1920", 5990, 6000, 3600, 0}};
  const QString line = healthLine({healthPublisherText("youtube-dikey", 5990.9, 0, 0), healthPublisherText("youtube", 6012.4, 0, 1),
                                   healthPublisherText("kick", 5980, 0, 0)},
                                  outputs, 1800);
  EXPECT_EQ(line,
            "[yayın] sağlık: kick 5980 kbps, atılan 0, yeniden bağlanma 0 · youtube 6012 kbps, atılan 0, yeniden "
            "bağlanma 1 · youtube-dikey 5990 kbps, atılan 0, yeniden bağlanma 0 · kodlayıcı 1080p 5870/6000 kbps, "
            "atlanan 2 · 1080×1920 5990/6000 kbps, atlanan 0 · 30.0 kare/sn");
  // With no publisher the separator stays, which leaves two spaces after the colon, and zero
  // frames print as 0.0.
  EXPECT_EQ(healthLine({}, {{"720p", 3000, 3000, 0, 0}}, 0),
            "[yayın] sağlık:  · kodlayıcı 720p 3000/3000 kbps, atlanan 0 · 0.0 kare/sn");
  EXPECT_EQ(outputsText({{"1080p", 2}, {"1080×1920", 1}}), "1080p→2, 1080×1920→1");
  EXPECT_EQ(outputsText({}), "");
}

TEST(GoLiveTexts, TimeLimits) {
  forTesting::setRunningLanguage(QStringLiteral("tr"));
  // Whole hours read as hours (240 / 60 = 4), while 90 is no multiple of 60 and stays in minutes.
  EXPECT_EQ(limitDurationText(240), "4 saat");
  EXPECT_EQ(limitDurationText(90), "90 dakika");
  struct Case {
    Platform platform;
    int limit;
    int64_t elapsed;
    std::optional<QString> note;
  };
  // The warning starts at ten minutes left: 60 - 49 = 11 gives no note, 60 - 50 = 10 gives one. At
  // 60 of 60 the text changes to a limit already reached.
  const Case cases[] = {
      {Platform::instagram, 60, 49, std::nullopt},
      {Platform::instagram, 60, 50, "Instagram yayını 10 dakika sonra süre sınırına gelir (1 saat)"},
      {Platform::facebook, 480, 470, "Facebook yayını 10 dakika sonra süre sınırına gelir (8 saat)"},
      {Platform::instagram, 60, 60, "Instagram süre sınırı doldu (1 saat); yayın orada bitmiş olabilir"},
      {Platform::custom, 45, 40, "Özel sunucu yayını 5 dakika sonra süre sınırına gelir (45 dakika)"},
  };
  for (const Case& c : cases) EXPECT_EQ(timeLimitNote(c.platform, c.limit, c.elapsed), c.note) << c.elapsed;
}

TEST(GoLiveTexts, ServerAddressesThatCarryAKey) {
  // A query can mark the address even with a short value such as key=abc. In the path,
  // sk_us_9f8e7d6c5b4a counts, but live2 does not, although it mixes letters and digits too.
  const std::pair<const char*, bool> cases[] = {
      {"rtmp://live.example.com/live", false},
      {"rtmps://a.rtmps.youtube.com/live2", false},
      {"rtmp://127.0.0.1:1935/app/", false},
      {"rtmp://live.example.com/live/sk_us_9f8e7d6c5b4a", true},
      {"rtmp://live.example.com/live/abcdefghijklmnop", false},  // a long word, not a key
      {"rtmp://live.example.com/live?key=abc", true},
      {"rtmps://live.example.com:443/app?streamToken=1", true},
  };
  for (const auto& [server, carries] : cases) EXPECT_EQ(serverSeemsToCarryKey(server), carries) << server;
}

}  // namespace
