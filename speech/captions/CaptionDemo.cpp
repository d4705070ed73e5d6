#include "speech/captions/CaptionDemo.h"

#include "platform/MediaClock.h"
#include "speech/captions/CaptionFeed.h"
#include "support/Localized.h"

#include <QCoroTask>
#include <QPointer>
#include <QRandomGenerator>

using namespace Qt::StringLiterals;

namespace pellavo {

struct CaptionDemoRun {
  static QCoro::Task<> run(QPointer<CaptionDemo> self, CaptionCancelRef cancel) {
    const CaptionScheduler after = self->after ? self->after : realCaptionScheduler();
    auto sleep = [after, cancel](double s) { return captionSleep(after, s, cancel); };
    int counter = 0;
    while (!cancel->cancelled()) {
      const QStringList words = captionWords(CaptionDemo::sentences()[counter % 3]);
      ++counter;
      for (qsizetype k = 1; k <= words.size() && !cancel->cancelled(); ++k) {
        if (!self) co_return;
        bool yield = false;
        {
          std::lock_guard guard(self->feed_.lock);
          yield = !self->feed_.s.demo && MediaClock::now() - self->feed_.s.updated < 8;
        }
        if (yield) {
          auto w = sleep(2);
          co_await CaptionWait{w};
          break;
        }
        self->feed_.update(QStringList(words.mid(0, k)).join(u' '), k == words.size(), true);
        const int jitter = self->jitterMs ? self->jitterMs() : static_cast<int>(QRandomGenerator::global()->bounded(151));
        auto w = sleep(0.23 + jitter / 1000.0);
        co_await CaptionWait{w};
      }
      if (cancel->cancelled()) co_return;
      auto w = sleep(counter % 3 == 0 ? 3.2 : 0.9);
      co_await CaptionWait{w};
    }
  }
};

CaptionDemo::CaptionDemo(CaptionFeed& feed, QObject* parent) : QObject(parent), feed_(feed) {}

CaptionDemo::~CaptionDemo() {
  if (cancel_) cancel_->cancel();
}

const QStringList& CaptionDemo::sentences() {
  static const QStringList en = {u"Hi everyone, I'm here with a new stream today"_s,
                                 u"everything I say turns into text on screen right away"_s,
                                 u"write your questions in the chat, I'll read them all"_s};
  static const QStringList tr = {u"Merhaba arkadaşlar, bugün yeni bir yayınla karşınızdayım"_s,
                                 u"söylediğim her şey ekranda anında yazıya dönüşüyor"_s,
                                 u"sorularınızı sohbetten yazabilirsiniz, hepsini okuyacağım"_s};
  return runningLanguage() == u"en"_s ? en : tr;
}

void CaptionDemo::start() {
  ++users_;
  if (cancel_) return;
  running_ = true;
  emit runningChanged();
  cancel_ = CaptionCancel::make();
  (void)CaptionDemoRun::run(QPointer<CaptionDemo>(this), cancel_);
}

void CaptionDemo::stop() {
  if (users_ >= 2) {
    --users_;
    return;
  }
  users_ = 0;
  if (cancel_) std::exchange(cancel_, nullptr)->cancel();
  if (running_) {
    running_ = false;
    emit runningChanged();
  }
  std::lock_guard guard(feed_.lock);
  feed_.clear(true);
}

}  // namespace pellavo
