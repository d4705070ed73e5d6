#include "output/takes/SeekableSource.h"

#include "platform/media/Decoder.h"
#include "platform/media/Demuxer.h"
#include "platform/media/MediaTypes.h"
#include "support/Localized.h"

#include <algorithm>
#include <cmath>

namespace pellavo {
namespace {

std::optional<ColorTags> tagsOf(const std::map<QString, QString>& colors) {
  if (colors.empty()) return std::nullopt;
  ColorTags tags;
  auto get = [&](const char* key) {
    auto it = colors.find(QString::fromLatin1(key));
    return it == colors.end() ? QString() : it->second;
  };
  const QString p = get("primaries"), t = get("transfer"), m = get("matrix");
  if (p == "bt709") tags.primaries = ColorPrimaries::bt709;
  else if (p == "bt2020") tags.primaries = ColorPrimaries::bt2020;
  else if (p == "p3") tags.primaries = ColorPrimaries::p3;
  if (t == "srgb") tags.transfer = ColorTransfer::srgb;
  else if (t == "bt709") tags.transfer = ColorTransfer::bt709;
  else if (t == "linear") tags.transfer = ColorTransfer::linear;
  else if (t == "pq") tags.transfer = ColorTransfer::pq;
  else if (t == "hlg") tags.transfer = ColorTransfer::hlg;
  if (m == "bt709") tags.matrix = ColorMatrix::bt709;
  else if (m == "bt601") tags.matrix = ColorMatrix::bt601;
  else if (m == "bt2020") tags.matrix = ColorMatrix::bt2020;
  return tags;
}

}  // namespace

SeekableSource::~SeekableSource() = default;

Result<std::unique_ptr<SeekableSource>> SeekableSource::open(const QString& path,
                                                                 const std::map<QString, QString>& colors,
                                                                 int64_t start, int decodeThreads) {
  auto demuxer = Demuxer::open(path);
  if (!demuxer) return demuxer.failure();
  const int index = (*demuxer)->bestStream(MediaKind::video);
  if (index < 0)
    return makeFailure(localized("Kaynak kaydı okunamadı."), QStringLiteral("take"), QStringLiteral("no video"));
  DecoderOptions options;
  options.pictureFormat = PixelFormat::bgra;
  // Pictures passed over on the way to a time are never converted.
  options.deferPictures = true;
  options.threads = std::max(0, decodeThreads);
  auto decoder = Decoder::create((*demuxer)->streams()[static_cast<size_t>(index)], options);
  if (!decoder) return decoder.failure();
  std::unique_ptr<SeekableSource> stream(new SeekableSource());
  stream->demuxer_ = std::move(*demuxer);
  stream->decoder_ = std::move(*decoder);
  stream->stream_ = index;
  stream->start_ = start;
  // A millisecond's leeway for the rounding of the picture's own time.
  stream->firstPicture_ = start + std::llround((stream->demuxer_->streams()[static_cast<size_t>(index)].start + 0.001) * 90000.0);
  stream->tags_ = tagsOf(colors);
  return stream;
}

std::optional<SeekableSource::Timed> SeekableSource::readNext() {
  while (decoded_.empty() && !ended_ && !broken_) {
    DecodedOutput out;
    if (drained_) {
      ended_ = true;
      break;
    }
    auto next = demuxer_->read();
    if (!next || !next->has_value()) {
      (void)decoder_->decode(nullptr, out);
      drained_ = true;
    } else if ((*next)->stream == stream_) {
      if (!decoder_->decode(&(*next)->packet, out)) continue;  // a broken picture is passed over
    }
    for (VideoFrame& f : out.video) {
      if (!f.pending) continue;
      // Pictures leave the decoder in the order they show: times that go
      // back, or lie far outside the stream, come from damaged tables.
      if ((lastTime_ && f.time < *lastTime_ - 0.001) || demuxer_->outsideSpan(stream_, f.time)) {
        broken_ = Demuxer::damagedTimes();
        decoded_.clear();
        return std::nullopt;
      }
      lastTime_ = f.time;
      decoded_.emplace_back(start_ + std::llround(f.time * 90000.0), Held{std::move(f.pending), nullptr, nullptr, false});
    }
  }
  if (decoded_.empty()) return std::nullopt;
  Timed t = std::move(decoded_.front());
  decoded_.pop_front();
  return t;
}

void SeekableSource::seek(int64_t pts) {
  ++seeks_;
  decoded_.clear();
  current_.reset();
  next_.reset();
  ended_ = false;
  drained_ = false;
  lastTime_.reset();
  const double target = std::max(0.0, double(pts - start_) / 90000.0 - 0.25);
  if (!demuxer_->seek(target, stream_)) {
    ended_ = true;
    return;
  }
  decoder_->reset();
}

PixelBufferRef SeekableSource::bgraOf(Held& held) {
  if (!held.bgra && held.pending) {
    held.bgra = held.pending->picture();
    if (held.bgra && tags_) held.bgra->setTags(*tags_);
  }
  return held.bgra;
}

std::optional<std::pair<int64_t, PixelBufferRef>> SeekableSource::next() {
  // A picture that fails to convert is passed over, as a broken one is.
  while (auto timed = readNext())
    if (PixelBufferRef picture = bgraOf(timed->second)) return std::pair{timed->first, std::move(picture)};
  return std::nullopt;
}

bool SeekableSource::holds(int64_t pts) const {
  if (!current_) return false;
  if (pts < current_->first) return current_->first <= firstPicture_;  // before the stream's first picture
  if (!next_) return ended_;                     // past its last one
  // The picture for pts already, or reading on is a shorter way than a seek.
  return pts < next_->first || pts - current_->first <= kReadAhead;
}

bool SeekableSource::reach(int64_t pts) {
  if (broken_) return false;
  const bool seeking = !holds(pts);
  if (seeking) {
    seek(pts);
    current_ = readNext();
    next_ = readNext();
  }
  while (next_ && pts >= next_->first) {
    current_ = std::move(next_);
    next_ = readNext();
  }
  if (seeking) {
    // A seek lands on the picture it aims at; with a damaged index it lands
    // anywhere, and a reader asking frame by frame would seek at every one.
    missedSeeks_ = holds(pts) ? 0 : missedSeeks_ + 1;
    if (missedSeeks_ >= kMostMissedSeeks) broken_ = Demuxer::damagedTimes();
  }
  return current_.has_value() && !broken_;
}

PixelBufferRef SeekableSource::frame(int64_t pts) { return reach(pts) ? bgraOf(current_->second) : nullptr; }

PixelBufferRef SeekableSource::frameAsNv12(int64_t pts, int width, int height) {
  if (!reach(pts)) return nullptr;
  Held& held = current_->second;
  if (!held.triedNv12 && held.pending && held.pending->width() == width && held.pending->height() == height) {
    held.triedNv12 = true;
    held.nv12 = held.pending->videoRangeNv12();
  }
  return held.nv12 ? held.nv12 : bgraOf(held);
}

std::optional<int64_t> SeekableSource::currentPTS() const {
  if (!current_) return std::nullopt;
  return current_->first;
}

}  // namespace pellavo
