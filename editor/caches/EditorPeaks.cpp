/*
 * Turns the audio of a media file into a list of peak levels and keeps that list on disk. load()
 * drives it: it takes the media file's size and modification time, accepts the cached file only if
 * its header holds those values and the same bucket rate, and otherwise runs compute() and writes
 * the cache anew. encode() and decode() share one packed layout, so a change to either needs the
 * same change in the other and a new magic, or old files would be misread.
 */
#include "editor/caches/EditorPeaks.h"

#include "platform/media/Decoder.h"
#include "platform/media/Demuxer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pellavo::EditorPeaks {

namespace {

constexpr char kPeaksMagic[4] = {'S', 'P', 'K', '1'};
// 4 bytes of magic and three 8-byte values: 4 + 8 + 8 + 8 = 28. The peaks start at this offset.
constexpr qint64 kPeaksHeader = 28;
constexpr int kPeaksRate = 8000;

template <class T>
void appendLittle(QByteArray& out, T value) {
  char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));  // the machines we run on are little-endian
  out.append(bytes, sizeof(T));
}

// Copies instead of casting the pointer, because the 8-byte header values sit at offsets 4, 12 and
// 20, which are not aligned for their type.
template <class T>
T readLittle(const char* at) {
  T value;
  std::memcpy(&value, at, sizeof(T));
  return value;
}

}  // namespace

// Only the last part of the path counts, so "/x/a b.mp4" gives "tepe-a-b-mp4.bin". Media with
// equal names share one cache file; a header that does not match makes load() compute again and
// replace it.
QString fileName(const QString& media) {
  QString name;
  for (const QChar c : QFileInfo(media).fileName()) name += c.isLetterOrNumber() ? c : QLatin1Char('-');
  return QStringLiteral("tepe-") + name + QStringLiteral(".bin");
}

QByteArray encode(int64_t size, double modified, double perSecond, const std::vector<float>& peaks) {
  QByteArray out;
  out.reserve(int(kPeaksHeader + 4 * qint64(peaks.size())));
  out.append(kPeaksMagic, 4);
  appendLittle(out, size);
  appendLittle(out, modified);
  appendLittle(out, perSecond);
  for (float p : peaks) appendLittle(out, p);
  return out;
}

// `peaks` is left untouched when the answer is false. A header with nothing after it is accepted
// and gives an empty list.
bool decode(const char* bytes, qint64 length, const Header& want, std::vector<float>& peaks) {
  if (!bytes || length < kPeaksHeader || std::memcmp(bytes, kPeaksMagic, 4) != 0) return false;
  // Exact equality: a NaN never matches, so a file written from one is made again.
  if (readLittle<int64_t>(bytes + 4) != want.size || !(readLittle<double>(bytes + 12) == want.modified) ||
      !(readLittle<double>(bytes + 20) == want.perSecond))
    return false;
  // Whole floats only: 108 bytes give (108 - 28) / 4 = 20 peaks, and a tail of one to three bytes
  // is ignored.
  const qint64 n = (length - kPeaksHeader) / 4;
  peaks.resize(size_t(n));
  for (qint64 i = 0; i < n; ++i) peaks[size_t(i)] = readLittle<float>(bytes + kPeaksHeader + 4 * i);
  return true;
}

std::vector<float> compute(const QString& media, double perSecond) {
  std::vector<float> peaks;
  auto demuxer = Demuxer::open(media);
  if (!demuxer) return peaks;
  const int stream = (*demuxer)->bestStream(MediaKind::audio);
  if (stream < 0) return peaks;
  DecoderOptions options;
  options.sampleRate = kPeaksRate;
  // A mono file stays mono: spread over two channels it would lose 3 dB.
  const int channels = (*demuxer)->streams()[size_t(stream)].channels == 1 ? 1 : 2;
  options.channels = channels;
  auto decoder = Decoder::create((*demuxer)->streams()[size_t(stream)], options);
  if (!decoder) return peaks;
  // Samples in a bucket: 8000 / 20 = 400. A fraction is cut off, and the lower bound of 1 serves
  // rates above 8000.
  const int64_t perPeak = std::max<int64_t>(1, int64_t(kPeaksRate / perSecond));
  // The running peak and its sample count live outside `take`, so a bucket can begin in one
  // decoded block and end in a later one.
  float m = 0;
  int64_t count = 0;
  DecodedOutput out;
  const auto take = [&] {
    for (const AudioBlock& block : out.audio) {
      if (block.channels != channels) continue;
      // Samples are interleaved; the bound leaves out a last frame that lacks a channel.
      for (size_t i = 0; i + size_t(channels) <= block.samples.size(); i += size_t(channels)) {
        const float x = channels == 1 ? block.samples[i] : (block.samples[i] + block.samples[i + 1]) * 0.5f;
        m = std::max(m, std::abs(x));
        if (++count == perPeak) {
          peaks.push_back(std::min(m, 1.0f));
          m = 0;
          count = 0;
        }
      }
    }
    out.clear();
  };
  for (;;) {
    auto next = (*demuxer)->read();
    // A read error is treated like the end of the file. The null packet drains the decoder, so the
    // audio it still holds is counted too.
    if (!next || !next->has_value()) {
      (void)(*decoder)->decode(nullptr, out);
      take();
      break;
    }
    if ((*next)->stream != stream) continue;
    (void)(*decoder)->decode(&(*next)->packet, out);
    take();
  }
  return peaks;
}

std::vector<float> load(const QString& media, const QString& projectFolder, double perSecond) {
  struct stat st {};
  if (::stat(QFile::encodeName(media).constData(), &st) != 0) return {};
  // Taken before decoding: if the media changes meanwhile, the header keeps the old values and the
  // next load computes again.
  const Header want{int64_t(st.st_size), double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) * 1e-9, perSecond};
  const QString folder = QDir(projectFolder).filePath(QStringLiteral(".editor"));
  const QString path = QDir(folder).filePath(fileName(media));
  std::vector<float> peaks;
  {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
      const qint64 length = file.size();
      if (length >= kPeaksHeader) {
        if (uchar* mapped = file.map(0, length)) {
          const bool ok = decode(reinterpret_cast<const char*>(mapped), length, want, peaks);
          file.unmap(mapped);
          if (ok) return peaks;
        } else {
          const QByteArray bytes = file.readAll();
          if (decode(bytes.constData(), bytes.size(), want, peaks)) return peaks;
        }
      }
    }
  }
  peaks = compute(media, perSecond);
  // An empty result is not stored, so the next load tries the media again.
  if (peaks.empty()) return peaks;
  // Only into a project folder that is still there: a job that outlives a
  // closed or deleted project must not make its folder again.
  const QDir project(projectFolder);
  if (!project.exists() || !(project.exists(QStringLiteral(".editor")) || project.mkdir(QStringLiteral(".editor"))))
    return peaks;
  // QSaveFile replaces the target only on commit, so an interrupted write leaves the previous
  // cache file whole.
  QSaveFile out(path);
  if (out.open(QIODevice::WriteOnly)) {
    out.write(encode(want.size, want.modified, want.perSecond, peaks));
    (void)out.commit();  // a cache that cannot be written is skipped
  }
  return peaks;
}

}  // namespace pellavo::EditorPeaks
