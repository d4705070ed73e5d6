/*
 * Checks the stream key guides as data: which platforms have one, how they differ, and which parts
 * change with the running language. One test compares a table of expectations with keyGuide, the
 * other asks for the same guide in two languages.
 */
#include "platforms/webapi/KeyGuide.h"
#include "support/Localized.h"

#include <gtest/gtest.h>

using namespace pellavo;

// In a row, server, beforeEnd and page say whether that optional part is present, while perStream
// is compared as a value. The limit is in minutes, so 480 means eight hours, and nullopt means the
// guide states none.
TEST(KeyGuide, OnlyKeyPlatformsHaveGuidesAndTheirDifferencesHold) {
  struct Row {
    Platform platform;
    bool server, perStream, beforeEnd, page;
    std::optional<int> limit;
  };
  const QList<Row> rows = {
      {Platform::tiktok, false, true, false, true, std::nullopt},
      {Platform::instagram, false, false, true, true, 60},
      {Platform::facebook, true, false, false, true, 480},
      {Platform::linkedin, false, true, true, true, 240},
      {Platform::telegram, false, false, false, false, std::nullopt},
      {Platform::rumble, false, false, false, true, std::nullopt},
  };
  for (Platform p : {Platform::youtube, Platform::twitch, Platform::kick, Platform::x, Platform::custom})
    EXPECT_FALSE(keyGuide(p)) << toString(p).toStdString();
  for (const Row& r : rows) {
    const auto guide = keyGuide(r.platform);
    ASSERT_TRUE(guide) << toString(r.platform).toStdString();
    EXPECT_EQ(guide->steps.size(), 3);
    EXPECT_EQ(guide->server.has_value(), r.server);
    EXPECT_EQ(guide->perStream, r.perStream);
    EXPECT_EQ(guide->beforeEnd.has_value(), r.beforeEnd);
    EXPECT_EQ(guide->page.has_value(), r.page);
    EXPECT_EQ(guide->limitMinutes, r.limit);
    // Telegram has no page, so the address is checked only where one exists.
    if (guide->page) { EXPECT_EQ(guide->page->url.scheme(), QStringLiteral("https")); }
    EXPECT_TRUE(guide->serverHint.startsWith(QStringLiteral("rtmp")));
  }
}

TEST(KeyGuide, TextsFollowTheLanguageButAddressesDoNot) {
  const QString before = runningLanguage();
  forTesting::setRunningLanguage(QStringLiteral("tr"));
  const auto turkish = keyGuide(Platform::instagram);
  forTesting::setRunningLanguage(QStringLiteral("en"));
  const auto english = keyGuide(Platform::instagram);
  // The language is shared by the whole process, so it is restored before the first assertion that
  // could leave the test early.
  forTesting::setRunningLanguage(before);
  ASSERT_TRUE(turkish && english);
  EXPECT_EQ(english->steps[0],
            QStringLiteral("On instagram.com, open Create › Live video › Streaming software and enter the title."));
  EXPECT_EQ(turkish->steps[0],
            QStringLiteral("instagram.com'da Oluştur › Canlı video › Yayın yazılımı yolunu aç ve başlığı gir."));
  EXPECT_NE(english->requirement, turkish->requirement);
  EXPECT_NE(english->formatNote, turkish->formatNote);
  EXPECT_EQ(english->serverHint, turkish->serverHint);
  // The server is optional; an empty one would not equal the hint, so this also proves that it is
  // present.
  EXPECT_EQ(keyGuide(Platform::facebook)->server, keyGuide(Platform::facebook)->serverHint);
}
