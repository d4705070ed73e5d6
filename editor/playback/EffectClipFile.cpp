// A moment's sound effect as a sound file of the project, so that the mix can
// place it on a track like any other file.

#include "editor/playback/EditorComposition.h"

#include "platform/media/Muxer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cstdio>
#include <cstring>

namespace pellavo::EditorAudioRender {

QString effectFileName(const QString& id) {
  QString name;
  for (const QChar c : id) name += c.isLetterOrNumber() ? c : QLatin1Char('-');
  return QStringLiteral("an-") + name + QStringLiteral(".caf");
}

std::optional<QString> effectClipFile(const Clip& clip, const EditorSnapshot& snap) {
  const QDir folder(QDir(snap.folder).filePath(QStringLiteral(".editor")));
  QDir().mkpath(folder.path());
  const QString path = folder.filePath(effectFileName(clip.id));
  if (QFileInfo::exists(path)) return path;
  if (!clip.samples || clip.samples->frames() <= 0) return std::nullopt;
  const std::vector<float> left = clip.samples->channel(0), right = clip.samples->channel(1);
  const size_t n = std::min(left.size(), right.size());
  if (n == 0) return std::nullopt;
  // Written under a name of its own and moved into place whole: a file cut
  // short is never taken for the effect later.
  const QString part = folder.filePath(QStringLiteral(".") + QUuid::createUuid().toString(QUuid::WithoutBraces) +
                                       QStringLiteral(".part"));
  Muxer::Options options;
  options.format = QStringLiteral("caf");
  auto muxer = Muxer::create(part, options);
  if (!muxer) return std::nullopt;
  MuxerAudioTrack track;
  track.codec = QStringLiteral("pcm_f32le");
  const int index = (*muxer)->addAudioTrack(track);
  bool ok = index >= 0 && (*muxer)->start().ok();
  constexpr size_t kBlock = 4096;
  for (size_t at = 0; ok && at < n; at += kBlock) {
    const size_t frames = std::min(kBlock, n - at);
    std::vector<float> interleaved(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
      interleaved[i * 2] = left[at + i] * clip.gain;
      interleaved[i * 2 + 1] = right[at + i] * clip.gain;
    }
    EncodedPacket packet;
    packet.data = QByteArray(reinterpret_cast<const char*>(interleaved.data()), qsizetype(interleaved.size() * sizeof(float)));
    packet.pts = packet.dts = int64_t(at);
    packet.duration = int64_t(frames);
    packet.timeBase = {1, 48000};
    packet.keyframe = true;
    ok = (*muxer)->write(index, packet).ok();
  }
  if (ok) ok = (*muxer)->finish().ok();
  if (!ok) (*muxer)->abandon();
  muxer->reset();
  if (!ok || std::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) != 0) {
    QFile::remove(part);
    // Another build may have put the same effect in place meanwhile.
    return QFileInfo::exists(path) ? std::optional(path) : std::nullopt;
  }
  return path;
}

}  // namespace pellavo::EditorAudioRender
