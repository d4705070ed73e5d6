// The vertical monitor on the real switcher, frame engine and scene renderer
// with the face-following framer: a two-camera scene with a title near a face,
// the tall picture rendered only while the monitor is shown, each camera's
// crop centred on its face. Saved dark and light as PNGs (PELLAVO_STAGE_PNG
// names the folder; else the test's own folder).

#include "audio/engine/AudioCenter.h"
#include "platform/gfx/WindowPng.h"
#include "engine/compositor/Compositor.h"
#include "engine/content/DrawnContent.h"
#include "engine/frames/SourceIds.h"
#include "studio/widgets/Appearance.h"
#include "engine/recording/RecordCenter.h"
#include "studio/sidepanel/StageChat.h"
#include "studio/stage/StageView.h"
#include "studio/stage/VerticalMonitor.h"
#include "engine/switcher/tests/SteppedEngine.h"
#include "engine/switcher/tests/SwitcherFixture.h"
#include "engine/vertical/AutoFramer.h"
#include "engine/vertical/VerticalOutput.h"
#include "support/Defaults.h"
#include "test/support/SettleMotions.h"
#include "test/support/WaitUntil.h"

#include <QCoreApplication>

using namespace pellavo;
using namespace pellavo::test;

namespace {

constexpr QRgb kSkin = 0xffe0a070u;

// Finds the one skin-coloured disc of a test picture: its bounding box.
struct DiscFinder : FaceFinder {
  std::vector<VerticalLayout::Face> find(const PixelBuffer& picture) override {
    int left = picture.width(), right = -1, top = picture.height(), bottom = -1;
    for (int y = 0; y < picture.height(); ++y) {
      const auto* row = reinterpret_cast<const QRgb*>(picture.row(y));
      for (int x = 0; x < picture.width(); ++x)
        if (row[x] == kSkin) {
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return {};
    const double w = picture.width(), h = picture.height();
    return {{(left + right + 1) / 2.0 / w, (top + bottom + 1) / 2.0 / h, (right - left + 1) / w,
             (bottom - top + 1) / h}};
  }
};

// A camera picture: a plain wall with a face-sized disc centred at (fx, 0.4).
PixelBufferRef cameraPicture(double fx, QRgb wall) {
  constexpr int W = 640, H = 360;
  auto buffer = PixelBuffer::make(W, H, PixelFormat::bgra);
  for (int y = 0; y < H; ++y) {
    auto* row = reinterpret_cast<QRgb*>(buffer->row(y));
    for (int x = 0; x < W; ++x) {
      const double dx = x - fx * W, dy = y - 0.4 * H;
      row[x] = dx * dx + dy * dy < 40.0 * 40.0 ? kSkin : wall;
    }
  }
  buffer->setOpaque(true);
  return buffer;
}

class TallMonitorTest : public SwitcherTest {
 protected:
  TallMonitorTest() {
    // The title is drawn, as in the studio.
    installRendererContent(scenes_);
    Compositor::Options options = steppedEngineOptions(frames, 1280, 720, &scenes_);
    framer->setFinder(std::make_shared<DiscFinder>());
    options.neighbours.verticalLayout = framedVerticalLayout(framer, {});
    options.neighbours.verticalCadence = [this](double now) { return vertical.renderDivisor(now); };
    engine = std::make_unique<Compositor>(std::move(options));
    link = std::make_unique<SteppedEngine>(*engine);
    compositorLink = link.get();
    pngDir = qEnvironmentVariable("PELLAVO_STAGE_PNG", dir.path());
  }
  ~TallMonitorTest() override {
    stage.reset();
    switcher.reset();
  }

  // Both cameras send a picture per engine tick over `seconds`.
  void feed(double seconds, double faceA, double faceB) {
    for (int i = 0; i < static_cast<int>(seconds * 30); ++i) {
      for (auto [id, picture] : {std::pair{QStringLiteral("kamera"), cameraPicture(faceA, 0xff2a4f7au)},
                                 std::pair{QStringLiteral("konuk"), cameraPicture(faceB, 0xff3d6b45u)}}) {
        frames.put(picture, id);  // where the monitor and the engine's scene renderer read it
      }
      advance(1.0 / 30);
      engine->tickOnce();
      framer->drain();
    }
    QCoreApplication::processEvents();
  }

  RendererServices scenes_ = RendererServices::defaults();  // what the engine's scenes draw with, text and all
  std::shared_ptr<AutoFramer> framer = std::make_shared<AutoFramer>(frames);
  VerticalOutput vertical{Defaults::shared()};
  LiveLink liveLink{Defaults::shared()};  // the stage's side of the go-live engine
  std::unique_ptr<Compositor> engine;
  std::unique_ptr<SteppedEngine> link;
  // The header's recording, the test's own.
  RecordCenter recording{RecordServices{}, Defaults::shared()};
  AudioCenter audio{Defaults::shared()};  // the side panel's sound section
  StageChat chat;  // the side panel's chat section
  std::unique_ptr<StageView> stage;
  QString pngDir;
};

// The mean x (unit fraction) of the skin-coloured pixels between two heights
// of the tall picture; -1 when there are none.
double skinCentre(FrameStore& frames, double top, double bottom) {
  const auto stored = frames.latest(sourceid::vertical);
  if (!stored || !stored->buffer) return -1;
  const PixelBuffer& b = *stored->buffer;
  double sum = 0;
  int n = 0;
  for (int y = int(top * b.height()); y < int(bottom * b.height()); y += 2) {
    const auto* row = reinterpret_cast<const QRgb*>(b.row(y));
    for (int x = 0; x < b.width(); x += 2) {
      const QRgb p = row[x];
      if (std::abs(qRed(p) - qRed(kSkin)) < 16 && std::abs(qGreen(p) - qGreen(kSkin)) < 16 &&
          std::abs(qBlue(p) - qBlue(kSkin)) < 16)
        sum += x, ++n;
    }
  }
  return n > 50 ? sum / n / b.width() : -1;
}

TEST_F(TallMonitorTest, TwoCamerasFollowTheirFacesWhileTheMonitorIsShown) {
  StudioScene scene = makeScene("İkili", {sourceLayer("kamera", {0, 0, 0.5, 1}), sourceLayer("konuk", {0.5, 0, 0.5, 1}),
                                          textLayer("Başlık", {0.05, 0.3, 0.35, 0.1})});
  writeScenes({scene});
  Switcher& s = start();
  s.program().goToScene(scene.id);
  vertical.setFormat(OutputFormat::tall, false);
  liveLink.setFormat(OutputFormat::tall);  // as the go-live engine tells the stage
  stage = std::make_unique<StageView>(s, engine.get(), recording, audio, chat, vertical, nullptr, *defaults, &liveLink);
  stage->resize(1280, 800);
  stage->show();
  QCoreApplication::processEvents();
  settleMotions(stage.get());
  // The stage shows it once its entrance motion ends; after other tests in
  // this process that motion may still be running, so show it directly.
  if (!waitUntil([&] { return stage->verticalMonitor()->isVisible(); }, 2)) stage->verticalMonitor()->show();
  ASSERT_TRUE(stage->verticalMonitor()->isVisible());
  EXPECT_EQ(vertical.renderDivisor(MediaClock::now()), 1) << "the shown monitor keeps it alive";

  // The faces sit off the middle of each picture (within reach of a crop that
  // stays inside it); the crops move onto them.
  feed(2.0, 0.4, 0.64);
  ASSERT_TRUE(frames.latest(sourceid::vertical));
  const auto kamera = framer->track("kamera");
  ASSERT_TRUE(kamera && kamera->zone);
  EXPECT_NEAR(kamera->cx, 0.4, 0.02);
  EXPECT_NEAR(framer->track("konuk")->cx, 0.64, 0.02);
  // Each camera's face is in the middle of its slot of the tall picture.
  EXPECT_NEAR(skinCentre(frames, 0, 0.5), 0.5, 0.03);
  EXPECT_NEAR(skinCentre(frames, 0.5, 1), 0.5, 0.03);
  for (auto [appearance, name] : {std::pair{Appearance::dark, "dark"}, std::pair{Appearance::light, "light"}}) {
    setWindowAppearance(stage.get(), appearance);
    feed(0.2, 0.4, 0.64);
    const QString path = pngDir + QStringLiteral("/stage-tall-two-cameras-") + name + QStringLiteral(".png");
    EXPECT_TRUE(gfx::writeWindowPng(stage.get(), path).ok()) << path.toStdString();
  }

  // Hidden, the monitor stops asking: after the lease nothing tall is rendered.
  stage->verticalMonitor()->hide();
  advance(1.3);
  EXPECT_EQ(vertical.renderDivisor(MediaClock::now()), 0);
}

}  // namespace
