// Moderation acting on the real merged chat: lines leave it, or change their
// moderator mark, only after the platform accepted.

#include "chat/moderation/ChatHubFeed.h"
#include "chat/moderation/tests/ModerationFixture.h"

#include "chat/hub/ChatFeed.h"
#include "chat/hub/ChatHub.h"

using namespace pellavo;
using namespace pellavo::test;
using pellavo::testing::StandInReply;

namespace {

class HubModeration : public ModerationFixture {
 protected:
  ChatFeed chatFeed;
  ChatHub hub{settings, chatFeed};
  ChatHubFeed hubFeed{hub};
  ChatModeration onHub{accounts, hubFeed, settings};

  ~HubModeration() override {
    EXPECT_TRUE(waitUntil([&] { return onHub.running() == 0; }));
  }
  QStringList ids() const {
    QStringList out;
    for (const ChatMessage& m : hub.messages()) out.append(m.id);
    return out;
  }
};

}  // namespace

TEST_F(HubModeration, LinesLeaveTheHubOnlyAfterThePlatformAccepted) {
  allReady();
  onHub.probeOnCheck = false;
  finish(onHub.loadScopes());
  const ChatMessage first = line(Platform::kick, QStringLiteral("kick-1"), QStringLiteral("7"));
  const ChatMessage second = line(Platform::kick, QStringLiteral("kick-2"), QStringLiteral("7"));
  const ChatMessage gift = line(Platform::kick, QStringLiteral("kick-3"), QStringLiteral("7"), ChatMessage::Gift{QStringLiteral("5 abonelik")});
  const ChatMessage other = line(Platform::kick, QStringLiteral("kick-4"), QStringLiteral("8"));
  for (const ChatMessage& m : {first, second, gift, other}) hub.post(m, true);

  // A refused deletion leaves the line where it was.
  kick.queue("DELETE", "/public/v1/chat/1", StandInReply{403, R"({"data":{},"message":"Forbidden"})", {}});
  onHub.remove(first);
  ASSERT_TRUE(waitUntil([&] { return onHub.running() == 0; }));
  EXPECT_EQ(ids().size(), 4);

  onHub.remove(first);
  ASSERT_TRUE(waitUntil([&] { return onHub.running() == 0; }));
  EXPECT_EQ(ids(), (QStringList{"kick-2", "kick-3", "kick-4"}));

  // A timeout takes the person's plain messages; events and other people stay.
  onHub.sanction(second, 10);
  ASSERT_TRUE(waitUntil([&] { return onHub.running() == 0; }));
  EXPECT_EQ(ids(), (QStringList{"kick-3", "kick-4"}));

  // A moderator change marks the person's lines.
  const ChatMessage youtubeLine = line(Platform::x, QStringLiteral("x-1"), QStringLiteral("u9"));
  hub.post(youtubeLine, true);
  onHub.setModerator(youtubeLine, true);
  ASSERT_TRUE(waitUntil([&] { return onHub.running() == 0; }));
  ASSERT_TRUE(hub.message(QStringLiteral("x-1")));
  EXPECT_TRUE(hub.message(QStringLiteral("x-1"))->mod);
}
