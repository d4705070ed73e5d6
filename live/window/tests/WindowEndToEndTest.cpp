// The window on the real engine: a custom destination on a local nginx goes
// live after the countdown, its card reads "Canlı", and the end confirmation
// ends the stream; a rendition the encoder steps down is said on the cards
// and in the health rows of the destinations it feeds, until the end.

#include "live/golive/testing/ProgramFeeder.h"
#include "engine/frames/FrameStore.h"
#include "live/window/DestinationCard.h"
#include "live/window/DestinationStrip.h"
#include "live/window/LiveCenterView.h"
#include "live/window/SettingsSections.h"
#include "live/window/WindowChat.h"
#include "live/window/tests/EngineFixture.h"
#include "output/encoder/LiveEncoder.h"
#include "output/rtmp/testing/Peers.h"
#include "test/support/FinishTask.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QPushButton>

using namespace pellavo;
using pellavo::testing::NginxRtmp;

namespace {

// A private nginx and the window over a real engine, opening nothing outside the test.
class LiveWindowEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!NginxRtmp::available()) GTEST_SKIP() << "nginx-rtmp missing";
    QString why;
    nginx = NginxRtmp::start({}, &why);
    ASSERT_TRUE(nginx) << why.toStdString();
    links.openLink = {};
    links.reveal = {};
  }
  // A destination sending to the private server under `key`.
  PlatformAccount& toServer(Platform p, const QString& key) {
    PlatformAccount& a = f.ready(p, false);
    a.setServer(QStringLiteral("rtmp://127.0.0.1:%1/live").arg(nginx->rtmpPort));
    a.setKey(key);
    return a;
  }
  // The window, once the destinations are set.
  LiveCenterView& open() {
    view = std::make_unique<LiveCenterView>(*f.lc, f.route, chat, links, LiveCenterView::Parts{}, f.defaults, nullptr,
                                            PlanWindowServices{}, QHash<QString, QString>{}, true);
    view->resize(1280, 760);
    view->show();
    return *view;
  }

  std::unique_ptr<NginxRtmp> nginx;
  test::EngineFixture f;
  HeldChat chat;
  FrameStore frames;
  LiveWindowServices links = [this] {
    LiveWindowServices made = LiveWindowServices::standard(*f.lc, nullptr);
    made.frames = &frames;
    return made;
  }();
  std::unique_ptr<LiveCenterView> view;
};

}  // namespace

TEST_F(LiveWindowEndToEnd, ACustomDestinationGoesLiveAfterTheCountdownAndEnds) {
  toServer(Platform::custom, QStringLiteral("pencere"));
  LiveCenterView& view = open();
  test::ProgramFeeder feeder(f.lc->output(), f.lc->services().sound);

  view.startCountdown();
  EXPECT_EQ(view.countdown(), 3);
  ASSERT_TRUE(test::waitUntil([&] { return f.lc->broadcast().phase().isLive(); })) << f.lc->broadcast().lastError().value_or(QString()).toStdString();
  EXPECT_FALSE(view.countdown());
  EXPECT_EQ(view.tab(), InspectorTab::chat);
  DestinationCard* card = view.strip()->card(Platform::custom);
  ASSERT_TRUE(card);
  ASSERT_TRUE(test::waitUntil([&] { return card->statusText() == QStringLiteral("Canlı"); })) << card->statusText().toStdString();
  EXPECT_EQ(card->statusTint(), CardTint::live);
  EXPECT_FALSE(card->switchEnabled());  // the only destination on air
  ASSERT_TRUE(test::waitUntil([&] { return QFileInfo(nginx->recordPath(QStringLiteral("pencere"))).size() > 0; }));

  view.askEnd();
  ASSERT_TRUE(view.endConfirmation());
  QPushButton* end = nullptr;
  for (auto* b : view.endConfirmation()->findChildren<QPushButton*>())
    if (b->text() == QStringLiteral("Yayını Bitir")) end = b;
  ASSERT_TRUE(end);
  end->click();
  ASSERT_TRUE(test::waitUntil([&] { return f.lc->broadcast().phase().isIdle(); }));
}

TEST_F(LiveWindowEndToEnd, ASteppedDownRenditionIsSaidOnItsDestinationsUntilTheEnd) {
  toServer(Platform::custom, QStringLiteral("yatay"));
  toServer(Platform::instagram, QStringLiteral("dikey")).setVertical(true);
  f.lc->setFormat(OutputFormat::both);
  LiveCenterView& view = open();
  HealthSection health(*f.lc, links, {});
  test::ProgramFeeder feeder(f.lc->output(), f.lc->services().sound);

  view.startCountdown();
  ASSERT_TRUE(test::waitUntil([&] { return f.lc->broadcast().phase().isLive(); })) << f.lc->broadcast().lastError().value_or(QString()).toStdString();
  DestinationCard* wide = view.strip()->card(Platform::custom);
  DestinationCard* portrait = view.strip()->card(Platform::instagram);
  ASSERT_TRUE(wide && portrait);
  const auto onAir = [&](Platform p) {
    const auto it = f.lc->broadcast().status().find(p);
    return it != f.lc->broadcast().status().end() && it->second.ok;
  };
  ASSERT_TRUE(test::waitUntil([&] { return onAir(Platform::custom) && onAir(Platform::instagram); }));
  EXPECT_EQ(wide->statusText(), QStringLiteral("Canlı"));

  // The wide picture is the first rendition, which keeps its quality: the tall one gets the faster preset.
  f.lc->broadcast().encoder->stepDownForTesting();
  const QString said = QStringLiteral("Bilgisayar yetişmiyor: kareler korunsun diye 720×1280 daha hızlı ayarla (superfast) kodlanıyor");
  ASSERT_TRUE(test::waitUntil([&] { return health.rowTexts(Platform::instagram).contains(said); }))
      << health.rowTexts(Platform::instagram).join(QStringLiteral(" | ")).toStdString();
  EXPECT_EQ(portrait->statusText(), QStringLiteral("Canlı · daha hızlı kodlanıyor"));
  EXPECT_EQ(portrait->statusTint(), CardTint::warning);
  EXPECT_EQ(wide->statusText(), QStringLiteral("Canlı"));
  EXPECT_FALSE(health.rowTexts(Platform::custom).contains(said));
  // The frames still reach the server at the faster preset.
  const qint64 before = QFileInfo(nginx->recordPath(QStringLiteral("dikey"))).size();
  ASSERT_TRUE(test::waitUntil([&] { return QFileInfo(nginx->recordPath(QStringLiteral("dikey"))).size() > before + 20'000; }));

  test::finish(f.lc->broadcast().stop());
  ASSERT_TRUE(f.lc->broadcast().phase().isIdle());
  ASSERT_TRUE(f.lc->broadcast().status().count(Platform::instagram));
  EXPECT_FALSE(f.lc->broadcast().status().at(Platform::instagram).encoding);
  EXPECT_FALSE(health.rowTexts(Platform::instagram).contains(said));
}
