// Moments, looks and lenses, music and mixes as the views reach them.

#include "editor/document/EditorDocument.h"

#include "editor/document/EditorLibraries.h"
#include "editor/model/ProjectInfo.h"
#include "platform/MainThread.h"
#include "platform/SerialQueue.h"
#include "support/Localized.h"
#include "support/LogLine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace pellavo {

// Adds moments, applies looks, brings music into the project and passes mix changes to their
// bodies, each edit through change(). Music takes a longer path: the file is copied on ioQueue_,
// which is created on first use, and the item joins the edit back on the main thread once the copy
// has succeeded. flushMediaCopies waits for that work. What depends on the playhead is read when
// the operation is called, so a slow copy doesn't shift where the music lands.
void EditorDocument::addMoment(const QString& moment) {
  // Made outside the transaction, because both the body and the selection need the same id.
  const QString id = QStringLiteral("e") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
  const EditorStory::Place place = EditorStory::locate(timeline_.story.spans, playhead_);
  change([&](EditorEdit& e) { addMomentBody(e, EditorLibraries::shared(), id, moment, place); });
  setSelection({EditorItem::moment(id)});
}

void EditorDocument::moveMoment(const QString& item, double t) {
  Touched touched;
  touched.moments.insert(item);
  const EditorStory story = timeline_.story;
  change(touched, [&](EditorEdit& e) { moveMomentBody(e, item, t, story, fps_); });
}

// Hosts are chosen in three steps: the one given, else those found through the selection, else the
// clip under the playhead. A selected look stands for the overlay or clip it sits on, so a host
// can be listed twice when it is selected along with its look.
void EditorDocument::applyLook(EditorEdit::LookItem::Kind kind, const QString& effect, std::optional<LookHost> host) {
  std::vector<LookHost> hosts;
  if (host) hosts.push_back(*host);
  else
    for (const EditorItem& item : selection_) {
      if (item.kind == EditorItem::Kind::clip) hosts.push_back({LookHost::Kind::clip, item.id});
      else if (item.kind == EditorItem::Kind::overlay) hosts.push_back({LookHost::Kind::overlay, item.id});
      else if (item.kind == EditorItem::Kind::look)
        if (const auto look = lookItem(item.id)) {
          if (look->overlay) hosts.push_back({LookHost::Kind::overlay, *look->overlay});
          else if (look->clip) hosts.push_back({LookHost::Kind::clip, *look->clip});
        }
    }
  // clipAt returns the last clip for times past its end, so without this test a playhead beyond
  // the story would put the look on that clip.
  if (hosts.empty() && playhead_ < timeline_.storyEnd)
    if (const auto clip = clipAt(playhead_)) hosts.push_back({LookHost::Kind::clip, clip->id});
  if (hosts.empty()) return;
  std::vector<QUuid> reported;
  change([&](EditorEdit& e) {
    reported.clear();
    applyLookBody(e, hosts, kind, effect, reported);
  });
  // With no look reported by the body, the selection stays as it was.
  if (reported.empty()) return;
  QSet<EditorItem> looks;
  for (const QUuid& id : reported) looks.insert(EditorItem::look(id));
  setSelection(std::move(looks));
}

void EditorDocument::setLookAmount(const QUuid& look, double amount) {
  change([&](EditorEdit& e) { setLookAmountBody(e, look, amount); });
}

void EditorDocument::removeLook(const QUuid& look) {
  removeItem(EditorItem::look(look), [&](EditorEdit& e) {
    std::erase_if(e.looks, [&](const EditorEdit::LookItem& l) { return l.id == look; });
  });
}

void EditorDocument::addMusic(const QString& file, double duration) {
  const QDir media(QDir(folder_).filePath(kProjectMediaFolder));
  (void)QDir().mkpath(media.path());  // a failure shows as a failed copy below
  const QString name = QFileInfo(file).fileName();
  QString target = name;
  // A taken name gets six characters of a new UUID in front, so song.mp3 might become
  // 3F9A1C-song.mp3.
  if (QFileInfo::exists(media.filePath(target)))
    target = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().left(6) + QLatin1Char('-') + name;
  const double at = playhead_;
  if (!ioQueue_) ioQueue_ = std::make_unique<SerialQueue>("editor-io");
  // Becomes null if the document is destroyed while the copy is running; the main-thread step
  // tests it before use.
  QPointer<EditorDocument> self(this);
  ioQueue_->async([self, file, destination = media.filePath(target), target, duration, at] {
    // Copied under a temporary name and renamed, so a half-copied file never appears.
    const QString partial = destination + QStringLiteral(".kopya");
    // QFile::copy does not overwrite, so a partial file left by an interrupted copy would make
    // this one fail.
    QFile::remove(partial);
    QString reason;
    QFile source(file);
    if (!source.copy(partial)) reason = source.errorString();
    else if (!QFile::rename(partial, destination)) {
      // QFile::rename also refuses an existing target. The partial file is then of no use and is
      // removed.
      reason = QStringLiteral("%1 yerine konamadı").arg(destination);
      QFile::remove(partial);
    }
    onMain([self, file, target, duration, at, reason] {
      if (!self) return;
      // A failed copy leaves the edit untouched: the reason goes to the log and the user gets a
      // short notice.
      if (!reason.isEmpty()) {
        logLine(QStringLiteral("[düzenleyici] müzik kopyalanamadı: %1").arg(reason));
        self->setNotice(localized("Müzik eklenemedi."));
        return;
      }
      EditorEdit::MusicItem item;
      item.id = QUuid::createUuid();
      // Stored as the media folder and the file name, not as the full destination path.
      item.file = kProjectMediaFolder + QLatin1Char('/') + target;
      item.title = QFileInfo(file).completeBaseName();
      item.start = at;
      item.length = duration;
      self->change([&](EditorEdit& e) { e.music.push_back(item); });
      self->setSelection({EditorItem::music(item.id)});
    });
  });
}

// The empty block waits behind the copies already queued, and the posted events are delivered
// after that. The order matters: delivering events first would miss the callback of a copy still
// running. Without a queue, no copy has been started.
void EditorDocument::flushMediaCopies() {
  if (!ioQueue_) return;
  ioQueue_->sync([] {});
  QCoreApplication::sendPostedEvents();
}

void EditorDocument::moveMusic(const QUuid& music, double start) {
  change([&](EditorEdit& e) { moveMusicBody(e, music, start); });
}

void EditorDocument::trimMusic(const QUuid& music, bool startEdge, double t, double fileDuration) {
  change([&](EditorEdit& e) { trimMusicBody(e, music, startEdge, t, fileDuration, fps_); });
}

void EditorDocument::updateMusicMix(const QUuid& music, const std::function<void(EditorEdit::AudioMix&)>& edit) {
  change([&](EditorEdit& e) { updateMusicMixBody(e, music, edit); });
}

void EditorDocument::updateLaneMix(const QString& lane, const std::function<void(EditorEdit::LaneMix&)>& edit) {
  change([&](EditorEdit& e) { updateLaneMixBody(e, lane, edit); });
}

// This mix belongs to a clip and a lane together, while updateLaneMix takes a lane alone.
void EditorDocument::updateClipLaneMix(const QUuid& clip, const QString& lane,
                                       const std::function<void(EditorEdit::AudioMix&)>& edit) {
  change([&](EditorEdit& e) { updateClipLaneMixBody(e, clip, lane, edit); });
}

}  // namespace pellavo
