#include "app/vcam/VirtualCamera.h"

#include "camera-extension/CameraPaths.h"
#include "engine/frames/FrameStore.h"
#include "support/Defaults.h"
#include "support/DiagnosticOptions.h"
#include "support/Localized.h"
#include "support/LogLine.h"
#include "support/Paths.h"
#include "support/SettingsKeys.h"
#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace pellavo {

using camera::message::Outputs;

namespace {

constexpr double kRepairRecent = 1800.0;
constexpr double kGoneWait = 5.0;  // after the helper went away, for one that comes back

// Whether `pid` is a pellavo-camera process of our own user.
bool isOurHelper(pid_t pid) {
  if (pid <= 1) return false;
  const QByteArray proc = "/proc/" + QByteArray::number(pid);
  struct stat info{};
  if (stat(proc.constData(), &info) != 0 || info.st_uid != geteuid()) return false;
  char target[PATH_MAX];
  const ssize_t n = readlink((proc + "/exe").constData(), target, sizeof(target) - 1);
  if (n <= 0) return false;
  target[n] = 0;
  const QString name = QFileInfo(QString::fromUtf8(target)).fileName();
  // A binary replaced on disk reads as "pellavo-camera (deleted)".
  return name == QLatin1String("pellavo-camera") || name == QLatin1String("pellavo-camera (deleted)");
}

// Starts the helper in its own session, detached from us (it outlives the
// studio), with standard error appended to `logPath`. False when it could not be forked.
bool spawnDetached(const QString& program, const QString& logPath) {
  const QByteArray path = program.toUtf8();
  const QByteArray log = logPath.toUtf8();
  const int logFd = open(log.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (logFd >= 0) fchmod(logFd, 0600);
  const int nullFd = open("/dev/null", O_RDWR | O_CLOEXEC);
  char* const argv[] = {const_cast<char*>(path.constData()), nullptr};
  const pid_t child = fork();
  if (child < 0) {
    if (logFd >= 0) close(logFd);
    if (nullFd >= 0) close(nullFd);
    return false;
  }
  if (child == 0) {
    // Only async-signal-safe calls from here on.
    if (fork() != 0) _exit(0);
    setsid();
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (nullFd >= 0) {
      dup2(nullFd, STDIN_FILENO);
      dup2(nullFd, STDOUT_FILENO);
    }
    dup2(logFd >= 0 ? logFd : nullFd, STDERR_FILENO);
    execv(path.constData(), argv);
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (logFd >= 0) close(logFd);
  if (nullFd >= 0) close(nullFd);
  return true;
}

// What to do, beside what is missing: the loopback device is what a user
// can add at once, with the command docs/virtual-camera.md gives.
QString missingOutputsText() {
  return localized("Başlamadı: ne PipeWire kamerası ne v4l2loopback aygıtı var. v4l2loopback'i bir kez yükle (sudo modprobe v4l2loopback card_label=Pellavo exclusive_caps=1), sonra \"Yeniden Dene\"ye bas.");
}

bool anyOutput(const std::optional<Outputs>& outputs) { return !outputs || outputs->pipewire || outputs->v4l2; }

}  // namespace

QString VirtualCamera::toString(State state) {
  switch (state) {
    case State::notInstalled: return QStringLiteral("notInstalled");
    case State::installing: return QStringLiteral("installing");
    case State::needsApproval: return QStringLiteral("needsApproval");
    case State::ready: return QStringLiteral("ready");
    case State::sending: return QStringLiteral("sending");
    case State::needsRestart: return QStringLiteral("needsRestart");
    case State::stuck: return QStringLiteral("stuck");
    case State::disabled: return QStringLiteral("disabled");
    case State::needsRelaunch: return QStringLiteral("needsRelaunch");
    case State::repairing: return QStringLiteral("repairing");
    case State::failed: return QStringLiteral("failed");
  }
  return {};
}

std::optional<VirtualCamera::State> VirtualCamera::fromString(const QString& text) {
  for (int i = 0; i <= int(State::failed); ++i)
    if (toString(State(i)) == text) return State(i);
  return std::nullopt;
}

VirtualCamera::VirtualCamera(Setup setup, QObject* parent) : QObject(parent), setup_(std::move(setup)) {
  FrameStore::handed(setup_.store, "vcam");
  if (setup_.folder.isEmpty()) {
    auto folder = camera::runtimeFolder();
    if (folder) setup_.folder = *folder;
    else logLine(QStringLiteral("[vcam] çalışma klasörü kullanılamıyor: ") + folder.failure().detail);
  }
  if (setup_.logPath.isEmpty()) {
    Paths::ensureFolder(Paths::logsDir(), true);
    setup_.logPath = Paths::logsDir() + QStringLiteral("/camera.log");
  }
  feeder_ = std::make_unique<Feeder>(*setup_.store);
  QPointer<VirtualCamera> self(this);
  feeder_->setOnClosed([self] {
    onMain([self] {
      if (self) self->helperGone();
    });
  });
  feeder_->setOnOutputs([self](Outputs outputs) {
    onMain([self, outputs] {
      if (!self || !self->feeder_->bound()) return;
      if (anyOutput(outputs)) {
        if (self->state_ == State::failed) self->setState(State::sending);
      } else if (self->state_ == State::sending) {
        self->setState(State::failed, missingOutputsText());
      }
    });
  });
  awaitTimer_ = new QTimer(this);
  awaitTimer_->setInterval(500);
  connect(awaitTimer_, &QTimer::timeout, this, &VirtualCamera::checkAwaiting);
  // The studio's camera ends with its models, after the event loop: its feeder
  // would tick on while the quit tears down what it reads.
  if (QCoreApplication* app = QCoreApplication::instance())
    connect(app, &QCoreApplication::aboutToQuit, this, &VirtualCamera::shutDown);
}

namespace {

// What a program still watching the camera sees once the studio has quit:
// the placeholder's greys, saying why no picture comes.
QImage closedStill() {
  QImage still(camera::kWidth, camera::kHeight, QImage::Format_ARGB32);
  still.fill(QColor(24, 24, 24));
  // Text needs the fonts of a GUI application; a headless one sends the greys alone.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return still;
  QPainter painter(&still);
  painter.setRenderHint(QPainter::TextAntialiasing);
  QFont font = painter.font();
  font.setPixelSize(56);
  painter.setFont(font);
  painter.setPen(QColor(140, 140, 140));
  painter.drawText(still.rect(), Qt::AlignCenter, localized("Pellavo kapalı"));
  return still;
}

}  // namespace

void VirtualCamera::shutDown() {
  shutDown_ = true;
  awaitTimer_->stop();
  awaitUntil_.reset();
  feeder_->setOnClosed({});
  feeder_->setOnOutputs({});
  feeder_->stop();
  // The helper stays while a program watches, and ends a minute after the last one.
  if (feeder_->bound()) {
    const QImage still = closedStill();
    feeder_->sendClosingStill(still.constBits(), int(still.bytesPerLine()));
  }
  feeder_->unbind();
}

VirtualCamera::~VirtualCamera() {
  feeder_->setOnClosed({});
  feeder_->setOnOutputs({});
}

QString VirtualCamera::socketPath() const { return camera::socketPath(setup_.folder); }

void VirtualCamera::setState(State state, QString failure) {
  if (state != State::failed) failure.clear();
  if (state == state_ && failure == failureText_) return;
  state_ = state;
  failureText_ = failure;
  emit stateChanged();
}

std::optional<bool> VirtualCamera::clientWatching() const { return feeder_->clientWatching(); }

std::optional<pid_t> VirtualCamera::helperPid() const {
  const QByteArray path = camera::lockPath(setup_.folder).toUtf8();
  const int fd = open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  // A lock we can take is a lock nobody holds: no helper runs.
  if (flock(fd, LOCK_SH | LOCK_NB) == 0) {
    close(fd);
    return std::nullopt;
  }
  char text[32] = {};
  const ssize_t n = pread(fd, text, sizeof(text) - 1, 0);
  close(fd);
  if (n <= 0) return std::nullopt;
  bool ok = false;
  const pid_t pid = pid_t(QByteArray(text, int(n)).trimmed().toLong(&ok));
  if (!ok || !isOurHelper(pid)) return std::nullopt;
  return pid;
}

void VirtualCamera::probe() {
  const QHash<QString, QString> options = setup_.snapshotOptions.value_or(uiSnapshotOptions());
  if (options.contains(QStringLiteral("vcamstate"))) {
    const QString value = options.value(QStringLiteral("vcamstate"));
    const auto named = fromString(value);
    const bool allowed = named && (*named == State::stuck || *named == State::disabled ||
                                   *named == State::needsApproval || *named == State::needsRelaunch);
    setState(allowed ? *named : State::needsRestart);
    return;
  }
  if (setup_.folder.isEmpty()) {
    setState(State::failed, localized("kurulamadı"));
    return;
  }
  watchFolder();
  auto running = feeder_->connect(socketPath(), false);
  if (!running) {
    install();
    return;
  }
  if (running->hello.version != setup_.expectedVersion) {
    replace(running->hello);
    return;
  }
  if (!tryBind()) install();
}

void VirtualCamera::install() {
  if (state_ != State::notInstalled && state_ != State::failed) return;
  setState(State::installing);
  watchFolder();
  startHelper();
  awaitHelper(setup_.startWait, false);
}

void VirtualCamera::startHelper() {
  if (setup_.folder.isEmpty()) return;
  if (access(setup_.helperPath.toUtf8().constData(), X_OK) != 0) {
    logLine(QStringLiteral("[vcam] yardımcı bulunamadı: ") + setup_.helperPath);
    return;
  }
  if (!spawnDetached(setup_.helperPath, setup_.logPath)) logLine("[vcam] yardımcı başlatılamadı");
  else logLine(QStringLiteral("[vcam] yardımcı başlatıldı: ") + setup_.helperPath);
}

bool VirtualCamera::tryBind() {
  if (shutDown_ || replacing_) return false;
  // A helper that was not yet listening, or greeted too late, when probe()
  // looked answers only now; one of another version is replaced here too, or
  // the studio would feed the old one for as long as it runs. Once only, so
  // that a helper binary of another version on disk is not restarted forever.
  const QString onlyVersion = replaced_ ? QString() : setup_.expectedVersion;
  auto helper = feeder_->connect(socketPath(), true, 0.5, onlyVersion);
  if (!helper) return false;
  if (!onlyVersion.isEmpty() && helper->hello.version != onlyVersion) {
    replace(helper->hello);
    return false;
  }
  feeder_->startTimer();
  awaitUntil_.reset();
  awaitTimer_->stop();
  if (anyOutput(helper->outputs)) setState(State::sending);
  else setState(State::failed, missingOutputsText());
  return true;
}

void VirtualCamera::awaitHelper(double seconds, bool afterRepair) {
  awaitUntil_ = QDateTime::currentMSecsSinceEpoch() + qint64(seconds * 1000);
  awaitAfterRepair_ = afterRepair;
  awaitTimer_->start();
  checkAwaiting();
}

void VirtualCamera::checkAwaiting() {
  if (!awaitUntil_) {
    awaitTimer_->stop();
    return;
  }
  if (state_ == State::sending || tryBind()) return;
  // tryBind() may have begun replacing a helper of another version, which ends this wait.
  if (!awaitUntil_ || QDateTime::currentMSecsSinceEpoch() < *awaitUntil_) return;
  awaitUntil_.reset();
  awaitTimer_->stop();
  QString failure;
  const State diagnosed = diagnose(&failure);
  setState(awaitAfterRepair_ && diagnosed == State::stuck ? State::needsRestart : diagnosed, failure);
}

VirtualCamera::State VirtualCamera::diagnose(QString* failure) {
  const auto pid = helperPid();
  State state = State::stuck;
  if (!pid) {
    state = State::failed;
    *failure = localized("kurulamadı");
  } else if (auto helper = feeder_->connect(socketPath(), false); helper && !anyOutput(helper->outputs)) {
    state = State::failed;
    *failure = missingOutputsText();
  }
  logLine(QStringLiteral("[vcam] sanal kamera yok; yardımcı süreci ") +
          (pid ? QStringLiteral("çalışıyor (pid %1)").arg(*pid) : QStringLiteral("yok")) + QStringLiteral("; durum: ") +
          toString(state) + (state == State::failed ? QStringLiteral("(\"") + *failure + QStringLiteral("\")") : QString()));
  return state;
}

void VirtualCamera::replace(const camera::message::Hello& running) {
  replaced_ = true;
  // Until the old helper is gone nothing may bind to it.
  replacing_ = true;
  awaitUntil_.reset();
  awaitTimer_->stop();
  const bool quitAsked = feeder_->requestQuit(socketPath());
  logLine(QStringLiteral("[vcam] yardımcı güncelleniyor: ") + running.version + QStringLiteral(" → ") +
          setup_.expectedVersion + (quitAsked ? QStringLiteral(" (eskisi kapatıldı)") : QString()));
  const pid_t pid = pid_t(running.pid);
  auto* poll = new QTimer(this);
  poll->setInterval(100);
  const qint64 until = QDateTime::currentMSecsSinceEpoch() + qint64(setup_.quitWait * 1000);
  auto finish = [this, poll, pid] {
    poll->stop();
    poll->deleteLater();
    replacing_ = false;
    const bool still = isOurHelper(pid);
    logLine(QStringLiteral("[vcam] eski yardımcı süreci ") + (still ? QStringLiteral("hâlâ çalışıyor") : QStringLiteral("kapandı")) +
            QStringLiteral("; yenisi başlatılıyor"));
    startHelper();
    awaitHelper(setup_.replaceWait, false);
  };
  connect(poll, &QTimer::timeout, this, [pid, until, finish] {
    if (isOurHelper(pid) && QDateTime::currentMSecsSinceEpoch() < until) return;
    finish();
  });
  if (!quitAsked) finish();
  else poll->start();
}

void VirtualCamera::repair() {
  if (state_ != State::stuck && state_ != State::needsRestart) return;
  setState(State::repairing);
  QTimer::singleShot(0, this, [this] {
    const auto pid = helperPid();
    if (pid) {
      // Only the verified helper of our own user is signalled; no root is asked for.
      if (kill(*pid, SIGTERM) != 0) {
        logLine(QStringLiteral("[vcam] onarım yapılmadı: %1 %2").arg(errno).arg(QString::fromUtf8(std::strerror(errno))));
        setState(State::stuck);
        return;
      }
      auto* poll = new QTimer(this);
      poll->setInterval(50);
      const qint64 until = QDateTime::currentMSecsSinceEpoch() + qint64(setup_.termWait * 1000);
      connect(poll, &QTimer::timeout, this, [this, poll, pid = *pid, until] {
        const bool still = isOurHelper(pid);
        if (still && QDateTime::currentMSecsSinceEpoch() < until) return;
        if (still) kill(pid, SIGKILL);
        poll->stop();
        poll->deleteLater();
        if (still) {
          // SIGKILL is not refused for our own process; the lock goes with it.
          QTimer::singleShot(100, this, [this] { finishRepair(); });
        } else {
          finishRepair();
        }
      });
      poll->start();
      return;
    }
    finishRepair();
  });
}

void VirtualCamera::finishRepair() {
  feeder_->unbind();
  startHelper();
  logLine("[vcam] onarım: yardımcı yeniden başlatıldı");
  (void)writeSetting(*setup_.defaults, keys::vcamRepairedAt, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
  setState(State::ready);
  watchFolder();
  awaitHelper(setup_.repairWait, true);
}

bool VirtualCamera::repairedRecently() const {
  const QJsonValue text = readSetting(*setup_.defaults, keys::vcamRepairedAt);
  if (!text.isString()) return false;
  const QDateTime at = QDateTime::fromString(text.toString(), Qt::ISODateWithMs);
  if (!at.isValid()) return false;
  const double age = double(at.msecsTo(QDateTime::currentDateTimeUtc())) / 1000.0;
  // A date ahead of now (a clock set back) is not recent, or the after-repair text would stay up.
  return age >= 0 && age < kRepairRecent;
}

void VirtualCamera::watchFolder() {
  if (watcher_ || setup_.folder.isEmpty()) return;
  watcher_ = new QFileSystemWatcher(this);
  watcher_->addPath(setup_.folder);
  connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
    if (awaitUntil_) {
      checkAwaiting();
      return;
    }
    if (state_ == State::sending || state_ == State::installing || state_ == State::repairing) return;
    if (feeder_->bound()) return;
    if (tryBind()) logLine("[vcam] yardımcı geldi, bağlanıldı");
  });
}

void VirtualCamera::helperGone() {
  if (feeder_->bound()) return;  // an older binding closed; the current one stands
  if (state_ != State::sending && state_ != State::failed) return;
  setState(State::ready);
  awaitHelper(kGoneWait, false);
}

}  // namespace pellavo
