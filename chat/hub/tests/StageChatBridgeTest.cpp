// The stage list follows the hub, and the stage's on-air button chooses
// among the hub's messages.

#include "chat/hub/StageChatBridge.h"
#include "chat/hub/tests/HubFixture.h"
#include "studio/sidepanel/StageChat.h"

namespace pellavo {
namespace {

using chattest::HubTest;
using chattest::message;

// Messages and problems flow from the hub to the stage, including what was posted before the two
// were connected. The highlight goes the other way.
TEST_F(HubTest, StageListMirrorsTheHub) {
  StageChat stage;
  hub->post(message(QStringLiteral("early")), false);
  connectStageChat(*hub, stage);
  ASSERT_EQ(stage.messages().size(), 1);

  ChatMessage tip = message(QStringLiteral("tw-1"), Platform::twitch, ChatMessage::Tip{QStringLiteral("100 Bits")});
  // With no text, the tip's amount is the whole body, hence the two spaces and "100 Bits" expected
  // below.
  tip.text.clear();
  hub->post(tip, true);
  hub->setStatus(Platform::x, QStringLiteral("bağlantı koptu"));
  ASSERT_EQ(stage.messages().size(), 2);
  EXPECT_EQ(stage.messages()[1].platform, QStringLiteral("twitch"));
  EXPECT_EQ(stage.messages()[1].kind, StageChatLine::Kind::tip);
  EXPECT_EQ(chatLineBody(stage.messages()[1]), QStringLiteral("  100 Bits"));
  EXPECT_EQ(stage.connectionProblems(), QStringList{QStringLiteral("X: bağlantı koptu")});

  // Chosen on the stage but held by the hub, which is why removing the message from the hub also
  // clears the stage's highlight.
  stage.setHighlighted(stage.messages()[1]);
  ASSERT_TRUE(hub->highlighted());
  EXPECT_EQ(hub->highlighted()->id, QStringLiteral("tw-1"));
  hub->remove(QStringLiteral("tw-1"));
  EXPECT_FALSE(stage.highlighted());
  EXPECT_EQ(stage.messages().size(), 1);
}

}  // namespace
}  // namespace pellavo
