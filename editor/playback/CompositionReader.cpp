#include "editor/playback/CompositionReader.h"

#include "output/takes/SeekableSource.h"
#include "studio/animated/AnimatedVideo.h"

#include <cmath>
#include <future>

namespace pellavo {

// One video track's pictures: the file of the stretch at the asked time,
// read forward as time goes on.
struct CompositionReader::TrackDecoder {
  QString file;
  double start = 0;  // the stream's first time, which the pictures' times include
  std::unique_ptr<SeekableSource> source;
};

CompositionReader::CompositionReader(const EditorPlayback::Built& built, std::shared_ptr<EditorRenderEngine> engine,
                                     QSize size, double fps)
    : comp_(built.comp), pool_(PixelBufferPool::create(size.width(), size.height(), PixelFormat::bgra)), fps_(fps) {
  for (const auto& span : built.spans) {
    auto instruction = std::make_shared<EditorInstruction>();
    instruction->start = span.start;
    instruction->end = span.end;
    instruction->engine = engine;
    instruction->mediaTracks = span.tracks;
    instructions_.push_back(std::move(instruction));
  }
  count_ = std::max<int64_t>(1, int64_t(std::floor(fps * built.comp.duration + 1e-9)));
}

CompositionReader::~CompositionReader() {
  if (askedAhead_ && !instructions_.empty()) instructions_.front()->engine->queue().sync([] {});
}

PixelBufferRef CompositionReader::trackFrame(int id, double t) {
  const CompositionTrack* track = comp_.track(id);
  if (!track) return nullptr;
  const CompositionSegment* segment = nullptr;
  for (const auto& s : track->segments)
    if (!s.empty() && s.at <= t + 1e-9 && t < s.at + s.duration) segment = &s;
  if (!segment) return nullptr;
  auto& decoder = decoders_[id];
  if (!decoder) decoder = std::make_unique<TrackDecoder>();
  if (decoder->file != segment->file) {
    decoder->file = segment->file;
    decoder->source.reset();
    const auto facts = VideoSource::open(segment->file);
    decoder->start = facts ? facts->start : 0;
    if (auto opened = SeekableSource::open(segment->file, {}, 0)) decoder->source = std::move(*opened);
  }
  if (!decoder->source) return nullptr;
  const double source = segment->source + (t - segment->at) * segment->speed();
  return decoder->source->frame(std::llround((source + 0.0005 + decoder->start) * 90000.0));
}

Result<PixelBufferRef> CompositionReader::frame(int64_t n) { return ask(n).get(); }

std::future<Result<PixelBufferRef>> CompositionReader::request(int64_t n) {
  askedAhead_ = true;
  return ask(n);
}

std::future<Result<PixelBufferRef>> CompositionReader::ask(int64_t n) {
  const double t = double(n) / fps_;
  std::shared_ptr<const EditorInstruction> instruction;
  for (const auto& i : instructions_)
    if (i->start <= t + 1e-9 && t < i->end) instruction = i;
  if (!instruction && !instructions_.empty()) instruction = instructions_.back();
  auto request = std::make_shared<CompositionRequest>();
  request->time = t;
  request->instruction = instruction;
  request->newPixelBuffer = [this] { return pool_ ? pool_->make() : nullptr; };
  request->sourceFrame = [this, t](int track) { return trackFrame(track, t); };
  auto outcome = std::make_shared<std::promise<Result<PixelBufferRef>>>();
  request->finish = [outcome](PixelBufferRef buffer) { outcome->set_value(std::move(buffer)); };
  request->finishWithError = [outcome](const Failure& f) { outcome->set_value(f); };
  request->finishCancelled = [outcome] { outcome->set_value(EditorCompositor::error(3)); };
  auto future = outcome->get_future();
  compositor_.startRequest(request);
  return future;
}

}  // namespace pellavo
