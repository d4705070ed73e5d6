#include "support/QuitSequence.h"

#include "support/LogLine.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <thread>

#include <unistd.h>

namespace pellavo {

QuitSequence& QuitSequence::shared() {
  static QuitSequence* sequence = new QuitSequence();
  return *sequence;
}

QuitSequence::QuitSequence() : deadline_(new QTimer(this)) {
  if (QCoreApplication::instance()) moveToThread(QCoreApplication::instance()->thread());
  deadline_->setSingleShot(true);
  connect(deadline_, &QTimer::timeout, this, [this] {
    if (state_ != State::running || next_ == 0) return;
    const Entry& late = steps_[next_ - 1];
    logLine(QStringLiteral("[kapanış] %1 sn içinde bitmedi: %2").arg(late.seconds).arg(late.name));
    ++round_;  // its late report changes nothing
    runStep(next_);
  });
}

QuitSequence::~QuitSequence() = default;

void QuitSequence::addQuestion(QString name, Question question) {
  questions_.emplace_back(std::move(name), std::move(question));
}

QStringList QuitSequence::stepNames() const {
  QStringList names;
  for (const Entry& e : steps_) names.append(e.name);
  return names;
}

void QuitSequence::addStep(int rank, QString name, Step step, double seconds) {
  // After the last step of a rank, before the first of a higher one.
  const auto at = std::upper_bound(steps_.begin(), steps_.end(), rank,
                                   [](int r, const Entry& e) { return r < e.rank; });
  steps_.insert(at, Entry{rank, std::move(name), std::move(step), seconds});
}

void QuitSequence::request(Way way) {
  if (state_ == State::running || state_ == State::finished) return;
  if (state_ == State::asking && way == Way::user) return;
  logLine(way == Way::user ? QStringLiteral("[kapanış] çıkış istendi") : QStringLiteral("[kapanış] sistem çıkış istedi"));
  ++round_;
  if (way == Way::system || questions_.empty()) {
    run();
    return;
  }
  state_ = State::asking;
  ask(0);
}

void QuitSequence::ask(size_t index) {
  if (index >= questions_.size()) {
    run();
    return;
  }
  const int round = round_;
  questions_[index].second([this, round, index](bool quit) {
    if (round != round_ || state_ != State::asking) return;
    if (quit) {
      ask(index + 1);
      return;
    }
    logLine(QStringLiteral("[kapanış] vazgeçildi: ") + questions_[index].first);
    state_ = State::idle;
    emit declined();
  });
}

void QuitSequence::run() {
  state_ = State::running;
  ++round_;
  startWatchdog();
  runStep(next_);
}

void QuitSequence::runStep(size_t index) {
  if (state_ != State::running) return;
  if (index >= steps_.size()) {
    end();
    return;
  }
  next_ = index + 1;
  deadline_->start(std::chrono::milliseconds(qint64(steps_[index].seconds * 1000)));
  const int round = round_;
  // A step that reports twice moves the sequence on once.
  auto called = std::make_shared<bool>(false);
  steps_[index].step([this, round, index, called] {
    if (*called) return;
    *called = true;
    if (round != round_ || state_ != State::running || next_ != index + 1) return;
    // Out of the step's own call stack, so a step that is done at once does not nest the next.
    QMetaObject::invokeMethod(this, [this, round, index] {
      if (round == round_) runStep(index + 1);
    }, Qt::QueuedConnection);
  });
}

void QuitSequence::end() {
  deadline_->stop();
  state_ = State::finished;
  ++round_;
  logLine("[kapanış] adımlar bitti");
  emit ended();
  if (quitLoop_) QCoreApplication::quit();
}

void QuitSequence::finishNow() {
  if (state_ == State::finished) return;
  quitLoop_ = false;
  QEventLoop loop;
  connect(this, &QuitSequence::ended, &loop, &QEventLoop::quit);
  if (state_ != State::running) {
    logLine("[kapanış] olay döngüsü dışarıdan bitti");
    run();
  }
  if (state_ == State::running) loop.exec();
}

void QuitSequence::startWatchdog() {
  if (watchdogSeconds_ <= 0 || watchdogStarted_) return;
  watchdogStarted_ = true;
  const double seconds = watchdogSeconds_;
  // Ends with the process; nothing ever joins it.
  std::thread([seconds] {
    std::this_thread::sleep_for(std::chrono::milliseconds(qint64(seconds * 1000)));
    logLine(QStringLiteral("[kapanış] %1 sn içinde kapanılamadı, süreç sonlandırılıyor").arg(seconds));
    ::_exit(1);
  }).detach();
}

}  // namespace pellavo
