// The stage screen end to end on the real switcher, frame engine and scene
// renderer with the default scenes: the strip, takes by click and key, the
// camera notice and camera pictures in the program. Each step is saved as a
// PNG (PELLAVO_STAGE_PNG names the folder; else the test's own folder).

#include "audio/engine/AudioCenter.h"
#include "platform/gfx/WindowPng.h"
#include "engine/compositor/Compositor.h"
#include "studio/widgets/Appearance.h"
#include "studio/widgets/monitor/FrameView.h"
#include "engine/recording/RecordCenter.h"
#include "engine/scenes/ScenesFile.h"
#include "studio/stage/FilmCard.h"
#include "studio/stage/FilmStrip.h"
#include "studio/stage/LayerVisibilityList.h"
#include "studio/stage/StageCapsule.h"
#include "studio/stage/StageMonitor.h"
#include "studio/sidepanel/StageChat.h"
#include "studio/stage/StageView.h"
#include "engine/vertical/VerticalOutput.h"
#include "engine/switcher/tests/SteppedEngine.h"
#include "engine/switcher/tests/SwitcherFixture.h"
#include "test/support/PictureDistance.h"
#include "test/support/SnapshotChecks.h"
#include "support/Defaults.h"
#include "support/SettingsKeys.h"

#include <QApplication>
#include <QCheckBox>
#include <QTest>

using namespace pellavo;
using namespace pellavo::test;

namespace {

class StageSnapshotTest : public SwitcherTest {
 protected:
  StageSnapshotTest() {
    engine = std::make_unique<Compositor>(steppedEngineOptions(frames, 1280, 720));
    link = std::make_unique<SteppedEngine>(*engine);
    compositorLink = link.get();
    pngDir = qEnvironmentVariable("PELLAVO_STAGE_PNG", dir.path());
  }
  ~StageSnapshotTest() override {
    stage.reset();
    switcher.reset();
  }

  // Engine ticks over `seconds` of the fake clock, with the switcher's timers, then the monitors' pass.
  void run(double seconds) {
    const int ticks = std::max(1, static_cast<int>(seconds * 30));
    for (int i = 0; i < ticks; ++i) {
      advance(1.0 / 30);
      engine->tickOnce();
    }
    QCoreApplication::processEvents();
    stage->monitor()->refreshState();
  }
  QImage save(const QString& name) {
    const QString path = pngDir + QStringLiteral("/stage-") + name + QStringLiteral(".png");
    EXPECT_TRUE(gfx::writeWindowPng(stage.get(), path).ok()) << path.toStdString();
    return stage->monitor()->grab().toImage();
  }
  FilmCard* card(const QString& title) {
    for (FilmCard* c : stage->strip()->cards())
      if (c->title() == title) return c;
    return nullptr;
  }

  std::unique_ptr<Compositor> engine;
  std::unique_ptr<SteppedEngine> link;
  // The header's recording, the test's own.
  RecordCenter recording{RecordServices{}, Defaults::shared()};
  AudioCenter audio{Defaults::shared()};  // the side panel's sound section
  StageChat chat;  // the side panel's chat section
  VerticalOutput vertical{Defaults::shared()};  // the tall monitor's picture
  std::unique_ptr<StageView> stage;
  QString pngDir;
};

// Share of the picture's pixels in the lower third that are strongly red.
double redShare(const QImage& shot) {
  int red = 0, all = 0;
  for (int y = shot.height() * 2 / 3; y < shot.height(); y += 2)
    for (int x = 0; x < shot.width(); x += 2) {
      const QRgb p = shot.pixel(x, y);
      ++all;
      if (qRed(p) > 150 && qGreen(p) < 90 && qBlue(p) < 90) ++red;
    }
  return double(red) / all;
}

TEST_F(StageSnapshotTest, DefaultScenesTakenByClickAndKey) {
  writeScenes(defaultScenes());
  Switcher& s = start();
  stage = std::make_unique<StageView>(s, engine.get(), recording, audio, chat, vertical,
                                      nullptr, *defaults);
  stage->resize(1280, 800);
  stage->show();
  QApplication::setActiveWindow(stage.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(stage.get()));
  QCoreApplication::processEvents();

  QStringList titles;
  for (FilmCard* c : stage->strip()->cards()) titles << c->title();
  EXPECT_EQ(titles, (QStringList{"Kamera", "Çerçeve", "Konuk"}));
  run(0.5);
  save("1-start");

  ASSERT_NE(card("Konuk"), nullptr);
  QTest::mouseClick(card("Konuk"), Qt::LeftButton, {}, QPoint(72, 40));
  run(1.0);
  EXPECT_GT(redShare(save("2-konuk")), 0.02) << "the red lower third is in the program";

  // "Öğeler": hiding "Alt bant" takes the lower third off the program.
  QTest::mouseClick(stage->monitor()->layersButton(), Qt::LeftButton);
  ASSERT_NE(stage->monitor()->layersList(), nullptr);
  save("2b-ogeler");
  QCheckBox* lowerThird = nullptr;
  for (QCheckBox* box : stage->monitor()->layersList()->findChildren<QCheckBox*>())
    if (box->text() == "Alt bant") lowerThird = box;
  ASSERT_NE(lowerThird, nullptr);
  lowerThird->click();
  run(0.2);
  EXPECT_LT(redShare(save("2c-alt-bant-gizli")), 0.005);
  lowerThird = nullptr;
  for (QCheckBox* box : stage->monitor()->layersList()->findChildren<QCheckBox*>())
    if (box->isVisibleTo(stage->monitor()->layersList()) && box->text() == "Alt bant") lowerThird = box;
  ASSERT_NE(lowerThird, nullptr);
  lowerThird->click();  // back as it was
  stage->monitor()->setShowLayers(false);
  run(0.2);

  QTest::keyClick(stage.get(), Qt::Key_1);
  run(1.0);
  EXPECT_EQ(stage->monitor()->notice(), StageMonitor::Notice::camera);
  EXPECT_EQ(stage->monitor()->noticeTitle(), "Kameranı açman yeterli");
  save("3-kamera-yok");

  // Pictures under the default scenes' camera source: the notice goes, they show.
  const auto feed = [&](double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 30); ++i) {
      auto buffer = PixelBuffer::make(640, 360, PixelFormat::bgra);
      for (int y = 0; y < 360; ++y) {
        auto* row = reinterpret_cast<QRgb*>(buffer->row(y));
        for (int x = 0; x < 640; ++x) row[x] = 0xff000000u | (x < 320 ? 0x2080e0u : 0x30c060u);
      }
      buffer->setOpaque(true);
      frames.put(buffer, QStringLiteral("kamera"));  // where the monitor and the engine's scene renderer read it
      advance(1.0 / 30);
      engine->tickOnce();
    }
    QCoreApplication::processEvents();
    stage->monitor()->refreshState();
  };
  feed(0.5);
  EXPECT_EQ(stage->monitor()->notice(), StageMonitor::Notice::none);
  const QImage camera = save("4-kamera");
  const QRgb middle = camera.pixel(camera.width() / 4, camera.height() / 2);
  EXPECT_GT(qBlue(middle), 150) << "the camera's blue half fills the program";

  QTest::keyClick(stage.get(), Qt::Key_2);
  feed(1.0);
  const QImage framed = save("5-cerceve");
  const QRgb corner = framed.pixel(framed.width() * 3 / 100 + 4, framed.height() / 2);
  EXPECT_NE(corner, middle) << "the camera sits inside Çerçeve's frame, not edge to edge";
}

// Each format lays the program out its own way, and the light appearance
// is lighter than the dark one around the same picture.
TEST_F(StageSnapshotTest, FormatsAndAppearances) {
  writeScenes(defaultScenes());
  Switcher& s = start();
  stage = std::make_unique<StageView>(s, engine.get(), recording, audio, chat, vertical,
                                      nullptr, *defaults);
  stage->resize(1280, 800);
  stage->show();
  run(0.3);
  stage->setLive(true);
  run(0.1);
  save("wide-live");
  const QImage dark = stage->grab().toImage();
  std::vector<QImage> formats{dark};
  for (auto [format, name] : {std::pair{OutputFormat::both, "both"}, std::pair{OutputFormat::tall, "tall"}}) {
    stage->setFormat(format);
    run(0.1);
    save(QStringLiteral("format-") + name);
    formats.push_back(stage->grab().toImage());
  }
  for (size_t a = 0; a < formats.size(); ++a)
    for (size_t b = a + 1; b < formats.size(); ++b)
      EXPECT_GT(colourDistance(formats[a], formats[b]), 1.0) << "formats " << a << " and " << b << " look alike";
  stage->setFormat(OutputFormat::wide);
  setWindowAppearance(stage.get(), Appearance::light);
  run(0.1);
  save("light-live");
  const QImage light = stage->grab().toImage();
  EXPECT_GT(meanLightness(light), meanLightness(dark) + 40);
  EXPECT_EQ(clippedTexts(stage.get()), QStringList{});
}

TEST_F(StageSnapshotTest, SideWidthIsStoredAndShownClamped) {
  start();
  (void)defaults->set(keys::stageSideWidth.key(), 500.0);
  stage = std::make_unique<StageView>(*switcher, nullptr, recording, audio, chat, vertical,
                                      nullptr, *defaults);
  stage->resize(1280, 800);
  stage->show();
  EXPECT_EQ(stage->sidePanel()->width(), 386);
  EXPECT_EQ(stage->storedSideWidth(), 500) << "kept until the handle is used";
  stage->setStoredSideWidth(266);
  EXPECT_EQ(stage->sidePanel()->width(), 266);
}

}  // namespace
