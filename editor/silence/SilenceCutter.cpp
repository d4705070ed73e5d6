/*
 * Analyses the speech of an editor document for silences and keeps the results, so that a changed
 * setting can be applied without listening again. analyze() collects what has no analysis yet into
 * a Run, a coroutine has each piece analysed in turn on a serial queue, and finishRun() hands over
 * to apply(). The analyses stay in `analysis_` and `mediaAnalyses_`. `appliedRevision_` tells
 * whether the document is still as apply() left it, which must hold before anything is undone.
 * `running_` keeps a second run from starting, and `stop_` is the flag shared with the workers.
 */
#include "editor/silence/SilenceCutter.h"

#include "platform/SerialQueue.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/SettingsKeys.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QPromise>

namespace pellavo {

namespace {


// Turns a blocking call into a future that a coroutine can await. `work` runs on the queue's
// thread, so it must own copies of all it reads.
template <class R>
QFuture<R> silenceOnQueue(SerialQueue& queue, std::function<R()> work) {
  // Shared because a QPromise can only be moved, while a std::function, such as a queue may store,
  // needs a callable that can be copied.
  auto promise = std::make_shared<QPromise<R>>();
  promise->start();
  QFuture<R> future = promise->future();
  queue.async([promise, work = std::move(work)] {
    promise->addResult(work());
    promise->finish();
  });
  return future;
}

}  // namespace

// Compares only the fields that the kind uses, so leftovers in the others don't count as a change.
// setState() relies on this to stay silent when nothing visible differs.
bool SilenceCutter::State::operator==(const State& o) const {
  if (kind != o.kind) return false;
  if (kind == Kind::done) return count == o.count && fillers == o.fillers && removed == o.removed;
  if (kind == Kind::failed) return text == o.text;
  return true;
}

// All that a run needs from the document and the options, gathered before it starts, so the
// workers never read the document while it is being edited. `lane` may be set with `laneNeeded`
// false, when that lane's analysis is already at hand.
struct SilenceCutter::Run {
  bool laneNeeded = false;
  std::optional<EditorAudioLane> lane;
  QString takeFolder;
  QString language;
  std::vector<EditorEdit::MediaItem> missing;
  QString folder;
  Tools tools;
};

SilenceCutter::SilenceCutter(EditorDocument& document, Defaults& defaults, Options options, QObject* parent)
    : QObject(parent), doc_(&document), defaults_(defaults), options_(std::move(options)),
      queue_(std::make_unique<SerialQueue>("silence-analysis")) {
  preset_ = presetSetting(defaults_);
  fillers_ = readSetting(defaults_, keys::editorSilenceFillers);
}

// Only raises the flag. A coroutine still waiting finds its QPointer empty when it resumes and
// ends there.
SilenceCutter::~SilenceCutter() { cancel(); }

void SilenceCutter::cancel() { stop_->store(true); }

// A stored value that is neither "natural" nor "fast", be it empty or unknown, gives balanced.
SilenceCut::Preset SilenceCutter::presetSetting(const Defaults& defaults) {
  const QString raw = readSetting(defaults, keys::editorSilencePreset);
  if (raw == QLatin1String("natural")) return SilenceCut::Preset::natural;
  if (raw == QLatin1String("fast")) return SilenceCut::Preset::fast;
  return SilenceCut::Preset::balanced;
}

// The new state is in place before the signal goes out, so a slot that reads it back sees the new
// one.
void SilenceCutter::setState(const State& state) {
  if (state_ == state) return;
  state_ = state;
  emit stateChanged();
}

void SilenceCutter::setUsedTranscript(bool on) {
  if (usedTranscript_ == on) return;
  usedTranscript_ = on;
  emit usedTranscriptChanged();
}

void SilenceCutter::setPreset(SilenceCut::Preset preset) {
  if (preset_ == preset) return;
  preset_ = preset;
  emit presetChanged();
}

void SilenceCutter::setFillers(bool on) {
  if (fillers_ == on) return;
  fillers_ = on;
  emit fillersChanged();
}

// Picks the lane to listen to: the first microphone lane with a file, or else the first other lane
// with one. With a system lane listed before a microphone lane, the microphone still wins. The
// "klip" lane is passed over.
std::optional<EditorAudioLane> SilenceCutter::speechLane() const {
  const EditorDocument* doc = doc_.data();
  if (!doc || !doc->reader()) return std::nullopt;
  const auto& clips = doc->timeline().clips;
  // If every clip brings its own media, none plays the take, so its lanes don't matter. This also
  // holds for a timeline without clips, since all_of is true of an empty range.
  if (std::all_of(clips.begin(), clips.end(), [](const EditorClip& c) { return c.media.has_value(); }))
    return std::nullopt;
  std::optional<EditorAudioLane> first;
  for (const EditorAudioLane& lane : doc->audioLanes()) {
    if (lane.id == QLatin1String("klip") || lane.file.isEmpty()) continue;
    if (lane.icon == QLatin1String("mic")) return lane;
    if (!first) first = lane;
  }
  return first;
}

// Lists the media with sound in the order the timeline first uses them, each once, so a file cut
// into ten clips is analysed a single time. Pictures and media the document can't find are left
// out.
std::vector<EditorEdit::MediaItem> SilenceCutter::mediaItems(const EditorDocument& document) {
  std::vector<EditorEdit::MediaItem> result;
  QSet<QUuid> taken;
  for (const EditorClip& clip : document.timeline().clips) {
    if (!clip.media || taken.contains(*clip.media)) continue;
    const auto item = document.mediaItem(*clip.media);
    if (!item || !item->hasAudio || item->image.value_or(false)) continue;
    taken.insert(item->id);
    result.push_back(*item);
  }
  return result;
}

void SilenceCutter::analyze() {
  EditorDocument* doc = doc_.data();
  if (!doc || state_.kind == State::Kind::analyzing) return;
  // A revert during a run sets idle while the run goes on; a second run
  // beside it would analyse the same material twice.
  if (running_ || stop_->load()) return;
  const auto lane = speechLane();
  const auto media = mediaItems(*doc);
  if (!lane && media.empty()) return;
  // Fixed at the moment of asking, so a selection or range changed while the analysis runs does
  // not alter it.
  scope_ = {doc->inPoint(), doc->outPoint(), {}};
  for (const EditorItem& item : doc->selection())
    if (item.kind == EditorItem::Kind::clip) scope_.clips.insert(item.id);
  auto run = std::make_shared<Run>();
  for (const auto& item : media)
    if (!mediaAnalyses_.count(item.id)) run->missing.push_back(item);
  // An analysis is reused only for the lane it came from. If the microphone lane was analysed and
  // speechLane() now gives another id, the lane is analysed again.
  run->laneNeeded = lane && (!analysis_ || !analysedLane_ || analysedLane_->id != lane->id);
  // Everything is already analysed, so the result is applied at once without passing through the
  // analyzing state.
  if (run->missing.empty() && !run->laneNeeded) {
    apply();
    return;
  }
  run->lane = lane;
  run->takeFolder = doc->takeFolder();
  // A window opened outside the studio (a lab, a test) names no language: US
  // English, which the installed recogniser always hears.
  run->language = options_.language ? options_.language() : QStringLiteral("en_US");
  run->folder = doc->folder();
  run->tools = options_.tools ? options_.tools() : Tools::offline();
  // Set after the tools are chosen, so cancel() reaches both the supplied and the offline ones.
  run->tools.stop = stop_;
  setState(State::analyzing());
  startRun(std::move(run));
}

// The flag goes up first because a QCoro task starts running within the call and may get as far as
// finishRun(), which lowers it.
void SilenceCutter::startRun(std::shared_ptr<Run> run) {
  running_ = true;
  (void)runTask(QPointer<SilenceCutter>(this), std::move(run));
}

// The futures are made outside the co_await expressions: GCC mishandles
// temporaries that live inside one.
QFuture<std::optional<SilenceCut::Analysis>> SilenceCutter::laneFuture(const Run& run) {
  // Copied into locals so that the work captures neither this object nor the run, and can outlive
  // both. The caller has checked that `run.lane` is set.
  const QString folder = run.takeFolder;
  const EditorAudioLane lane = *run.lane;
  const QString language = run.language;
  const Tools tools = run.tools;
  return silenceOnQueue<std::optional<SilenceCut::Analysis>>(*queue_, [folder, lane, language, tools] {
    return SilenceCutter::analyzeLane(folder, lane, language, {}, tools);
  });
}

QFuture<std::optional<SilenceCut::Analysis>> SilenceCutter::mediaFuture(const Run& run, size_t index) {
  const EditorEdit::MediaItem item = run.missing.at(index);
  const QString folder = run.folder;
  const QString language = run.tools.mediaLanguage(run.language);
  const Tools tools = run.tools;
  return silenceOnQueue<std::optional<SilenceCut::Analysis>>(*queue_, [item, folder, language, tools] {
    return SilenceCutter::analyzeMedia(item, folder, language, {}, tools);
  });
}

// Goes through the lane and then the media, one at a time. The object may be destroyed during any
// co_await, so after each one `self` is tested before it is used, and then the stop flag.
QCoro::Task<> SilenceCutter::runTask(QPointer<SilenceCutter> self, std::shared_ptr<Run> run) {
  if (run->laneNeeded && run->lane) {
    QFuture<std::optional<SilenceCut::Analysis>> future = self->laneFuture(*run);
    std::optional<SilenceCut::Analysis> analysis = co_await future;
    if (!self || self->stop_->load()) co_return;
    // A piece that gave no analysis is skipped and the run goes on. As nothing is stored for it,
    // the next analyze() tries it again.
    if (analysis) {
      self->analysis_ = std::move(analysis);
      self->analysedLane_ = run->lane;
      self->setUsedTranscript(self->analysis_->usedTranscript);
    }
  }
  for (size_t i = 0; i < run->missing.size(); ++i) {
    QFuture<std::optional<SilenceCut::Analysis>> future = self->mediaFuture(*run, i);
    std::optional<SilenceCut::Analysis> analysis = co_await future;
    if (!self || self->stop_->load()) co_return;
    if (analysis) {
      // Read before the analysis is moved away. Once true it stays true through the media: a lane
      // heard with a transcript followed by a file without one still counts as used.
      const bool used = analysis->usedTranscript || self->usedTranscript_;
      self->mediaAnalyses_[run->missing[i].id] = std::move(*analysis);
      self->setUsedTranscript(used);
    }
  }
  self->finishRun();
}

// One analysis is enough to go on, even one kept from an earlier run; failure is reported only
// when there is none at all.
void SilenceCutter::finishRun() {
  running_ = false;
  if (analysis_ || !mediaAnalyses_.empty()) {
    apply();
    return;
  }
  setState(State::failed(localized("Ses çözümlenemedi.")));
}

bool SilenceCutter::showsResult() const {
  switch (state_.kind) {
    case State::Kind::idle: return false;
    case State::Kind::analyzing:
    case State::Kind::nothing:
    case State::Kind::failed: return true;
    case State::Kind::done: {
      // A finished result is shown only while the document is at the revision it produced. Any
      // later edit hides it, and a document that is gone matches no applied revision.
      const std::optional<int> revision = doc_ ? std::optional<int>(doc_->revision()) : std::nullopt;
      return appliedRevision_ == revision;
    }
  }
  return false;
}

void SilenceCutter::choosePreset(SilenceCut::Preset preset) {
  setPreset(preset);
  (void)writeSetting(defaults_, keys::editorSilencePreset, SilenceCut::rawValue(preset));
  EditorDocument* doc = doc_.data();
  // The old cuts are undone first so that the new preset works on the uncut timeline, not on top
  // of them. If apply() left revision 12 and an edit made it 13, undo() would take back that edit
  // instead, so only the setting is stored.
  if (doc && state_.kind == State::Kind::done && appliedRevision_ && *appliedRevision_ == doc->revision()) {
    doc->history().undo();
    apply();
  }
}

void SilenceCutter::chooseFillers(bool on) {
  setFillers(on);
  (void)writeSetting(defaults_, keys::editorSilenceFillers, on);
  EditorDocument* doc = doc_.data();
  // The same rule as for the preset: undo and apply again only while the cuts are the latest
  // change.
  if (doc && state_.kind == State::Kind::done && appliedRevision_ && *appliedRevision_ == doc->revision()) {
    doc->history().undo();
    apply();
  }
}

void SilenceCutter::revert() {
  EditorDocument* doc = doc_.data();
  if (!doc) return;
  // After a later edit the cuts stay in the document and only the state returns to idle. The
  // analyses are kept either way, so a new analyze() can apply them without another run.
  if (state_.kind == State::Kind::done && appliedRevision_ && *appliedRevision_ == doc->revision())
    doc->history().undo();
  setState(State::idle());
}

}  // namespace pellavo
