/*
 * Opens a recording, a short or a project as an editable document and saves its edit. For a
 * recording, the take is first digested into segments, sound lanes, base moments and shows;
 * defaultEdit builds an edit from them, and loadEdit replaces it when a stored one can be read or
 * migrated. After a change, afterChange refreshes the derived timeline, playhead and selection and
 * starts the save timer. Writes run on a queue with a copy of the edit and share just SaveState
 * with the document, whose generation number lets a newer save cancel one still waiting.
 */
#include "editor/document/EditorDocument.h"

#include "editor/document/EditV1.h"
#include "editor/document/EditorLibraries.h"
#include "editor/model/EditorCoding.h"
#include "editor/model/EditorUtilities.h"
#include "editor/model/ProjectInfo.h"
#include "output/takes/TakeReader.h"
#include "platform/SerialQueue.h"
#include "support/Defaults.h"
#include "support/JsonFile.h"
#include "support/Localized.h"
#include "support/LogLine.h"
#include "support/SettingsKeys.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

namespace pellavo {

// Shared with the writes on the queue, which must not touch the document.
struct EditorDocument::SaveState {
  // Guards the fields below, which the document and the writes on the queue both use.
  std::mutex lock;
  uint64_t generation = 0;  // a write of an older generation is skipped
  // Counts attempts, failed ones included; a skipped write does not count.
  int writes = 0;
  bool failing = false;  // a failure streak is logged once
};

namespace {

// A scene without an id gives an empty string, which still differs from having no scene at all.
std::optional<QString> sceneId(const std::optional<QJsonObject>& scene) {
  if (!scene) return std::nullopt;
  return scene->value(QLatin1String("id")).toString();
}

// An absent program scene and a present one differ; two absent ones do not.
bool sameScene(const TakeFormat::State& x, const TakeFormat::State& y) { return sceneId(x.program) == sceneId(y.program); }

std::optional<EditorShortInfo> readShortInfo(const QString& folder) {
  auto json = readJsonFile(QDir(folder).filePath(kShortInfoFile));
  if (!json || !json->isObject()) return std::nullopt;
  return ShortInfo::fromJson(json->toObject());
}

}  // namespace

EditorDocument::EditorDocument(const EditorLibraries& libraries)
    : libraries_(libraries),
      saveState_(std::make_shared<SaveState>()),
      history_(std::make_unique<EditorHistory>(*this)),
      operations_(std::make_unique<EditorOperations>(*this, *history_)) {
  if (libraries_.defaults) skimming_ = readSetting(*libraries_.defaults, keys::editorSkimming);
  // Starting a running timer begins its delay again, so a burst of changes ends in one save after
  // the last of them.
  saveTimer_ = new QTimer(this);
  saveTimer_->setSingleShot(true);
  saveTimer_->setInterval(kSaveDelayMs);
  connect(saveTimer_, &QTimer::timeout, this, &EditorDocument::startSave);
  saveQueue_ = std::make_unique<SerialQueue>("editor-save");
}

EditorDocument::~EditorDocument() {
  *alive_ = false;
  // Must come while the queue still exists, since a change waiting on the timer is written through
  // it.
  flushSave();
  saveQueue_.reset();   // joins after the last write
  operations_.reset();  // a copy under way finishes; its result finds no document
}

std::unique_ptr<EditorDocument> EditorDocument::open(const QString& folderPath, const EditorLibraries& libraries) {
  std::unique_ptr<EditorDocument> doc(new EditorDocument(libraries));
  const QString folder = QFileInfo(folderPath).absoluteFilePath();
  const std::optional<EditorShortInfo> fileShort = readShortInfo(folder);
  // A short that is not a project keeps its own folder for the edit, while the take it was cut
  // from lies at a path relative to that folder.
  const bool recordingShort = fileShort && !fileShort->project;
  const QString takeFolder =
      recordingShort ? QDir::cleanPath(QDir(folder).filePath(fileShort->take)) : folder;
  const bool recording = recordingShort || QFileInfo::exists(QDir(folder).filePath(QStringLiteral("take.json")));
  doc->short_ = fileShort;
  if (recording) {
    // The folder holds a take of its own, so any project short info found beside it is dropped and
    // it opens as a plain recording.
    if (!recordingShort) doc->short_.reset();
    if (!doc->openRecording(folder, takeFolder)) return nullptr;
  } else if (!doc->openProject(folder)) {
    return nullptr;
  }
  return doc;
}

std::unique_ptr<EditorDocument> EditorDocument::openUnsavedShort(const QString& takeFolder, const ShortInfo& info,
                                                                 const EditorLibraries& libraries) {
  std::unique_ptr<EditorDocument> doc(new EditorDocument(libraries));
  const QString folder = QFileInfo(takeFolder).absoluteFilePath();
  // Set before openRecording, whose loadEdit would otherwise read the take's own edit into this
  // short.
  doc->unsaved_ = true;
  doc->short_ = info;
  doc->short_->project = false;
  doc->short_->prepared = false;
  if (!doc->openRecording(folder, folder)) return nullptr;
  return doc;
}

bool EditorDocument::openRecording(const QString& folder, const QString& takeFolder) {
  auto reader = TakeReader::open(takeFolder, true);
  // At least one frame is required: the clock start, the length and the segments are all taken
  // from the first and last frame times.
  if (!reader || (*reader)->frameTimes().empty()) return false;
  reader_ = std::move(*reader);
  folder_ = folder;
  takeFolder_ = takeFolder;
  const TakeFormat::Manifest& m = reader_->manifest();
  output_ = short_ ? QSize(1080, 1920) : QSize(int(m.output[0]), int(m.output[1]));
  projectTitle_ = short_ && !short_->title.isEmpty() ? short_->title : m.title;
  const auto& times = reader_->frameTimes();
  clockStart_ = times.front();
  // The last frame gets a thirtieth of a second of its own, so a take with a single frame still
  // has a length. Frames from 100 to 110 give 10 + 1/30.
  length_ = times.back() - times.front() + 1.0 / 30.0;
  // The order matters: defaultEdit reads the segments, base moments and shows, loadEdit may
  // replace its result, and the timeline is derived from whichever edit stands at the end.
  buildSegments();
  buildLanes();
  buildBaseMoments();
  for (const auto& s : reader_->shows()) baseShows_.emplace_back(s.t, s.show);
  edit_ = defaultEdit();
  loadEdit();
  refreshDerived();
  return true;
}

bool EditorDocument::openProject(const QString& folder) {
  auto info = readProjectInfo(folder);
  if (!info) return false;
  folder_ = takeFolder_ = folder;
  const ProjectSettings settings = projectSettings(*info);
  output_ = QSize(int(settings.width), int(settings.height));
  fps_ = settings.fps;
  projectTitle_ = settings.title;
  formatDecided_ = settings.formatDecided;
  loadEdit();
  refreshDerived();
  // While the format is undecided, the first clip's media may suggest one. Only the shape is
  // compared: a 1080 by 1920 render size against a 1920 by 1080 project gives a ratio of about
  // 0.32, far outside the 1 percent tolerance, so that size is suggested.
  if (!formatDecided_ && !edit_.clips.empty() && edit_.clips.front().media) {
    const QUuid id = *edit_.clips.front().media;
    for (const EditorEdit::MediaItem& item : edit_.media) {
      if (item.id != id) continue;
      if (item.width > 0) {
        const RenderSize s = exportRenderSize(item.width, item.height);
        const double shape = (s.width / std::max(s.height, 1.0)) /
                             (double(output_.width()) / std::max(double(output_.height()), 1.0));
        if (std::abs(shape - 1) > 0.01) formatSuggestion_ = QSizeF(s.width, s.height);
      }
      break;
    }
  }
  return true;
}

void EditorDocument::buildSegments() {
  const auto& times = reader_->frameTimes();
  const auto& frameStates = reader_->frameStates();
  const auto& states = reader_->states();
  const auto valid = [&](int64_t s) { return s >= 0 && s < int64_t(states.size()); };
  // Turns the frames h to last into one segment. A run whose first frame has no valid state or no
  // program scene is left out, and the index counts emitted segments, so it equals the position in
  // segments_.
  const auto emitRun = [&](size_t h, size_t last) {
    const int64_t f = frameStates[h];
    if (!valid(f) || !states[size_t(f)].program) return;
    const TakeFormat::State& st = states[size_t(f)];
    EditorSegment seg;
    seg.index = int64_t(segments_.size());
    seg.sceneID = QUuid::fromString(st.program->value(QLatin1String("id")).toString());
    seg.name = st.program->value(QLatin1String("name")).toString();
    seg.start = times[h] - clockStart_;
    seg.firstState = f;
    seg.lastState = frameStates[last] < 0 ? f : frameStates[last];
    seg.transitionStart = seg.start;
    // The first segment never gets a transition, as there is no earlier segment to come from.
    if (!segments_.empty() && st.fade && st.duration > 0 && st.previous) {
      seg.transition = EditorEdit::Transition{st.transitionID, st.duration, st.shaderP, st.shaderSet, st.shaderText};
      // The transition may begin before the first frame that shows the new scene, but not before
      // the recording or after the segment's start. With the clock starting at 100, a take started
      // at 104.8 and a first frame at 105, it begins at 4.8 and the segment at 5.
      seg.transitionStart = std::min(std::max(0.0, st.takeStarted - clockStart_), seg.start);
    }
    segments_.push_back(std::move(seg));
  };
  size_t h = 0;
  for (size_t k = 0; k + 1 < times.size(); ++k) {
    const int64_t x = frameStates[k], y = frameStates[k + 1];
    // A run ends only between two frames with valid states and different scenes; a frame without a
    // valid state stays in the current run.
    if (valid(x) && valid(y) && !sameScene(states[size_t(x)], states[size_t(y)])) {
      emitRun(h, k);
      h = k + 1;
    }
  }
  // The loop emits a run when the next one begins, so the last run is left for here.
  emitRun(h, times.size() - 1);
}

void EditorDocument::buildLanes() {
  const TakeFormat::Manifest& m = reader_->manifest();
  for (const auto& a : m.audio) {
    // A track without a clock start cannot be placed in time, and one whose file is gone cannot be
    // heard; both are skipped.
    if (!a.clockStart || !QFileInfo::exists(QDir(takeFolder_).filePath(a.file))) continue;
    const QString icon = a.kind == QLatin1String("system")  ? QStringLiteral("speaker.wave.2")
                         : a.kind == QLatin1String("guest") ? QStringLiteral("person.wave.2")
                                                            : QStringLiteral("mic");
    takeLanes_.push_back({a.file, a.name, icon, a.file, *a.clockStart});
  }
  // The program file's mixed sound stands in only when no separate track was usable.
  if (takeLanes_.empty() && m.program)
    takeLanes_.push_back({m.program->file, localized("Ses"), QStringLiteral("speaker.wave.2"), m.program->file,
                          m.program->encoderClockStart + m.program->firstPTS.value_or(0)});
}

void EditorDocument::buildBaseMoments() {
  std::map<QString, size_t> open;
  for (const QJsonObject& o : reader_->moments()) {
    auto event = MomentEngine::Event::fromJson(o);
    if (!event) continue;  // a line the engine would not replay either
    if (event->kind == QLatin1String("fire")) {
      baseMoments_.push_back({*event, std::nullopt});
      continue;
    }
    // An on event is matched with its off by moment and source together, so the same moment held
    // from two sources gives two entries.
    const QString key = event->id + QLatin1Char('|') + event->source;
    if (event->on) {
      // Stores a position rather than a pointer, because baseMoments_ may move its elements as it
      // grows. A second on for the same key takes over, and the earlier entry stays without an
      // off.
      open[key] = baseMoments_.size();
      baseMoments_.push_back({*event, std::nullopt});
    } else if (auto it = open.find(key); it != open.end()) {
      baseMoments_[it->second].off = *event;
      open.erase(it);
    }
  }
}

EditorEdit EditorDocument::defaultEdit() const {
  EditorEdit e;
  const size_t n = segments_.size();
  // The cut points between clips. Where a segment comes in with a transition, the cut lies in its
  // middle: a start of 4.8 and a duration of 0.6 put it at 5.1.
  std::vector<double> points{0};
  for (size_t d = 1; d < n; ++d) {
    const EditorSegment& s = segments_[d];
    points.push_back(std::min(s.transitionStart + (s.transition ? 0.5 * s.transition->duration : 0), length_));
  }
  points.push_back(length_);
  for (size_t d = 0; d < n; ++d) {
    const double a = points[d], b = points[d + 1];
    // Segments left with a millisecond or less get no clip, so a clip's position can differ from
    // its segment number and the number is stored in the clip.
    if (b - a <= 0.001) continue;
    EditorEdit::Clip c;
    c.id = QUuid::createUuid();
    c.segment = int64_t(d);
    c.a = a;
    c.b = b;
    if (d > 0) c.transition = segments_[d].transition;
    e.clips.push_back(std::move(c));
  }
  for (size_t i = 0; i < baseMoments_.size(); ++i) {
    const BaseMoment& bm = baseMoments_[i];
    EditorEdit::MomentItem m;
    m.id = QStringLiteral("k%1").arg(i);
    m.moment = bm.event.id;
    m.start = bm.event.time - clockStart_;
    m.recorded = int64_t(i);
    const auto facts = libraries_.momentFacts(bm.event.id);
    // Only moments with a hold carry a length. It runs to the recorded off event, or else for the
    // event's own seconds, or 3, and is at least 0.2: on at 10 and off at 12.5 give 2.5.
    if (facts && facts->hold) {
      const double end = bm.off ? bm.off->time : bm.event.time + bm.event.seconds.value_or(3);
      m.length = std::max(end - bm.event.time, 0.2);
    }
    e.moments.push_back(std::move(m));
  }
  // Looks and shows come last because they need the finished clips: the looks their segments and
  // ends, the shows their ids.
  e.looks = buildBaseLooks(e.clips);
  e.titles = buildBaseShows(e.clips);
  return e;
}

// Finds the first layer of the state's scene whose source id is text not starting with "screen:".
// Missing steps on the way read as empty objects, so odd layers are passed over; no such layer, no
// scene or an index out of range gives none.
std::optional<QJsonObject> EditorDocument::cameraLayer(int64_t stateIndex) const {
  if (!reader_ || stateIndex < 0 || stateIndex >= int64_t(reader_->states().size())) return std::nullopt;
  const auto& program = reader_->states()[size_t(stateIndex)].program;
  if (!program) return std::nullopt;
  for (const QJsonValue& layer : program->value(QLatin1String("layers")).toArray()) {
    const QJsonObject source = layer.toObject().value(QLatin1String("kind")).toObject().value(QLatin1String("source")).toObject();
    const QJsonValue id = source.value(QLatin1String("id"));
    if (id.isString() && !id.toString().startsWith(QLatin1String("screen:"))) return layer.toObject();
  }
  return std::nullopt;
}

std::vector<EditorEdit::LookItem> EditorDocument::buildBaseLooks(const std::vector<EditorEdit::Clip>& clips) const {
  std::vector<EditorEdit::LookItem> out;
  if (!reader_ || clips.empty()) return out;
  const auto& times = reader_->frameTimes();
  const auto& frameStates = reader_->frameStates();
  const auto& states = reader_->states();
  std::map<int64_t, std::optional<QJsonObject>> layers;  // by state index
  // One pass over the frames per kind, merging neighbouring frames with the same effect into one
  // item.
  for (auto kind : {EditorEdit::LookItem::Kind::look, EditorEdit::LookItem::Kind::lens}) {
    const QLatin1String member(kind == EditorEdit::LookItem::Kind::look ? "look" : "lens");
    std::optional<EditorEdit::LookItem> run;
    const auto close = [&](double t) {
      run->b = t;
      out.push_back(*run);
      run.reset();
    };
    // Moves only forward through the clips, which relies on frame times and clip ends both rising.
    size_t cursor = 0;
    for (size_t i = 0; i < times.size() && i < frameStates.size(); ++i) {
      const double t = times[i] - clockStart_;
      while (cursor + 1 < clips.size() && t >= clips[cursor].b) ++cursor;
      const int64_t segIndex = clips[cursor].segment;
      if (segIndex < 0 || segIndex >= int64_t(segments_.size())) continue;
      const EditorSegment& s = segments_[size_t(segIndex)];
      int64_t v = frameStates[i];
      const bool own = v >= 0 && v < int64_t(states.size()) && states[size_t(v)].program &&
                       QUuid::fromString(states[size_t(v)].program->value(QLatin1String("id")).toString()) == s.sceneID;
      // Cuts lie in the middle of transitions, so frames near one can already show the other
      // scene. Such a frame takes the nearer end of the clip's own segment: state 7 against a
      // segment of states 3 to 6 counts as 6, and an invalid -1 as 3.
      if (!own) v = v < s.firstState ? s.firstState : s.lastState;
      // Many frames share a state, so its layer is looked up once and remembered, even when there
      // is none.
      auto found = layers.find(v);
      if (found == layers.end()) found = layers.emplace(v, cameraLayer(v)).first;
      std::optional<std::pair<QString, double>> value;
      if (found->second) {
        const QJsonValue setting = found->second->value(member);
        if (setting.isObject())
          value = std::pair{setting.toObject().value(QLatin1String("id")).toString(),
                            setting.toObject().value(QLatin1String("amount")).toDouble()};
      }
      if (run && !value) {
        close(t);
      } else if (run && value && value->first != run->effect) {
        close(t);
      }
      // Checked after the closing above, so when the effect changes the new item begins on the
      // very frame where the old one ended.
      if (!run && value) {
        run = EditorEdit::LookItem{QUuid::createUuid(), kind, value->first, value->second, t, t, {}, {}, {}, {}};
      }
    }
    if (run) close(length_);
  }
  return out;
}

void EditorDocument::loadEdit() {
  if (unsaved_) return;  // the folder holds the take's own edit, not this short's
  const QString path = QDir(folder_).filePath(kEditFile);
  QFile file(path);
  // Nothing stored yet: the default edit of a recording, or the empty edit of a project, stays in
  // place.
  if (!file.open(QIODevice::ReadOnly)) return;
  const QByteArray bytes = file.readAll();
  file.close();
  auto current = decodeEdit(bytes);
  // A current edit without clips is accepted for a project, which may be empty, but not for a
  // recording, which then falls through to the legacy reading.
  if (current && current->version >= 2 && (!current->clips.empty() || !reader_)) {
    EditorEdit e = std::move(*current);
    upgradeFromV2(e);
    setEdit(std::move(e));
    return;
  }
  auto legacy = EditV1::decode(bytes);
  if (!current) {
    // The first save would replace the file with what opening made of it; a
    // file of the current shape that did not read, or of no known shape, is
    // the user's work, so a copy of it stays beside it.
    const auto json = decodeJson(bytes);
    // A missing or non-numeric version reads as 0, so a file like that is copied only if the
    // legacy reading failed too.
    const bool currentShape = json && json->isObject() && json->toObject().value(QLatin1String("version")).toDouble(0) >= 2;
    if (currentShape || !legacy) keepUnreadableCopy(path);
  }
  if (legacy) {
    std::vector<EditV1Segment> segs;
    for (const EditorSegment& s : segments_) segs.push_back({s.start});
    setEdit(migrateEdit(*legacy, defaultEdit(), segs, length_));
  }
}

void EditorDocument::keepUnreadableCopy(const QString& path) {
  const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  const QString tag = QStringLiteral(".okunamadı-");
  QString copy = path + tag + stamp;
  // Two copies in the same second get -2, -3 and so on. QFile::copy never overwrites, so if all
  // the names up to -99 are taken the copy fails and the other notice is shown.
  for (int i = 2; QFileInfo::exists(copy) && i < 100; ++i) copy = path + tag + stamp + QLatin1Char('-') + QString::number(i);
  if (QFile::copy(path, copy)) {
    const QString name = QFileInfo(copy).fileName();
    logLine(QStringLiteral("[düzenleyici] edit.json okunamadı, kopyası saklandı: %1").arg(name));
    setNotice(localized("edit.json okunamadı, kopyası saklandı: %@", name));
  } else {
    logLine(QStringLiteral("[düzenleyici] edit.json okunamadı, kopyası saklanamadı"));
    setNotice(localized("edit.json okunamadı, kopyası saklanamadı."));
  }
}

void EditorDocument::setEdit(EditorEdit edit) {
  // An equal edit sends no signal. A differing one still leaves the timeline as it was and plans
  // no save; the opening methods call refreshDerived themselves.
  if (edit == edit_) {
    edit_ = std::move(edit);
    return;
  }
  edit_ = std::move(edit);
  emit editChanged();
}

void EditorDocument::setPlayhead(double t) {
  // A seek past the end would show a time the edit does not have.
  t = std::clamp(t, 0.0, std::max(duration(), 0.0));
  // Also stops a loop: playhead_ is set before onSeek runs, so a handler that sets the same time
  // again ends here.
  if (t == playhead_) return;
  playhead_ = t;
  if (onSeek) onSeek(t);
  emit playheadChanged();
}

void EditorDocument::refreshDerived() {
  EditorTimeline next = deriveTimeline(edit_, libraries_);
  if (next == timeline_) return;
  timeline_ = std::move(next);
  emit timelineChanged();
}

void EditorDocument::countTimelineRevision() {
  ++timelineRevision_;
  emit timelineRevisionChanged();
}

void EditorDocument::afterChange() {
  emit historyChanged();
  refreshDerived();
  ++revision_;
  emit revisionChanged();
  // While a stage gesture is under way the timeline revision holds still, although revision_
  // counts every change.
  if (!history_->stageGesture_) countTimelineRevision();
  // The last position that still shows a frame is one frame before the end: 10 seconds at 25 fps
  // allow 9.96. The playhead is only ever pulled back here, never moved forward.
  const double clamped = std::min(std::max(duration() - 1.0 / fps_, 0.0), playhead_);
  if (clamped != playhead_) setPlayhead(clamped);
  // An undo or a removal can take away selected items, so the selection is reduced to those that
  // still exist.
  QSet<EditorItem> kept;
  for (const EditorItem& item : selection_)
    if (itemExists(item)) kept.insert(item);
  setSelection(std::move(kept));
  scheduleSave();
}

void EditorDocument::scheduleSave() {
  if (unsaved_) return;
  std::lock_guard guard(saveState_->lock);
  ++saveState_->generation;  // a write still waiting on the queue is now stale
  saveTimer_->start();
}

void EditorDocument::startSave() {
  saveTimer_->stop();
  uint64_t generation = 0;
  {
    std::lock_guard guard(saveState_->lock);
    // Taking a new number makes any write still waiting on the queue stale, and this one becomes
    // the newest.
    generation = ++saveState_->generation;
  }
  // The edit and the path are copied into the job, so the document can go on changing while the
  // write runs.
  saveQueue_->async([state = saveState_, edit = edit_, path = QDir(folder_).filePath(kEditFile), generation,
                     self = QPointer<EditorDocument>(this)] {
    {
      std::lock_guard guard(state->lock);
      // Checked once, before any work; a write that has begun is not interrupted by a newer
      // change.
      if (state->generation != generation) return;
    }
    Result<void> written = [&]() -> Result<void> {
      auto bytes = encodeEdit(edit);
      if (!bytes) return bytes.failure();
      // The encoded bytes are parsed again because writeJsonFile takes a JSON value. A failure
      // here or in encoding returns before the file is touched.
      auto json = decodeJson(*bytes);
      if (!json) return json.failure();
      return writeJsonFile(path, *json);
    }();
    bool report = false;
    QString notice;
    {
      std::lock_guard guard(state->lock);
      ++state->writes;
      if (!written) {
        // Reported at the first failure of a streak and at the first success after it. On that
        // success the notice is still empty, which clears the message from the document.
        report = !state->failing;
        state->failing = true;
        notice = localized("Düzenleme kaydedilemedi.");
      } else {
        report = state->failing;
        state->failing = false;
      }
    }
    if (!written && report)
      logLine(QStringLiteral("[düzenleyici] edit.json kaydedilemedi: %1").arg(written.failure().detail.isEmpty()
                                                                                  ? written.failure().message
                                                                                  : written.failure().detail));
    // The job runs on the queue, so the notice is posted to the document's own thread, and the
    // pointer is tested again there because the document may be gone by then.
    if (report && self)
      QMetaObject::invokeMethod(self, [self, notice] {
        if (self) self->setNotice(notice);
      }, Qt::QueuedConnection);
  });
}

void EditorDocument::flushSave() {
  if (unsaved_) return;  // nothing is ever saved, and it may go as the application does
  if (saveTimer_->isActive()) startSave();
  // The empty job returns only after the writes queued before it are done.
  if (saveQueue_) saveQueue_->sync([] {});
  // Delivers the notice those writes may have posted, so it is set when this returns and, during
  // destruction, while the document still exists.
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

int EditorDocument::saveCount() const {
  std::lock_guard guard(saveState_->lock);
  return saveState_->writes;
}

void EditorDocument::setNotice(const QString& text) {
  if (notice_ == text) return;
  notice_ = text;
  emit noticeChanged();
}

}  // namespace pellavo
