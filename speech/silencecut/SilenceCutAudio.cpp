// The signal side of the silence analysis: the sound of any media file as a
// small 16 kHz mono WAV, levels in 10 ms windows, the noise floor, the loud
// stretches and the half-second overview.

#include "platform/media/Decoder.h"
#include "platform/media/Demuxer.h"
#include "speech/silencecut/SilenceCut.h"
#include "support/Localized.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pellavo {

namespace {

constexpr int kSpeechRate = 16000;

// Decodes the first audio stream of `path`, resampled to `rate` and
// `channels` (0: the stream's own), block by block. A file that does not open
// or has no audio stream has no usable sound.
Result<void> decodeAudio(const QString& path, int rate, int channels,
                         const std::function<void(const AudioBlock&, const Demuxer&)>& onBlock,
                         StreamInfo* streamOut = nullptr) {
  auto demuxer = Demuxer::open(path);
  if (!demuxer) return SilenceCut::noAudio();
  Demuxer& dm = **demuxer;
  const int index = dm.bestStream(MediaKind::audio);
  if (index < 0) return SilenceCut::noAudio();
  StreamInfo stream;
  for (const auto& s : dm.streams())
    if (s.index == index) stream = s;
  if (stream.sampleRate <= 0 || stream.channels <= 0) return SilenceCut::noAudio();
  if (streamOut) *streamOut = stream;
  DecoderOptions options;
  options.sampleRate = rate > 0 ? rate : stream.sampleRate;
  options.channels = channels > 0 ? channels : stream.channels;
  auto decoder = Decoder::create(stream, options);
  if (!decoder) return SilenceCut::noAudio();
  DecodedOutput out;
  auto flush = [&] {
    for (const auto& block : out.audio) onBlock(block, dm);
    out.clear();
  };
  for (;;) {
    auto packet = dm.read();
    if (!packet) return packet.failure();
    if (!*packet) break;
    if ((*packet)->stream != index) continue;
    // A damaged packet is skipped like a player would; the rest still counts.
    (void)(*decoder)->decode(&(*packet)->packet, out);
    flush();
  }
  (void)(*decoder)->decode(nullptr, out);
  flush();
  return {};
}

void putWavHeader(char* h, uint32_t dataBytes) {
  auto u32 = [&](int at, uint32_t v) { qToLittleEndian<quint32>(v, h + at); };
  auto u16 = [&](int at, uint16_t v) { qToLittleEndian<quint16>(v, h + at); };
  std::memcpy(h, "RIFF", 4);
  u32(4, 36 + dataBytes);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  u32(16, 16);
  u16(20, 1);  // integer PCM
  u16(22, 1);
  u32(24, kSpeechRate);
  u32(28, kSpeechRate * 2);
  u16(32, 2);
  u16(34, 16);
  std::memcpy(h + 36, "data", 4);
  u32(40, dataBytes);
}

double peakOf(const std::vector<double>& levels, int64_t lo, int64_t hi) {
  double peak = -120;
  bool any = false;
  for (int64_t i = std::max<int64_t>(lo, 0); i < hi && i < static_cast<int64_t>(levels.size()); ++i) {
    peak = any ? std::max(peak, levels[static_cast<size_t>(i)]) : levels[static_cast<size_t>(i)];
    any = true;
  }
  return peak;
}

Failure writeFailure(const QSaveFile& file) {
  Failure f;
  f.message = localized("Ses dosyası yazılamadı.");
  f.code = QStringLiteral("write");
  f.detail = file.errorString();
  return f;
}

int64_t wholePart(double x) {
  if (!(x > 0)) return 0;
  return x >= 9.0e18 ? static_cast<int64_t>(9.0e18) : static_cast<int64_t>(x);
}

}  // namespace

Result<void> SilenceCut::extractAudio(const QString& source, const QString& destination, const ProgressFn& progress) {
  QFile::remove(destination);  // a failure to delete shows up when writing
  QSaveFile file(destination);
  if (!file.open(QIODevice::WriteOnly))
    return writeFailure(file);
  char header[44];
  putWavHeader(header, 0);
  file.write(header, sizeof header);
  uint64_t frames = 0;
  int lastPercent = -1;
  std::vector<int16_t> pcm;
  bool writeFailed = false;
  auto written = decodeAudio(
      source, kSpeechRate, 1,
      [&](const AudioBlock& block, const Demuxer& dm) {
        if (writeFailed) return;
        // Exactly the decoded samples, whatever the container claims.
        pcm.resize(block.samples.size());
        for (size_t i = 0; i < block.samples.size(); ++i)
          pcm[i] = static_cast<int16_t>(std::lround(std::clamp(block.samples[i], -1.0f, 1.0f) * 32767.0f));
        const qint64 bytes = static_cast<qint64>(pcm.size() * sizeof(int16_t));
        if (bytes > 0 && file.write(reinterpret_cast<const char*>(pcm.data()), bytes) != bytes) writeFailed = true;
        frames += pcm.size();
        const double duration = dm.duration();
        if (progress && duration > 0) {
          const int percent = static_cast<int>(static_cast<double>(frames) / kSpeechRate / duration * 100);
          if (percent != lastPercent) {
            lastPercent = percent;
            progress(Progress{Progress::Stage::extract, std::min(percent / 100.0, 1.0), {}, {}, {}});
          }
        }
      });
  if (!written) {
    file.cancelWriting();
    return written;
  }
  if (writeFailed || frames * 2 > 0xFFFFFFD0ull)
    return writeFailure(file);
  putWavHeader(header, static_cast<uint32_t>(frames * 2));
  if (!file.seek(0) || file.write(header, sizeof header) != sizeof header || !file.commit())
    return writeFailure(file);
  return {};
}

Result<SilenceCut::Levels> SilenceCut::measureLevels(const QString& path) {
  Levels result;
  int64_t hop = 1;
  int64_t inWindow = 0;
  double sum = 0;
  int64_t frames = 0;
  int rate = 0;
  bool started = false;
  auto read = decodeAudio(path, 0, 0, [&](const AudioBlock& block, const Demuxer& dm) {
    const int ch = block.channels;
    if (ch <= 0) return;
    if (!started) {
      started = true;
      rate = block.sampleRate;
      hop = std::max<int64_t>(1, static_cast<int64_t>(0.01 * rate));
      const double seconds = dm.duration();
      if (seconds > 0) result.levels.reserve(static_cast<size_t>(seconds * rate / static_cast<double>(hop)) + 1);
    }
    const int64_t n = block.frames();
    const float* s = block.samples.data();
    for (int64_t f = 0; f < n; ++f) {
      float mono = 0;
      for (int c = 0; c < ch; ++c) mono += s[f * ch + c];
      mono /= static_cast<float>(ch);
      sum += static_cast<double>(mono * mono);
      if (++inWindow == hop) {
        result.levels.push_back(10 * std::log10(std::max(1e-12, sum / static_cast<double>(hop))));
        sum = 0;
        inWindow = 0;
      }
    }
    frames += n;
  });
  if (!read) return read.failure();
  if (inWindow > hop / 2) result.levels.push_back(10 * std::log10(std::max(1e-12, sum / static_cast<double>(inWindow))));
  if (rate > 0) {
    result.window = static_cast<double>(hop) / rate;
    result.duration = static_cast<double>(frames) / rate;
  }
  return result;
}

Result<std::vector<float>> SilenceCut::readMono16k(const QString& path) {
  std::vector<float> samples;
  auto read = decodeAudio(path, kSpeechRate, 1, [&](const AudioBlock& block, const Demuxer& dm) {
    if (samples.empty() && dm.duration() > 0) samples.reserve(static_cast<size_t>(dm.duration() * kSpeechRate) + 1024);
    samples.insert(samples.end(), block.samples.begin(), block.samples.end());
  });
  if (!read) return read.failure();
  return samples;
}

std::optional<double> SilenceCut::soundSeconds(const QString& path) {
  auto demuxer = Demuxer::open(path);
  if (!demuxer || !((*demuxer)->duration() > 0)) return std::nullopt;
  return (*demuxer)->duration();
}

Result<void> SilenceCut::readMono16k(const QString& path, const BlockFn& block) {
  return decodeAudio(path, kSpeechRate, 1, [&](const AudioBlock& decoded, const Demuxer&) {
    if (!decoded.samples.empty()) block(decoded.samples.data(), decoded.samples.size());
  });
}

double SilenceCut::noiseFloor(const std::vector<double>& levels) {
  std::vector<double> kept;
  kept.reserve(levels.size());
  for (double l : levels)
    if (l > -110) kept.push_back(l);
  if (kept.empty()) return -90;
  std::sort(kept.begin(), kept.end());
  return kept[static_cast<size_t>(static_cast<double>(kept.size() - 1) * 0.1)];
}

double SilenceCut::thresholdFor(double floor) { return std::clamp(floor + 10, -60.0, -30.0); }

std::vector<SilenceCut::Span> SilenceCut::loudSpans(const std::vector<double>& levels, double window, double threshold) {
  std::vector<Span> spans;
  const size_t n = levels.size();
  size_t a = 0;
  while (a < n) {
    if (!(levels[a] > threshold)) {
      ++a;
      continue;
    }
    size_t b = a;
    while (b < n && levels[b] > threshold) ++b;
    const double start = static_cast<double>(a) * window;
    const double end = static_cast<double>(b) * window;
    if (!spans.empty() && start - spans.back().end < 0.15) spans.back().end = end;
    else spans.push_back(Span{start, end, {}, {}, {}});
    a = b;
  }
  std::erase_if(spans, [](const Span& s) { return s.end - s.start < 0.08; });
  return spans;
}

SilenceCut::SpeechAndSounds SilenceCut::speechAndSounds(const std::vector<Span>& words,
                                                        const std::vector<double>& levels, double window,
                                                        double threshold) {
  std::vector<Span> sorted = words;
  sortByStart(sorted);
  std::vector<Span> regions;
  for (const Span& w : sorted) {
    if (!regions.empty() && w.start - regions.back().end < 0.12) regions.back().end = std::max(regions.back().end, w.end);
    else regions.push_back(w);
  }
  SpeechAndSounds out;
  std::vector<Span> speech = regions;
  for (const Span& loud : loudSpans(levels, window, threshold)) {
    const bool nearWords = std::any_of(regions.begin(), regions.end(), [&](const Span& r) {
      return r.end > loud.start - 0.1 && r.start < loud.end + 0.1;
    });
    if (nearWords) {
      speech.push_back(loud);
      continue;
    }
    if (window <= 0) continue;
    const int64_t lo = wholePart(loud.start / window);
    const int64_t hi = std::min(std::max(wholePart(loud.end / window), lo + 1), static_cast<int64_t>(levels.size()));
    if (loud.end - loud.start >= 0.25 && peakOf(levels, lo, hi) > threshold + 8) out.sounds.push_back(loud);
  }
  sortByStart(speech);
  for (const Span& s : speech) {
    if (!out.speech.empty() && s.start <= out.speech.back().end + 0.02)
      out.speech.back().end = std::max(out.speech.back().end, s.end);
    else out.speech.push_back(s);
  }
  return out;
}

std::vector<float> SilenceCut::levelOverview(const std::vector<double>& levels, double window) {
  const int64_t block = window > 0 ? std::max<int64_t>(1, wholePart(0.5 / window)) : 1;
  const int64_t n = static_cast<int64_t>(levels.size());
  std::vector<float> overview;
  overview.reserve(static_cast<size_t>(n / block + 1));
  for (int64_t b = 0; b < n; b += block) {
    const double peak = peakOf(levels, b, std::min(b + block, n));
    overview.push_back(static_cast<float>(std::clamp((peak + 60) / 60, 0.0, 1.0)));
  }
  return overview;
}

}  // namespace pellavo
