/*
 * Picks the Whisper model for live or file use from settings, stored speed measurements and what
 * is on disk, and brings a model to readiness. A preparation is one coroutine on the main thread:
 * download, load, self-test, record the files, write the marker. Its blocking steps go through
 * race, which runs them on a detached thread and ends the wait on a result, a stall or a cancel.
 * Threads report back by posting to the main thread, where state_ and detail_ change. runId_ names
 * the current run, so a resumed coroutine has to check that it is still wanted before it touches
 * the model.
 */
#include "speech/whisper/WhisperModel.h"

#include "audio/events/AudioEvents.h"
#include "platform/MainThread.h"
#include "platform/MediaClock.h"
#include "platform/StudioTasks.h"
#include "speech/whisper/WhisperWords.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/LogLine.h"
#include "support/Paths.h"
#include "support/SettingsKeys.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QCryptographicHash>
#include <QDir>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace pellavo {

namespace {


double clockNow() { return MediaClock::now(); }

// The message repeats the code because callers of race tell a stall from a cancel by the code and
// write their own text for the user.
Failure raceFailure(const char* code) {
  Failure f;
  f.code = QString::fromLatin1(code);
  f.message = f.code;
  return f;
}

// Built outside the run's frame, which keeps the step's captures plain copies.
std::function<Result<QString>(const CancelFlag&)> selfTestStep(std::shared_ptr<WhisperEngine> engine, QString folder,
                                                              bool gpu) {
  // A passed test has no text of its own, so the folder is returned to fit race's result type. The
  // cancel flag goes unread: after a cancel race stops waiting while the test runs to its end,
  // with the captured pointer keeping the engine alive.
  return [engine = std::move(engine), folder = std::move(folder), gpu](const CancelFlag&) -> Result<QString> {
    auto tested = WhisperModel::selfTest(*engine, gpu, folder);
    if (!tested) return tested.failure();
    return folder;
  };
}

// Same shape as selfTestStep: the load does not look at the flag, and success is reported as the
// folder that was loaded.
std::function<Result<QString>(const CancelFlag&)> loadStep(std::shared_ptr<WhisperEngine> engine, QString folder,
                                                          bool gpu) {
  return [engine = std::move(engine), folder = std::move(folder), gpu](const CancelFlag&) -> Result<QString> {
    auto loaded = WhisperModel::loadModel(*engine, folder, gpu);
    if (!loaded) return loaded.failure();
    return folder;
  };
}

// Unlike the other two steps this one hands the cancel flag on, so the engine's download can stop
// between pieces. The progress function is called from the step's side and must not touch the
// model directly.
std::function<Result<QString>(const CancelFlag&)> downloadStep(std::shared_ptr<WhisperEngine> engine, QString variant,
                                                              QString folder,
                                                              std::function<void(int64_t, int64_t)> progress) {
  return [engine = std::move(engine), variant = std::move(variant), folder = std::move(folder),
          progress = std::move(progress)](const CancelFlag& cancel) {
    return engine->download(variant, folder, progress, cancel);
  };
}

}  // namespace

// The first download: small enough to fetch at once, and it keeps up live on
// a modest computer. Larger models are offered after it, never fetched unasked.
const QString WhisperModel::defaultVariant = QStringLiteral("openai/whisper-base");

// The shared setting counts only when it is an owner/name pair after trimming; an unset or
// malformed one gives defaultVariant, so the result is a repository name in either case.
QString WhisperModel::variant(const Defaults& defaults) {
  const QString chosen = readSetting(defaults, keys::transcribeWhisperModel).trimmed();
  return hubRepoName(chosen) ? chosen : defaultVariant;
}

// Ordered from smallest to largest. largestReady walks down by index and detectionVariant compares
// indexes as sizes, so a new entry has to go in at its place by size.
const QStringList& WhisperModel::candidates() {
  static const QStringList list{QStringLiteral("openai/whisper-tiny"), QStringLiteral("openai/whisper-base"),
                                // medium is left out: on long takes it drops whole stretches of speech here.
                                QStringLiteral("openai/whisper-small"), QStringLiteral("openai/whisper-large-v3-turbo")};
  return list;
}

// "openai/whisper-small+8bit" loses its suffix, then its owner, and comes out as "whisper-small ·
// 8-bit"; without the suffix it is just "whisper-small".
QString WhisperModel::shortName(const QString& variant) {
  const QString name = repositoryOf(variant).section(QLatin1Char('/'), -1);
  return isEightBit(variant) ? localized("%@ · 8-bit", name) : name;
}

namespace {
const QLatin1String kEightBitSuffix("+8bit");
}  // namespace

// The suffix is taken off before it is added, so a variant already in 8-bit form comes back
// unchanged instead of with two suffixes.
QString WhisperModel::eightBitForm(const QString& variant) { return repositoryOf(variant) + kEightBitSuffix; }

bool WhisperModel::isEightBit(const QString& variant) { return variant.endsWith(kEightBitSuffix); }

// Gives the name the hub knows: the suffix is a local mark and belongs to no repository. A plain
// variant passes through.
QString WhisperModel::repositoryOf(const QString& variant) {
  return isEightBit(variant) ? variant.chopped(kEightBitSuffix.size()) : variant;
}

// Accepts a repository name with or without the 8-bit suffix, which is what the settings of the
// two uses may hold.
bool WhisperModel::knownForm(const QString& variant) { return hubRepoName(repositoryOf(variant)); }

namespace {

const Key<QString>& useKey(WhisperUse use) {
  return use == WhisperUse::live ? keys::transcribeWhisperLiveModel : keys::transcribeWhisperFileModel;
}

// The largest ready candidate no larger than `largest`.
std::optional<QString> largestReady(const QString& support, const QString& largest) {
  const QStringList& all = WhisperModel::candidates();
  // A name that is not a candidate has index -1, so the loop does not run and nothing is found.
  // With whisper-small as the limit the order tried is small, base, tiny.
  for (qsizetype i = all.indexOf(largest); i >= 0; --i)
    if (WhisperModel::ready(support, all[i])) return all[i];
  return std::nullopt;
}

}  // namespace

// Precedence: the use's own setting, then the shared one, then for live use the measured choice,
// then the largest ready candidate up to a cap, and last the default. A model the user named is
// returned even when it is not on disk, with ready telling the caller so.
WhisperChoice WhisperModel::choice(const Defaults& defaults, const QString& support, WhisperUse use) {
  WhisperChoice c;
  const QString own = readSetting(defaults, useKey(use)).trimmed();
  const QString shared = readSetting(defaults, keys::transcribeWhisperModel).trimmed();
  if (knownForm(own) || hubRepoName(shared)) {
    c.variant = knownForm(own) ? own : shared;
    c.userChosen = true;
    c.ready = ready(support, c.variant);
    c.reason = localized("%@ · senin seçimin", shortName(c.variant));
    // The user's live model measured here: whether it keeps up is said beside the choice.
    if (const auto measure = use == WhisperUse::live ? readLiveMeasure(defaults) : std::nullopt) {
      // A chosen model that was not among those measured keeps the plain reason.
      const auto run = std::find_if(measure->runs.begin(), measure->runs.end(),
                                    [&](const WhisperLiveMeasure::Run& r) { return r.variant == c.variant; });
      if (run != measure->runs.end())
        c.reason = localized("%@ · %@", c.reason,
                             WhisperLiveMeasure::fits(*run) ? localized("bu bilgisayara uygun") : slowHere(*run, false));
    }
    return c;
  }
  if (use == WhisperUse::live) {
    if (const auto measure = readLiveMeasure(defaults)) {
      WhisperChoice measured = liveChoiceFrom(*measure);
      // A stored measurement can outlive the files it was made with, so its choice counts only
      // while that model is ready; otherwise the search below decides.
      if (!measured.variant.isEmpty() && ready(support, measured.variant)) {
        measured.ready = true;
        return measured;
      }
    }
    // Until it is measured here, nothing above base, which keeps up on most computers.
    if (auto found = largestReady(support, QStringLiteral("openai/whisper-base"))) {
      c.variant = *found;
      c.ready = true;
      c.reason = localized("%@ · henüz ölçülmedi", shortName(c.variant));
      return c;
    }
  } else if (auto found = largestReady(support, QStringLiteral("openai/whisper-small"))) {
    // whisper-small hears a 30-minute take within two minutes on the
    // computers measured; larger models are a choice of the user's.
    c.variant = *found;
    c.ready = true;
    c.reason = localized("%@ · hazır olanların en iyisi", shortName(c.variant));
    return c;
  }
  // Neither setting names a usable model here and the capped search found none, so this gives
  // defaultVariant, the one to download first.
  c.variant = variant(defaults);
  c.ready = ready(support, c.variant);
  c.reason = c.ready ? localized("%@ · hazır olanların en iyisi", shortName(c.variant))
                     : localized("%@ · indirilmedi", shortName(c.variant));
  return c;
}

QString WhisperModel::variantFor(const Defaults& defaults, const QString& support, WhisperUse use) {
  return choice(defaults, support, use).variant;
}

// Both parts must match exactly: "openai/whisper-base" with "en" is true, with "tr" false. The
// language is expected as two lower-case letters, and a variant that already carries the 8-bit
// suffix matches no row.
bool WhisperModel::eightBitByDefault(const QString& variant, const QString& language) {
  // Measured on speech over music and room noise and on read clips: these
  // made at most half a point more word errors in 8 bits, for about two
  // thirds of the processor time; base's Turkish made a point more.
  static const std::pair<QLatin1String, QLatin1String> rows[] = {
      {QLatin1String("openai/whisper-base"), QLatin1String("en")},
      {QLatin1String("openai/whisper-small"), QLatin1String("en")},
      {QLatin1String("openai/whisper-small"), QLatin1String("tr")}};
  return std::any_of(std::begin(rows), std::end(rows),
                     [&](const auto& row) { return variant == row.first && language == row.second; });
}

bool WhisperModel::eightBitDecoderByDefault(const QString& variant, const QString& language) {
  // Measured as the encoder's 8-bit weights were, on the read clips and the
  // speech over music together: the same models and languages stayed within
  // half a point of the float model's word errors (whisper-small English
  // 9.6 % against 9.4 %, Turkish 25.1 % against 26.4 %, base English 12.9 %
  // alike), for 13–24 % less processor time in files than with a decoded
  // token in half precision; base's Turkish made 0.8 points more.
  return eightBitByDefault(repositoryOf(variant), language);
}

// The 8-bit form is put in only for a model picked automatically; the user's choice stands as it
// is. For whisper-small a locale of "en_US" is cut to "en" and gives "openai/whisper-small+8bit",
// while "de_DE" keeps the plain form.
QString WhisperModel::fileVariantFor(const Defaults& defaults, const QString& support, const QString& locale) {
  const WhisperChoice c = choice(defaults, support, WhisperUse::file);
  if (c.userChosen || isEightBit(c.variant)) return c.variant;
  return eightBitByDefault(c.variant, locale.left(2).toLower()) ? eightBitForm(c.variant) : c.variant;
}

// Takes the larger of the file model and the best ready candidate up to whisper-small. With tiny
// for files and small ready it is small (index 2 over 0); with large-v3-turbo for files that
// stays. A file model outside the list has index -1, so a ready candidate wins over it.
QString WhisperModel::detectionVariant(const Defaults& defaults, const QString& support) {
  const QString file = variantFor(defaults, support, WhisperUse::file);
  const QStringList& all = candidates();
  const auto best = largestReady(support, QStringLiteral("openai/whisper-small"));
  if (best && all.indexOf(*best) > all.indexOf(repositoryOf(file))) return *best;
  return file;
}

void WhisperModel::choose(Defaults& defaults, WhisperUse use, const QString& chosen) {
  (void)writeSetting(defaults, useKey(use), knownForm(chosen) ? chosen : QString());
}

// Relies on the runs being ordered largest model first: the first that fits is then the largest
// that keeps up. With small too slow and base fitting, the choice is base and the reason names
// small. An empty measure gives an empty variant, which choice checks for.
WhisperChoice WhisperModel::liveChoiceFrom(const WhisperLiveMeasure& measure) {
  WhisperChoice c;
  if (measure.runs.empty()) return c;
  const auto fit = std::find_if(measure.runs.begin(), measure.runs.end(), WhisperLiveMeasure::fits);
  if (fit == measure.runs.begin()) {
    c.variant = fit->variant;
    c.reason = localized("%@ · bu bilgisayara uygun", shortName(c.variant));
    return c;
  }
  // The largest measured was too slow: its figure is the reason.
  const WhisperLiveMeasure::Run& slow = measure.runs.front();
  // When none keeps up, the last run, the smallest model measured, is taken.
  c.variant = fit != measure.runs.end() ? fit->variant : measure.runs.back().variant;
  // One model measured, or none that keeps up: the one in use is the slow one.
  c.reason = localized("%@ · %@", shortName(c.variant), slowHere(slow, slow.variant != c.variant));
  return c;
}

// Processor share is tested first, so a model over both limits is explained by its share; a share
// of 0.9 is shown as 90. With named set, the part after the last hyphen stands for the model:
// "whisper-small" becomes "small".
QString WhisperModel::slowHere(const WhisperLiveMeasure::Run& slow, bool named) {
  if (named) {
    const QString slowName = shortName(slow.variant).section(QLatin1Char('-'), -1);
    return slow.cpu > WhisperLiveMeasure::kMostCpu
               ? localized("%@ burada fazla yavaş (çekirdek payı %%%lld)", slowName, std::lround(slow.cpu * 100))
               : localized("%@ burada fazla yavaş (%.1f sn gecikme)", slowName, slow.latency);
  }
  return slow.cpu > WhisperLiveMeasure::kMostCpu
             ? localized("burada fazla yavaş (çekirdek payı %%%lld)", std::lround(slow.cpu * 100))
             : localized("burada fazla yavaş (%.1f sn gecikme)", slow.latency);
}

// The result is all or nothing. A measurement stamped with another kLivePath was made on a
// different live path and no longer applies, and one malformed run drops the whole list, since
// liveChoiceFrom reads meaning from each run's position.
std::optional<WhisperLiveMeasure> WhisperModel::readLiveMeasure(const Defaults& defaults) {
  const QJsonObject o = readSetting(defaults, keys::transcribeWhisperLiveMeasure);
  if (o.value(QStringLiteral("path")).toInt() != WhisperLiveMeasure::kLivePath) return std::nullopt;
  WhisperLiveMeasure m;
  for (const QJsonValue& v : o.value(QStringLiteral("runs")).toArray()) {
    const QJsonObject r = v.toObject();
    const QString name = r.value(QStringLiteral("model")).toString();
    if (!hubRepoName(name) || !r.value(QStringLiteral("cpu")).isDouble() || !r.value(QStringLiteral("latency")).isDouble())
      return std::nullopt;
    m.runs.push_back({name, r.value(QStringLiteral("cpu")).toDouble(), r.value(QStringLiteral("latency")).toDouble()});
  }
  if (m.runs.empty()) return std::nullopt;
  return m;
}

// The array keeps the order of the runs, which liveChoiceFrom depends on, and kLivePath is stored
// with them so that readLiveMeasure can turn down figures from another path.
void WhisperModel::storeLiveMeasure(Defaults& defaults, const WhisperLiveMeasure& measure) {
  QJsonArray runs;
  for (const WhisperLiveMeasure::Run& r : measure.runs)
    runs.append(QJsonObject{{QStringLiteral("model"), r.variant}, {QStringLiteral("cpu"), r.cpu},
                            {QStringLiteral("latency"), r.latency}});
  (void)writeSetting(defaults, keys::transcribeWhisperLiveMeasure,
                     QJsonObject{{QStringLiteral("path"), WhisperLiveMeasure::kLivePath}, {QStringLiteral("runs"), runs}});
}

// The fraction counts only while downloading and the text only after a failure. setState emits on
// the strength of this, so a field left out here changes without a signal.
bool WhisperModel::State::operator==(const State& o) const {
  if (phase != o.phase) return false;
  if (phase == Phase::downloading) return fraction == o.fraction;
  if (phase == Phase::failed) return text == o.text;
  return true;
}

// All four clocks start at the same moment. lastActive matters most: race measures its limit from
// it, and an old value would make a new step look stalled at once.
WhisperModel::Detail WhisperModel::Detail::fresh(double now) {
  Detail d;
  d.startedAt = d.phaseStartedAt = d.stepStartedAt = d.lastActive = now;
  return d;
}

// ---- The race's shared box

// The worker, the watchdog and the cancellation each try to decide; only the first does.
struct WhisperRaceBox {
  // Guards outcome and finished. The worker flag is atomic and read without it, and wake is set
  // before the thread starts.
  std::mutex lock;
  std::optional<Result<QString>> outcome;
  bool finished = false;
  CancelFlag worker = std::make_shared<std::atomic<bool>>(false);
  std::function<void()> wake;  // posts the caller's resumption to the main thread

  // Used by the waiting side on the main thread, while the worker may be inside finish.
  bool isFinished() {
    std::lock_guard guard(lock);
    return finished;
  }
  // The first result stays and later ones are dropped, so a worker that returns after a stall or a
  // cancel changes nothing.
  void finish(Result<QString> result) {
    std::function<void()> w;
    {
      std::lock_guard guard(lock);
      if (finished) return;
      finished = true;
      outcome.emplace(std::move(result));
      w = wake;
    }
    // Called after the lock is released, so that whatever wake sets off can take the lock itself.
    if (w) w();
  }
};

namespace {

// Lives in the awaiting frame on the main thread; the box reaches it only through a weak pointer.
class RaceWake : public QObject {
  Q_OBJECT
 signals:
  void decided();
};

}  // namespace

// Runs a blocking step on its own thread and waits without blocking the main thread. The limit is
// in seconds since detail_.lastActive, not in total: a download of ten minutes passes a limit of
// 40 as long as it keeps advancing. A caller must therefore refresh lastActive before the step.
// The wait can end before the thread does.
QCoro::Task<Result<QString>> WhisperModel::race(double limit,
                                                std::function<Result<QString>(const CancelFlag&)> operation) {
  // Shared with the thread, which may still be working after this frame and even the model are
  // gone.
  auto box = std::make_shared<WhisperRaceBox>();
  auto waker = std::make_shared<RaceWake>();
  box->wake = [weak = std::weak_ptr<RaceWake>(waker)] {
    onMain([weak] {
      if (auto w = weak.lock()) emit w->decided();
    });
  };
  race_ = box;
  // A step asked for after the quit began would run past its bounded wait.
  if (StudioTasks::shared().quitting()) {
    race_.reset();
    co_return raceFailure(cancelledCode);
  }
  // The step keeps the quit waiting and hears its cancel: left running past
  // the exit, a preparation read tables the exit had already destroyed.
  TaskTokenPtr lifetime = StudioTasks::shared().lifetime();
  // Captures just the flag, not the box, and is taken back with forget once the step has returned.
  const uint64_t stop = lifetime->onCancel([worker = box->worker] { worker->store(true); });
  std::thread([box, lifetime, stop, hold = StudioTasks::shared().hold(), operation = std::move(operation)]() mutable {
    Result<QString> result = operation(box->worker);
    // Drops the step's captures, its share of the engine among them, before the result is
    // delivered and the waiting run goes on.
    operation = nullptr;
    lifetime->forget(stop);
    box->finish(std::move(result));
    // Released last, so that a quit waits until the result has been handed over.
    hold.reset();
  }).detach();

  // The model can be destroyed during the wait; both the watchdog and the code after the await go
  // through this pointer.
  QPointer<WhisperModel> self(this);
  QTimer watchdog;
  watchdog.setInterval(std::chrono::milliseconds(int64_t(options_.watchInterval * 1000)));
  QObject::connect(&watchdog, &QTimer::timeout, [self, box, limit, &watchdog] {
    if (box->isFinished() || !self) {
      watchdog.stop();
      return;
    }
    if (clockNow() - self->detail_.lastActive > limit) {
      box->worker->store(true);
      box->finish(raceFailure(stalledCode));
    }
  });
  watchdog.start();
  // A result that is already in needs no signal. One that arrives after this check is posted to
  // the main thread, so it cannot fire before the coroutine has suspended and is listening.
  if (!box->isFinished()) co_await qCoro(waker.get(), &RaceWake::decided);
  watchdog.stop();
  // After a cancel a newer race may have put its own box here, and that one must stay reachable
  // for the next cancel.
  if (self && self->race_ == box) self->race_.reset();
  std::lock_guard guard(box->lock);
  // Whoever sets finished also fills outcome under the same lock, so it holds a value here; moving
  // it out is fine because nothing reads it afterwards.
  co_return std::move(*box->outcome);
}

// ---- The manager

WhisperModel::Options WhisperModel::studioOptions(Defaults& defaults) {
  Options o;
  o.engine = OnnxWhisperEngine::studio();
  o.supportFolder = defaultSupportFolder();
  // Borrowed, not owned: the settings must outlive the model, which reads and writes them for its
  // whole life.
  o.defaults = &defaults;
  return o;
}

WhisperModel::WhisperModel(Options options, QObject* parent) : QObject(parent), options_(std::move(options)) {
  // Each use may run on a model of its own: none damaged is taken for ready.
  dropDamagedModels(options_.supportFolder, variant(*options_.defaults));
  // Read after the damaged models are dropped, so the state starts from what is left. A marker
  // that holds makes the model ready without a new run.
  state_ = State::of(markerHolds() ? Phase::ready : Phase::missing);
  enabled_ = readSetting(*options_.defaults, keys::transcribeWhisper);
  detail_ = Detail::fresh(clockNow());
}

// A race still waiting is settled as cancelled, which lets the suspended run wake, find its
// pointer empty and leave. As in cancel, the outcome is fixed before the worker hears of it.
WhisperModel::~WhisperModel() {
  listing_->store(true);
  if (race_) {
    race_->finish(raceFailure(cancelledCode));
    race_->worker->store(true);
  }
}

// The new value is stored even when it compares equal, and the signal comes after the store so
// that listeners read the new state.
void WhisperModel::setState(State state) {
  const bool changed = !(state == state_);
  state_ = std::move(state);
  if (changed) emit stateChanged();
}

void WhisperModel::setDetail(const Detail& detail) {
  if (detail == detail_) return;
  detail_ = detail;
  emit detailChanged();
}

// The setting is written even when the value is the same; the signal is sent just on a change.
void WhisperModel::setEnabled(bool on) {
  (void)writeSetting(*options_.defaults, keys::transcribeWhisper, on);
  if (on == enabled_) return;
  enabled_ = on;
  emit enabledChanged();
}

void WhisperModel::setEnableWhenReady(bool on) {
  if (on == enableWhenReady_) return;
  enableWhenReady_ = on;
  emit enableWhenReadyChanged();
}

void WhisperModel::note(const QString& text) {
  changeDetail([&](Detail& d) { d.notes.append(text); });
  logLine(QStringLiteral("[whisper] ") + text);
}

// For a model other than the one in the settings. If both are the same it goes through the plain
// prepare, which leaves runVariant_ empty and skips a model already in the ready phase. While a
// run is under way the call does nothing.
void WhisperModel::prepare(const QString& other) {
  if (runId_ != 0 || !hubRepoName(other)) return;
  if (other == variant(*options_.defaults)) {
    prepare();
    return;
  }
  if (ready(options_.supportFolder, other)) return;
  startRun(other);
}

void WhisperModel::prepare() {
  if (runId_ != 0 || state_.phase == Phase::ready) return;
  startRun({});
}

void WhisperModel::startRun(const QString& other) {
  runVariant_ = other;
  setDetail(Detail::fresh(clockNow()));
  // downloadProgress never lets the fraction fall and measures speed from the last sample, so what
  // an earlier run left has to go.
  lastFraction_ = 0;
  lastSample_.reset();
  if (!options_.engine->available()) {
    const QString text = whisperUnavailableText();
    note(text);
    // Left before runId_ is set, so a later prepare is not turned away as if a run were going on.
    setState(State::failed(text));
    return;
  }
  // Numbers are not reused, so a cancelled run that wakes late cannot mistake its successor for
  // itself.
  runId_ = ++nextRun_;
  run(QPointer<WhisperModel>(this), runId_);
}

void WhisperModel::cancel() {
  // Cleared first: the suspended run no longer owns the handle when it resumes, and prepare can
  // start another without waiting for it.
  runId_ = 0;
  if (race_) {
    // Decided before the worker is told: a worker that sees the flag and returns must not win the race.
    race_->finish(raceFailure(cancelledCode));
    race_->worker->store(true);
  }
  stopWatch();
  options_.engine->setLog({});
  setEnableWhenReady(false);
  // Abandoning a run does not undo an earlier preparation: where the marker still holds, the state
  // goes back to ready.
  setState(State::of(markerHolds() ? Phase::ready : Phase::missing));
}

void WhisperModel::remove() {
  cancel();
  (void)QDir(options_.supportFolder).removeRecursively();
  setEnabled(false);
  // cancel looked at the marker while the folder was still there and may have set ready, so the
  // state is set again now.
  setState(State::of(Phase::missing));
}

QCoro::Task<> WhisperModel::pause(double seconds) {
  // A pause given in the options replaces the real timer.
  if (options_.pause) {
    co_await options_.pause(seconds);
    co_return;
  }
  co_await QCoro::sleepFor(std::chrono::milliseconds(int64_t(seconds * 1000)));
}

// ---- Download

void WhisperModel::downloadProgress(double fraction, std::optional<double> totalMB) {
  // Progress is posted to the main thread, so a report can arrive after the phase has moved on; it
  // is dropped.
  if (state_.phase != Phase::downloading) return;
  const double now = clockNow();
  Detail d = detail_;
  if (totalMB) d.totalMB = *totalMB;
  // Only a gain above 0.02 % counts as activity for the stall limit; of 1000 MB that is 0.2 MB.
  if (fraction > lastFraction_ + 0.0002) d.lastActive = now;
  // Keeps the bar from moving backwards when a new attempt counts from a lower figure.
  lastFraction_ = std::max(lastFraction_, fraction);
  setState(State::downloading(lastFraction_));
  const double mb = lastFraction_ * d.totalMB;
  d.mb = mb;
  if (!lastSample_) {
    lastSample_ = {now, mb};
  } else if (now - lastSample_->first >= 1) {
    double instant = (mb - lastSample_->second) / (now - lastSample_->first);
    // Written as a negation so that it catches NaN as well as a negative speed.
    if (!(instant >= 0)) instant = 0;
    // Smoothed so that one fast or slow second does not swing the display: at 10 MB/s before and
    // 20 now it becomes 6 + 7 = 13.
    d.speed = d.speed ? 0.3 * instant + 0.7 * *d.speed : instant;
    // Near standstill the division would give absurd times, so the earlier estimate stays. With
    // 400 MB left at 4 MB/s it is 100 seconds.
    if (*d.speed > 0.05) d.eta = (d.totalMB - mb) / *d.speed;
    lastSample_ = {now, mb};
  }
  setDetail(d);
}

// Takes a guarded pointer instead of using this, because the coroutine can outlive the model.
// After each await alive is asked before self is used, and a run that is no longer wanted returns
// without touching the state.
QCoro::Task<> WhisperModel::run(QPointer<WhisperModel> self, uint64_t id) {
  // A run clears the handle only while it is still its own: a newer run may hold it.
  struct Release {
    QPointer<WhisperModel> self;
    uint64_t id;
    // Runs on each way out, the failures included, so that prepare is open again after a failed
    // run.
    ~Release() {
      if (self && self->runId_ == id) self->runId_ = 0;
    }
  } release{self, id};
  // Once the quit has begun nothing more starts: a retry or a next step would
  // run past the exit, on tables the exit destroys.
  auto alive = [&] { return self && self->stillRunning(id) && !StudioTasks::shared().quitting(); };

  std::optional<QString> folder;
  const auto engine = self->options_.engine;
  const QString variant = self->runVariant();
  // A named model gets a folder of its own, with "openai/whisper-small" stored under
  // "models/openai_whisper-small"; the settings' own model goes where downloadFolder says.
  const QString target = self->runVariant_.isEmpty()
                             ? downloadFolder(*self->options_.defaults, self->options_.supportFolder)
                             : QDir(self->options_.supportFolder)
                                   .filePath(QStringLiteral("models/") + QString(variant).replace(QLatin1Char('/'), QLatin1Char('_')));
  std::optional<QString> lastFailure;
  bool lastNetwork = false;
  for (int attempt = 1; attempt <= 3; ++attempt) {
    if (!alive()) co_return;
    const double now = clockNow();
    self->changeDetail([&](Detail& d) {
      d.attempt = attempt;
      d.phaseStartedAt = d.lastActive = now;
    });
    self->setState(State::downloading(self->lastFraction_));
    QPointer<WhisperModel> weak = self;
    auto progress = [weak](int64_t done, int64_t total) {
      // Without a total there is no fraction, and zero would be divided by.
      if (total <= 0) return;
      onMain([weak, f = double(done) / double(total), mb = double(total) / 1e6] {
        if (weak) weak->downloadProgress(f, mb);
      });
    };
    // 40 seconds without progress end the attempt as a stall.
    Result<QString> got = co_await self->race(40, downloadStep(engine, variant, target, progress));
    if (!alive()) co_return;
    const bool last = attempt == 3;
    const int n = attempt + 1;
    if (got) {
      // A fetch reported as done is still checked for a complete set of files before it is
      // accepted.
      if (modelFolderComplete(*got)) {
        folder = *got;
        self->changeDetail([&](Detail& d) { d.downloadTook = clockNow() - d.phaseStartedAt; });
        break;
      }
      lastFailure = localized("İnen dosyalar eksik");
      lastNetwork = false;
      self->note(last ? localized("İnen dosyalar eksik; silindi, bu son denemeydi")
                      : localized("İnen dosyalar eksik; silinip yeniden indiriliyor"));
      // Only the model's own files: the folder may be one the user chose, with more in it.
      for (const QString& name : whisperModelFiles()) QFile::remove(QDir(*got).filePath(name));
    } else if (got.failure().code == QLatin1String(cancelledCode)) {
      // Whoever cancelled has already set the state, so nothing is reported here.
      co_return;
    } else if (got.failure().code == QLatin1String(stalledCode)) {
      lastFailure = localized("indirme 40 sn ilerlemedi");
      lastNetwork = false;
      self->note(last ? localized("İndirme 40 sn ilerlemedi; bu son denemeydi")
                      : localized("İndirme 40 sn ilerlemedi; yeniden deneniyor (%lld/3)", n));
    } else {
      lastFailure = got.failure().userText();
      // Follows the latest attempt: the hint about the connection appears only if the last failure
      // was one of reaching the server.
      lastNetwork = got.failure().code == QLatin1String(kHubNetworkCode);
      // No such model, or not without a token: asking again gets the same answer.
      if (got.failure().code == QLatin1String(kHubDeniedCode)) {
        self->note(localized("İndirilemedi (%@)", *lastFailure));
        break;
      }
      self->note(last ? localized("İndirilemedi (%@); bu son denemeydi", *lastFailure)
                      : localized("İndirilemedi (%@); yeniden deneniyor (%lld/3)", *lastFailure, n));
    }
    if (attempt < 3) {
      // Waits 3 seconds after the first attempt and 6 after the second.
      co_await self->pause(attempt * 3.0);
      if (!alive()) co_return;
    }
  }
  if (!folder) {
    // Only a server that could not be reached is a matter of the connection.
    const QString why = lastFailure.value_or(QString());
    self->setState(State::failed(lastNetwork
                                     ? localized("Model indirilemedi: %@. İnternet bağlantını kontrol edip yeniden dene.", why)
                                     : localized("Model indirilemedi: %@.", why)));
    co_return;
  }

  // Preparation: the default compute choice first, the fallback when it fails or stalls.
  std::optional<Failure> defaultError;
  Result<QString> loaded = co_await loadWatched(self, *folder, false);
  if (!alive()) co_return;
  if (!loaded) {
    if (loaded.failure().code == QLatin1String(cancelledCode)) co_return;
    // Kept for more than its text: its presence later says that the model loaded on the graphics
    // processor.
    defaultError = loaded.failure();
    self->note(loaded.failure().code == QLatin1String(stalledCode)
                   ? localized("Sinir motoru derlemesi 2 dk yanıt vermedi; grafik işlemciyle hazırlanıyor")
                   : localized("Sinir motoru için hazırlanamadı; grafik işlemciyle hazırlanıyor"));
    loaded = co_await loadWatched(self, *folder, true);
    if (!alive()) co_return;
    if (!loaded) {
      self->setState(State::failed(localized("Whisper bu bilgisayarda hazırlanamadı: %@", loaded.failure().userText())));
      co_return;
    }
  }
  bool gpu = defaultError.has_value();
  self->setState(State::of(Phase::verifying));
  {
    const double now = clockNow();
    // The time spent preparing must not count against the self-test's limit, so activity starts
    // afresh.
    self->changeDetail([&](Detail& d) { d.phaseStartedAt = d.lastActive = now; });
  }
  Result<QString> tested = co_await self->race(120, selfTestStep(engine, *folder, gpu));
  if (!alive()) co_return;
  if (!tested) {
    if (tested.failure().code == QLatin1String(cancelledCode)) co_return;
    // The graphics processor is the fallback, so a test that fails there has nothing left to try.
    // Otherwise the model is loaded once more for it and tested again.
    if (gpu) {
      self->setState(State::failed(localized("Whisper denemesi geçmedi: %@", tested.failure().userText())));
      co_return;
    }
    self->note(localized("Deneme geçmedi; grafik işlemciyle yeniden hazırlanıyor"));
    gpu = true;
    loaded = co_await loadWatched(self, *folder, true);
    if (!alive()) co_return;
    if (!loaded) {
      if (loaded.failure().code == QLatin1String(cancelledCode)) co_return;
      self->setState(State::failed(localized("Whisper denemesi geçmedi: %@", loaded.failure().userText())));
      co_return;
    }
    self->setState(State::of(Phase::verifying));
    // Without a time limit: the watchdog's limit is out of reach.
    tested = co_await self->race(1e12, selfTestStep(engine, *folder, true));
    if (!alive()) co_return;
    if (!tested) {
      if (tested.failure().code == QLatin1String(cancelledCode)) co_return;
      self->setState(State::failed(localized("Whisper denemesi geçmedi: %@", tested.failure().userText())));
      co_return;
    }
  }
  // What the files are now, read off the main thread, so that a file damaged
  // later is found before the model is called ready again; the weights'
  // digest among them names the words this model makes.
  auto files = std::make_shared<std::map<QString, FileRecord>>();
  // race can carry only a string, so the records come back through the shared map. The thread
  // fills it before it settles the box, and it is read here after the await.
  Result<QString> recorded = co_await self->race(1e12, [files, at = *folder](const CancelFlag&) -> Result<QString> {
    *files = WhisperModel::recordFiles(at);
    return at;
  });
  if (!alive()) co_return;
  if (!recorded) co_return;  // only a cancel ends it
  self->finishReady(*folder, gpu, *files);
}

// ---- Preparation

QCoro::Task<Result<QString>> WhisperModel::loadWatched(QPointer<WhisperModel> self, QString folder, bool gpu) {
  // Expects a live model on entry. It can run twice in one run, first for the default compute
  // choice and then for the graphics processor, so step, times and clocks all start over.
  const double now = clockNow();
  // Set before the log and the watch are connected, since both ignore what reaches them outside
  // this phase.
  self->setState(State::of(Phase::preparing));
  self->changeDetail([&](Detail& d) {
    d.phaseStartedAt = d.stepStartedAt = d.lastActive = now;
    d.step = 0;
    d.stepTimes.clear();
    d.gpu = gpu;
  });
  const auto engine = self->options_.engine;
  QPointer<WhisperModel> weak = self;
  // The lines may come from the loading thread, so they are posted to the main thread and the
  // model is looked up only there.
  engine->setLog([weak](const QString& message) {
    onMain([weak, message] {
      if (weak) weak->observeLog(message);
    });
  });
  self->startWatch();
  // The limit of 120 seconds starts again with each log line and each busy sample from startWatch,
  // so a long compilation that shows signs of work is not cut off.
  Result<QString> out = co_await self->race(120, loadStep(engine, folder, gpu));
  if (!self) co_return out;
  self->stopWatch();
  engine->setLog({});
  if (out) {
    // Closes the last step even if the engine logged no such line; if it did, advanceStep ignores
    // the repeat.
    self->observeLog(QStringLiteral("Loaded audio encoder"));
    self->changeDetail([&](Detail& d) { d.prepareTook = clockNow() - d.phaseStartedAt; });
  }
  co_return out;
}

// The steps are recognised by the engine's wording, so a changed log text stops them from
// advancing. Any line, recognised or not, counts as activity.
void WhisperModel::observeLog(const QString& message) {
  if (state_.phase != Phase::preparing) return;
  changeDetail([](Detail& d) { d.lastActive = clockNow(); });
  if (message.contains(QLatin1String("Loading text decoder"))) advanceStep(1);
  else if (message.contains(QLatin1String("Loading audio encoder"))) advanceStep(2);
  else if (message.contains(QLatin1String("Loaded audio encoder"))) advanceStep(3);
}

void WhisperModel::advanceStep(int step) {
  // Steps only go forward. A jump from 0 to 2 books the whole time under step 0 and leaves step 1
  // without an entry.
  if (detail_.step >= step) return;
  const double now = clockNow();
  changeDetail([&](Detail& d) {
    d.stepTimes[d.step] = now - d.stepStartedAt;
    d.step = step;
    d.stepStartedAt = now;
  });
}

// Samples processor use during preparation, so that a compiler working without log lines is not
// taken for a stall. An earlier watch is stopped first, leaving one timer at a time.
void WhisperModel::startWatch() {
  stopWatch();
  watch_ = new QTimer(this);
  watch_->setInterval(std::chrono::milliseconds(int64_t(options_.watchInterval * 1000)));
  // A new flag for each watch: a sample left over from the previous one clears its own flag, not
  // this one's.
  sampling_ = std::make_shared<std::atomic<bool>>(false);
  auto tick = [this, busy = sampling_] {
    // One sample at a time: a tick that finds the last still running is skipped. The phase is
    // tested first, so that leaving here for that reason does not set the flag.
    if (state_.phase != Phase::preparing || busy->exchange(true)) return;
    auto sample = options_.sample ? options_.sample : &WhisperModel::sampleProcesses;
    const int32_t own = int32_t(QCoreApplication::applicationPid());
    QPointer<WhisperModel> self(this);
    std::thread([self, busy, sample, own] {
      std::vector<Row> rows = sample(own);
      onMain([self, busy, rows = std::move(rows), own] {
        // Cleared before the checks, because a return ahead of it would leave the flag set and end
        // the sampling.
        busy->store(false);
        if (!self || !self->watch_ || self->state_.phase != Phase::preparing) return;
        // Empty means that no such process was seen, which is not the same as one using no
        // processor time.
        std::optional<double> cpu, mb, app;
        for (const Row& row : rows) {
          if (row.name.endsWith(QLatin1String("ANECompilerService"))) {
            // Added up, since several compiler processes can run at once; 2048 kB in one of them
            // adds 2 MB.
            cpu = cpu.value_or(0) + row.cpu;
            mb = mb.value_or(0) + row.kb / 1024;
          }
          if (row.pid == own && !app) app = row.cpu;
        }
        self->changeDetail([&](Detail& d) {
          d.compilerCPU = cpu;
          d.compilerMB = mb;
          d.appCPU = app;
          // Either the compiler above 5 or this application above 15 moves the stall limit on;
          // lower figures are shown but do not count as work.
          if ((cpu && *cpu > 5) || (app && *app > 15)) d.lastActive = clockNow();
        });
      });
    }).detach();
  };
  connect(watch_, &QTimer::timeout, this, tick);
  watch_->start();
  // Takes the first sample at once instead of after a full interval.
  tick();
}

void WhisperModel::stopWatch() {
  if (!watch_) return;
  watch_->stop();
  watch_->deleteLater();
  // A sample posted after the stop sees the null pointer and is dropped, and a second stop does
  // nothing.
  watch_ = nullptr;
}

// Reached only after the load, the self-test and the recording have succeeded. The sizes, times
// and digests are written into the marker, to be compared with the files later.
void WhisperModel::finishReady(const QString& folder, bool gpu, const std::map<QString, FileRecord>& files) {
  QJsonObject listed;
  for (const auto& [name, f] : files)
    listed.insert(name, QJsonObject{{QStringLiteral("size"), qint64(f.size)},
                                    {QStringLiteral("modified"), qint64(f.modified)},
                                    {QStringLiteral("sha256"), QString::fromLatin1(f.sha256)}});
  QJsonObject marker{{QStringLiteral("folder"), folder}, {QStringLiteral("gpu"), gpu}, {QStringLiteral("files"), listed}};
  // Without the weights' digest the marker still says ready, and the words'
  // key falls back to the file's size and time.
  if (const auto weights = files.find(QStringLiteral("model.safetensors")); weights != files.end())
    marker.insert(QStringLiteral("digest"), QString::fromLatin1(weights->second.sha256));
  (void)Paths::ensureFolder(options_.supportFolder);
  // QSaveFile puts the new marker in place only on commit, so an interrupted write leaves the old
  // one whole. The name depends on the run's variant, which gives each model its own marker.
  QSaveFile file(markerURL(options_.supportFolder, runVariant()));
  if (file.open(QIODevice::WriteOnly)) {
    file.write(QJsonDocument(marker).toJson(QJsonDocument::Compact));
    (void)file.commit();
  }
  changeDetail([&](Detail& d) { d.gpu = gpu; });
  setState(State::of(Phase::ready));
  // The wish to switch on is used up once. It comes after the ready state, so listeners to
  // enabledChanged already find the model ready.
  if (enableWhenReady_) {
    setEnabled(true);
    setEnableWhenReady(false);
  }
  logLine(QStringLiteral("[whisper] hazır (%1): %2")
              .arg(gpu ? QStringLiteral("grafik işlemci") : QStringLiteral("sinir motoru"), folder));
}

}  // namespace pellavo

#include "WhisperModel.moc"
