/*
 * Turns a sound file into stereo samples packed as 16-bit values, and back into floats on request.
 * loadClip() takes the first audio stream, decodes it packet by packet into two float vectors and
 * hands them to ClipSamples, which interleaves and scales them. Length is checked twice, on the
 * declared value before decoding and on the real count after it.
 */
#include "audio/sfx/ClipSamples.h"

#include "platform/media/Decoder.h"
#include "platform/media/Demuxer.h"

#include <algorithm>
#include <cmath>

namespace pellavo {

// Channels of unequal length are cut to the shorter one.
ClipSamples::ClipSamples(const float* left, int64_t leftFrames, const float* right, int64_t rightFrames) {
  const int64_t n = std::min(leftFrames, rightFrames);
  frames_ = n;
  if (n <= 0 || !left || !right) return;
  // Starting at 1 means quiet clips are not scaled up. A clip peaking at 2.0 is stored with factor
  // 16383.5, so 2.0 becomes 32767 and reads back as 2.0.
  float peak = 1.0f;
  for (int64_t i = 0; i < n; ++i) peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
  const float k = 32767.0f / peak;
  data_.resize(static_cast<size_t>(2 * n));
  for (int64_t i = 0; i < n; ++i) {
    data_[2 * i] = static_cast<int16_t>(std::lround(left[i] * k));
    data_[2 * i + 1] = static_cast<int16_t>(std::lround(right[i] * k));
  }
  scale_ = peak / 32767.0f;
}

std::vector<float> ClipSamples::channel(int which) const {
  // Sized by data_ first, because frames_ can be non-zero with no data when the constructor got a
  // null channel.
  std::vector<float> out(data_.empty() ? 0 : static_cast<size_t>(frames_));
  for (size_t i = 0; i < out.size(); ++i) out[i] = data_[2 * i + (which ? 1 : 0)] * scale_;
  return out;
}

namespace {
Failure unreadable() { return makeFailure(QStringLiteral("not a readable sound file")); }
Failure unconvertible() { return makeFailure(QStringLiteral("the sound could not be converted")); }

// The message drops fractions: 31.5 s reads as 31 s.
Result<void> checkLength(double seconds, double maxSeconds) {
  if (seconds < 0.05) return makeFailure(QStringLiteral("the sound is empty"));
  if (seconds > maxSeconds)
    return makeFailure(QStringLiteral("the sound is %1 s long; at most %2 s")
                           .arg(static_cast<long long>(seconds))
                           .arg(static_cast<long long>(maxSeconds)));
  return {};
}
}  // namespace

Result<Clip> loadClip(const QString& path, const QString& id, float gain, double maxSeconds) {
  auto demuxer = Demuxer::open(path);
  if (!demuxer.ok()) return unreadable();
  const StreamInfo* stream = nullptr;
  for (const auto& s : demuxer.value()->streams())
    if (s.kind == MediaKind::audio) {
      stream = &s;
      break;
    }
  if (!stream) return unreadable();
  // A length the container declares refuses a long file before decoding it.
  const double declared = stream->duration > 0 ? stream->duration : demuxer.value()->duration();
  if (declared > 0)
    if (auto length = checkLength(declared, maxSeconds); !length.ok()) return length.failure();

  auto decoder = Decoder::create(*stream, DecoderOptions{});
  if (!decoder.ok()) return unconvertible();
  std::vector<float> left, right;
  DecodedOutput out;
  // Splits the decoded blocks into left and right and refuses any block that is not 48 kHz stereo,
  // since nothing here resamples. Clearing `out` keeps a block from being taken twice.
  auto take = [&] {
    for (const auto& block : out.audio) {
      if (block.channels != 2 || block.sampleRate != 48000) return false;
      for (int64_t i = 0; i < block.frames(); ++i) {
        left.push_back(block.samples[2 * i]);
        right.push_back(block.samples[2 * i + 1]);
      }
    }
    out.clear();
    return true;
  };
  for (;;) {
    auto packet = demuxer.value()->read();
    if (!packet.ok()) return unreadable();
    // A good result without a packet is the end of the file.
    if (!packet.value()) break;
    if (packet.value()->stream != stream->index) continue;
    if (!decoder.value()->decode(&packet.value()->packet, out).ok() || !take()) return unconvertible();
  }
  // The null packet drains frames the decoder still holds; without it the end of the sound could
  // be lost.
  if (!decoder.value()->decode(nullptr, out).ok() || !take()) return unconvertible();
  if (auto length = checkLength(static_cast<double>(left.size()) / 48000.0, maxSeconds); !length.ok())
    return left.empty() ? unconvertible() : length.failure();
  auto samples = std::make_shared<const ClipSamples>(left.data(), static_cast<int64_t>(left.size()), right.data(),
                                                     static_cast<int64_t>(right.size()));
  return Clip{id, std::move(samples), gain, true, std::nullopt};
}

}  // namespace pellavo
