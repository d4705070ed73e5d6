// The start of a find run: the wait for the on-device speech model, the take
// path (speech of the speech lane beside the picture track of the program
// recording, then the take's log) and the wait for the picture analysis.

#include "editor/document/EditorDocument.h"
#include "editor/document/EditorLibraries.h"
#include "vision/visualtrack/TakeVisualTracks.h"
#include "output/takes/TakeReader.h"
#include "platform/MainThread.h"
#include "platform/SerialQueue.h"
#include "shorts/engine/ShortsCenter.h"
#include "shorts/engine/ShortsTexts.h"
#include "speech/engine/SpeechRecognizer.h"
#include "speech/whisper/WhisperModel.h"
#include "support/Localized.h"
#include "support/LogLine.h"

#include <QCoroFuture>
#include <QDir>
#include <QPromise>
#include <QThreadPool>
#include <QtConcurrent>

namespace pellavo::shorts {

namespace {

// Seconds between two looks at the model, and so also about the longest a cancelled run sleeps on
// before it ends.
constexpr double kModelPoll = 0.3;

// A main-thread coroutine's sleep on the media clock, so that a fake clock drives it in tests.
QFuture<void> sleepOnClock(double seconds) {
  static SerialQueue* timers = new SerialQueue("shorts-run-timers");  // timers may fire until the process ends
  // Shared with the timer's callback, which keeps the promise alive after this function returns. A
  // promise owned here alone would be destroyed before it could finish.
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  QFuture<void> future = promise->future();
  timers->after(seconds, [promise] { promise->finish(); });
  return future;
}

}  // namespace

// A model that is switched off never holds a run up. Neither does a phase outside these three, so
// the run goes on with what is there instead of waiting for a model that is not on its way.
bool ShortsCenter::SpeechSide::busy(const WhisperModel& model) {
  if (!model.enabled()) return false;
  const WhisperModel::Phase p = model.state().phase;
  return p == WhisperModel::Phase::downloading || p == WhisperModel::Phase::preparing ||
         p == WhisperModel::Phase::verifying;
}

// The token, the phase and the working state are set before runTask() is called, because that
// coroutine runs at once up to its first wait and copies the token. The working state also turns
// away a second call. The task's result is dropped; the coroutine carries on by itself.
void ShortsCenter::run() {
  if (!doc_ || !canRun() || state.kind == ShortsState::Kind::working) return;
  runToken_ = StudioTasks::shared().token();
  phase = 0;
  startedAt = QDateTime::currentDateTimeUtc();
  stepStartedAt = startedAt;
  live = {localized("Ses dosyası açılıyor"), std::nullopt, {}, {}};
  stepNotes.clear();
  state = ShortsState::working(localized("Konuşma çözümleniyor…"));
  emit changed();
  (void)runTask();
}

// Shows the idle state at once and does not wait for the work to stop. The suspended coroutine
// finds its token cancelled when it next resumes and returns without touching the state.
void ShortsCenter::cancel() {
  if (state.kind != ShortsState::Kind::working) return;
  runToken_->cancel();
  logLine("[kisa] arama durduruldu");
  state = {};
  live = {};
  emit changed();
}

QCoro::Task<> ShortsCenter::runTask() {
  // Both locals live in the coroutine's own frame. After a wait the controller may be gone, which
  // self tells, or a newer run may have replaced runToken_, so the run has to test the token it
  // started with.
  QPointer<ShortsCenter> self(this);
  const TaskTokenPtr token = runToken_;
  const auto busy = speechSide.modelBusy ? speechSide.modelBusy : std::function<bool()>([] { return false; });
  while (busy()) {
    co_await sleepOnClock(kModelPoll);
    if (!self || token->cancelled()) co_return;
  }
  // Restarts the step's clock, so that time spent waiting for the model does not count in
  // noteTranscription().
  stepStartedAt = QDateTime::currentDateTimeUtc();
  EditorDocument* doc = doc_.data();
  if (!doc) {
    // Nothing is left to analyse; the run must not stay working for ever.
    state = {};
    emit changed();
    co_return;
  }
  if (isTake()) {
    co_await analyseTake();
    co_return;
  }
  // The plain-video path reads what it needs now; later changes do not reach it.
  VideoRun videos;
  videos.items = SilenceCutter::mediaItems(*doc);
  videos.folder = doc->folder();
  videos.language = (speechSide.tools ? speechSide.tools() : SilenceCutter::Tools::offline())
                        .mediaLanguage(speechSide.language());
  for (const EditorClip& clip : doc->timeline().clips)
    if (clip.media) videos.clips.push_back(clip);
  videos.duration = doc->duration();
  videos.length = length;
  videos.query = query;
  videos.projectTitle = doc->projectTitle();
  co_await analyseVideos(std::move(videos));
}

// Starts the picture analysis on a worker and returns its future together with a stop flag.
// Progress hops to the main thread and tests self there, since the controller may be gone by the
// time the call is delivered.
ShortsCenter::PictureTask ShortsCenter::startPictureTask(std::vector<VideoPair> pairs, int count) {
  QPointer<ShortsCenter> self(this);
  // Held by the token's hook, the worker and the returned task alike. The worker's copy keeps the
  // raw pointer it hands to analyseVisualTracks valid for as long as that runs.
  auto cancelled = std::make_shared<std::atomic<bool>>(false);
  const auto progress = [self](double fraction) {
    onMain([self, fraction] {
      if (self) self->showVisualProgress(fraction);
    });
  };
  runToken_->onCancel([cancelled] { cancelled->store(true); });
  PictureTask task{StudioTasks::shared().run(runToken_,
                                             [pairs = std::move(pairs), progress, count, cancelled] {
                                               return analyseVisualTracks(pairs, progress, count, cancelled.get());
                                             }),
                   cancelled};
  pictureTask = task;
  return task;
}

// Takes over the live line if pictures are not finished yet; from then on showVisualProgress()
// writes into it, which needs phase to be still 0. The controller may vanish during the wait, so
// self is tested before the flag is cleared and the caller has to test again.
QCoro::Task<ShortsCenter::Tracks> ShortsCenter::awaitVisual(PictureTask task) {
  QPointer<ShortsCenter> self(this);
  if (!visualFraction || *visualFraction < 1) {
    visualShown = true;
    live = {localized("Görüntü inceleniyor: ekran, kamera, gösterilen nesneler, ekrandaki yazı"),
            visualFraction.value_or(0), percentText(visualFraction), {}};
    emit changed();
  }
  Tracks tracks = co_await task.future;
  if (self) visualShown = false;
  co_return tracks;
}

// Counts only spans that carry text. Under 1.5 seconds the words are taken to come from an earlier
// transcription and no time is shown; 75 seconds reads 1:15.
void ShortsCenter::noteTranscription(const std::vector<SilenceCut::Span>& spoken) {
  const qint64 n = std::count_if(spoken.begin(), spoken.end(), [](const SilenceCut::Span& w) { return w.text.has_value(); });
  const double elapsed = double(stepStartedAt.msecsTo(QDateTime::currentDateTimeUtc())) / 1000;
  QString text = elapsed < 1.5 ? localized("%lld kelime · daha önce yazıya dökülmüştü", n)
                               : localized("%lld kelime · %@", n, minutesSeconds(elapsed));
  const SilenceCutter::Tools tools = speechSide.tools ? speechSide.tools() : SilenceCutter::Tools::offline();
  if (tools.whisperUsable(speechSide.language ? speechSide.language() : QString())) text += QStringLiteral(" · Whisper");
  stepNotes[0] = text;
  emit changed();
}

// The first answer wins: the language asked for, the one the analysis reports, the caption
// language, then en_US. With "auto", a reported "tr" becomes tr_TR and "de" passes as it is; with
// nothing reported and captions on "auto" the result is en_US.
QString ShortsCenter::searchLanguage(const QString& asked, const std::optional<QString>& told) const {
  if (asked != QLatin1String("auto")) return asked;
  if (told && *told == QLatin1String("tr")) return QStringLiteral("tr_TR");
  if (told && *told == QLatin1String("en")) return QStringLiteral("en_US");
  if (told && !told->isEmpty()) return *told;
  const QString shown = captionLanguage ? captionLanguage() : QString();
  return shown.isEmpty() || shown == QLatin1String("auto") ? QStringLiteral("en_US") : shown;
}

// The recording is blamed only if a recogniser that knows the language has listened. For "auto"
// there is no language to name, so the text asking for the model goes without one.
ShortsState ShortsCenter::noWordsState(const QString& language, bool whisperHears, const QString& noSpeech) {
  if (whisperHears || SpeechRecognizer::system().hasModel(language)) return ShortsState::failed(noSpeech);
  if (language == QLatin1String("auto"))
    return ShortsState::modelNeeded(localized("Konuşmayı yazıya dökmek için konuşma modeli gerekir."));
  // The stand-in recogniser heard nothing because it knows no word of the
  // language, not because nobody speaks: say so, and offer the model.
  return ShortsState::modelNeeded(
      localized("%@ konuşmayı yazıya dökmek için konuşma modeli gerekir.", spokenLanguageName(language)));
}

QCoro::Task<> ShortsCenter::analyseTake() {
  QPointer<ShortsCenter> self(this);
  const TaskTokenPtr token = runToken_;
  // Good only up to the first co_await, as the document may close during a wait. What is needed
  // later is copied below, and after the waits doc_ itself is tested again.
  EditorDocument& doc = *doc_;
  const QString folder = doc.takeFolder();
  const EditorAudioLane lane = *cutter().speechLane();
  const QString language = speechSide.language();
  const double clockStart = doc.clockStart();
  const double duration = doc.length();
  const ShortFinder::Length wantedLength = length;
  const QString topic = query;
  // Moves lane time to take time. With a lane clock of 105.2 and a clock start of 100 the offset
  // is 5.2, and a word at 2.0 lands at 7.2.
  const double offset = lane.clock - clockStart;
  const SilenceCutter::Tools tools = speechSide.tools ? speechSide.tools() : SilenceCutter::Tools::offline();
  const std::optional<QString> whisperKey = tools.whisperKey ? tools.whisperKey(language) : std::nullopt;
  std::optional<QString> program;
  if (const auto& p = doc.reader()->manifest().program) program = QDir(folder).filePath(p->file);

  // The picture track starts first and runs beside the speech analysis.
  std::optional<PictureTask> pictures;
  if (program) {
    // A fraction left from an earlier run would show in the speech line, and a left-over 1 would
    // make awaitVisual() skip its own line.
    visualFraction.reset();
    visualShown = false;
    pictures = startPictureTask({{*program, QDir(folder).filePath(QStringLiteral(".editor/gorsel-program.json")),
                                  TakeVisualTracks::trackFile(folder)}},
                                1);
  }

  const SilenceCut::ProgressFn progress = [self](const SilenceCut::Progress& p) {
    onMain([self, p] {
      if (self) self->showAnalysisProgress(p, QString());
    });
  };
  QFuture<std::optional<SilenceCut::Analysis>> speech =
      StudioTasks::shared().run(token, [folder, lane, language, progress, tools] {
        return SilenceCutter::analyzeLane(folder, lane, language, progress, tools);
      });
  const std::optional<SilenceCut::Analysis> analysis = co_await speech;
  if (!self || token->cancelled()) co_return;
  if (!analysis) {
    // The token is not cancelled on this path, so the picture task has to be stopped through its
    // own flag; its result would have no taker.
    if (pictures) pictures->cancelled->store(true);
    state = ShortsState::failed(localized("Ses çözümlenemedi."));
    emit changed();
    co_return;
  }

  // Aligned before the shift, because the quiet and vowel spans are still in the lane's time.
  std::vector<SilenceCut::Span> heard = SilenceCut::alignWords(
      transcriptWords(*analysis, whisperKey), analysis->quiet.value_or(std::vector<SilenceCut::Span>{}),
      analysis->vowels.value_or(std::vector<SilenceCut::Span>{}));
  for (SilenceCut::Span& w : heard) {
    w.start += offset;
    w.end += offset;
    w.brk.reset();
    w.glue.reset();
  }
  words = heard;
  // Spans without text do not count, so an analysis holding nothing else ends the run here.
  if (std::none_of(heard.begin(), heard.end(), [](const SilenceCut::Span& w) { return w.text.has_value(); })) {
    // The picture task runs on and caches its track for a later run.
    state = noWordsState(language, whisperKey.has_value(),
                         localized("Konuşma bulunamadı: kısa video için konuşmalı bir kayıt gerekir."));
    emit changed();
    co_return;
  }
  // Noted before the wait for the pictures, so the time shown covers the speech step alone.
  noteTranscription(heard);
  state = ShortsState::working(localized("Öne çıkan anlar aranıyor…"));
  emit changed();

  std::vector<ShortFinder::AudioEvent> events;
  for (const SilenceCut::Span& e : analysis->events.value_or(std::vector<SilenceCut::Span>{}))
    events.push_back({e.start + offset, e.end + offset, e.text.value_or(QString())});

  std::optional<VisualTrack> visual;
  std::optional<FrameSource> frames;
  if (pictures && program) {
    const Tracks tracks = co_await awaitVisual(*pictures);
    if (!self || token->cancelled()) co_return;
    // One file went in, so the first track is the program's. With no track the search goes on
    // without one, though the frames can still be read.
    if (!tracks.empty()) visual = tracks.front();
    frames = FrameSource{{FrameSource::Piece{0, std::numeric_limits<double>::infinity(), 0, 1, *program}}};
  }

  // The take's log is read from a reader of the run's own: the document's
  // may close with its window while the log is still being read.
  // The moments' titles come from the document's libraries, which outlive it.
  const EditorLibraries::Lookup facts = doc_ ? doc_->libraries().moment : EditorLibraries::Lookup{};
  // Captures copies and no controller, so the reading can go on in the pool even if the window
  // closes meanwhile.
  QFuture<ShortFinder::Input> signals_ = QtConcurrent::run(
      QThreadPool::globalInstance(), [folder, duration, heard, events, visual, frames, clockStart, facts] {
        auto reader = TakeReader::open(folder, true);
        // A log that cannot be opened does not end the run: the finder still gets words, sounds
        // and pictures, and goes without chats, moments and levels.
        if (!reader.ok()) {
          ShortFinder::Input input;
          input.duration = duration;
          input.words = heard;
          input.audioEvents = events;
          input.visual = visual;
          input.frames = frames;
          return input;
        }
        return readTakeSignals(duration, heard, events, visual, frames, *reader.value(), clockStart,
                               [&facts](const QString& id) -> std::optional<QString> {
                                 // An id the libraries do not know gives none, and
                                 // readTakeSignals() then uses the id as the title.
                                 if (const auto known = facts ? facts(id) : std::nullopt) return known->title;
                                 return std::nullopt;
                               });
      });
  ShortFinder::Input input = co_await signals_;
  if (!self || token->cancelled()) co_return;
  const QString title = doc_ ? doc_->projectTitle() : QString();
  co_await findCandidates(std::move(input), wantedLength, topic, searchLanguage(language, analysis->textLanguage), title);
}

}  // namespace pellavo::shorts
