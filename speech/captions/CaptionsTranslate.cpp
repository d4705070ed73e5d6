// Live translation: the task that, once the pair is usable, translates the
// feed's settled chunks one at a time and in order, and the scan of which
// target languages this system can translate into.

#include "speech/captions/ApertiumTranslator.h"
#include "speech/captions/CaptionFeed.h"
#include "speech/captions/Captions.h"
#include "speech/captions/TranslationFit.h"
#include "support/Localized.h"
#include "support/LogLine.h"

#include <QPointer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace pellavo {

std::shared_ptr<Translator> Translator::system() {
  static auto translator = std::make_shared<ApertiumTranslator>();
  return translator;
}

QString toString(Translator::Status status) {
  switch (status) {
    case Translator::Status::installed: return u"installed"_s;
    case Translator::Status::supported: return u"supported"_s;
    case Translator::Status::unsupported: break;
  }
  return u"unsupported"_s;
}

Failure translationFailure(const QString& detail) {
  Failure f;
  f.message = localized("Çeviri yapılamadı");
  f.detail = detail;
  return f;
}

struct CaptionsTranslateRun {
  using TS = Captions::TranslationState;

  static QCoro::Task<> run(QPointer<Captions> self, CaptionCancelRef cancel) {
    Captions& c = *self;
    std::shared_ptr<Translator> translator = (c.translator(), c.links_.translator);
    const CaptionScheduler after = c.links_.after ? c.links_.after : realCaptionScheduler();
    CaptionFeed& feed = c.feed_;
    const QString from = c.language_.left(2);
    const QString to = c.translateTo_;
    if (c.language_.startsWith(to)) {
      c.setTranslation(TS{TS::Unavailable{localized("Konuşma diliyle aynı")}});
      co_return;
    }
    // The lists the answers come from are read off this thread.
    co_await translator->refresh();
    if (!self || cancel->cancelled()) co_return;
    const Translator::Status status = translator->status(from, to);
    if (status == Translator::Status::supported) {
      const QString package = translator->package(from, to);
      // Without a package to name, what is missing is the speech model.
      self->setTranslation(TS{TS::Unavailable{
          package.isEmpty() ? localized("Bu çeviri konuşma modeliyle yapılır; önce modeli indir")
                            : localized("Bu dil çifti için çeviri paketi kurulu değil: %@", package)}});
      co_return;
    }
    if (status != Translator::Status::installed) {
      const QString why = translator->reason(from, to);
      self->setTranslation(TS{TS::Unavailable{why.isEmpty() ? localized("Bu dil çifti için çeviri yok") : why}});
      co_return;
    }
    const QString warmUp = c.language_.startsWith(u"tr"_s) ? u"Merhaba"_s : u"Hello"_s;
    (void)co_await translator->translate(from, to, warmUp, {});
    if (!self || cancel->cancelled()) co_return;
    feed.setTranslating(true, from);
    self->setTranslation(TS{TS::Ready{}});
    logLine(u"[altyazı] çeviri hazır: "_s + from + u" → "_s + to);
    int failures = 0;
    TranslationHistory history;
    // A stopped task leaves the flag to whoever stopped it: a reset switched it
    // off already, and a newer task may have switched it on again since.
    auto stopped = [&] {
      if (self && self->translateCancel_ == cancel) feed.setTranslating(false, from);
    };
    for (;;) {
      if (!self || cancel->cancelled()) {
        stopped();
        co_return;
      }
      std::optional<std::tuple<int64_t, int64_t, QString, CaptionSpan>> next;
      {
        std::lock_guard guard(feed.lock);
        const CaptionSnapshot& s = feed.s;
        if (s.trChunks.size() < s.chunks.size())
          next = {s.block, s.chunkHead + s.trChunks.size(), s.chunks[s.trChunks.size()],
                  feed.chunkSpan(s.trChunks.size())};
      }
      if (!next) {
        auto slept = captionSleep(after, 0.12, cancel);
        co_await CaptionWait{slept};
        continue;
      }
      const auto& [block, number, text, spoken] = *next;
      const Result<QString> r = co_await translator->translate(from, to, text, spoken);
      if (!self || cancel->cancelled()) {
        stopped();
        co_return;
      }
      if (r) {
        // A line that does not fit its source is passed over rather than shown.
        const QString shown = history.follow(text, fittedTranslation(text, r.value()));
        if (shown.isEmpty() && !r.value().trimmed().isEmpty()) logLine(u"[altyazı] çeviri gösterilmedi: "_s + r.value());
        feed.addTranslation(block, number, text, shown);
        self->publishSoon();
        if (failures > 0)
          logLine(u"[altyazı] çeviri yeniden çalışıyor; çevrilemeyen parça: "_s + QString::number(failures));
        self->setTranslation(TS{TS::Ready{}});
        failures = 0;
        continue;
      }
      // The chunk goes untranslated, and the inspector says why until one translates again.
      if (failures == 0)
        logLine(u"[altyazı] çeviri hatası: "_s + r.failure().message +
                (r.failure().detail.isEmpty() ? QString() : u" ("_s + r.failure().detail + u')'));
      feed.dropChunk(block, number);
      self->setTranslation(TS{TS::Ready{r.failure().message}});
      auto slept = captionSleep(after, std::min(0.3 * (failures + 1), 5.0), cancel);
      co_await CaptionWait{slept};
      ++failures;
    }
  }
};

void Captions::refreshTranslation() {
  const bool wanted = wantsListening() && !translateTo_.isEmpty();
  if (wanted && !translateCancel_) {
    setTranslation(TranslationState{TranslationState::Preparing{}});
    translateCancel_ = CaptionCancel::make();
    (void)CaptionsTranslateRun::run(QPointer<Captions>(this), translateCancel_);
  } else if (!wanted && translateCancel_) {
    std::exchange(translateCancel_, nullptr)->cancel();
    setTranslation(TranslationState{TranslationState::Off{}});
    feed_.setTranslating(false, language_.left(2));
  }
}

void Captions::resetTranslation() {
  if (translateCancel_) std::exchange(translateCancel_, nullptr)->cancel();
  feed_.setTranslating(false, language_.left(2));
  setTranslation(TranslationState{TranslationState::Off{}});
  refreshTranslation();
}

QCoro::Task<> Captions::refreshTargetStatus() {
  QPointer<Captions> self(this);
  const QString spoken = language_;
  const QString from = spoken.left(2);
  // The translator's lists are read off this thread; the questions after it are answered from them.
  std::shared_ptr<Translator> translator = (this->translator(), links_.translator);
  co_await translator->refresh();
  if (!self || self->language_ != spoken) co_return;
  QMap<QString, QString> status, packages, reasons;
  for (const QString& target : translator->targets(from)) {
    if (spoken.startsWith(target)) continue;
    const Translator::Status s = translator->status(from, target);
    status.insert(target, toString(s));
    if (s == Translator::Status::supported) packages.insert(target, translator->package(from, target));
    if (s == Translator::Status::unsupported) reasons.insert(target, translator->reason(from, target));
  }
  if (status != targetStatus_ || packages != targetPackages_ || reasons != targetReasons_) {
    targetStatus_ = status;
    targetPackages_ = packages;
    targetReasons_ = reasons;
    emit changed();
  }
}

}  // namespace pellavo
