// Recognition: the listening loop with its growing wait, one recognition pass
// (the speech model's check and download, source, session, feeder, results),
// and the pass token that keeps a late pass from unhooking a newer pass's
// source.

#include "platform/MainThread.h"
#include "platform/StudioTasks.h"
#include "speech/captions/CaptionFeed.h"
#include "speech/captions/CaptionFeeder.h"
#include "speech/captions/Captions.h"
#include "speech/engine/SpeechRecognizer.h"
#include "speech/whisper/WhisperModel.h"
#include "speech/whisper/WhisperRecognizer.h"
#include "support/DiagnosticOptions.h"
#include "support/Localized.h"
#include "support/LogLine.h"

#include <QPointer>

#include <algorithm>
#include <thread>

using namespace Qt::StringLiterals;

namespace pellavo {

struct CaptionsRun {
  // Logs a final text's delay: from its last word's end to the hand-over
  // (on the sound clock) that first showed the words up to it as they
  // stayed, in the guess or in the text itself. `shown`: the guess's words
  // on screen and when each was first shown so.
  static void logDelay(std::vector<std::pair<QString, double>>& shown, const RecognitionResult& r, double fedSeconds) {
    size_t same = 0;
    while (same < shown.size() && same < r.words.size() && shown[same].first == r.words[same].text) ++same;
    if (!r.final) {
      shown.resize(same);
      for (size_t i = same; i < r.words.size(); ++i) shown.emplace_back(r.words[i].text, fedSeconds);
      return;
    }
    if (!r.words.empty()) {
      const double at = same == r.words.size() ? shown[same - 1].second : fedSeconds;
      logLine(u"[ölçüm] altyazı gecikmesi "_s + QString::number(at - r.words.back().end, 'f', 3));
    }
    // The guess's words after the final text's stay on screen.
    if (same == r.words.size() && !r.words.empty())
      shown.erase(shown.begin(), shown.begin() + std::ptrdiff_t(same));
    else
      shown.clear();
  }

  static CaptionScheduler scheduler(Captions& c) {
    return c.links_.after ? c.links_.after : realCaptionScheduler();
  }

  static QCoro::Task<> listen(QPointer<Captions> self, CaptionCancelRef cancel) {
    double wait = 2;
    while (self && !cancel->cancelled()) {
      const Captions::Failure f = co_await recognize(self, cancel);
      if (!self || f.cancelled || cancel->cancelled()) co_return;
      const Captions::State failed{Captions::State::Failed{f.text}};
      if (self->state_ != failed) logLine(u"[altyazı] "_s + f.text);
      self->setState(failed);
      const double delay = f.retry.value_or(wait);
      auto slept = captionSleep(scheduler(*self), delay, cancel);
      co_await CaptionWait{slept};
      if (!f.retry) wait = std::min(wait * 2, 30.0);
    }
  }

  // Has the speech model manager fetch and prepare the model, showing its
  // progress as the download's, until it is ready or fails.
  static QCoro::Task<std::optional<Captions::Failure>> downloadModel(QPointer<Captions> self, CaptionCancelRef cancel,
                                                                      QString language) {
    using Phase = WhisperModel::Phase;
    QPointer<WhisperModel> model(&self->speechModel());
    if (model->state().phase == Phase::ready) co_return std::nullopt;
    self->setState(Captions::State{Captions::State::Downloading{0}});
    logLine(u"[altyazı] "_s + language + u" konuşma modeli indiriliyor"_s);
    model->prepare();
    const CaptionScheduler after = scheduler(*self);
    for (;;) {
      if (!self || !model || cancel->cancelled()) co_return std::nullopt;
      const WhisperModel::State s = model->state();
      if (s.phase == Phase::ready) break;
      if (s.phase == Phase::failed) co_return Captions::Failure{s.text, {}};
      // Cancelled in the model manager: nothing will come without the user.
      if (!model->running()) co_return Captions::Failure{localized("Bu dil için konuşma modeli yok"), {}};
      const double fraction = s.phase == Phase::downloading ? s.fraction : 1.0;
      self->setState(Captions::State{Captions::State::Downloading{fraction}});
      auto slept = captionSleep(after, 0.25, cancel);
      co_await CaptionWait{slept};
    }
    logLine(u"[altyazı] model indi"_s);
    co_return std::nullopt;
  }

  // At the first use of live Whisper, decodes a few seconds with the models
  // here, largest first, and keeps the measurement the live model is chosen
  // by and its reason line tells. One model is measured as well: the user
  // learns whether it keeps up. The user's own model is measured alone.
  static QCoro::Task<> measureLiveModel(QPointer<Captions> self, CaptionCancelRef cancel) {
    WhisperModel& model = self->speechModel();
    const QString support = model.supportFolder();
    const WhisperChoice live = WhisperModel::choice(model.defaults(), support, WhisperUse::live);
    const std::optional<WhisperLiveMeasure> before = WhisperModel::readLiveMeasure(model.defaults());
    std::vector<std::pair<QString, QString>> models;
    if (live.userChosen) {
      const bool measured = before && std::any_of(before->runs.begin(), before->runs.end(), [&](const auto& r) {
                              return r.variant == live.variant;
                            });
      const auto folder = WhisperModel::modelFolder(model.defaults(), support, WhisperUse::live);
      // The measurement's record names plain models; an 8-bit form is not measured.
      if (measured || !live.ready || !folder || WhisperModel::isEightBit(live.variant)) co_return;
      models.emplace_back(live.variant, *folder);
    } else {
      const QStringList& all = WhisperModel::candidates();
      for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (const auto marker = WhisperModel::readMarker(support, *it); marker && !marker->folder.isEmpty())
          models.emplace_back(*it, marker->folder);
      if (models.empty()) co_return;
      // Measured before with the largest model here: that stands. A larger
      // model downloaded since is measured, with the ones below it.
      if (before && before->runs.front().variant == models.front().first) co_return;
    }
    auto done = std::make_shared<CaptionWake>();
    cancel->watch(done);
    auto measured = std::make_shared<std::optional<WhisperLiveMeasure>>();
    // The thread holds the engine, which a keeper made for a while (a lab, a
    // test) may drop before the measurement ends; it reads nothing of the
    // controller. It holds the quit, bounded: the exit must not destroy what it decodes with.
    std::thread([engine = model.sharedEngine(), models, measured, done, hold = StudioTasks::shared().hold()] {
      WhisperLiveMeasure m = WhisperRecognizer::measure(*engine, models, WhisperRecognizer::Config{});
      onMain([m = std::move(m), measured, done] {
        *measured = m;
        if (!done->fired()) done->fire();
      });
    }).detach();
    co_await CaptionWait{done};
    if (!self || cancel->cancelled() || !*measured || (*measured)->runs.empty()) co_return;
    WhisperLiveMeasure kept = **measured;
    // The user's model measured alone joins what was measured of the others.
    if (live.userChosen && before)
      for (const WhisperLiveMeasure::Run& r : before->runs)
        if (r.variant != live.variant) kept.runs.push_back(r);
    if (live.userChosen) {
      std::stable_sort(kept.runs.begin(), kept.runs.end(), [](const auto& a, const auto& b) {
        const QStringList& all = WhisperModel::candidates();
        return all.indexOf(WhisperModel::repositoryOf(a.variant)) > all.indexOf(WhisperModel::repositoryOf(b.variant));
      });
    }
    WhisperModel::storeLiveMeasure(self->speechModel().defaults(), kept);
    logLine(u"[altyazı] canlı model: "_s +
            WhisperModel::choice(self->speechModel().defaults(), support, WhisperUse::live).reason);
  }

  static QCoro::Task<Captions::Failure> recognize(QPointer<Captions> self, CaptionCancelRef cancel) {
    Captions& c = *self;
    const QString language = c.language_;
    const SpeechRecognizer& recognizer = c.recognizer(language);
    if (!recognizer.hasModel(language)) {
      if (!c.needsSpeechModel(language)) co_return Captions::Failure{localized("Bu dil için konuşma modeli yok"), {}};
      const std::optional<Captions::Failure> missing = co_await downloadModel(self, cancel, language);
      if (!self || cancel->cancelled()) co_return Captions::Failure{{}, {}, true};
      if (missing) co_return *missing;
      if (!recognizer.hasModel(language)) co_return Captions::Failure{localized("Bu dil için konuşma modeli yok"), {}};
    }
    c.listeningStandIn_ = &recognizer == &SpeechRecognizer::system();
    if (&recognizer == c.whisper().get()) {
      co_await measureLiveModel(self, cancel);
      if (!self || cancel->cancelled()) co_return Captions::Failure{{}, {}, true};
    }
    const int64_t token = ++c.sessionToken_;
    if (auto failure = c.attachSource()) co_return *failure;
    auto session = recognizer.open(language);
    if (!session) {
      c.detach(token);
      co_return Captions::Failure{session.failure().message, {}};
    }
    auto ended = std::make_shared<CaptionWake>();
    cancel->watch(ended);
    auto endText = std::make_shared<std::optional<QString>>();
    // The recogniser repeats its partial guess every chunk; only a changed one is a volatile result.
    auto lastGuess = std::make_shared<QString>();
    // The recording bench reads how long after its last word was spoken each
    // final text was first shown as it stayed: the passing guess may have
    // shown its words before, on the sound clock of the hand-over that did.
    static const bool logDelays = uiSnapshotOptions().contains(u"captiondelays"_s);
    auto guessShown = std::make_shared<std::vector<std::pair<QString, double>>>();
    // The pass's sound already counted on the feed's clock.
    auto counted = std::make_shared<double>(0);
    c.ring_.empty();
    c.sound_->restart(token);
    c.feederToken_ = token;
    c.feeder_ = std::make_unique<CaptionFeeder>(
        c.ring_, std::move(session).value(),
        [self, ended, endText, lastGuess, counted, guessShown, token](CaptionFeeder::Delivery d) {
          onMain([self, ended, endText, lastGuess, counted, guessShown, token, d = std::move(d)] {
            if (!self || ended->fired()) return;
            // The clock moves by the sound these results were made of; what
            // settled in it is cut once they are in.
            self->feed_.advance(d.fedSeconds - *counted);
            *counted = d.fedSeconds;
            std::vector<Captions::Taken> taken;
            for (const RecognitionResult& r : d.results) {
              if (!r.language.isEmpty()) self->setHeardLanguage(r.language);
              if (!r.final && r.text == *lastGuess) continue;
              *lastGuess = r.final ? QString() : r.text;
              if (logDelays) logDelay(*guessShown, r, d.fedSeconds);
              const double from = r.words.empty() ? 0 : r.words.front().start;
              const double to = r.words.empty() ? d.fedSeconds : r.words.back().end;
              CaptionWordTimes times{token, {}};
              for (const RecognizedWord& w : r.words) times.words.emplace_back(w.start, w.end);
              taken.push_back({r.text, r.final, from, to, std::move(times)});
            }
            self->takeResults(taken);
            self->feed_.settle();
            if (d.error) {
              *endText = *d.error;
              ended->fire();
            }
          });
        },
        [sound = c.sound_, token](const float* samples, size_t count, double heard) {
          sound->append(token, samples, count, heard);
        });
    c.setState(Captions::State{Captions::State::Listening{}});
    logLine(u"[altyazı] dinliyor: "_s + c.sourceName_.value_or(u"?"_s) + u" · "_s + language);
    co_await CaptionWait{ended};
    if (self && self->feederToken_ == token) self->feeder_.reset();
    if (!self || cancel->cancelled()) {
      if (self) self->detach(token);
      co_return Captions::Failure{{}, {}, true};
    }
    self->detach(token);
    co_return Captions::Failure{endText->value_or(localized("tanıma durdu")), {}};
  }
};

void Captions::startListening() {
  if (listenCancel_) return;
  setState(State{State::Preparing{}});
  listenCancel_ = CaptionCancel::make();
  (void)CaptionsRun::listen(QPointer<Captions>(this), listenCancel_);
}

void Captions::stopListening() {
  if (listenCancel_) std::exchange(listenCancel_, nullptr)->cancel();
  feeder_.reset();
  hookInput(nullptr);
  setVoices(false);
  ring_.empty();
  setState(State{State::Off{}});
  setSourceName(std::nullopt);
}

}  // namespace pellavo
