// The window on the real engine: a custom destination on a local nginx goes
// live after the countdown, its card reads "Canlı", and the end confirmation
// ends the stream.

#include "live/golive/testing/ProgramFeeder.h"
#include "live/window/DestinationCard.h"
#include "live/window/DestinationStrip.h"
#include "live/window/LiveCenterView.h"
#include "live/window/WindowChat.h"
#include "live/window/tests/EngineFixture.h"
#include "output/rtmp/testing/Peers.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QPushButton>

using namespace pellavo;
using pellavo::testing::NginxRtmp;

TEST(LiveWindowEndToEnd, ACustomDestinationGoesLiveAfterTheCountdownAndEnds) {
  if (!NginxRtmp::available()) GTEST_SKIP() << "nginx-rtmp missing";
  QString why;
  auto nginx = NginxRtmp::start({}, &why);
  ASSERT_TRUE(nginx) << why.toStdString();

  test::EngineFixture f;
  HeldChat chat;
  f.ready(Platform::custom, false).setServer(QStringLiteral("rtmp://127.0.0.1:%1/live").arg(nginx->rtmpPort));
  f.a(Platform::custom).setKey(QStringLiteral("pencere"));
  LiveWindowServices links = LiveWindowServices::standard(*f.lc, nullptr);
  links.openLink = {};
  links.reveal = {};
  LiveCenterView view(*f.lc, chat, links, {}, f.defaults, nullptr, {}, {}, true);
  view.resize(1280, 760);
  view.show();
  test::ProgramFeeder feeder;

  view.startCountdown();
  EXPECT_EQ(view.countdown(), 3);
  ASSERT_TRUE(test::waitUntil([&] { return f.lc->broadcast().phase().isLive(); }, 30)) << f.lc->broadcast().lastError().value_or(QString()).toStdString();
  EXPECT_FALSE(view.countdown());
  EXPECT_EQ(view.tab(), InspectorTab::chat);
  DestinationCard* card = view.strip()->card(Platform::custom);
  ASSERT_TRUE(card);
  ASSERT_TRUE(test::waitUntil([&] { return card->statusText() == QStringLiteral("Canlı"); }, 30)) << card->statusText().toStdString();
  EXPECT_EQ(card->statusTint(), CardTint::live);
  EXPECT_FALSE(card->switchEnabled());  // the only destination on air
  ASSERT_TRUE(test::waitUntil([&] { return QFileInfo(nginx->recordPath(QStringLiteral("pencere"))).size() > 0; }, 30));

  view.askEnd();
  ASSERT_TRUE(view.endConfirmation());
  QPushButton* end = nullptr;
  for (auto* b : view.endConfirmation()->findChildren<QPushButton*>())
    if (b->text() == QStringLiteral("Yayını Bitir")) end = b;
  ASSERT_TRUE(end);
  end->click();
  ASSERT_TRUE(test::waitUntil([&] { return f.lc->broadcast().phase().isIdle(); }, 30));
}
