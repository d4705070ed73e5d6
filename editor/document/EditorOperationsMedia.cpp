// Moments, looks and lenses, music and mixes as the views reach them, and
// the import, insertion and relink of media.

#include "editor/document/EditorOperations.h"

#include "editor/document/EditorDocument.h"
#include "editor/document/EditorHistory.h"

#include "editor/document/EditorLibraries.h"
#include "editor/document/ops/MediaOps.h"
#include "editor/media/MediaProbe.h"
#include "editor/model/EditorUtilities.h"
#include "editor/model/ProjectInfo.h"
#include "platform/MainThread.h"
#include "platform/SerialQueue.h"
#include "support/Localized.h"
#include "support/LogLine.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSet>

#include <chrono>

namespace pellavo {

namespace {

QSet<QString> mediaPaths(const EditorEdit& e) {
  QSet<QString> paths;
  for (const EditorEdit::MediaItem& m : e.media) paths.insert(m.path);
  return paths;
}

}  // namespace

void EditorOperations::addMoment(const QString& moment) {
  const QString id = QStringLiteral("e") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
  const EditorStory::Place place = EditorStory::locate(document_.timeline().story.spans, document_.playhead());
  history_.change([&](EditorEdit& e) { addMomentBody(e, document_.libraries(), id, moment, place); });
  document_.setSelection({EditorItem::moment(id)});
}

void EditorOperations::moveMoment(const QString& item, double t) {
  Touched touched;
  touched.moments.insert(item);
  const EditorStory story = document_.timeline().story;
  history_.change(touched, [&](EditorEdit& e) { moveMomentBody(e, item, t, story, document_.fps()); });
}

void EditorOperations::applyLook(EditorEdit::LookItem::Kind kind, const QString& effect, std::optional<LookHost> host) {
  std::vector<LookHost> hosts;
  if (host) hosts.push_back(*host);
  else
    for (const EditorItem& item : document_.selection()) {
      if (item.kind == EditorItem::Kind::clip) hosts.push_back({LookHost::Kind::clip, item.id});
      else if (item.kind == EditorItem::Kind::overlay) hosts.push_back({LookHost::Kind::overlay, item.id});
      else if (item.kind == EditorItem::Kind::look)
        if (const auto look = document_.lookItem(item.id)) {
          if (look->overlay) hosts.push_back({LookHost::Kind::overlay, *look->overlay});
          else if (look->clip) hosts.push_back({LookHost::Kind::clip, *look->clip});
        }
    }
  if (hosts.empty() && document_.playhead() < document_.timeline().storyEnd)
    if (const auto clip = document_.clipAt(document_.playhead())) hosts.push_back({LookHost::Kind::clip, clip->id});
  if (hosts.empty()) return;
  std::vector<QUuid> reported;
  history_.change([&](EditorEdit& e) {
    reported.clear();
    applyLookBody(e, hosts, kind, effect, reported);
  });
  if (reported.empty()) return;
  QSet<EditorItem> looks;
  for (const QUuid& id : reported) looks.insert(EditorItem::look(id));
  document_.setSelection(std::move(looks));
}

void EditorOperations::setLookAmount(const QUuid& look, double amount) {
  history_.change([&](EditorEdit& e) { setLookAmountBody(e, look, amount); });
}

void EditorOperations::removeLook(const QUuid& look) {
  removeItem(EditorItem::look(look), [&](EditorEdit& e) {
    std::erase_if(e.looks, [&](const EditorEdit::LookItem& l) { return l.id == look; });
  });
}

void EditorOperations::addMusic(const QString& file, double duration) {
  const QDir media(QDir(document_.folder()).filePath(kProjectMediaFolder));
  (void)QDir().mkpath(media.path());  // a failure shows as a failed copy below
  const QString name = QFileInfo(file).fileName();
  QString target = name;
  if (QFileInfo::exists(media.filePath(target)))
    target = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().left(6) + QLatin1Char('-') + name;
  const double at = document_.playhead();
  if (!ioQueue_) ioQueue_ = std::make_unique<SerialQueue>("editor-io");
  QPointer<EditorDocument> self(&document_);
  ioQueue_->async([self, file, destination = media.filePath(target), target, duration, at] {
    // Copied under a temporary name and renamed, so a half-copied file never appears.
    const QString partial = destination + QStringLiteral(".kopya");
    QFile::remove(partial);
    QString reason;
    QFile source(file);
    if (!source.copy(partial)) reason = source.errorString();
    else if (!QFile::rename(partial, destination)) {
      reason = QStringLiteral("%1 yerine konamadı").arg(destination);
      QFile::remove(partial);
    }
    onMain([self, file, target, duration, at, reason] {
      if (!self) return;
      if (!reason.isEmpty()) {
        logLine(QStringLiteral("[düzenleyici] müzik kopyalanamadı: %1").arg(reason));
        self->setNotice(localized("Müzik eklenemedi."));
        return;
      }
      EditorEdit::MusicItem item;
      item.id = QUuid::createUuid();
      item.file = kProjectMediaFolder + QLatin1Char('/') + target;
      item.title = QFileInfo(file).completeBaseName();
      item.start = at;
      item.length = duration;
      self->history().change([&](EditorEdit& e) { e.music.push_back(item); });
      self->setSelection({EditorItem::music(item.id)});
    });
  });
}

void EditorOperations::flushMediaCopies() {
  if (!ioQueue_) return;
  ioQueue_->sync([] {});
  QCoreApplication::sendPostedEvents();
}

void EditorOperations::moveMusic(const QUuid& music, double start) {
  history_.change([&](EditorEdit& e) { moveMusicBody(e, music, start); });
}

void EditorOperations::trimMusic(const QUuid& music, bool startEdge, double t, double fileDuration) {
  history_.change([&](EditorEdit& e) { trimMusicBody(e, music, startEdge, t, fileDuration, document_.fps()); });
}

void EditorOperations::updateMusicMix(const QUuid& music, const std::function<void(EditorEdit::AudioMix&)>& edit) {
  history_.change([&](EditorEdit& e) { updateMusicMixBody(e, music, edit); });
}

void EditorOperations::updateLaneMix(const QString& lane, const std::function<void(EditorEdit::LaneMix&)>& edit) {
  history_.change([&](EditorEdit& e) { updateLaneMixBody(e, lane, edit); });
}

void EditorOperations::updateClipLaneMix(const QUuid& clip, const QString& lane,
                                         const std::function<void(EditorEdit::AudioMix&)>& edit) {
  history_.change([&](EditorEdit& e) { updateClipLaneMixBody(e, clip, lane, edit); });
}

QCoro::Task<std::vector<QUuid>> EditorOperations::importMedia(QStringList paths) {
  const QStringList files = mediaFiles(paths);
  QStringList fresh;
  {
    const QSet<QString> known = mediaPaths(document_.edit());
    for (const QString& f : files)
      if (!known.contains(f)) fresh.push_back(f);
  }
  const std::shared_ptr<bool> alive = document_.alive_;
  auto probed = co_await probeAllMedia(fresh);
  // Files refused at once (a pipe, a folder) can leave the probes done before
  // they are awaited, which would merge inside this call: the merge always
  // comes from the event loop, after whatever the caller did next.
  co_await QCoro::sleepFor(std::chrono::milliseconds(0));
  if (!*alive) co_return {};
  // The edit may have changed while the files were read.
  std::vector<EditorEdit::MediaItem> added;
  {
    QSet<QString> known = mediaPaths(document_.edit());
    for (auto& item : probed)
      if (item && !known.contains(item->path)) {
        known.insert(item->path);
        added.push_back(std::move(*item));
      }
  }
  if (!added.empty())
    history_.change([&](EditorEdit& e) { e.media.insert(e.media.end(), added.begin(), added.end()); });
  std::vector<QUuid> ids;
  for (const QString& f : files)
    for (const EditorEdit::MediaItem& m : document_.edit().media)
      if (m.path == f) {
        ids.push_back(m.id);
        break;
      }
  co_return ids;
}

void EditorOperations::insertMedia(const std::vector<QUuid>& ids, double t) {
  if (ids.empty()) return;
  int64_t index = document_.insertionIndex(t);
  if (!document_.reader() && document_.edit().clips.empty())
    for (const QUuid& id : ids)
      if (const auto item = document_.mediaItem(id); item && isVisualMedia(*item) && item->width >= 1) {
        document_.adoptMediaFormat(*item);
        break;
      }
  std::vector<EditorItem> reported;
  const int64_t startIndex = index;
  history_.change([&](EditorEdit& e) {
    index = startIndex;
    double cursor = t;
    reported.clear();
    insertMediaBody(e, ids, index, cursor, reported);
  });
  if (!reported.empty() && reported.front().kind == EditorItem::Kind::clip)
    for (const EditorClip& c : document_.timeline().clips)
      if (c.id == reported.front().id) {
        document_.setPlayhead(c.ds);
        break;
      }
  document_.setSelection(QSet<EditorItem>(reported.begin(), reported.end()));
}

void EditorOperations::appendAtEnd(const std::vector<QUuid>& ids) {
  insertMedia(ids, document_.timeline().storyEnd + 1);
}

QCoro::Task<bool> EditorOperations::relinkMedia(QUuid id, QString path) {
  const auto old = document_.mediaItem(id);
  if (!old) co_return false;
  const std::shared_ptr<bool> alive = document_.alive_;
  auto item = co_await probeMediaInBackground(path);
  if (!*alive || !item) co_return false;
  history_.change([&](EditorEdit& e) { relinkMediaBody(e, id, *item, old->path); });
  co_return true;
}

void EditorOperations::removeMedia(const QUuid& id) {
  history_.change([&](EditorEdit& e) { removeMediaBody(e, id); });
}

}  // namespace pellavo
