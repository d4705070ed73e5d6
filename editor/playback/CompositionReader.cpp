#include "editor/playback/CompositionReader.h"

#include <algorithm>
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
  // Tracks that no span shows together and that read one file share a
  // decoder. An edit's clips alternate between tracks so that transitions
  // have two to draw from; a decoder of its own left idle between a track's
  // clips seeks back to a keyframe at each next one, where a shared one reads
  // on from the clip before: a short cut at its pauses decoded some two
  // thirds more pictures than it shows.
  struct Lane {
    QString file;  // empty: a track of several files, which shares with none
    std::vector<int> tracks;
  };
  std::vector<Lane> lanes;
  const auto together = [this](int a, int b) {
    for (const auto& instruction : instructions_)
      if (instruction->mediaTracks.count(a) && instruction->mediaTracks.count(b)) return true;
    return false;
  };
  for (const auto& instruction : instructions_)
    for (const auto& [id, key] : instruction->mediaTracks) {
      if (laneOf_.count(id)) continue;
      QString file;
      if (const CompositionTrack* track = comp_.track(id))
        for (const CompositionSegment& s : track->segments) {
          if (s.empty()) continue;
          if (file.isEmpty()) file = s.file;
          if (s.file != file) {
            file.clear();
            break;
          }
        }
      size_t lane = lanes.size();
      for (size_t k = 0; k < lanes.size() && !file.isEmpty(); ++k)
        if (lanes[k].file == file &&
            std::none_of(lanes[k].tracks.begin(), lanes[k].tracks.end(), [&, id = id](int other) { return together(id, other); })) {
          lane = k;
          break;
        }
      if (lane == lanes.size()) lanes.push_back({file, {}});
      lanes[lane].tracks.push_back(id);
      laneOf_[id] = lane;
    }
  for (const Lane& lane : lanes)
    decoders_.push_back(std::make_unique<TrackDecoder>(
        // At most one of the lane's tracks shows in any frame.
        [this, tracks = lane.tracks](int64_t n) -> std::optional<TrackDecoder::Pick> {
          for (int id : tracks)
            if (auto picked = pick(id, n)) return picked;
          return std::nullopt;
        },
        decoding));
}

CompositionReader::~CompositionReader() {
  if (askedAhead_ && !instructions_.empty()) {
    compositor_.cancelAllPending();
    instructions_.front()->engine->queue().sync([] {});
  }
}

const TrackDecoder* CompositionReader::decoder(int track) const {
  auto it = laneOf_.find(track);
  return it == laneOf_.end() ? nullptr : decoders_[it->second].get();
}

std::shared_ptr<const EditorInstruction> CompositionReader::instructionAt(double t) const {
  std::shared_ptr<const EditorInstruction> instruction;
  for (const auto& i : instructions_)
    if (i->start <= t && t < i->end) instruction = i;
  if (!instruction && !instructions_.empty()) instruction = instructions_.back();
  return instruction;
}

const CompositionSegment* CompositionReader::shown(int id, double t,
                                                  std::shared_ptr<const EditorInstruction>* in) const {
  auto instruction = instructionAt(t);
  if (!instruction || !instruction->mediaTracks.count(id)) return nullptr;
  const CompositionTrack* track = comp_.track(id);
  if (!track) return nullptr;
  const CompositionSegment* segment = nullptr;
  for (const auto& s : track->segments)
    if (!s.empty() && s.at <= t && t < s.at + s.duration) segment = &s;
  if (in) *in = std::move(instruction);
  return segment;
}

std::optional<TrackDecoder::Pick> CompositionReader::pick(int id, int64_t n) const {
  const double t = double(n) / fps_;
  std::shared_ptr<const EditorInstruction> instruction;
  const CompositionSegment* segment = shown(id, t, &instruction);
  if (!segment) return std::nullopt;
  TrackDecoder::Pick pick{segment->file, segment->source + (t - segment->at) * segment->speed()};
  if (whole_)
    if (const std::optional<WholePicture> whole = whole_(t); whole && whole->key == instruction->mediaTracks.at(id))
      pick.whole = whole->picture;
  return pick;
}

std::optional<Failure> CompositionReader::brokenSource() const {
  for (const auto& decoder : decoders_)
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
    auto it = laneOf_.find(track);
    // The lane's picture is that of whichever of its tracks shows: none for the others.
    if (it == laneOf_.end() || !shown(track, double(n) / fps_)) return PixelBufferRef();
    return decoders_[it->second]->frame(n);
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
