#include "editor/media/MediaProbe.h"

#include "platform/media/Demuxer.h"
#include "support/InputFile.h"
#include "support/Localized.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace pellavo {

namespace {

// An extension the catalogue knows as a picture (and not a movie) is read as a still.
bool isStillPictureName(const QString& path) {
  static const QMimeDatabase db;
  const QMimeType type = db.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
  if (!type.isValid() || type.isDefault()) return false;
  return type.name().startsWith(QLatin1String("image/")) && !type.name().startsWith(QLatin1String("video/"));
}

Failure refusal(const QString& why, const char* code) { return makeFailure(why, QString::fromLatin1(code)); }

// A file that begins as an MP4 or QuickTime file does, and that the demuxer
// cannot open, was cut off before its index was written. Only a plain file
// is read again: a pipe would wait for another writer.
bool beginsLikeAnMp4(const QString& path) {
  QFile file(path);
  if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) return false;
  const QByteArray head = file.read(8);
  return head.size() == 8 && head.mid(4) == "ftyp";
}

Result<EditorEdit::MediaItem> probeStill(const QString& path) {
  QImageReader reader(path);
  reader.setAutoTransform(false);
  const QSize size = reader.size();
  if (!size.isValid() || size.width() <= 0 || size.height() <= 0)
    return refusal(localized("Resim okunamadı."), "unreadable-picture");
  EditorEdit::MediaItem item;
  item.id = QUuid::createUuid();
  item.path = path;
  item.name = QFileInfo(path).completeBaseName();
  item.duration = 3600;
  item.width = size.width();
  item.height = size.height();
  // Orientations 5 to 8 turn the picture by a quarter turn.
  if (reader.transformation() & QImageIOHandler::TransformationRotate90) std::swap(item.width, item.height);
  item.fps = 30;
  item.image = true;
  return item;
}

Result<EditorEdit::MediaItem> probeTimed(const QString& path) {
  auto opened = Demuxer::open(path);
  if (!opened.ok()) {
    if (beginsLikeAnMp4(path)) return Demuxer::incompleteFile();
    return refusal(localized("Bu bir video ya da ses dosyası değil."), "not-media");
  }
  Demuxer& demuxer = **opened;
  const int video = demuxer.bestStream(MediaKind::video);
  const int audio = demuxer.bestStream(MediaKind::audio);
  if (video < 0 && audio < 0) return refusal(localized("Dosyada görüntü ya da ses yok."), "no-streams");
  const double d = demuxer.duration();
  if (!std::isfinite(d) || d <= 0.05) return refusal(localized("Dosya çok kısa."), "too-short");
  for (const int stream : {video, audio})
    if (Result<void> checked = demuxer.checkStream(stream); !checked.ok()) return checked.failure();
  EditorEdit::MediaItem item;
  item.id = QUuid::createUuid();
  item.path = path;
  item.name = QFileInfo(path).completeBaseName();
  item.duration = d;
  if (video >= 0) {
    const StreamInfo& s = demuxer.streams()[size_t(video)];
    const double w = s.width, h = s.height;
    const bool quarter = s.rotation == 90 || s.rotation == 270;
    item.width = int64_t(std::lround(quarter ? h : w));
    item.height = int64_t(std::lround(quarter ? w : h));
    const double rate = s.frameRate.den > 0 ? double(s.frameRate.num) / double(s.frameRate.den) : 0;
    item.fps = rate > 0 && std::isfinite(rate) ? rate : 30;
    switch (s.rotation) {
      case 90: item.transform = std::vector<double>{0, 1, -1, 0, h, 0}; break;
      case 180: item.transform = std::vector<double>{-1, 0, 0, -1, w, h}; break;
      case 270: item.transform = std::vector<double>{0, -1, 1, 0, 0, w}; break;
      default: break;
    }
  }
  item.hasVideo = video >= 0;
  item.hasAudio = audio >= 0;
  return item;
}

// Process-wide: a background queue or pool that outlives the views that use it.
QThreadPool& probePool() {
  static QThreadPool* pool = [] {
    auto* p = new QThreadPool;
    p->setMaxThreadCount(4);
    p->setObjectName(QStringLiteral("media-probe"));
    return p;
  }();
  return *pool;
}

}  // namespace

Result<EditorEdit::MediaItem> readMedia(const QString& path) {
  // A pipe or a device would hold the demuxer until it ends: refused with the folders.
  if (Result<void> checked = checkInputFile(path); !checked.ok()) return checked.failure();
  if (isStillPictureName(path)) return probeStill(path);
  return probeTimed(path);
}

std::optional<EditorEdit::MediaItem> probeMedia(const QString& path) {
  Result<EditorEdit::MediaItem> read = readMedia(path);
  if (!read.ok()) return std::nullopt;
  return std::move(read.value());
}

QFuture<std::vector<std::optional<EditorEdit::MediaItem>>> probeAllMedia(const QStringList& paths) {
  // The joining task waits on a pool of its own, so it never holds a probe's thread.
  static QThreadPool* joiner = [] {
    auto* p = new QThreadPool;
    p->setObjectName(QStringLiteral("media-probe-join"));
    return p;
  }();
  return QtConcurrent::run(joiner, [paths] {
    std::vector<std::optional<EditorEdit::MediaItem>> results(size_t(paths.size()));
    std::vector<int> indices(results.size());
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = int(i);
    // Each probe writes only its own entry.
    QtConcurrent::blockingMap(&probePool(), indices, [&](int i) { results[size_t(i)] = probeMedia(paths[i]); });
    return results;
  });
}

QFuture<std::optional<EditorEdit::MediaItem>> probeMediaInBackground(const QString& path) {
  return QtConcurrent::run(&probePool(), [path] { return probeMedia(path); });
}

}  // namespace pellavo
