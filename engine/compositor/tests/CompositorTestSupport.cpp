/*
 * Runs a frame engine on time that the test controls. The fixture wires the engine to its own
 * store, log and callbacks, and those callbacks read fields such as `liveEncoder`, `portrait` and
 * `fps` when called, so a test can change them between ticks. Each step moves the fake clock and
 * then runs one tick; the fake renderer moves the same clock on by its scripted cost, so drawing
 * takes virtual time.
 */
#include "engine/compositor/tests/CompositorTestSupport.h"

namespace pellavo::test {

CompositorRenderer::Output FakeRenderer::render(const StudioScene& scene, bool placeholders, int width, int height,
                                                double time, const Setup& setup) {
  calls.push_back({scene.id, placeholders, width, height, time, setup});
  const Script script = scripts.value(scene.id);
  // A cost of 0 means "not set" and falls back to `defaultCost`, so one scene cannot be made free
  // while the default is above 0.
  clock_.advance(script.cost > 0 ? script.cost : defaultCost);
  // Emptied on each render, so `sourcesUsed` speaks for the last call only and stays empty when
  // that call did not ask for tracking.
  used_.clear();
  if (setup.trackSources) used_.insert(QStringLiteral("test.source"), sourceBuffer);
  Output out;
  out.picture = Picture::color(script.color).cropped(RectF(0, 0, width, height));
  out.staticKey = script.staticKey;
  if (setup.wantsPlan) out.plan = script.plan;
  return out;
}

int FakeRenderer::callsFor(const QUuid& scene) const {
  int n = 0;
  for (const Call& c : calls) n += c.scene == scene ? 1 : 0;
  return n;
}

StudioScene sceneNamed(const QString& name) {
  StudioScene s;
  s.id = QUuid::createUuid();
  s.name = name;
  return s;
}

EngineFixture::EngineFixture(int fpsValue, CompositorServices neighbours, ProgramPass::Services programPass,
                             std::unique_ptr<CompositorRenderer> sceneRenderer)
    : fps(fpsValue) {
  Compositor::Options o;
  if (sceneRenderer) {
    o.renderer = std::move(sceneRenderer);
  } else {
    auto r = std::make_unique<FakeRenderer>(clock);
    // The engine takes ownership below; this plain pointer is valid only as long as the engine
    // lives.
    renderer = r.get();
    o.renderer = std::move(r);
  }
  o.store = &store;
  o.activity = std::make_unique<FakeActivity>(&activity);
  o.fps = [this] { return fps; };
  o.log = [this](const QString& line) { log << line; };
  o.threads = 2;
  o.perf = false;
  o.neighbours = std::move(neighbours);
  o.programPass = std::move(programPass);
  o.encoders = [this] {
    ProgramEncoders e;
    if (liveEncoder) e.live = [this](const PixelBufferRef& b, double t) { encoderCalls.push_back({"live", b, t}); };
    if (recordingEncoder)
      e.recording = [this](const PixelBufferRef& b, double t) { encoderCalls.push_back({"recording", b, t}); };
    e.portrait = portrait;
    return e;
  };
  engine = std::make_unique<Compositor>(std::move(o));
  engine->restartTimer();
}

EngineFixture::~EngineFixture() {
  for (const QString& key : subscribed) engine->unsubscribe(key);
}

void EngineFixture::step(int ticks) {
  for (int i = 0; i < ticks; ++i) {
    clock.advance(1.0 / fps);
    engine->tickOnce();
  }
}

std::array<int, 4> EngineFixture::pixel(const PixelBuffer& b, int x, int y) {
  const uint8_t* p = b.row(y) + 4 * x;
  return {p[0], p[1], p[2], p[3]};
}

}  // namespace pellavo::test
