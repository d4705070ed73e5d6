// A turn: one agent process whose standard input carries the message, whose
// standard output streams events and whose standard error is kept as a tail
// for the failure text.

#include "agent/chat/AgentChat.h"

#include "agent/core/AIModels.h"
#include "agent/core/AgentCommandLine.h"
#include "agent/core/AgentParser.h"
#include "agent/core/AgentProcess.h"
#include "agent/core/ChildOutput.h"
#include "platform/MainThread.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/LogLine.h"
#include "support/SettingsKeys.h"

#include <QDir>
#include <QPointer>
#include <QTimer>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>

namespace pellavo {

namespace {

// Writes the message and closes the pipe. A child that is already gone makes
// the write fail with EPIPE; the signal that comes with it is blocked on this
// thread and taken here, so it never reaches the studio.
void writeInput(int fd, QByteArray payload) {
  sigset_t pipeSet;
  sigemptyset(&pipeSet);
  sigaddset(&pipeSet, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSet, nullptr);
  const char* p = payload.constData();
  qsizetype left = payload.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EPIPE) {
        const timespec now{0, 0};
        sigtimedwait(&pipeSet, nullptr, &now);
      }
      break;
    }
    p += n;
    left -= n;
  }
  ::close(fd);
}

}  // namespace

void AgentChat::send(const QString& text, const AgentInstall& install, const QString& path) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty() && pending_.empty()) return;
  if (phase_ != Phase::idle || preparing_ != 0) return;
  std::vector<Attachment> attachments = std::move(pending_);
  pending_.clear();
  notice_.reset();
  startTurn(trimmed, attachments, install, path);
}

void AgentChat::retry(const AgentInstall& install, const QString& path) {
  if (phase_ != Phase::idle || preparing_ != 0) return;
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    if (it->kind != Entry::Kind::user) continue;
    const QString text = it->text;
    const std::vector<Attachment> attachments = it->attachments.value_or(std::vector<Attachment>{});
    startTurn(text, attachments, install, path);
    return;
  }
}

void AgentChat::startTurn(const QString& text, const std::vector<Attachment>& attachments, const AgentInstall& install,
                          const QString& path) {
  if (!agent_ || *agent_ != install.kind) {
    session_.reset();
    agent_ = install.kind;
  }
  Entry user;
  user.id = QUuid::createUuid();
  user.kind = Entry::Kind::user;
  user.text = text;
  if (!attachments.empty()) user.attachments = attachments;
  entries_.push_back(user);
  phase_ = Phase::running;
  turnFailed_ = false;
  steps_.clear();
  QStringList pictures;
  for (const Attachment& a : attachments) pictures << framePaths(a);
  const QString prompt = AgentCommand::referenceText(text, attachments, attachmentsFolder());
  launch(prompt, pictures, install, path);
  persist();
  emit changed();
}

void AgentChat::launch(const QString& prompt, const QStringList& pictures, const AgentInstall& install,
                       const QString& path) {
  QDir().mkpath(workFolder());
  QDir().mkpath(imagesFolder());
  const bool picturesOnInput = install.kind == AgentKind::claude && !pictures.isEmpty();
  const AIModels::Choice choice = choices_.currentChoice(install.kind);
  AgentCommand::TurnInputs in;
  in.kind = install.kind;
  in.conversation = session_;
  in.serverExecutable = toolServerExecutable();
  in.workFolder = workFolder();
  in.systemPrompt = AgentCommand::systemPrompt();
  if (install.kind == AgentKind::codex) in.images = pictures;
  in.picturesOnInput = picturesOnInput;
  in.model = choice.model;
  in.effort = choice.effort;
  in.kitRoot = AgentCommand::studioKitRoot();
  const QStringList arguments = AgentCommand::commandLine(in);

  int input[2] = {-1, -1}, output[2] = {-1, -1}, errors[2] = {-1, -1};
  const bool piped = ::pipe2(input, O_CLOEXEC) == 0 && ::pipe2(output, O_CLOEXEC) == 0 && ::pipe2(errors, O_CLOEXEC) == 0;
  const int pipeError = errno;
  Result<std::shared_ptr<ProcessBox>> started =
      piped ? spawnProcess(install.path, arguments, AgentSetup::environment(path), workFolder(),
                           {input[0], output[1], errors[1]})
            : Result<std::shared_ptr<ProcessBox>>(makeFailure(QString::fromLocal8Bit(std::strerror(pipeError))));
  // The child's ends belong to the child now; ours stay only for a started child.
  const auto closeAll = [](std::initializer_list<int> fds) {
    for (int fd : fds)
      if (fd >= 0) ::close(fd);
  };
  closeAll({input[0], output[1], errors[1]});
  resumed_ = session_.has_value();
  if (!started.ok()) {
    closeAll({input[1], output[0], errors[0]});
    run_.reset();
    phase_ = Phase::idle;
    appendEntry(Entry::Kind::error,
                localized("%@ başlatılamadı: %@", agentDisplayName(install.kind), started.failure().message));
    persist();
    return;
  }
  auto run = std::make_shared<Run>();
  run->box = started.value();
  run_ = run;
  logLine(QStringLiteral("[ai] %1 çalıştı (%2 oturum)")
              .arg(toString(install.kind), resumed_ ? QStringLiteral("süren") : QStringLiteral("yeni")));

  const QByteArray payload = picturesOnInput ? AgentCommand::imagePayload(prompt, pictures) : prompt.toUtf8();
  std::thread(writeInput, input[1], payload).detach();

  auto tail = std::make_shared<ChildOutputTail>(8192);  // the last of standard error
  QPointer<AgentChat> self(this);
  std::thread([self, run, tail, out = output[0], err = errors[0],
               parser = AgentParser(install.kind, imagesFolder())]() mutable {
    std::thread errorReader([err, box = run->box, tail] {
      readChildOutput(err, *box, [&](const char* data, size_t size) { tail->append(data, size); });
      ::close(err);
    });
    readChildOutput(out, *run->box, [&](const char* data, size_t size) {
      std::vector<AgentEvent> events = parser.feed(QByteArray(data, static_cast<qsizetype>(size)));
      std::optional<QString> answering = parser.takeAnsweringModel();
      if (events.empty() && !answering) return;
      // Remembered on the main thread, and only while the chat (and the settings it was made with) is there.
      onMain([self, run, events = std::move(events), answering = std::move(answering)] {
        if (!self) return;
        if (answering) self->rememberAnsweringModel(*answering);
        self->deliver(run, events);
      });
    });
    ::close(out);
    std::vector<AgentEvent> last = parser.finish();
    std::optional<QString> answering = parser.takeAnsweringModel();
    const bool unreadable = parser.unreadable();
    const int status = run->box->wait();
    errorReader.join();
    onMain([self, run, last = std::move(last), answering = std::move(answering), status, tail, unreadable] {
      if (!self) return;
      if (answering) self->rememberAnsweringModel(*answering);
      self->deliver(run, last);
      self->finishRun(run, status, tail->text(), unreadable);
    });
  }).detach();
}

void AgentChat::rememberAnsweringModel(const QString& model) {
  (void)writeSetting(choices_.settings(), keys::aiSeenModel.at(u"claude"), model);
}

void AgentChat::deliver(const std::shared_ptr<Run>& run, const std::vector<AgentEvent>& events) {
  if (run != run_) {
    ++staleDeliveries_;
    return;
  }
  for (const AgentEvent& e : events) apply(e, run);
}

void AgentChat::stop() {
  if (!run_ || phase_ != Phase::running) return;
  run_->stopped = true;
  phase_ = Phase::stopping;
  const std::shared_ptr<ProcessBox> box = run_->box;
  // A run adopted without a process (tests drive events by hand) has nothing to signal.
  if (!box) {
    emit changed();
    return;
  }
  // The agent is asked first, so that it can keep its session; its guard
  // passes SIGINT on, and ends the run's whole tree once the agent ends.
  box->signal(SIGINT);
  // The process is held by its pidfd, so this reaches it even after the chat
  // was cleared (and the run forgotten), and never reaches anyone once it is
  // gone: then the whole tree is ended as a cancel ends it (SIGTERM, SIGKILL
  // after the grace).
  QTimer::singleShot(1500, this, [box] {
    if (box->isRunning()) box->stop(kAgentStopGrace);
  });
  emit changed();
}

void AgentChat::finishRun(const std::shared_ptr<Run>& run, int status, const QString& tail, bool unreadable) {
  if (!run_ || run_ != run) {
    ++staleDeliveries_;
    return;
  }
  flushStream();
  endLiveText();
  for (const auto& [callId, entryId] : steps_)
    for (Entry& e : entries_)
      if (e.id == entryId && e.state == StepState::running) e.state = run->stopped ? StepState::stopped : StepState::failed;
  if (status != 0 && !run->stopped && !turnFailed_) {
    appendEntry(Entry::Kind::error, AgentCommand::exitProblem(tail, status));
    turnFailed_ = true;
  } else if (unreadable && !run->stopped && !turnFailed_) {
    // A clean exit whose output was not the agent's event stream (another
    // version's format, a wrapper's text): without this the turn shows nothing.
    appendEntry(Entry::Kind::error,
                localized("%@ yanıtı okunamadı: çıktısı beklenen biçimde değil. Sürümünü güncellemeyi dene.",
                          agentDisplayName(agent_.value_or(AgentKind::claude))));
    turnFailed_ = true;
  }
  QString lastError;
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
    if (it->kind == Entry::Kind::error) {
      lastError = it->text.toLower();
      break;
    }
  if (turnFailed_ && resumed_ &&
      (lastError.contains(QLatin1String("no conversation found")) ||
       (lastError.contains(QLatin1String("session")) && lastError.contains(QLatin1String("not found")))))
    session_.reset();
  logLine(QStringLiteral("[ai] bitti: çıkış %1%2%3")
              .arg(status)
              .arg(run->stopped ? QStringLiteral(" (durduruldu)") : QString())
              .arg(turnFailed_ ? QStringLiteral(" (sorunlu)") : QString()));
  run_.reset();
  phase_ = Phase::idle;
  persist();
  emit changed();
}

}  // namespace pellavo
