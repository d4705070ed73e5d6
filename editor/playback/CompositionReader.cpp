#include "editor/playback/CompositionReader.h"

#include <cmath>
#include <future>

namespace pellavo {

CompositionReader::CompositionReader(const EditorPlayback::Built& built, std::shared_ptr<EditorRenderEngine> engine,
                                     QSize size, double fps, TrackDecoder::Options decoding)
    : comp_(built.comp),
      pool_(PixelBufferPool::create(size.width(), size.height(), PixelFormat::bgra)),
      fps_(fps),
      size_(size) {
  for (const auto& span : built.spans) {
    auto instruction = std::make_shared<EditorInstruction>();
    instruction->start = span.start;
    instruction->end = span.end;
    instruction->engine = engine;
    instruction->mediaTracks = span.tracks;
    instructions_.push_back(std::move(instruction));
  }
  count_ = std::max<int64_t>(1, int64_t(std::floor(fps * built.comp.duration + 1e-9)));
  for (const auto& instruction : instructions_)
    for (const auto& [id, key] : instruction->mediaTracks)
      if (!decoders_.count(id))
        decoders_[id] = std::make_unique<TrackDecoder>([this, id = id](int64_t n) { return pick(id, n); }, decoding);
}

CompositionReader::~CompositionReader() {
  if (askedAhead_ && !instructions_.empty()) {
    compositor_.cancelAllPending();
    instructions_.front()->engine->queue().sync([] {});
  }
}

const TrackDecoder* CompositionReader::decoder(int track) const {
  auto it = decoders_.find(track);
  return it == decoders_.end() ? nullptr : it->second.get();
}

std::shared_ptr<const EditorInstruction> CompositionReader::instructionAt(double t) const {
  std::shared_ptr<const EditorInstruction> instruction;
  for (const auto& i : instructions_)
    if (i->start <= t + 1e-9 && t < i->end) instruction = i;
  if (!instruction && !instructions_.empty()) instruction = instructions_.back();
  return instruction;
}

std::optional<TrackDecoder::Pick> CompositionReader::pick(int id, int64_t n) const {
  const double t = double(n) / fps_;
  const auto instruction = instructionAt(t);
  if (!instruction || !instruction->mediaTracks.count(id)) return std::nullopt;
  const CompositionTrack* track = comp_.track(id);
  if (!track) return std::nullopt;
  const CompositionSegment* segment = nullptr;
  for (const auto& s : track->segments)
    if (!s.empty() && s.at <= t + 1e-9 && t < s.at + s.duration) segment = &s;
  if (!segment) return std::nullopt;
  TrackDecoder::Pick pick{segment->file, segment->source + (t - segment->at) * segment->speed()};
  if (whole_)
    if (const std::optional<WholePicture> whole = whole_(t); whole && whole->key == instruction->mediaTracks.at(id))
      pick.whole = whole->picture;
  return pick;
}

std::optional<Failure> CompositionReader::brokenSource() const {
  for (const auto& [track, decoder] : decoders_)
    if (std::optional<Failure> broken = decoder->broken()) return broken;
  return std::nullopt;
}

Result<PixelBufferRef> CompositionReader::frame(int64_t n) { return ask(n).get(); }

std::future<Result<PixelBufferRef>> CompositionReader::request(int64_t n) {
  askedAhead_ = true;
  return ask(n);
}

std::future<Result<PixelBufferRef>> CompositionReader::ask(int64_t n) {
  const double t = double(n) / fps_;
  auto request = std::make_shared<CompositionRequest>();
  request->time = t;
  request->instruction = instructionAt(t);
  if (whole_) request->wholePicture = whole_(t);
  request->newPixelBuffer = [this] { return pool_ ? pool_->make() : nullptr; };
  request->sourceFrame = [this, n](int track) {
    auto it = decoders_.find(track);
    return it == decoders_.end() ? nullptr : it->second->frame(n);
  };
  auto outcome = std::make_shared<std::promise<Result<PixelBufferRef>>>();
  request->finish = [this, outcome](PixelBufferRef buffer) {
    // Drawn in the file's own planes: the composed frames' idle buffers go
    // rather than wait out the read for a stretch that may never come.
    if (buffer && buffer->format() != PixelFormat::bgra && pool_) pool_->trim();
    if (std::optional<Failure> broken = brokenSource()) outcome->set_value(std::move(*broken));
    else outcome->set_value(std::move(buffer));
  };
  request->finishWithError = [outcome](const Failure& f) { outcome->set_value(f); };
  request->finishCancelled = [outcome] { outcome->set_value(EditorCompositor::error(3)); };
  auto future = outcome->get_future();
  compositor_.startRequest(request);
  return future;
}

}  // namespace pellavo
