// Pictures named in platform data: refused addresses never reach the
// network; the capped transfer stops at its size and its time.

#include "chat/readers/ChatImageUrl.h"
#include "platforms/feeds/testing/FeedStandIn.h"
#include "test/support/FinishTask.h"

#include <gtest/gtest.h>

namespace pellavo {
namespace {

TEST(ChatImageFetch, RefusedAddressesAreNeverRequested) {
  testing::FeedStandIn server;
  server.reply("GET /a.png", 200, "png");
  for (const QUrl& url : {server.url(QStringLiteral("/a.png")), QUrl(QStringLiteral("file:///etc/passwd")),
                          QUrl(QStringLiteral("https://localhost:1/a.png"))}) {
    const auto result = test::finish(fetchChatImage(url));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.failure().code, QStringLiteral("refused"));
  }
  EXPECT_TRUE(server.requests().isEmpty());
}

TEST(ChatImageFetch, CapsSizeStatusAndTime) {
  testing::FeedStandIn server;
  server.reply("GET /small.png", 200, QByteArray(100, 'p'));
  server.reply("GET /big.png", 200, QByteArray(5000, 'p'));
  server.reply("GET /missing.png", 404, "{}");
  server.on("GET /slow.png", [](const testing::FeedRequest&) { return testing::FeedReply{200, "p", true}; });
  // The size limit of 1000 lies between the 100 bytes that pass and the 5000 that fail.
  const ChatImageLimits limits{1000, 300};

  auto small = test::finish(fetchCapped(server.url(QStringLiteral("/small.png")), limits));
  ASSERT_TRUE(small);
  EXPECT_EQ(small->size(), 100);
  struct Case {
    const char* path;
    const char* code;
  };
  // The slow reply's body is a single byte, so only the time limit can end it.
  for (const Case& c : {Case{"/big.png", "too-large"}, Case{"/missing.png", "http"}, Case{"/slow.png", "timeout"}}) {
    auto r = test::finish(fetchCapped(server.url(QString::fromLatin1(c.path)), limits));
    ASSERT_FALSE(r) << c.path;
    EXPECT_EQ(r.failure().code, QString::fromLatin1(c.code)) << c.path;
  }
}

}  // namespace
}  // namespace pellavo
