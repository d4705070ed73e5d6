// Main-thread milliseconds per engine tick on the stage screen: the shared
// monitor pass after new program, vertical and ten thumbnail pictures, and
// the repaint it leads to (p50, p99 and the share of one core at that rate).
//
//   stage_bench [--ticks N]     (runs on the offscreen platform)

#include "audio/engine/AudioCenter.h"
#include "platform/MediaClock.h"
#include "engine/frames/FrameStore.h"
#include "engine/frames/SourceIds.h"
#include "studio/widgets/monitor/FrameView.h"
#include "engine/recording/RecordCenter.h"
#include "studio/sidepanel/StageChat.h"
#include "studio/stage/StageView.h"
#include "engine/switcher/Switcher.h"
#include "engine/vertical/VerticalOutput.h"
#include "support/Defaults.h"

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace pellavo;

namespace {

// The switcher's engine seam doing nothing: the bench feeds the store itself.
class NoEngine final : public FrameEngineServices {
 public:
  void setState(const CompositorState&) override {}
  void setDemand(const CompositorDemand&) override {}
  void start() override {}
};

PixelBufferRef picture(int width, int height, int seed) {
  auto buffer = PixelBuffer::make(width, height, PixelFormat::bgra);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = buffer->row(y);
    for (int x = 0; x < width; ++x) {
      row[4 * x] = static_cast<uint8_t>(x + seed);
      row[4 * x + 1] = static_cast<uint8_t>(y * 3);
      row[4 * x + 2] = static_cast<uint8_t>(x ^ y);
      row[4 * x + 3] = 255;
    }
  }
  buffer->setOpaque(true);
  return buffer;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  int ticks = 300;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--ticks") == 0) ticks = std::max(10, std::atoi(argv[i + 1]));
  QApplication app(argc, argv);
  QTemporaryDir dir;
  Defaults defaults(dir.filePath(QStringLiteral("defaults.json")), {});
  NoEngine engine;
  FrameStore store;
  SwitcherSetup setup;
  setup.compositor = &engine;
  setup.frames = &store;
  setup.scenesPath = dir.filePath(QStringLiteral("scenes.json"));
  setup.watchWindows = false;
  setup.flushOnQuit = false;
  Switcher sw(defaults, setup);
  std::vector<StudioScene> scenes;
  for (int i = 0; i < 10; ++i) {
    StudioScene scene;
    scene.id = QUuid::createUuid();
    scene.name = QStringLiteral("Sahne %1").arg(i + 1);
    scenes.push_back(scene);
  }
  sw.sceneList().setScenes(scenes);

  RecordCenter recording{RecordServices{}, Defaults::shared()};
  AudioCenter audio{Defaults::shared()};
  StageChat chat;
  VerticalOutput vertical{Defaults::shared()};
  StageView stage(sw, nullptr, recording, audio, chat, vertical, nullptr, defaults);
  stage.setFormat(OutputFormat::both);
  stage.resize(1440, 900);
  stage.show();
  for (int i = 0; i < 10; ++i) app.processEvents();

  struct Size {
    const char* name;
    int width, height, fps;
  };
  for (const Size& size : {Size{"1080p30", 1920, 1080, 30}, Size{"1080p60", 1920, 1080, 60}, Size{"2160p30", 3840, 2160, 30}}) {
    const PixelBufferRef program[] = {picture(size.width, size.height, 0), picture(size.width, size.height, 1)};
    const PixelBufferRef vertical[] = {picture(size.height * 9 / 16, size.height, 0), picture(size.height * 9 / 16, size.height, 1)};
    const PixelBufferRef thumb[] = {picture(320, 180, 0), picture(320, 180, 1)};
    std::vector<double> times;
    for (int i = 0; i < ticks + 10; ++i) {
      // What the engine leaves in the store in one tick (off the clock: its own thread's work).
      store.put(program[i % 2], sourceid::program);
      store.put(vertical[i % 2], sourceid::vertical);
      for (const StudioScene& scene : scenes) store.put(thumb[i % 2], sourceid::scene(scene.id));
      const auto start = std::chrono::steady_clock::now();
      store.viewPass().request();
      app.processEvents();  // the shared pass: the views take their pictures and ask for a paint
      QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);  // the paint of what changed
      app.processEvents();
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      if (i >= 10) times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    const double p50 = times[times.size() / 2];
    const double p99 = times[std::min(times.size() - 1, times.size() * 99 / 100)];
    std::printf("%s  main thread per tick  p50 %6.2f ms  p99 %6.2f ms  CPU %5.1f %%\n", size.name, p50, p99,
                p50 * size.fps / 10.0);
  }
  return 0;
}
