#pragma once
// A frame engine on a virtual clock with a scripted renderer, its own frame
// store, fake encoders and a captured log.

#include "platform/MediaClock.h"
#include "engine/compositor/Compositor.h"
#include "engine/frames/FrameStore.h"

#include <QHash>
#include <QStringList>
#include <QUuid>

#include <memory>
#include <vector>

namespace pellavo::test {

// Draws every scene as a flat colour; per scene it can add a static key, a
// quad plan and a cost (virtual seconds the render takes).
class FakeRenderer final : public CompositorRenderer {
 public:
  struct Call {
    QUuid scene;
    bool placeholders = false;
    int width = 0, height = 0;
    double time = 0;
    Setup setup;
  };
  struct Script {
    PictureColor color{0.2, 0.4, 0.6, 1};
    std::optional<QString> staticKey;
    std::optional<QuadPlan> plan;
    double cost = 0;
  };
  explicit FakeRenderer(FakeMediaClock& clock) : clock_(clock) {}

  Output render(const StudioScene& scene, bool placeholders, int width, int height, double time,
                const Setup& setup) override;
  QHash<QString, PixelBufferRef> sourcesUsed() const override { return used_; }

  int callsFor(const QUuid& scene) const;
  std::vector<Call> calls;
  QHash<QUuid, Script> scripts;
  double defaultCost = 0;
  PixelBufferRef sourceBuffer = PixelBuffer::make(4, 4, PixelFormat::bgra);

 private:
  FakeMediaClock& clock_;
  QHash<QString, PixelBufferRef> used_;
};

struct EncoderCall {
  QString name;
  PixelBufferRef buffer;
  double time = 0;
};

class FakeActivity final : public ProcessActivity {
 public:
  explicit FakeActivity(std::vector<Level>* changes) : changes_(changes) {}
  void begin(Level level, const QString&) override { changes_->push_back(level); }
  void end() override { changes_->push_back(Level::none); }

 private:
  std::vector<Level>* changes_;
};

StudioScene sceneNamed(const QString& name);

// The engine under test. The clock starts at 1000 s.
struct EngineFixture {
  // With `sceneRenderer` the engine draws through it and `renderer` stays null.
  explicit EngineFixture(int fpsValue = 30, CompositorServices neighbours = {},
                         ProgramPass::Services programPass = {},
                         std::unique_ptr<CompositorRenderer> sceneRenderer = nullptr);
  ~EngineFixture();

  // Moves the clock by one frame period and runs a tick.
  void step(int ticks = 1);
  // Pixel (x, y) of a BGRA buffer as B, G, R, A.
  static std::array<int, 4> pixel(const PixelBuffer& b, int x, int y);

  FakeMediaClock clock{1000.0};
  FrameStore store;
  FakeRenderer* renderer = nullptr;
  std::vector<ProcessActivity::Level> activity;
  QStringList log;
  std::vector<EncoderCall> encoderCalls;
  bool liveEncoder = false;
  bool recordingEncoder = false;
  bool portrait = false;
  int fps = 30;
  std::unique_ptr<Compositor> engine;
  std::vector<QString> subscribed;  // removed at the end
};

}  // namespace pellavo::test
