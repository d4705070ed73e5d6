/*
 * Replays a take's logged frames in order through the scene renderer and the program pass. For
 * each usable line, the wanted source pictures, the clip times and the rebuilt state are set
 * first; drawing then pulls source pictures through a callback into the open streams. Each
 * finished picture goes straight to the caller's handler.
 */
#include "engine/recording/TakeRender.h"

#include "output/takes/SeekableSource.h"
#include "platform/picture/BandWorkers.h"
#include "platform/picture/PictureRenderer.h"
#include "engine/compositor/ProgramPass.h"
#include "engine/compositor/QuadRenderer.h"
#include "engine/compositor/SceneRendererSource.h"
#include "engine/recording/TakeCapture.h"
#include "engine/renderer/SceneRenderer.h"

#include <map>

namespace pellavo {

namespace {

AudioBands bandsOf(const std::optional<std::vector<float>>& a) {
  const TakeFormat::Bands b = TakeFormat::bands(a);
  AudioBands bands;
  bands.b = b.b;
  bands.level = b.level;
  bands.onset = b.onset;
  bands.spectrum.assign(b.spectrum.begin(), b.spectrum.end());
  return bands;
}

// Each source's stream of the segment the frame wants, kept open while the
// frames go forward through it.
class SourceStreams {
 public:
  explicit SourceStreams(const TakeReader& reader) : reader_(reader) {}

  // Replaces the whole set, so a line that logs no sources cannot reuse the pictures of the line
  // before.
  void want(const std::optional<std::map<QString, std::array<int64_t, 2>>>& src) { wanted_ = src ? *src : Wanted{}; }

  // Gives null for a source the current line does not name. As an example, times 900 and then 1200
  // in segment 2 use one stream; a following 600 lies behind its position, so the segment is
  // opened again and read forward.
  PixelBufferRef frame(const QString& id) {
    const auto w = wanted_.find(id);
    if (w == wanted_.end()) return nullptr;
    const auto [segment, pts] = w->second;
    Open& open = streams_[id];
    // Streams only go forward: a frame from an earlier time opens the segment again.
    const bool behind = open.stream && open.stream->currentPTS() && pts < *open.stream->currentPTS();
    if (!open.stream || open.segment != segment || behind) {
      // Dropping the old stream first means a failed opening leaves none behind, and the next
      // request for this source tries again.
      open.stream.reset();
      open.segment = segment;
      auto stream = reader_.openStream(id, segment);
      if (!stream) return nullptr;
      open.stream = std::move(*stream);
    }
    return open.stream->frame(pts);
  }

 private:
  using Wanted = std::map<QString, std::array<int64_t, 2>>;
  struct Open {
    int64_t segment = -1;
    std::unique_ptr<SeekableSource> stream;
  };
  // Held by reference: the reader must outlive the streams.
  const TakeReader& reader_;
  Wanted wanted_;
  std::map<QString, Open> streams_;
};

}  // namespace

PixelBufferRef drawProgramFrame(ProgramPass& pass, CompositorRenderer& scenes, const PictureRenderer& pictures,
                                PixelBufferPool& pool, BandWorkers& workers, const CompositorState& state,
                                const CompositorRenderer::Setup& setup, double t, int width, int height) {
  const ProgramPass::Result r = pass.render(state, setup, &pool, t, width, height);
  PixelBufferRef buffer = pool.make();
  if (!buffer) return nullptr;
  bool drawn = false;
  // When the plan cannot be drawn, the picture path below fills the same buffer instead.
  if (r.plan && QuadRenderer::draw(*r.plan, *buffer, width, height, workers)) {
    const Picture base = Picture::fromBuffer(buffer);
    const Picture aired = pass.finish(base, t, width, height);
    drawn = true;
    // An unchanged id means the pass added nothing and the buffer can go out as it is. Otherwise
    // the result may still read from that buffer, so it is rendered into a second one.
    if (aired.id() != base.id()) {
      PixelBufferRef over = pool.make();
      if (!over || !pictures.render(aired, *over)) return nullptr;
      buffer = over;
    }
  }
  if (!drawn) {
    const Picture image = r.mixed || !state.program ? r.image : r.scene.built();
    if (!pictures.render(pass.finish(image, t, width, height), *buffer)) return nullptr;
  }
  scenes.endFrame();
  return buffer;
}

int renderTakeFrames(const RendererServices& services, const TakeReader& reader, std::optional<QSize> size,
                     const TakeFrameHandler& each) {
  const auto& output = reader.manifest().output;
  // Each side falls back by itself: a logged width of 0 gives 1920 even if the height is usable.
  const int width = size ? size->width() : (output[0] > 0 ? int(output[0]) : 1920);
  const int height = size ? size->height() : (output[1] > 0 ? int(output[1]) : 1080);
  auto pictures = std::make_shared<PictureRenderer>(WorkingSpace::srgb);
  SourceStreams streams(reader);
  auto scenes = std::make_unique<SceneRenderer>(services);
  // The callback refers to the local streams, which are declared before the renderer and so are
  // destroyed after it.
  scenes->sourceFrames = [&streams](const QString& id) { return streams.frame(id); };
  // Taken before the pointer is moved away; the renderer itself stays where it is, so clip times
  // can still be set on it for each frame.
  SceneRenderer& drawn = *scenes;
  SceneRendererSource source(std::move(scenes));
  ProgramPass pass(source, pictures);
  pass.liveOverlays = false;
  pass.liveTracking = false;
  pass.realTimeVideo = false;
  auto pool = PixelBufferPool::create(width, height, PixelFormat::bgra);
  if (!pool) return 0;
  BandWorkers& workers = BandWorkers::forThreads(0);

  const std::vector<TakeFormat::Line>& frames = reader.waitForFrames();
  const auto& states = reader.states();
  int rendered = 0;
  for (size_t k = 0; k < frames.size(); ++k) {
    const TakeFormat::Line& line = frames[k];
    // With three states, only indexes 0 to 2 pass. Skipped lines still advance k, so the positions
    // handed to the caller can have gaps.
    if (!line.t || !line.s || *line.s < 0 || *line.s >= int64_t(states.size())) continue;
    const double t = *line.t;
    CompositorRenderer::Setup setup;
    setup.wantsPlan = true;
    setup.lowPower = line.lp.value_or(false);
    setup.audio = bandsOf(line.a);
    streams.want(line.src);
    // The scene's videos show the pictures logged for this frame.
    QHash<QString, double> clips;
    if (line.clip)
      for (const auto& [path, time] : *line.clip) clips.insert(path, time);
    // Assigned even when empty, or the clip times of an earlier line would carry over.
    drawn.replayedClips = std::move(clips);
    const CompositorState state = compositorStateOf(states[size_t(*line.s)]);
    PixelBufferRef buffer = drawProgramFrame(pass, source, *pictures, *pool, workers, state, setup, t, width, height);
    // A frame that could not be drawn is neither handed on nor counted, and the run continues.
    if (!buffer) continue;
    each(k, buffer, t);
    ++rendered;
  }
  return rendered;
}

}  // namespace pellavo
