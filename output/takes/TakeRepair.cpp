#include "output/takes/TakeRepair.h"

#include "output/takes/TakeReader.h"
#include "platform/media/Demuxer.h"
#include "platform/media/Muxer.h"
#include "support/JsonFile.h"
#include "support/Localized.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>
#include <optional>

namespace pellavo {
namespace {

Result<TakeFormat::Manifest> readManifest(const QString& folder) {
  auto json = readJsonFile(QDir(folder).filePath(QStringLiteral("take.json")));
  if (!json) return json.failure();
  return TakeFormat::Manifest::fromJson(*json);
}

// What the decision list holds: its frame lines (a last line cut short does
// not count) and the times of the first and the last.
struct LogFrames {
  int64_t count = 0;
  std::optional<double> first;
  std::optional<double> last;
};

LogFrames countFrames(const QString& path) {
  LogFrames frames;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return frames;
  while (!file.atEnd()) {
    const QByteArray line = file.readLine();
    if (!line.endsWith('\n')) break;
    const auto stamp = TakeReader::quickFrameLine(std::string_view(line.constData(), size_t(line.size() - 1)));
    if (!stamp) continue;
    ++frames.count;
    if (!frames.first) frames.first = stamp->t;
    frames.last = stamp->t;
  }
  return frames;
}

// What the rewritten program holds: the first presentation time in seconds
// (none when no picture reached the disk) and its pictures.
struct Rewritten {
  std::optional<double> firstPTS;
  int64_t frames = 0;
};

// The program's packets, as far as they reached the disk, into a file whose
// header knows its length.
Result<Rewritten> rewriteProgram(const QString& path, const std::atomic<bool>& cancel) {
  const auto failed = [] { return makeFailure(localized("Kayıt onarılamadı."), QStringLiteral("take")); };
  auto opened = Demuxer::open(path);
  if (!opened) return opened.failure();
  Demuxer& in = **opened;
  const QString partial = path + QStringLiteral(".onarım");
  auto created = Muxer::create(partial, Muxer::Options{QStringLiteral("mp4"), false, true, false});
  if (!created) return created.failure();
  Muxer& out = **created;
  std::vector<int> tracks(in.streams().size(), -1);
  for (const StreamInfo& s : in.streams()) {
    if (s.kind == MediaKind::video) {
      MuxerVideoTrack v;
      v.codec = s.codec;
      v.width = s.width;
      v.height = s.height;
      v.fps = s.frameRate.den > 0 ? int(s.frameRate.toDouble() + 0.5) : 0;
      v.extradata = s.extradata;
      v.timeBase = s.timeBase;
      v.colors = s.colors;
      tracks[size_t(s.index)] = out.addVideoTrack(v);
    } else if (s.kind == MediaKind::audio) {
      MuxerAudioTrack a;
      a.codec = s.codec;
      a.sampleRate = s.sampleRate;
      a.channels = s.channels;
      a.extradata = s.extradata;
      a.timeBase = s.timeBase;
      tracks[size_t(s.index)] = out.addAudioTrack(a);
    }
  }
  Rewritten counted;
  bool written = false;
  auto result = [&]() -> Result<void> {
    if (auto s = out.start(); !s) return s;
    while (true) {
      if (cancel.load()) return failed();
      auto next = in.read();
      if (!next) return next.failure();
      if (!*next) return {};
      const DemuxedPacket& p = **next;
      if (p.stream < 0 || size_t(p.stream) >= tracks.size() || tracks[size_t(p.stream)] < 0) continue;
      const bool video = in.streams()[size_t(p.stream)].kind == MediaKind::video;
      if (video && !counted.firstPTS) counted.firstPTS = p.packet.seconds();
      if (auto s = out.write(tracks[size_t(p.stream)], p.packet); !s) return s;
      if (video) ++counted.frames;
      written = true;
    }
  }();
  if (result && written) result = out.finish();
  else out.abandon();
  if (!result || !written) {
    QFile::remove(partial);
    if (!result) return result.failure();
    return Rewritten{};
  }
  // The fragments are replaced only by a file that was written to its end.
  if (::rename(QFile::encodeName(partial).constData(), QFile::encodeName(path).constData()) != 0) {
    QFile::remove(partial);
    return failed();
  }
  return counted;
}

}  // namespace

QStringList unfinishedTakes(const QString& base) {
  QStringList found;
  const QDir dir(base);
  for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
    const QString folder = dir.filePath(name);
    if (!QFileInfo(QDir(folder).filePath(QStringLiteral("take.json"))).isFile()) continue;
    const auto manifest = readManifest(folder);
    if (manifest && !manifest->finished) found << folder;
  }
  return found;
}

Result<TakeFormat::Manifest> repairTake(const QString& folder, const std::atomic<bool>& cancel) {
  auto read = readManifest(folder);
  if (!read) return read.failure();
  TakeFormat::Manifest m = *read;
  if (m.finished) return m;
  const QDir dir(folder);
  const LogFrames frames = countFrames(dir.filePath(QStringLiteral("log.jsonl")));
  const QString program = dir.filePath(QStringLiteral("program.mp4"));
  Rewritten held;
  if (QFileInfo(program).size() > 0) {
    auto rewritten = rewriteProgram(program, cancel);
    if (!rewritten && cancel.load()) return rewritten.failure();
    // A program file with nothing readable in it (a header written before
    // the first fragment) stays as it is; the take's decision list and its
    // sources are still worth keeping.
    if (rewritten) held = *rewritten;
  }
  if (cancel.load()) return makeFailure(localized("Kayıt onarılamadı."), QStringLiteral("take"));
  if (held.firstPTS && held.frames > 0) {
    TakeFormat::Manifest::Program p;
    // The first program frame reached the log and the file together, so the
    // encoder started its first frame's presentation time before that line.
    p.encoderClockStart = frames.first.value_or(m.clockStart) - *held.firstPTS;
    p.firstPTS = held.firstPTS;
    m.program = p;
  } else {
    m.program.reset();
    held.frames = 0;
  }
  // What the file holds, whatever the log says was drawn.
  m.frames = held.frames;
  m.empty = held.frames == 0;
  m.clockEnd = frames.last.value_or(m.clockStart);
  m.finished = true;
  m.repaired = true;
  if (auto written = writeJsonFile(dir.filePath(QStringLiteral("take.json")), m.toJson()); !written)
    return written.failure();
  return m;
}

}  // namespace pellavo
