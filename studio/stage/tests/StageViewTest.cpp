// The stage screen around its monitors: the format picker under the header,
// which monitors each format shows, the vertical monitor's offline notice and
// both borders following the broadcast's phase.

#include "audio/engine/AudioCenter.h"
#include "studio/widgets/monitor/FrameView.h"
#include "engine/recording/RecordCenter.h"
#include "studio/stage/FormatPicker.h"
#include "studio/stage/LiveLink.h"
#include "studio/stage/StageCapsule.h"
#include "studio/stage/StageLayout.h"
#include "studio/stage/StageMonitor.h"
#include "studio/stage/StageServices.h"
#include "studio/sidepanel/StageSidePanel.h"
#include "studio/sidepanel/StageChat.h"
#include "studio/stage/StageView.h"
#include "engine/vertical/VerticalOutput.h"
#include "studio/stage/VerticalMonitor.h"
#include "studio/widgets/HeaderButton.h"
#include "studio/widgets/PressButton.h"
#include "studio/navigation/Navigation.h"
#include "engine/switcher/tests/SwitcherFixture.h"
#include "support/Defaults.h"
#include "test/support/WaitUntil.h"

#include <QTest>

using namespace pellavo;
using namespace pellavo::test;

namespace {

const CameraDevice kViewAlfa{"av:a", "a", "Alfa", CameraDevice::Kind::external};

// A link whose phase the test sets, as the go-live engine would.
class TestLink : public LiveLink {
 public:
  TestLink() : LiveLink(Defaults::shared()) {}
  using LiveLink::setPhase;
};

class StageViewTest : public SwitcherTest {
 protected:
  StageView& show() {
    stage = std::make_unique<StageView>(*switcher, nullptr, recording, audio, chat, vertical,
                                        nullptr, *defaults, &link, &services);
    stage->resize(1280, 800);
    stage->show();
    QCoreApplication::processEvents();
    return *stage;
  }
  ~StageViewTest() override { stage.reset(); }

  TestLink link;
  // The header's recording, the test's own.
  RecordCenter recording{RecordServices{}, Defaults::shared()};
  AudioCenter audio{Defaults::shared()};  // the side panel's sound section
  StageChat chat;  // the side panel's chat section
  VerticalOutput vertical{Defaults::shared()};  // the tall monitor's picture
  StageServices services;  // what the stage reaches above it, as the test fills it
  std::unique_ptr<StageView> stage;
};

// The account control and the side panel's sections come from the services
// the stage is handed; a stage handed none has neither.
TEST_F(StageViewTest, TheHeaderAndSidePanelShowWhatTheServicesGive) {
  start();
  services.account = [](QWidget* parent) {
    auto* account = new QWidget(parent);
    account->setObjectName(QStringLiteral("account"));
    return account;
  };
  services.sidePanel.sections[SideSection::moments] = [](const SidePanelContext&, QWidget* parent) {
    return new QWidget(parent);
  };
  StageView& v = show();
  EXPECT_NE(v.findChild<QWidget*>(QStringLiteral("account")), nullptr);
  auto* side = qobject_cast<StageSidePanel*>(v.sidePanel());
  ASSERT_NE(side, nullptr);
  EXPECT_NE(side->section(SideSection::moments), nullptr);

  StageView plain(*switcher, nullptr, recording, audio, chat, vertical, nullptr, *defaults, &link);
  EXPECT_EQ(plain.findChild<QWidget*>(QStringLiteral("account")), nullptr);
  EXPECT_EQ(qobject_cast<StageSidePanel*>(plain.sidePanel())->section(SideSection::moments), nullptr);
}

TEST_F(StageViewTest, FormatPickerChoosesTheMonitors) {
  writeScenes({makeScene("Bir", {textLayer("a")})});
  start();
  StageView& v = show();
  FormatPicker* picker = v.formatPicker();
  ASSERT_EQ(picker->buttons().size(), 3u);
  EXPECT_TRUE(picker->compact());
  // Under the header with 2 above and 12 below; the monitors start below that.
  EXPECT_EQ(picker->y(), stage::kHeaderHeight + 2);
  EXPECT_EQ(v.monitorArea().top(), stage::kHeaderHeight + 2 + picker->height() + 12);
  // Later siblings paint over earlier ones: the program's glow, wider than its monitor, stays under the picker.
  ASSERT_NE(v.monitor()->glow(), nullptr);
  EXPECT_GT(v.children().indexOf(picker), v.children().indexOf(v.monitor()->glow()));

  struct Case {
    OutputFormat format;
    bool wide, vertical, editOnVertical;
  };
  const Case cases[] = {{OutputFormat::both, true, true, false},
                        {OutputFormat::tall, false, true, true},
                        {OutputFormat::wide, true, false, false},
                        {OutputFormat::tall, false, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(toString(c.format).toStdString());
    QTest::mouseClick(picker->buttons()[static_cast<size_t>(c.format)], Qt::LeftButton);
    EXPECT_EQ(link.format(), c.format);
    EXPECT_EQ(picker->shownFormat(), c.format);
    EXPECT_EQ(v.format(), c.format);
    EXPECT_EQ(v.monitor()->isVisible(), c.wide);
    // The vertical monitor takes its place once its scale-and-fade has run.
    EXPECT_TRUE(waitUntil([&] { return v.verticalMonitor()->isVisible() == c.vertical; }));
    EXPECT_EQ(v.verticalEditButton()->isVisible(), c.editOnVertical);
    if (c.vertical) {
      const QRect r = v.verticalMonitor()->geometry();
      EXPECT_NEAR(double(r.width()) / r.height(), 9.0 / 16, 0.01);
    }
    if (c.editOnVertical) {
      const QRect r = v.verticalMonitor()->geometry();
      const QRect b = v.verticalEditButton()->geometry();
      EXPECT_EQ(b.top(), r.top() + 10);
      EXPECT_EQ(b.right(), r.right() - 10);
    }
  }
  // With tall, its edit button opens the program scene in the editor.
  QTest::mouseClick(v.verticalEditButton(), Qt::LeftButton);
  EXPECT_EQ(switcher->editingSceneID(), switcher->program().programSceneID());
}

TEST_F(StageViewTest, VerticalMonitorIsOfflineWithoutACameraPicture) {
  cameras.connected = {kViewAlfa};  // known, but not capturing
  StudioScene plain = makeScene("Düz", {textLayer("a")});
  StudioScene onCamera = makeScene("Konuşma", {sourceLayer("av:a")});
  writeScenes({plain, onCamera});
  Switcher& s = start();
  link.setFormat(OutputFormat::tall);
  StageView& v = show();
  // A portrait-only preview has no landscape monitor: the tall one says the same and offers its way out.
  const auto cameraTitle = [&] { return s.cameraMessage(s.program().programSceneID()).value_or(QString()); };
  struct Case {
    const char* name;
    std::function<void()> act;
    bool offline;
    std::function<QString()> title;
    QString action;
  };
  const auto none = [] { return QString(); };
  const Case cases[] = {
      {"plain scene", [&] { s.program().goToScene(plain.id); }, false, none, {}},
      {"the camera's own scene, camera off", [&] { s.program().goToScene(stableUUID("av:a")); }, true, cameraTitle,
       localized("Kameralara Git")},
      {"plain scene again", [&] { s.program().goToScene(plain.id); }, false, none, {}},
      // No camera message here: the cameras-off rule alone makes it offline.
      {"cameras switched off, camera scene", [&] { s.cameraList().setCamerasOff(true), s.program().goToScene(onCamera.id); },
       true, [] { return localized("Kameralar kapalı"); }, localized("Kameraları Aç")},
      // The tall notice's own button turns them on; Alfa still sends nothing.
      {"cameras on from the tall notice", [&] { QTest::mouseClick(v.verticalMonitor()->noticeButton(), Qt::LeftButton); },
       true, cameraTitle, localized("Kameralara Git")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.act();
    EXPECT_EQ(v.verticalOffline(), c.offline);
    // The notice replaces the picture, whose view then lets its buffer go.
    EXPECT_EQ(v.verticalMonitor()->pictureView()->isVisible(), !c.offline);
    EXPECT_EQ(v.verticalMonitor()->noticeTitle(), c.title());
    HeaderButton* button = v.verticalMonitor()->noticeButton();
    EXPECT_EQ(button ? button->title() : QString(), c.action);
    if (button) EXPECT_TRUE(button->isVisible());
  }
  EXPECT_FALSE(s.cameraList().camerasOff());
  QTest::mouseClick(v.verticalMonitor()->noticeButton(), Qt::LeftButton);
  EXPECT_EQ(Navigation::of(s).section(), AppSection::cameras);
  // Beside the landscape monitor, which says it with its way out, the tall one
  // only says what it will show: the notice is not drawn twice.
  link.setFormat(OutputFormat::both);
  EXPECT_TRUE(v.verticalOffline());
  EXPECT_EQ(v.monitor()->noticeTitle(), cameraTitle());
  EXPECT_TRUE(v.verticalMonitor()->noticeTitle().isEmpty());
  EXPECT_FALSE(v.verticalMonitor()->noticeButton());
  link.setFormat(OutputFormat::tall);
  EXPECT_EQ(v.verticalMonitor()->noticeTitle(), cameraTitle());
  // Its way out is back, and leads where it says.
  Navigation::of(s).setSection(AppSection::stage);
  ASSERT_TRUE(v.verticalMonitor()->noticeButton());
  QTest::mouseClick(v.verticalMonitor()->noticeButton(), Qt::LeftButton);
  EXPECT_EQ(Navigation::of(s).section(), AppSection::cameras);
}

TEST_F(StageViewTest, BordersFollowTheBroadcastPhase) {
  writeScenes({makeScene("Bir", {textLayer("a")})});
  start();
  link.setFormat(OutputFormat::both);
  StageView& v = show();
  EXPECT_FALSE(v.monitor()->live());
  EXPECT_EQ(v.verticalMonitor()->liveAmount(), 0);
  link.setPhase(LiveLink::Phase::live);
  EXPECT_TRUE(v.monitor()->live());
  EXPECT_TRUE(waitUntil([&] { return v.verticalMonitor()->liveAmount() == 1; }));
  link.setPhase(LiveLink::Phase::ending);
  EXPECT_FALSE(v.monitor()->live());
  EXPECT_TRUE(waitUntil([&] { return v.verticalMonitor()->liveAmount() == 0; }));
}

}  // namespace
