// Reference pictures and videos of a message: each accepted file is copied
// into the attachments folder and made, away from the main thread, into a
// few small JPEG pictures for the agent.

#include "agent/chat/AgentChat.h"

#include "agent/core/AgentCommandLine.h"
#include "platform/MainThread.h"
#include "platform/media/Demuxer.h"
#include "platform/media/FrameReader.h"
#include "support/Localized.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>
#include <QPointer>
#include <QThreadPool>

#include <cmath>

namespace pellavo {

namespace {

constexpr int kPictureSide = 1600;
constexpr int kFrameSide = 1280;
// Positions within a video as parts of its duration: a 10 second clip is read at 0.6, 3.6, 6.6 and
// 9.4 seconds. prepareAttachment() loops over exactly these four, so its bound has to follow a
// change here.
constexpr double kFrameFractions[] = {0.06, 0.36, 0.66, 0.94};

bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The kind of a file from its name: picture, video, something else, or
// nothing known at all.
enum class FileKind { picture, video, other, unknown };

// Judges by the suffix alone and does not open the file: "Clip.MP4" is looked up as "x.mp4". A
// name without a suffix, or with one the MIME database does not know, is unknown.
FileKind fileKind(const QString& file) {
  static const QMimeDatabase db;
  const QString suffix = QFileInfo(file).suffix().toLower();
  if (suffix.isEmpty()) return FileKind::unknown;
  const QMimeType type = db.mimeTypeForFile(QStringLiteral("x.") + suffix, QMimeDatabase::MatchExtension);
  if (!type.isValid() || type.isDefault()) return FileKind::unknown;
  // Ancestors count too, so a type registered under another prefix is still accepted when it
  // derives from an image or video type.
  const auto is = [&](const char* prefix) {
    if (type.name().startsWith(QLatin1String(prefix))) return true;
    for (const QString& parent : type.allAncestors())
      if (parent.startsWith(QLatin1String(prefix))) return true;
    return false;
  };
  if (is("video/")) return FileKind::video;
  if (is("image/")) return FileKind::picture;
  return FileKind::other;
}

}  // namespace

// Attachments keep bare file names, in the history as well; the folder is put in front only here,
// when the paths are needed.
QStringList AgentChat::framePaths(const Attachment& attachment) const {
  QStringList paths;
  for (const QString& frame : attachment.frames) paths << attachmentsFolder() + QLatin1Char('/') + frame;
  return paths;
}

void AgentChat::addAttachments(const QStringList& files) {
  notice_.reset();
  // Files still being prepared take up places too. With 3 pending and 1 preparing, 6 - 3 - 1
  // leaves room for 2: of three new pictures two are started and the third sets the notice and
  // ends the loop.
  int room = kMaxAttachments - static_cast<int>(pending_.size()) - preparing_;
  for (const QString& file : files) {
    const FileKind kind = fileKind(file);
    // Skipped without a notice, unlike a known type that is neither picture nor video, which is
    // named to the user. Neither uses up room.
    if (kind == FileKind::unknown) continue;
    if (kind == FileKind::other) {
      notice_ = localized("Yalnız görsel ve video eklenebilir: %@", QFileInfo(file).fileName());
      continue;
    }
    if (room < 1) {
      notice_ = localized("Bir iletiye en çok %lld referans eklenir.", kMaxAttachments);
      break;
    }
    // Counted before the work starts, because send() and retry() refuse while this is not zero.
    // finishPreparing() takes it back on success and on failure alike.
    ++preparing_;
    --room;
    // The worker gets copies of what it needs, the folder path included, and does not touch the
    // chat. The guarded pointer is tested only back on the main thread; if the chat is gone by
    // then, the result is dropped.
    QThreadPool::globalInstance()->start([self = QPointer<AgentChat>(this), file, folder = attachmentsFolder(),
                                          video = kind == FileKind::video] {
      std::optional<Attachment> result = prepareAttachment(file, folder, video);
      onMain([self, result = std::move(result), file] {
        if (self) self->finishPreparing(result, file);
      });
    });
  }
  emit changed();
}

std::optional<AgentChat::Attachment> AgentChat::prepareAttachment(const QString& file, const QString& folder,
                                                                  bool video) {
  QDir().mkpath(folder);
  // One fresh id names the copy and the pictures made from it, so two files with the same name
  // cannot collide in the folder.
  const QString base = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
  const QString suffix = QFileInfo(file).suffix().toLower();
  const QString copyName = suffix.isEmpty() ? base : base + QLatin1Char('.') + suffix;
  const QString copy = folder + QLatin1Char('/') + copyName;
  if (!QFile::copy(file, copy)) return std::nullopt;
  Attachment a;
  a.id = QUuid::createUuid();
  a.name = QFileInfo(file).fileName();
  a.file = copyName;
  a.video = video;
  if (!video) {
    QImageReader reader(copy);
    // Applies the orientation stored in the picture, as cameras write it; without it a portrait
    // photo could reach the agent lying on its side.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    // Shrinks only, by the longer side: 4000 x 3000 becomes 1600 x 1200, while 1200 x 900 keeps
    // its size.
    if (std::max(image.width(), image.height()) > kPictureSide)
      image = image.scaled(kPictureSide, kPictureSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const std::optional<QByteArray> jpeg = AgentCommand::jpegData(image);
    const QString name = base + QStringLiteral("-model.jpg");
    if (!jpeg || !writeFile(folder + QLatin1Char('/') + name, *jpeg)) return std::nullopt;
    a.frames = {name};
    return a;
  }
  auto demuxer = Demuxer::open(copy);
  if (!demuxer.ok()) return std::nullopt;
  const double duration = demuxer.value()->duration();
  demuxer.value().reset();
  // The frame times are fractions of the duration, so a zero, negative or non-finite one leaves
  // nowhere to read.
  if (!std::isfinite(duration) || duration <= 0) return std::nullopt;
  for (int k = 0; k < 4; ++k) {
    auto frame = FrameReader::read(copy, duration * kFrameFractions[k], kFrameSide);
    // A frame that cannot be read or written is skipped and does not fail the video; one good
    // frame is enough. Names keep their index, so frames 0 and 2 may stand without a 1.
    if (!frame.ok() || !frame.value()) continue;
    const PixelBuffer& buffer = *frame.value();
    // An image built on the row pointer only borrows the frame's memory, and copy() gives it
    // pixels of its own. The row stride is passed because rows can be longer than their visible
    // pixels.
    const QImage image = QImage(buffer.row(0), buffer.width(), buffer.height(), buffer.bytesPerRow(0), QImage::Format_RGB32).copy();
    const std::optional<QByteArray> jpeg = AgentCommand::jpegData(image);
    const QString name = base + QLatin1Char('-') + QString::number(k) + QStringLiteral(".jpg");
    if (!jpeg || !writeFile(folder + QLatin1Char('/') + name, *jpeg)) continue;
    a.frames << name;
  }
  if (a.frames.isEmpty()) return std::nullopt;
  a.seconds = duration;
  return a;
}

// Runs on the main thread once for each file that addAttachments() started, so attachments are
// listed in the order they finish, which may differ from the order they were chosen.
void AgentChat::finishPreparing(const std::optional<Attachment>& result, const QString& file) {
  --preparing_;
  if (!result) {
    notice_ = localized("Eklenemedi: %@", QFileInfo(file).fileName());
  } else {
    pending_.push_back(*result);
  }
  emit changed();
}

void AgentChat::removeAttachment(const QUuid& id) {
  std::erase_if(pending_, [&](const Attachment& a) { return a.id == id; });
  notice_.reset();
  emit changed();
}

}  // namespace pellavo
