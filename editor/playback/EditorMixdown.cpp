/*
 * Renders the audio tracks of a composition into interleaved stereo, chunk by chunk from a running
 * position. For each stretch that a chunk touches, read() keeps a file reader open, with a time
 * stretcher behind it when the speed is not 1, then applies the track's volume and voice effect
 * and adds the result to the output. Readers only move forward, so successive reads continue
 * seamlessly and any jump has to go through seek(), which drops them. The composition is held by
 * pointer and must outlive the mixdown with its tracks unmoved, while the mix is copied.
 */
#include "editor/playback/EditorMixdown.h"

#include "platform/media/Decoder.h"
#include "platform/media/Demuxer.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace pellavo {

namespace {

// A file's sound from a point on, as 48 kHz stereo frames in order.
class SoundReader {
 public:
  bool open(const QString& path, double from) {
    auto demuxer = Demuxer::open(path);
    if (!demuxer) return false;
    stream_ = (*demuxer)->bestStream(MediaKind::audio);
    if (stream_ < 0) return false;
    DecoderOptions options;
    options.sampleRate = EditorMixdown::kRate;
    options.channels = 2;
    auto decoder = Decoder::create((*demuxer)->streams()[size_t(stream_)], options);
    if (!decoder) return false;
    demuxer_ = std::move(*demuxer);
    decoder_ = std::move(*decoder);
    // Aims a tenth of a second early, as a seek need not land exactly; fill() then trims by the
    // blocks' own times. Close to the start of the file, reading simply begins there.
    if (from > 0.05) (void)demuxer_->seek(std::max(0.0, from - 0.1), stream_);
    from_ = from;
    return true;
  }

  // Fills `frames` stereo frames; silence past the end.
  void pull(float* out, int frames) {
    int done = 0;
    while (done < frames) {
      if (fifo_.empty() && !fill()) break;
      const int take = std::min(frames - done, int(fifo_.size() / 2));
      std::copy_n(fifo_.begin(), size_t(take) * 2, out + size_t(done) * 2);
      fifo_.erase(fifo_.begin(), fifo_.begin() + ptrdiff_t(take) * 2);
      done += take;
    }
    std::fill(out + size_t(done) * 2, out + size_t(frames) * 2, 0.0f);
  }

 private:
  // Reads until at least one block is queued; false means the file is used up.
  bool fill() {
    while (fifo_.empty()) {
      if (ended_ || !decoder_) return false;
      DecodedOutput out;
      auto next = demuxer_->read();
      // The end of the file and a read error are treated alike: the decoder is flushed once, and
      // the blocks it still held go through the loop below.
      if (!next || !next->has_value()) {
        (void)decoder_->decode(nullptr, out);
        ended_ = true;
      } else if ((*next)->stream == stream_) {
        // A packet that fails to decode is skipped and reading goes on.
        if (!decoder_->decode(&(*next)->packet, out)) continue;
      } else {
        continue;
      }
      for (const AudioBlock& block : out.audio) {
        if (block.channels != 2 || block.samples.empty()) continue;
        int64_t skip = 0;
        if (!started_) {
          // Sound before the wanted point is dropped; a file that begins later
          // than asked starts with the silence it lacks.
          const double lead = from_ - block.time;
          // Wanted from 2.0 with a block at 1.9, the lead is 0.1 seconds or 4800 frames. A block
          // of 1024 frames is dropped whole and the next one is measured afresh, until one reaches
          // past the wanted point.
          if (lead > 0) {
            skip = std::min<int64_t>(block.frames(), std::llround(lead * EditorMixdown::kRate));
            if (skip >= block.frames()) continue;
          } else if (lead < -0.0005) {
            fifo_.insert(fifo_.end(), size_t(std::llround(-lead * EditorMixdown::kRate)) * 2, 0.0f);
          }
          // From here on blocks are joined as they come, without a look at their times.
          started_ = true;
        }
        fifo_.insert(fifo_.end(), block.samples.begin() + ptrdiff_t(skip) * 2, block.samples.end());
      }
    }
    return true;
  }

  std::unique_ptr<Demuxer> demuxer_;
  std::unique_ptr<Decoder> decoder_;
  int stream_ = -1;
  double from_ = 0;
  bool started_ = false;
  bool ended_ = false;
  std::deque<float> fifo_;
};

// Plays sound at another speed with its pitch kept: overlapping windows taken
// `speed` times faster than they are laid down, each shifted within a small
// range to where it best continues the sound already written.
class Stretcher {
 public:
  static constexpr int kWindow = 1536, kHop = kWindow / 2, kSearch = 384;

  explicit Stretcher(double speed) : speed_(speed) {
    window_.resize(kWindow);
    // A Hann window: at an overlap of half its length, the falling and the rising half add up to
    // 1, so the level stays even.
    for (int i = 0; i < kWindow; ++i) window_[size_t(i)] = float(0.5 - 0.5 * std::cos(2 * M_PI * i / kWindow));
    tail_.assign(size_t(kHop) * 2, 0.0f);
  }

  // Each step yields kHop frames; what a call does not use waits in ready_ for the next one. The
  // loop always ends, because the reader supplies silence past the end of the file.
  void pull(SoundReader& reader, float* out, int frames) {
    int done = 0;
    while (done < frames) {
      if (ready_.empty()) step(reader);
      const int take = std::min(frames - done, int(ready_.size() / 2));
      std::copy_n(ready_.begin(), size_t(take) * 2, out + size_t(done) * 2);
      ready_.erase(ready_.begin(), ready_.begin() + ptrdiff_t(take) * 2);
      done += take;
    }
  }

 private:
  // Source frames from `at` on, reading the file as far as needed.
  void need(SoundReader& reader, int64_t upTo) {
    while (base_ + int64_t(source_.size() / 2) < upTo) {
      std::vector<float> chunk(4096 * 2);
      reader.pull(chunk.data(), 4096);
      source_.insert(source_.end(), chunk.begin(), chunk.end());
    }
  }

  void step(SoundReader& reader) {
    // Where the window would start by speed alone. At speed 2, after 768 frames of output, that is
    // source frame 1536.
    const int64_t nominal = std::llround(double(written_) * speed_);
    int64_t best = nominal;
    // Enough for a whole window at the furthest shift.
    need(reader, nominal + kSearch + kWindow);
    if (written_ > 0) {
      // The shift whose start is most like the natural continuation of the last window.
      double bestScore = -1e30;
      for (int64_t d = -kSearch; d <= kSearch; d += 4) {
        const int64_t at = nominal + d;
        if (at < base_) continue;
        double score = 0;
        // Correlates the mono sum with natural_, using every second frame to save work. The first
        // window has nothing to continue and stays at its nominal place.
        for (int i = 0; i < kHop; i += 2) {
          const size_t k = size_t(at - base_ + i) * 2;
          score += double(source_[k] + source_[k + 1]) * double(natural_[size_t(i)]);
        }
        if (score > bestScore) {
          bestScore = score;
          best = at;
        }
      }
    }
    best = std::max(best, base_);
    std::vector<float> frame(size_t(kWindow) * 2);
    for (int i = 0; i < kWindow; ++i) {
      const size_t k = size_t(best - base_ + i) * 2;
      frame[size_t(i) * 2] = source_[k] * window_[size_t(i)];
      frame[size_t(i) * 2 + 1] = source_[k + 1] * window_[size_t(i)];
    }
    // What would follow this window in the source, for the next search.
    natural_.assign(size_t(kHop), 0.0f);
    need(reader, best + kHop + kHop + 1);
    // The next window is laid down kHop frames later, so its natural start is the source kHop
    // frames into this one.
    for (int i = 0; i < kHop; ++i) {
      const size_t k = size_t(best + kHop + i - base_) * 2;
      natural_[size_t(i)] = source_[k] + source_[k + 1];
    }
    for (int i = 0; i < kHop; ++i) {
      ready_.push_back(tail_[size_t(i) * 2] + frame[size_t(i) * 2]);
      ready_.push_back(tail_[size_t(i) * 2 + 1] + frame[size_t(i) * 2 + 1]);
    }
    // The second half waits here until the next window's first half is added to it.
    std::copy(frame.begin() + kHop * 2, frame.end(), tail_.begin());
    written_ += kHop;
    // Forget source frames no later search can reach.
    const int64_t keepFrom = std::llround(double(written_) * speed_) - kSearch - 8;
    if (keepFrom > base_) {
      // At high speeds this point can lie beyond what has been read. Dropping no more than is held
      // keeps base_ in step with the reader.
      const int64_t drop = std::min<int64_t>(keepFrom - base_, int64_t(source_.size() / 2));
      source_.erase(source_.begin(), source_.begin() + ptrdiff_t(drop) * 2);
      base_ += drop;
    }
  }

  double speed_;
  std::vector<float> window_, tail_, natural_;
  std::deque<float> source_, ready_;
  int64_t base_ = 0;     // source frame of source_[0]
  int64_t written_ = 0;  // output frames laid down
};

}  // namespace

struct EditorMixdown::Piece {
  SoundReader reader;
  std::unique_ptr<Stretcher> stretch;
  void pull(float* out, int frames) {
    if (stretch) stretch->pull(reader, out, frames);
    else reader.pull(out, frames);
  }
};

// Volumes are matched before the taps are made, as the voice windows come from them.
EditorMixdown::EditorMixdown(const EditorComposition& comp, const EditorAudioMix& mix) : mix_(mix) {
  for (const CompositionTrack* t : comp.audioTracks()) {
    Track track;
    track.track = t;
    tracks_.push_back(std::move(track));
  }
  pointVolumes();
  for (Track& track : tracks_)
    if (track.volume && !track.volume->voice.empty())
      track.voice = std::make_unique<EditorVoiceTap::Tap>(track.volume->voice);
}

// Points into mix_, so it has to run again whenever mix_ is replaced. A track without an entry
// keeps a null volume and plays at 1.
void EditorMixdown::pointVolumes() {
  for (Track& track : tracks_) {
    track.volume = nullptr;
    for (const TrackVolume& v : mix_)
      if (v.track == track.track->id) track.volume = &v;
  }
}

void EditorMixdown::seek(double seconds) {
  position_ = std::max<int64_t>(0, std::llround(seconds * kRate));
  for (Track& track : tracks_) {
    // Open readers stand at the old position and cannot go back; read() opens new ones where
    // needed.
    track.open.clear();
    // The effect's tail belongs to the sound before the jump.
    if (track.volume && !track.volume->voice.empty())
      track.voice = std::make_unique<EditorVoiceTap::Tap>(track.volume->voice);
  }
}

// Open pieces and taps are kept, so new volumes take hold with the next read without interrupting
// the sound.
void EditorMixdown::setMix(const EditorAudioMix& mix) {
  mix_ = mix;
  pointVolumes();
}

// Defined here because destroying the open pieces needs the full type of Piece.
EditorMixdown::~EditorMixdown() = default;

void EditorMixdown::read(float* out, int frames) {
  std::fill(out, out + size_t(frames) * 2, 0.0f);
  const double t0 = double(position_) / kRate, t1 = double(position_ + frames) / kRate;
  std::vector<float> piece, own(size_t(frames) * 2);
  for (Track& track : tracks_) {
    std::fill(own.begin(), own.end(), 0.0f);
    const auto& segments = track.track->segments;
    for (size_t i = 0; i < segments.size(); ++i) {
      const CompositionSegment& s = segments[i];
      const double end = s.at + s.duration;
      if (s.empty() || end <= t0 || s.at >= t1) {
        if (end <= t0) track.open.erase(i);
        continue;
      }
      // Frames of this chunk the stretch covers.
      const int64_t first = std::max<int64_t>(0, std::llround(s.at * kRate) - position_);
      const int64_t last = std::min<int64_t>(frames, std::llround(end * kRate) - position_);
      if (last <= first) continue;
      auto& piecePtr = track.open[i];
      if (!piecePtr) {
        piecePtr = std::make_unique<Piece>();
        // Nonzero when playback enters a stretch midway, as after a seek: 1 second into a stretch
        // at speed 2 is 2 seconds further into the file.
        const double into = std::max(0.0, t0 - s.at) * s.speed();
        if (!piecePtr->reader.open(s.file, s.source + into)) {
          // Without a reader the stretch stays silent in this chunk, and the next chunk tries to
          // open it again.
          piecePtr.reset();
          track.open.erase(i);
          continue;
        }
        if (std::abs(s.speed() - 1) > 1e-6) piecePtr->stretch = std::make_unique<Stretcher>(s.speed());
      }
      const int n = int(last - first);
      piece.resize(size_t(n) * 2);
      piecePtr->pull(piece.data(), n);
      for (int k = 0; k < n; ++k) {
        // Volume is taken per frame, so short fades run smoothly whatever the chunk size.
        const double t = double(position_ + first + k) / kRate;
        const float v = track.volume ? track.volume->at(t) : 1.0f;
        own[size_t(first + k) * 2] += piece[size_t(k) * 2] * v;
        own[size_t(first + k) * 2 + 1] += piece[size_t(k) * 2 + 1] * v;
      }
    }
    // The effect runs over the track's whole stream, so its tail sounds on past a piece.
    if (track.voice) track.voice->process(own.data(), frames, t0, kRate);
    for (size_t k = 0; k < own.size(); ++k) out[k] += own[k];
  }
  position_ += frames;
}

}  // namespace pellavo
