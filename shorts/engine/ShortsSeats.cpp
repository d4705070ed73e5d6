/*
 * Samples frames from the wanted pieces of a movie, gathers the faces found in them and lets
 * ShortGroup::findSeats judge them all together. One demuxer and one decoder serve every piece, so
 * the decoder is reset after each seek. The frame limit is shared in order: a long first piece can
 * leave nothing for later ones.
 */
#include "shorts/engine/ShortsSeats.h"

#include "platform/media/Decoder.h"
#include "platform/media/Demuxer.h"
#include "platform/picture/PixelBuffer.h"

namespace pellavo::shorts {

namespace {
constexpr double kStep = 0.25;  // four frames a second
constexpr int kMostFrames = 120;
}  // namespace

std::optional<std::vector<ShortGroup::Seat>> detectGroupSeats(const QString& file,
                                                              const std::vector<std::pair<double, double>>& pieces,
                                                              const FrameFaces& faces) {
  Result<std::unique_ptr<Demuxer>> demuxer = Demuxer::open(file);
  if (!demuxer) return std::nullopt;
  const int stream = (*demuxer)->bestStream(MediaKind::video);
  if (stream < 0) return std::nullopt;
  const StreamInfo* info = nullptr;
  for (const StreamInfo& s : (*demuxer)->streams())
    if (s.index == stream) info = &s;
  if (!info) return std::nullopt;
  DecoderOptions options;
  options.pictureFormat = PixelFormat::bgra;
  Result<std::unique_ptr<Decoder>> decoder = Decoder::create(*info, options);
  if (!decoder) return std::nullopt;
  // Pieces count from the stream's first time, so this is added for the seek and taken off each
  // frame's time.
  const double start = info->start;
  const FrameFaces find = faces ? faces : FrameFaces(&ShortGroup::frameFaces);

  std::vector<ShortGroup::Seen> seen;
  int frames = 0;
  for (const auto& [a, b] : pieces) {
    if (frames >= kMostFrames || !(b > a)) continue;
    // One seek per piece, then forward: each wanted time takes the first frame at or after it.
    if (!(*demuxer)->seek(std::max(0.0, a + start - kStep), stream)) continue;
    (*decoder)->reset();
    double next = a;
    DecodedOutput out;
    bool done = false;
    for (int packets = 0; packets < 20000 && !done; ++packets) {
      Result<std::optional<DemuxedPacket>> read = (*demuxer)->read();
      // A read error counts as the end too: the decoder is drained of the frames it still holds,
      // then the piece is over.
      const bool end = !read || !read.value();
      if (end) {
        (void)(*decoder)->decode(nullptr, out);
      } else {
        if (read.value()->stream != stream) continue;
        if (!(*decoder)->decode(&read.value()->packet, out)) continue;
      }
      for (const VideoFrame& f : out.video) {
        const double t = f.time - start;
        // At 25 frames a second and a = 10 this takes 10.00, skips up to 10.24 and takes 10.28.
        if (!f.picture || t + 1e-6 < next) continue;
        if (t > b || frames >= kMostFrames) {
          done = true;
          break;
        }
        for (const ShortGroup::Seen& s : find(*f.picture, t)) seen.push_back(s);
        ++frames;
        while (next <= t + 1e-6) next += kStep;
      }
      out.clear();
      if (end) break;
    }
  }
  return ShortGroup::findSeats(seen, frames);
}

}  // namespace pellavo::shorts
